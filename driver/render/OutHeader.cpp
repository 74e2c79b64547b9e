// The job header written before the second output's end of job. It stands in
// a file of its own: the document-monitor registration it calls belongs to
// the job controller, so only a program that writes this header needs it.
#include <cstddef>

#include "driver/common/ComSettings.h"
#include "driver/common/JobServices.h"
#include "driver/render/Output.h"
#include "tiffops/common/PageOutputParams.h"

namespace {
constexpr std::size_t kMonitorJobNameChars = 65;
}  // namespace

int OutSecondOutputHeader(RmPdev* pdev, PageOutputParams* block) {
  if (pdev == nullptr || block == nullptr) return 0;
  if ((ComGetSecondOutput(pdev) == 0 && block->pageReady == 0) || ComIsPjlMode(pdev) == 0) return 0;
  WCHAR jobName[kMonitorJobNameChars] = {};
  const int registered = MonJobStart(pdev, jobName);
  jobName[kMonitorJobNameChars - 1] = 0;
  PjlWriteHeader(pdev, registered == 0 ? jobName : nullptr);
  return 0;
}
