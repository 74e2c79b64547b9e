// What the engine needs when it draws for a driver on the driver's own
// surface. The engine's drawing calls are the fallbacks of the driver's hooks:
// a driver hands a call it cannot draw to the engine, and the engine draws it
// with simpler hooked calls. Two guards keep that from looping:
// - HookCall marks a hook the engine is calling on this thread; a fallback
//   never calls a hook that is active (it draws another way), except
//   DrvCopyBits with an image already in the device's format, which the
//   driver draws without calling back.
// - FallbackDepth counts nested fallbacks on this thread; past
//   kMaxFallbackDepth the call fails (ERROR_NOT_SUPPORTED) instead of
//   recursing without end.
#pragma once

#include <memory>

#include "platform/gdi/ddi_types.h"

namespace platform::gdi {

class DdiDevice;

inline constexpr int kMaxFallbackDepth = 8;

class FallbackDepth {
 public:
  FallbackDepth();
  ~FallbackDepth();
  FallbackDepth(const FallbackDepth&) = delete;
  FallbackDepth& operator=(const FallbackDepth&) = delete;
  // False when the nesting is too deep; the last error is then set.
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

class HookCall {
 public:
  explicit HookCall(ULONG index);
  ~HookCall();
  HookCall(const HookCall&) = delete;
  HookCall& operator=(const HookCall&) = delete;
  static bool active(ULONG index);

 private:
  ULONG index_;
};

// True for a surface the driver draws itself (the engine cannot reach its
// bits).
bool is_device_surface(const SURFOBJ* so);
// The driver function of hook `index` for a surface that hooks `hook`, or
// null when the surface does not hook it, the driver lacks it, or the engine
// is already inside it on this thread.
PFN hooked_function(const SURFOBJ* so, FLONG hook, ULONG index);
template <typename F>
F hooked(const SURFOBJ* so, FLONG hook, ULONG index) {
  return reinterpret_cast<F>(hooked_function(so, hook, index));
}
// DrvCopyBits of the surface's driver, for images in the device's format:
// allowed even from within DrvCopyBits. Null when not hooked.
PFN_DrvCopyBits device_copy_bits(const SURFOBJ* so);
// The device of a surface, or null.
std::shared_ptr<DdiDevice> device_of(const SURFOBJ* so);

}  // namespace platform::gdi
