/*
 * Keeps the per-thread state behind the two recursion guards and finds the driver functions of a
 * surface. A guard counts up in its constructor and down in its destructor, so it must be
 * destroyed on the thread that made it. A lookup tests the surface's hook flags first and only
 * then asks its device's driver for the function.
 */
#include "platform/gdi/eng_fallback.h"

#include "platform/gdi/ddi_device.h"
#include "platform/gdi/eng_surface.h"

namespace platform::gdi {
namespace {

thread_local int t_depth = 0;
// One bit per hook index the engine is inside on this thread, with a count
// for nested calls of the same hook.
thread_local int t_active[INDEX_LAST + 1] = {};

}  // namespace

FallbackDepth::FallbackDepth() : ok_(t_depth < kMaxFallbackDepth) {
  // Counted even when the guard refuses, because the destructor decrements either way. With a
  // limit of 8, the ninth nested guard finds 8 here and fails.
  ++t_depth;
  if (!ok_) SetLastError(ERROR_NOT_SUPPORTED);
}

FallbackDepth::~FallbackDepth() { --t_depth; }

HookCall::HookCall(ULONG index) : index_(index) {
  if (index_ <= INDEX_LAST) ++t_active[index_];
}

HookCall::~HookCall() {
  if (index_ <= INDEX_LAST) --t_active[index_];
}

bool HookCall::active(ULONG index) { return index <= INDEX_LAST && t_active[index] > 0; }

bool is_device_surface(const SURFOBJ* so) {
  return so != nullptr && (so->iType != STYPE_BITMAP || so->pvScan0 == nullptr);
}

std::shared_ptr<DdiDevice> device_of(const SURFOBJ* so) {
  if (so == nullptr || so->hdev == nullptr) return nullptr;
  return find_device(so->hdev);
}

namespace {

PFN surface_hook(const SURFOBJ* so, FLONG hook, ULONG index) {
  std::shared_ptr<EngSurface> s = surface_of(so);
  if (!s || (s->hooks & hook) == 0) return nullptr;
  std::shared_ptr<DdiDevice> d = device_of(so);
  return d ? d->driver().function(index) : nullptr;
}

}  // namespace

PFN hooked_function(const SURFOBJ* so, FLONG hook, ULONG index) {
  if (HookCall::active(index)) return nullptr;
  return surface_hook(so, hook, index);
}

PFN_DrvCopyBits device_copy_bits(const SURFOBJ* so) {
  return reinterpret_cast<PFN_DrvCopyBits>(surface_hook(so, HOOK_COPYBITS, INDEX_DrvCopyBits));
}

}  // namespace platform::gdi
