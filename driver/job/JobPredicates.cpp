// Job-state questions and a small service the rendering side asks of the
// job side (declared in driver/common/JobServices.h). They reach nothing of
// the rendering side, so a caller links them alone.
#include <cstring>

#include "driver/common/JobServices.h"
#include "driver/common/RmPdev.h"

int JobIsInPage(const RmPdev* pdev) {
  constexpr LONG kInPage = kJobStarted | kJobPageOutputBegun;
  return pdev != nullptr && (pdev->job.state.flags & kInPage) == kInPage ? 1 : 0;
}

int JobMarkReset(RmPdev* newPdev, RmPdev* oldPdev) {
  if (newPdev == nullptr || oldPdev == nullptr) return -1;
  if ((newPdev->job.state.flags & kJobFailed) != 0 ||
      (oldPdev->job.state.flags & kJobFailed) != 0 ||
      (newPdev->job.state.flags & kJobPageDrawingOpen) != 0)
    return -1;
  newPdev->job.state.flags |= kJobCarriedOver;
  return 0;
}

int CopySixInts(const LONG* source, LONG* destination) {
  if (source == nullptr || destination == nullptr) return -1;
  std::memmove(destination, source, 6 * sizeof(LONG));
  return 0;
}
