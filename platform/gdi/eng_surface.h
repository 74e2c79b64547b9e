// Engine surfaces: bitmaps the engine draws into (EngCreateBitmap, rows
// bottom-up unless BMF_TOPDOWN), device surfaces the driver draws itself
// (EngCreateDeviceSurface), their association with a device and its hooks
// (EngAssociateSurface), the banding mark, and locking by handle. A surface
// deleted while locked lives until its last EngUnlockSurface. Handles of
// surfaces and bitmaps share one table; an unknown or deleted handle is
// refused.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/ddi_types.h"
#include "platform/gdi/eng_memory.h"

extern "C" {
HBITMAP EngCreateBitmap(SIZEL size, LONG width_bytes, ULONG format, FLONG flags, PVOID bits);
HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL size, ULONG format_compat);
BOOL EngAssociateSurface(HSURF surface, HDEV device, FLONG hooks);
BOOL EngMarkBandingSurface(HSURF surface);
SURFOBJ* EngLockSurface(HSURF surface);
void EngUnlockSurface(SURFOBJ* surface);
BOOL EngDeleteSurface(HSURF surface);
}

namespace platform::gdi {

// Bits a pixel of a BMF_ format; 0 for formats the engine does not lay out.
ULONG bits_per_pixel(ULONG format);
// The smallest row of `width` pixels, padded to 4 bytes; 0 when it does not
// fit in 31 bits.
std::uint64_t padded_row_bytes(std::uint64_t width, ULONG format);

// Largest side of a surface, in pixels, and largest bitmap.
inline constexpr LONG kMaxSurfaceSide = 1 << 20;
inline constexpr std::uint64_t kMaxBitmapBytes = 0x7FFFFFFF;

class EngSurface {
 public:
  SURFOBJ so{};
  FLONG hooks = 0;
  bool banding = false;
  // Engine-allocated bits (empty for device surfaces and caller memory).
  ZeroedBytes storage;
};

// The surface of a handle (kept alive by the caller's reference), or null.
std::shared_ptr<EngSurface> find_surface(HSURF surface);
// The surface whose record this is, when it is live (locked or in the
// table); null for a foreign record.
std::shared_ptr<EngSurface> surface_of(const SURFOBJ* so);

}  // namespace platform::gdi
