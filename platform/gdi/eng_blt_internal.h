// The engine's blit as its other drawing calls use it: arguments checked by
// the caller's entry point, points by value.
#pragma once

#include <vector>

#include "platform/gdi/ddi_types.h"

namespace platform::gdi {

struct BltCall {
  BltCall() = default;
  // A blit without source or mask: a fill with a brush.
  BltCall(SURFOBJ* target, CLIPOBJ* clip_region, const RECTL& target_rect, BRUSHOBJ* fill_brush,
          POINTL origin, ROP4 rop)
      : dst(target),
        clip(clip_region),
        rect(target_rect),
        brush(fill_brush),
        brush_org(origin),
        rop4(rop) {}

  SURFOBJ* dst = nullptr;
  SURFOBJ* src = nullptr;
  SURFOBJ* mask = nullptr;
  CLIPOBJ* clip = nullptr;
  XLATEOBJ* xlate = nullptr;
  RECTL rect{};  // as asked: source and mask points meet its top left
  POINTL src_pt{};
  POINTL mask_pt{};
  BRUSHOBJ* brush = nullptr;
  POINTL brush_org{};
  ROP4 rop4 = 0;
  // The source is the device's halftone output (1-bit rows with the black and
  // white of the target as their table): a device takes it in DrvCopyBits as
  // it is, as it takes its own pixels.
  bool device_halftone = false;
  RECTL area{};  // what is drawn: `rect` cut to the surfaces (set by blt)
};

// EngBitBlt without the entry checks of pointers: the rectangle is cut to the
// target, source and mask; draws on an engine bitmap or through the device's
// DrvCopyBits. Sets the last error on failure.
bool blt(BltCall call);

// A rectangle filled with a brush by a ROP4 that takes no source: on a
// device surface that hooks DrvBitBlt (and is not inside it) by that hook,
// else by the engine's blit.
bool fill_rectangle(SURFOBJ* so, CLIPOBJ* clip, const RECTL& rect, BRUSHOBJ* brush, POINTL origin,
                    ROP4 rop4);

// The strips in which an image of `width` × `height` pixels of `format` is
// made and handed to a driver: narrower than the image only when one row
// would pass kMaxStripBytes, then as many rows as stay within it.
SIZEL strip_size(LONG width, LONG height, ULONG format);

// An engine bitmap (rows top-down) over memory of its own, locked for its
// life: a strip the engine makes and hands to drivers.
class StripBitmap {
 public:
  StripBitmap() = default;
  ~StripBitmap();
  StripBitmap(const StripBitmap&) = delete;
  StripBitmap& operator=(const StripBitmap&) = delete;
  // False (last error set) when the bitmap cannot be made.
  bool create(SIZEL size, ULONG format);
  SURFOBJ* so() const { return so_; }
  std::vector<BYTE>& bits() { return bits_; }

 private:
  std::vector<BYTE> bits_;
  HBITMAP hbm_ = nullptr;
  SURFOBJ* so_ = nullptr;
};

// The device pixels of black and white on a surface: from its device's
// palette, else by its format.
void black_and_white(const SURFOBJ* so, ULONG* black, ULONG* white);

}  // namespace platform::gdi
