/*
 * Paints a string onto a surface from its glyph bitmaps. EngTextOut first gathers the glyphs'
 * boxes and bit pointers, so a string with missing bits is refused before a pixel changes. It then
 * paints the opaque rectangle, the glyphs and the extra rectangles, in that order because later
 * ones may cover earlier ones. The glyphs are merged into a 1-bit stencil strip by strip, and each
 * strip goes to the driver's own blit or to the engine's. The gathered list only borrows the glyph
 * bits, so they must stay valid until drawing ends.
 */
#include "platform/gdi/eng_text.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gdi/eng_blt.h"
#include "platform/gdi/eng_blt_internal.h"
#include "platform/gdi/eng_fallback.h"
#include "platform/gdi/eng_font.h"
#include "platform/gdi/eng_palette.h"
#include "platform/gdi/eng_pixels.h"
#include "platform/gdi/eng_surface.h"

namespace platform::gdi {

// Spreads the 4-entry truth table of a binary operation over the 8 entries of a ROP3, whose index
// has the pattern in bit 2, the source in bit 1 and the target in bit 0. The source is ignored, so
// each answer appears twice. Code 7 gives t = 6, set where pattern and target differ, hence bits
// 1, 3, 4 and 6: 0x5A.
BYTE rop3_of_rop2(ULONG rop2) {
  ULONG t = (rop2 - 1) & 0xF;
  BYTE out = 0;
  for (int i = 0; i < 8; ++i) {
    int p = (i >> 2) & 1, d = i & 1;
    if (((t >> (p << 1 | d)) & 1) != 0) out = BYTE(out | 1 << i);
  }
  return out;
}

namespace {

struct PlacedGlyph {
  RECTL box;  // target pixels of the glyph's bitmap
  const GLYPHBITS* bits;
};

bool fill(SURFOBJ* so, CLIPOBJ* clip, const RECTL& rect, BRUSHOBJ* brush, POINTL origin,
          BYTE rop3) {
  // Equal halves (0xF0 becomes 0xF0F0) make the result independent of a mask. An empty rectangle
  // counts as done.
  return rect_empty(rect) ||
         fill_rectangle(so, clip, rect, brush, origin, ROP4(rop3) | ROP4(rop3) << 8);
}

// On false the list may be partly filled and must not be drawn.
bool gather(STROBJ* string, FONTOBJ* font, std::vector<PlacedGlyph>* out) {
  STROBJ_vEnumStart(string);
  BOOL more;
  do {
    ULONG count = 0;
    GLYPHPOS* pos = nullptr;
    // The last batch can arrive together with a false answer, so it is used before the loop tests
    // it.
    more = STROBJ_bEnum(string, &count, &pos);
    if (count != 0 && pos == nullptr) return false;
    for (ULONG i = 0; i < count; ++i) {
      const GLYPHBITS* gb = pos[i].pgdf != nullptr ? pos[i].pgdf->pgb : nullptr;
      if (gb == nullptr && font != nullptr) {
        GLYPHDATA* gd = nullptr;
        HGLYPH hg = pos[i].hg;
        if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)) == 1 &&
            gd != nullptr)
          gb = gd->gdf.pgb;
      }
      if (gb == nullptr) return false;
      if (gb->sizlBitmap.cx < 0 || gb->sizlBitmap.cy < 0 || gb->sizlBitmap.cx > kMaxGlyphSide ||
          gb->sizlBitmap.cy > kMaxGlyphSide)
        return false;
      // Summed in 64 bits because two LONG coordinates can overflow; the range check comes before
      // the narrowing.
      std::int64_t left = std::int64_t(pos[i].ptl.x) + gb->ptlOrigin.x;
      std::int64_t top = std::int64_t(pos[i].ptl.y) + gb->ptlOrigin.y;
      if (left < -kMaxSurfaceSide - kMaxGlyphSide || left > kMaxSurfaceSide ||
          top < -kMaxSurfaceSide - kMaxGlyphSide || top > kMaxSurfaceSide)
        continue;  // wholly off any surface
      out->push_back(PlacedGlyph{RECTL{LONG(left), LONG(top), LONG(left + gb->sizlBitmap.cx),
                                       LONG(top + gb->sizlBitmap.cy)},
                                 gb});
    }
  } while (more);
  return true;
}

bool draw_glyphs(SURFOBJ* so, CLIPOBJ* clip, const std::vector<PlacedGlyph>& glyphs,
                 BRUSHOBJ* brush, POINTL origin, BYTE rop3) {
  RECTL bounds{0, 0, 0, 0};
  for (const PlacedGlyph& g : glyphs) {
    // An empty box must not widen the bounds; empty bounds below mean that no glyph has counted
    // yet.
    if (rect_empty(g.box)) continue;
    if (rect_empty(bounds)) {
      bounds = g.box;
    } else {
      bounds = RECTL{std::min(bounds.left, g.box.left), std::min(bounds.top, g.box.top),
                     std::max(bounds.right, g.box.right), std::max(bounds.bottom, g.box.bottom)};
    }
  }
  bounds = rect_intersect(bounds, RECTL{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy});
  // This only narrows the work: the blit still receives the clip itself.
  if (clip != nullptr && clip->iDComplexity != DC_TRIVIAL)
    bounds = rect_intersect(bounds, clip->rclBounds);
  if (rect_empty(bounds)) return true;

  const SIZEL strip = strip_size(bounds.right - bounds.left, bounds.bottom - bounds.top, BMF_1BPP);
  const LONG strip_h = strip.cy;
  StripBitmap stencil_bitmap;
  // Strips may divide the height but not the width, as the loop below only steps downwards.
  if (strip.cx != bounds.right - bounds.left || !stencil_bitmap.create(strip, BMF_1BPP))
    return false;
  SURFOBJ* stencil = stencil_bitmap.so();
  std::vector<BYTE>& bits = stencil_bitmap.bits();
  ULONG black, white;
  black_and_white(so, &black, &white);
  std::unique_ptr<EngXlate> table = EngXlate::create_table({black, white});
  bool ok = table != nullptr;
  // The driver's blit is used for the copy mix alone, since kRopStencil lays down the brush
  // unchanged and cannot express another mix.
  auto bitblt = is_device_surface(so) && rop3 == 0xF0
                    ? hooked<PFN_DrvBitBlt>(so, HOOK_BITBLT, INDEX_DrvBitBlt)
                    : nullptr;
  for (LONG top = bounds.top; ok && top < bounds.bottom; top += strip_h) {
    const RECTL part{bounds.left, top, bounds.right, std::min(bounds.bottom, top + strip_h)};
    // The strips share one bitmap, so ink left by the strip before is reset to background.
    std::memset(bits.data(), 0xFF, bits.size());
    for (const PlacedGlyph& g : glyphs) {
      RECTL r = rect_intersect(g.box, part);
      if (rect_empty(r)) continue;
      // Glyph rows are packed to whole bytes: 9 pixels take 2.
      const LONG gb_row = (g.bits->sizlBitmap.cx + 7) / 8;
      for (LONG y = r.top; y < r.bottom; ++y) {
        const BYTE* grow = g.bits->aj + std::size_t(y - g.box.top) * gb_row;
        BYTE* srow = scan_row(stencil, y - part.top);
        for (LONG x = r.left; x < r.right; ++x) {
          // Only ink is written, so the blank pixels of one glyph do not erase an overlapping
          // neighbour.
          if (read_pixel(grow, x - g.box.left, 1) != 0) write_pixel(srow, x - part.left, 1, 0);
        }
      }
    }
    RECTL rect = part;
    POINTL zero{0, 0};
    if (bitblt != nullptr) {
      HookCall mark(INDEX_DrvBitBlt);
      ok = bitblt(so, stencil, nullptr, clip, table.get(), &rect, &zero, nullptr, brush, &origin,
                  kRopStencil) != FALSE;
      continue;
    }
    BltCall c(so, clip, rect, brush, origin, 0);
    if (rop3 == 0xF0) {
      c.src = stencil;
      c.xlate = table.get();
      c.rop4 = kRopStencil;
    } else {
      // The stencil as a mask: ink (0) takes the mix, the rest is kept.
      c.mask = stencil;
      // The high byte applies where the mask is 0 and the low byte where it is 1: R2_NOT gives
      // 0x55AA, which inverts the ink and keeps the rest.
      c.rop4 = ROP4(rop3) << 8 | 0xAA;
    }
    ok = blt(c);
  }
  return ok;
}

}  // namespace
}  // namespace platform::gdi

extern "C" BOOL EngTextOut(SURFOBJ* surface, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip,
                           RECTL* extra, RECTL* opaque, BRUSHOBJ* fore, BRUSHOBJ* opaque_brush,
                           POINTL* brush_origin, MIX mix) {
  using namespace platform::gdi;
  // Exceptions must not cross the C boundary, and the vectors throw when memory runs out.
  try {
    FallbackDepth depth;
    if (!depth.ok()) return FALSE;
    // The low byte holds the foreground mix; the bits above it are not looked at.
    ULONG rop2 = mix & 0xFF;
    if (surface == nullptr || string == nullptr || fore == nullptr || rop2 < 1 || rop2 > 16 ||
        (opaque != nullptr && opaque_brush == nullptr)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    const POINTL origin = brush_origin != nullptr ? *brush_origin : POINTL{0, 0};
    const BYTE rop3 = rop3_of_rop2(rop2);
    std::vector<PlacedGlyph> glyphs;
    if (!gather(string, font, &glyphs)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (opaque != nullptr && !fill(surface, clip, *opaque, opaque_brush, origin, 0xF0))
      return FALSE;
    if (!draw_glyphs(surface, clip, glyphs, fore, origin, rop3)) return FALSE;
    // Only the all-zero rectangle ends the array; other empty ones are passed over by fill. The
    // end mark is tested before the limit, so exactly 1024 rectangles followed by it are accepted.
    for (ULONG i = 0; extra != nullptr; ++i) {
      const RECTL& r = extra[i];
      if (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0) break;
      if (i == kMaxExtraRects) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      if (!fill(surface, clip, r, fore, origin, rop3)) return FALSE;
    }
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}
