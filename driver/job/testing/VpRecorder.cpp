/*
 * Stands in for the virtual printer's operations: the free functions at the end pack their
 * arguments into a VpCall and append it to the current recorder. Constructing a VpRecorder makes
 * it current and destroying it ends that, so a test creates one before it runs job code. The
 * current pointer is a plain global without a lock.
 */
#include "driver/job/testing/VpRecorder.h"

#include <gtest/gtest.h>

#include "driver/common/RenderServices.h"

namespace job_test {
namespace {

VpRecorder* g_current = nullptr;

VpRecorder& Current() {
  if (g_current == nullptr) {
    ADD_FAILURE() << "a virtual printer call without a recorder";
    static VpRecorder spare;  // current until a test makes its own
    // The constructor sets the pointer only on the first pass; this line makes spare current again
    // on later ones.
    g_current = &spare;
  }
  return *g_current;
}

}  // namespace

VpRecorder::VpRecorder() { g_current = this; }
VpRecorder::~VpRecorder() {
  // A newer recorder stays current when an older one is destroyed first.
  if (g_current == this) g_current = nullptr;
}
VpRecorder* VpRecorder::current() { return g_current; }

std::vector<VpCall> VpRecorder::of(VpCall::Kind kind) const {
  std::vector<VpCall> found;
  for (const VpCall& call : calls)
    if (call.kind == kind) found.push_back(call);
  return found;
}

}  // namespace job_test

using job_test::VpCall;

int VpNop() {
  job_test::Current().calls.push_back(VpCall{VpCall::kNop});
  return 0;
}

int VpNop(VirtualPrinter* vp, BYTE colourClass, BYTE sourceCode, BYTE kindLetter, float width,
          float length) {
  VpCall call{VpCall::kPageStart, vp};
  call.colourClass = colourClass;
  call.sourceCode = sourceCode;
  call.kindLetter = kindLetter;
  call.width = width;
  call.length = length;
  job_test::Current().calls.push_back(call);
  return 0;
}

int VpSetDrawingEnabled(VirtualPrinter* vp, int on) {
  job_test::VpRecorder& r = job_test::Current();
  VpCall call{VpCall::kDrawing, vp};
  call.value = on;
  r.calls.push_back(call);
  // The old state is returned so a caller can restore it: from the initial 1, a call with 0
  // returns 1.
  const int previous = r.drawing;
  r.drawing = on;
  return previous;
}

int VpSetTransform(VirtualPrinter* vp, const LayoutTransform* transform) {
  job_test::VpRecorder& r = job_test::Current();
  // Runs before anything is recorded, so a hook that throws leaves no kSetTransform entry.
  if (r.onSetTransform) r.onSetTransform();
  VpCall call{VpCall::kSetTransform, vp};
  call.transform = *transform;
  r.calls.push_back(call);
  return r.setTransformResult;
}

int VpStoreTransform(VirtualPrinter* vp, const LayoutTransform* transform) {
  VpCall call{VpCall::kStoreTransform, vp};
  call.transform = *transform;
  job_test::Current().calls.push_back(call);
  return 0;
}
