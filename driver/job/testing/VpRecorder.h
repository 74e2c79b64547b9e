// Test helper: a recording double of the virtual printer's operations that
// the job side calls (driver/common/RenderServices.h: VpNop in both forms,
// VpSetDrawingEnabled, VpSetTransform, VpStoreTransform). A test that links
// testing/VpRecorder.cpp sees every call in order, with its arguments, in the
// current recorder; the band flush is the rendering side's own.
#pragma once

#include <functional>
#include <vector>

#include "driver/common/JobServices.h"
#include "platform/win/win_types.h"

struct RmPdev;
struct VirtualPrinter;

namespace job_test {

struct VpCall {
  enum Kind {
    kNop,
    kPageStart,
    kDrawing,
    kSetTransform,
    kStoreTransform,
    // The job objects' doubles (testing/JobObjectDoubles.cpp).
    kEndPage,
    kResetState,
    kPageMode,
  };
  Kind kind;
  VirtualPrinter* vp = nullptr;
  // kPageStart
  BYTE colourClass = 0;
  BYTE sourceCode = 0;
  BYTE kindLetter = 0;
  float width = 0;
  float length = 0;
  // kDrawing: the switch asked for
  int value = 0;
  // kSetTransform, kStoreTransform
  LayoutTransform transform{};
};

// The recorder the doubles write to while it lives (one at a time).
class VpRecorder {
 public:
  VpRecorder();
  ~VpRecorder();
  VpRecorder(const VpRecorder&) = delete;
  VpRecorder& operator=(const VpRecorder&) = delete;
  static VpRecorder* current();

  std::vector<VpCall> calls;
  int drawing = 1;  // the drawing switch
  int setTransformResult = 0;
  // Called by VpSetTransform before it records; may throw.
  std::function<void()> onSetTransform;

  // The calls of one kind, in order.
  std::vector<VpCall> of(VpCall::Kind kind) const;
};

}  // namespace job_test
