#include "driver/job/testing/JobObjectDoubles.h"

#include "driver/common/RenderServices.h"
#include "driver/job/testing/VpRecorder.h"

namespace job_test {

JobObjectCounts& JobObjects() {
  static JobObjectCounts counts;
  return counts;
}

namespace {

// Distinct addresses for the objects the doubles hand out.
struct Token {
  int unused = 0;
};

template <typename T>
T* Make() {
  ++JobObjects().created;
  return reinterpret_cast<T*>(new Token);
}

template <typename T>
void Free(T* object) {
  if (object == nullptr) return;
  ++JobObjects().destroyed;
  delete reinterpret_cast<Token*>(object);
}

void Record(VpCall call) {
  if (VpRecorder* r = VpRecorder::current()) r->calls.push_back(call);
}

}  // namespace
}  // namespace job_test

using job_test::Free;
using job_test::Make;
using job_test::VpCall;

VirtualPrinter* VpCreate(RmPdev*, DWORD) {
  if (job_test::JobObjects().vpCreateFails != 0) return nullptr;
  return Make<VirtualPrinter>();
}
int VpDestroy(VirtualPrinter* vp) {
  Free(vp);
  return 0;
}
void VpResetGraphicsState(VirtualPrinter* vp) { job_test::Record(VpCall{VpCall::kResetState, vp}); }
void VpSetPageMode(VirtualPrinter* vp, int, int second) {
  VpCall call{VpCall::kPageMode, vp};
  call.value = second;
  job_test::Record(call);
}
int VpEndPage(VirtualPrinter* vp) {
  job_test::Record(VpCall{VpCall::kEndPage, vp});
  return job_test::JobObjects().vpEndPageResult;
}

int ColorCnvCreate(ColorCnvObject** out, const SettingsBuffer*, ResModule*, HANDLE) {
  *out = Make<ColorCnvObject>();
  return 0;
}
int ColorCnvDestroy(ColorCnvObject** object) {
  Free(*object);
  *object = nullptr;
  return 0;
}
int ColorJudCreate(ColorJudState** out) {
  *out = Make<ColorJudState>();
  return 0;
}
int ColorJudDestroy(ColorJudState** state) {
  Free(*state);
  *state = nullptr;
  return 0;
}
int BltCreate(BltState** state, ImageLinkState** imageList, const SettingsBuffer*,
              const DeviceSettingsBlock*, const ResModule*) {
  *state = Make<BltState>();
  *imageList = Make<ImageLinkState>();
  return 0;
}
int BltDestroy(BltState** state, ImageLinkState** imageList) {
  if (state == nullptr || imageList == nullptr) return -1;
  Free(*state);
  Free(*imageList);
  *state = nullptr;
  *imageList = nullptr;
  return 0;
}
ImgRotBuffer* ImgRotCreate() { return Make<ImgRotBuffer>(); }
int ImgRotDestroy(ImgRotBuffer* buffer) {
  Free(buffer);
  return 0;
}
CompInterface* CompLoadLibrary(const WCHAR*) { return Make<CompInterface>(); }
int CompUnloadLibrary(CompInterface* compression) {
  Free(compression);
  return 1;
}
