/*
 * Supplies the virtual printer functions for tests without drawing anything. VpCreate hands out a
 * small heap token under the printer's type and VpDestroy frees it, both counted in one
 * process-wide JobObjectCounts that nothing here resets. The other calls are noted in the current
 * VpRecorder.
 */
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
  // The pointer serves only as an identity: no T lives there, so it must not be dereferenced and
  // has to come back through Free.
  return reinterpret_cast<T*>(new Token);
}

template <typename T>
void Free(T* object) {
  if (object == nullptr) return;
  ++JobObjects().destroyed;
  delete reinterpret_cast<Token*>(object);
}

void Record(VpCall call) {
  // Without a current recorder the call is dropped.
  if (VpRecorder* r = VpRecorder::current()) r->calls.push_back(call);
}

}  // namespace
}  // namespace job_test

using job_test::Free;
using job_test::Make;
using job_test::VpCall;

VirtualPrinter* VpCreate(RmPdev*, DWORD) {
  // Tested before Make, so a forced failure does not raise the created count.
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
