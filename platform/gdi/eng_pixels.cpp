/*
 * Turns a clip into a plain list of rectangles inside a bound, and sets up bitmap records over the
 * caller's memory. Trivial and single-rectangle clips are answered directly; others are enumerated
 * in batches of up to 32, each rectangle cut to the limit.
 */
#include "platform/gdi/eng_pixels.h"

#include "platform/gdi/eng_clip.h"

namespace platform::gdi {

bool clip_rectangles(CLIPOBJ* clip, const RECTL& bound, std::vector<RECTL>* out) {
  try {
    out->clear();
    if (rect_empty(bound)) return true;
    if (clip == nullptr || clip->iDComplexity == DC_TRIVIAL) {
      out->push_back(bound);
      return true;
    }
    RECTL limit = rect_intersect(bound, clip->rclBounds);
    if (rect_empty(limit)) return true;
    if (clip->iDComplexity == DC_RECT) {
      out->push_back(limit);
      return true;
    }
    CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
    struct {
      ULONG c;
      RECTL arcl[32];
    } batch;
    BOOL more;
    do {
      // Zeroed each round, so a call that writes nothing adds no stale rectangles.
      batch.c = 0;
      more = CLIPOBJ_bEnum(clip, sizeof batch, reinterpret_cast<ULONG*>(&batch));
      for (ULONG i = 0; i < batch.c && i < 32; ++i) {
        RECTL r = rect_intersect(batch.arcl[i], limit);
        if (!rect_empty(r)) out->push_back(r);
      }
    } while (more);
    return true;
  } catch (...) {
    return false;
  }
}

SURFOBJ scratch_surface(SIZEL size, ULONG format, LONG row_bytes, BYTE* bits) {
  SURFOBJ so{};
  so.sizlBitmap = size;
  so.cjBits = ULONG(std::uint64_t(row_bytes) * std::uint64_t(size.cy));
  so.pvBits = bits;
  // Top-down: the first scan line is at the start of the buffer.
  so.pvScan0 = bits;
  so.lDelta = row_bytes;
  so.iBitmapFormat = format;
  so.iType = STYPE_BITMAP;
  so.fjBitmap = BMF_TOPDOWN;
  return so;
}

}  // namespace platform::gdi
