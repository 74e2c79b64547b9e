/*
 * Draws the text of a DrvTextOut call into the job's band, or keeps it for the N-up sheet when it
 * is the sheet's stamp. DrvTextOutImpl checks the arguments, selects the clip and fills the opaque
 * rectangle. TxtDrawStrObj then turns the text colour into raster operations and hands runs of
 * glyphs to TxtDrawString, which places them, reserves device memory and draws or keeps them;
 * TxtFillRects comes last. Raster operation and colour are state set ahead of the glyph rows, so
 * the order of these calls counts. The stamp shift in JobState moves glyphs and rectangles alike.
 */
#include "driver/render/TxtDraw.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "driver/common/ComServices.h"
#include "driver/common/ComSettings.h"
#include "driver/job/RmJobData.h"
#include "driver/render/BltDraw.h"
#include "driver/render/Clip.h"
#include "driver/render/Cmd.h"
#include "driver/render/Pat.h"
#include "driver/render/Pdev.h"
#include "driver/render/SheetStamp.h"
#include "driver/render/VirtualPrinter.h"
#include "driver/settings/items/Item.h"
#include "platform/gdi/eng_clip.h"
#include "platform/gdi/eng_font.h"

namespace {

constexpr ULONG kWhite = 0xFFFFFF;
// The `iSolidColor` of a brush that has no single colour; TxtDrawStrObj draws text with such a
// brush as colour 0, black.
constexpr ULONG kPatternColour = 0xFFFFFFFF;
constexpr WORD kItemGlyphText = 292;
// Glyph positions beyond this are not drawn.
constexpr LONGLONG kMaxCoordinate = LONGLONG{1} << 30;
// The widest glyph row: kMaxGlyphSide pixels.
constexpr size_t kMaxGlyphRowBytes = (platform::gdi::kMaxGlyphSide + 7) / 8;

// Item 292 := 1 in the PDEV's settings, at the width its row presents.
void MarkGlyphText(RmPdev* pdev) { PdevSetItemInt(pdev, kItemGlyphText, 1); }

RECTL Normalised(const RECTL& r) {
  RECTL out{};
  RectNormalise(&out, r.left, r.top, r.right, r.bottom);
  return out;
}

// Adds in 64 bits and clamps before narrowing, so a far position stops at the limit instead of
// wrapping: 2147483000 moved by 1000 becomes 1073741824, which is 1 << 30.
LONG Moved(LONG from, LONGLONG by) {
  return static_cast<LONG>(std::clamp<LONGLONG>(from + by, -kMaxCoordinate, kMaxCoordinate));
}

// A rectangle of the text (its cell, an underline) where the text goes.
RECTL MovedWithText(const RmPdev* pdev, const RECTL& r) {
  const POINTL shift = TxtStampShift(pdev);
  // Without a shift the rectangle is returned as it came, so its edges are not clamped to
  // kMaxCoordinate.
  if (shift.x == 0 && shift.y == 0) return r;
  return RECTL{Moved(r.left, shift.x), Moved(r.top, shift.y), Moved(r.right, shift.x),
               Moved(r.bottom, shift.y)};
}

// The glyph's bits, null when the engine has none.
GLYPHBITS* GlyphBits(FONTOBJ* pfo, HGLYPH hg) {
  GLYPHDATA* data = nullptr;
  if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&data)) == 0 ||
      data == nullptr)
    return nullptr;
  GLYPHBITS* bits = data->gdf.pgb;
  // The size limit protects the scratch row of the drawing functions, which is sized for
  // kMaxGlyphSide pixels. A size of 0 passes here; PlaceGlyph reports it as nothing to draw.
  if (bits == nullptr || bits->sizlBitmap.cx < 0 || bits->sizlBitmap.cy < 0 ||
      bits->sizlBitmap.cx > platform::gdi::kMaxGlyphSide ||
      bits->sizlBitmap.cy > platform::gdi::kMaxGlyphSide)
    return nullptr;
  return bits;
}

}  // namespace

POINTL TxtStampShift(const RmPdev* pdev) {
  if (pdev == nullptr) return POINTL{0, 0};
  const JobState& state = pdev->job.state;
  const bool drawing = state.headerDrawing != 0 || state.annotationDrawing != 0;
  return drawing && state.stampPlaced != 0 ? state.stampShift : POINTL{0, 0};
}

int TxtConvertColour(RmPdev* pdev, ULONG colour, BYTE* converted, int* kind) {
  if (pdev == nullptr || converted == nullptr || kind == nullptr) return 0;
  // The lowest byte goes first, so 0x2040C0 is passed as C0, 40, 20: red, green, blue. The
  // converted pixel comes back in the opposite order.
  const BYTE bytes[3] = {static_cast<BYTE>(colour & 0xFF), static_cast<BYTE>((colour >> 8) & 0xFF),
                         static_cast<BYTE>((colour >> 16) & 0xFF)};
  const int result = PatConvertColours(pdev, pdev->objects.colorJud, pdev->objects.colorCnv, bytes,
                                       1, 1, converted);
  // On failure `kind` is left untouched. A result of 1 gives kind 4, another non-zero result gives
  // 3.
  if (result == 0) return 0;
  *kind = result == 1 ? 4 : 3;
  return 1;
}

namespace {

// A glyph's bits where they go in the band.
struct PlacedGlyph {
  // Points at the engine's bits and is no copy, so a glyph is drawn or kept before the next one is
  // fetched.
  const GLYPHBITS* bits;
  RECTL box;  // band pixels
};

// The glyph's bits placed at its position plus their origin: false when the
// engine has no bits for it, `*drawn` false when there is nothing to draw.
bool PlaceGlyph(FONTOBJ* pfo, const GLYPHPOS& position, PlacedGlyph* out, bool* drawn) {
  const GLYPHBITS* bits = GlyphBits(pfo, position.hg);
  if (bits == nullptr) return false;
  const LONG width = bits->sizlBitmap.cx;
  const LONG height = bits->sizlBitmap.cy;
  const LONGLONG left = LONGLONG{position.ptl.x} + bits->ptlOrigin.x;
  const LONGLONG top = LONGLONG{position.ptl.y} + bits->ptlOrigin.y;
  *drawn = width > 0 && height > 0 && left >= -kMaxCoordinate && left <= kMaxCoordinate &&
           top >= -kMaxCoordinate && top <= kMaxCoordinate;
  out->bits = bits;
  // The casts are made even for a position out of range, so the box may be used only when `*drawn`
  // is true.
  out->box = RECTL{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(left + width),
                   static_cast<LONG>(top + height)};
  return true;
}

// A placed glyph within the clip's rectangles (whole when the clip is
// trivial or missing).
void DrawGlyph(RmJobData* job, const PlacedGlyph& g, CLIPOBJ* pco, BYTE* scratch) {
  const RECTL& box = g.box;
  const LONG width = box.right - box.left;
  // Glyph rows are padded to whole bytes: a width of 9 takes (9 + 7) / 8 = 2 bytes.
  const size_t rowBytes = static_cast<size_t>(width + 7) / 8;
  auto drawCut = [&](const RECTL& c) {
    // Rows are cut here and passed relative to the glyph, while the clip's left and right edges go
    // on uncut as band columns. A box from row 20 to 30 under a clip from 24 to 100 draws glyph
    // rows 4 to 10.
    const LONG top = std::max(c.top, box.top);
    const LONG bottom = std::min(c.bottom, box.bottom);
    if (top >= bottom || std::max(c.left, box.left) >= std::min(c.right, box.right)) return;
    CmdDrawBitmapRows(job, box.left, box.top, width, box.bottom - box.top, g.bits->aj, rowBytes,
                      top - box.top, bottom - box.top, c.left, c.right, 0, scratch);
  };
  if (pco == nullptr || (pco->iDComplexity != DC_RECT && pco->iDComplexity != DC_COMPLEX)) {
    drawCut(box);
    return;
  }
  // A rectangle clip is its bounds; a complex one is enumerated in batches.
  if (pco->iDComplexity == DC_RECT) {
    drawCut(pco->rclBounds);
    return;
  }
  // CLIPOBJ_bEnum fills a count followed directly by the rectangles, so the order of these two
  // members must stay.
  struct {
    ULONG c;
    RECTL arcl[kTxtClipBatch];
  } rects{};
  // Restarted for each glyph, because the enumeration before it has used up the clip's rectangles.
  CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_ANY, 0);
  for (BOOL more = TRUE; more;) {
    // FALSE means that no further batch follows; the rectangles just returned still have to be
    // drawn.
    more = CLIPOBJ_bEnum(pco, sizeof rects, reinterpret_cast<ULONG*>(&rects));
    for (ULONG k = 0; k < std::min(rects.c, kTxtClipBatch); ++k) drawCut(rects.arcl[k]);
  }
}

}  // namespace

int TxtDrawGlyph(RmPdev* pdev, FONTOBJ* pfo, const GLYPHPOS& position, CLIPOBJ* pco) {
  PlacedGlyph glyph{};
  bool drawn = false;
  if (!PlaceGlyph(pfo, position, &glyph, &drawn)) return 0;
  if (!drawn) return 1;
  // Where the band masks a row, it does so in a copy.
  std::array<BYTE, kMaxGlyphRowBytes + 1> scratch;
  DrawGlyph(pdev->jobData, glyph, pco, scratch.data());
  return 1;
}

int TxtDrawString(RmPdev* pdev, BRUSHOBJ* brush, ULONG count, const GLYPHPOS* positions,
                  FONTOBJ* pfo, STROBJ* pstro, const WCHAR* pwszOrg, MIX mix, CLIPOBJ* pco) {
  (void)brush, (void)mix;
  if (pdev == nullptr || pdev->jobData == nullptr || pfo == nullptr || pstro == nullptr ||
      (positions == nullptr && count > 0))
    return 0;
  // A fixed-pitch string: each glyph its pitch after the one before, along
  // the string's direction; across it, where the first glyph is.
  const bool pitched =
      (pfo->flFontType & FO_TYPE_DEVICE) == 0 && count >= 2 && pstro->ulCharInc != 0;
  const LONGLONG step = (pstro->flAccel & SO_REVERSED) != 0 ? -LONGLONG{pstro->ulCharInc}
                                                            : LONGLONG{pstro->ulCharInc};
  const POINTL shift = TxtStampShift(pdev);
  auto placed = [&](ULONG i) {
    GLYPHPOS g = positions[i];
    // The engine's positions after the first are ignored here. With a pitch of 10 and SO_REVERSED,
    // glyph 2 lands at the first position minus 20. The stamp shift is added afterwards, so the
    // run moves as a whole.
    if (pitched && i != 0) {
      g.ptl = positions[0].ptl;
      const LONGLONG offset = step * i;
      if ((pstro->flAccel & SO_HORIZONTAL) != 0) g.ptl.x = Moved(g.ptl.x, offset);
      if ((pstro->flAccel & SO_VERTICAL) != 0) g.ptl.y = Moved(g.ptl.y, offset);
    }
    if (shift.x != 0) g.ptl.x = Moved(g.ptl.x, shift.x);
    if (shift.y != 0) g.ptl.y = Moved(g.ptl.y, shift.y);
    return g;
  };
  RmJobData* job = pdev->jobData;
  VirtualPrinter* vp = pdev->objects.virtualPrinter;
  const bool reserve = VpAllocatorActive(vp) != 0;
  if (reserve && pwszOrg == nullptr) return 0;
  // Where the band masks a row, it does so in a copy.
  std::array<BYTE, kMaxGlyphRowBytes + 1> scratch;
  // The job stamp of an N-up sheet goes onto the sheet, not into the band.
  const int route = SheetStampRouteOf(pdev);
  for (ULONG i = 0; i < count; ++i) {
    PlacedGlyph glyph{};
    bool drawn = false;
    // A glyph without bits, or whose device memory is refused, fails the
    // string; the glyphs before it stay drawn.
    if (!PlaceGlyph(pfo, placed(i), &glyph, &drawn)) return 0;
    // The reservation comes before the test of `drawn`, so a blank glyph reserves too. A colour
    // drawn in two passes gets here twice for a glyph.
    if (reserve) {
      const ULONGLONG bytes =
          ULONGLONG(glyph.bits->sizlBitmap.cx + 7) / 8 * ULONGLONG(glyph.bits->sizlBitmap.cy);
      // Rounds the bytes plus 18 up to a multiple of 4. A glyph of 10 by 12 pixels has 2 * 12 = 24
      // bytes, and (24 + 21) with the low two bits cleared is 44.
      const auto size = static_cast<DWORD>((bytes + 21) & ~ULONGLONG{3});
      if (VpAllocatorAlloc(vp, pwszOrg[i], pfo->iUniq, kTxtGlyphRegionKind, size, 1) == -1)
        return 0;
    }
    if (!drawn) continue;
    // A route that is neither of the two tested draws nothing, yet the string still counts as
    // drawn.
    if (route == kSheetStampNone) {
      DrawGlyph(job, glyph, pco, scratch.data());
    } else if (route == kSheetStampKeep) {
      const RECTL& box = glyph.box;
      if (!SheetStampKeep(job, box.left, box.top, box.right - box.left, box.bottom - box.top,
                          glyph.bits->aj, static_cast<size_t>(box.right - box.left + 7) / 8))
        return 0;
    }
  }
  return 1;
}

int TxtDrawStrObj(RmPdev* pdev, BRUSHOBJ* pboFore, STROBJ* pstro, FONTOBJ* pfo, MIX mix,
                  CLIPOBJ* pco) {
  if (pdev == nullptr || pdev->jobData == nullptr || pboFore == nullptr || pstro == nullptr)
    return 0;
  RmJobData* job = pdev->jobData;
  VirtualPrinter* vp = pdev->objects.virtualPrinter;
  const ULONG own = pboFore->iSolidColor == kPatternColour ? 0 : pboFore->iSolidColor & kWhite;
  ULONG colour = own;
  // With vector paths, text of any colour but white is black in TIFF mode.
  const bool vector = ComIsVectorPaths(pdev) != 0;
  const bool pageFile = ComIsPageFileMode(pdev) != 0;
  if (vector && own != kWhite && !pageFile) colour = 0;
  if (VpSetRop(vp, 1, mix & 0xFF) != 0) return 0;
  BYTE converted[3] = {};
  int kind = 0;
  if (TxtConvertColour(pdev, colour, converted, &kind) == 0) return 0;
  if (VpSetColour(vp, 2, kind, converted) != 0) return 0;
  if (vector && pageFile) {
    // In page-file mode the colour was not replaced by black above. Dropping the grey makes the
    // text solid instead, unless it is white or belongs to the red plane.
    if (CmdColourToRed(job, PatPackDevice(own)) != 1 && own != kWhite) job->page.fillGrey = 0;
  }
  // The passes follow the converted colour, not the brush's own: a colour that converts to 0 is
  // drawn in one pass like black.
  const DWORD result = PatPack(converted);
  const bool black = result == 0;
  const bool white = result == kWhite;
  const bool twoPasses = !black && !white;
  if (black) CmdSetRop(job, 'n', 'o');
  if (white) CmdSetRop(job, 'i', 'a');
  // Draws one run, in the two passes a colour asks for.
  auto draw = [&](ULONG count, const GLYPHPOS* glyphs, const WCHAR* text) {
    if (!twoPasses) return TxtDrawString(pdev, pboFore, count, glyphs, pfo, pstro, text, mix, pco);
    // The clearing pass has to come first, since the other way round it would erase what was just
    // painted. The operation is set anew for each run because the run before left the painting
    // one.
    CmdSetRop(job, 'i', 'a');
    if (TxtDrawString(pdev, pboFore, count, glyphs, pfo, pstro, text, mix, pco) == 0) return 0;
    CmdSetRop(job, 'n', 'o');
    return TxtDrawString(pdev, pboFore, count, glyphs, pfo, pstro, text, mix, pco);
  };
  if (pstro->pgp != nullptr) return draw(pstro->cGlyphs, pstro->pgp, pstro->pwszOrg);
  // `text` moves on with the batches, as TxtDrawString indexes characters from the start of its
  // run: after a first batch of 2 glyphs the next one starts at `text + 2`.
  const WCHAR* text = pstro->pwszOrg;
  STROBJ_vEnumStart(pstro);
  BOOL more = TRUE;
  while (more) {
    ULONG count = 0;
    GLYPHPOS* glyphs = nullptr;
    more = STROBJ_bEnum(pstro, &count, &glyphs);
    if (count == 0) continue;
    if (draw(count, glyphs, text) == 0) return 0;
    if (text != nullptr) text += count;
  }
  return 1;
}

int TxtFillRects(RmPdev* pdev, const RECTL* prclExtra, BRUSHOBJ* pboFore, POINTL* pptlOrg, MIX mix,
                 CLIPOBJ* pco) {
  if (pdev == nullptr || prclExtra == nullptr) return 0;
  const ROP4 rop4 = MixToRop4(mix);
  if (PatSelectBrush(pdev, 2, pptlOrg, pboFore, &rop4) == 0) return 0;
  for (const RECTL* r = prclExtra;; ++r) {
    // The zero rectangle is the sole end of the list, so the caller must supply it. It is tested
    // before the shift, which would make it non-zero.
    if (r->left == 0 && r->top == 0 && r->right == 0 && r->bottom == 0) return 1;
    const RECTL box = MovedWithText(pdev, Normalised(*r));
    const int route = SheetStampRouteOf(pdev);
    if (route == kSheetStampNone) {
      BltFillClipped(pdev, pco, box);
    } else if (route == kSheetStampKeep && box.right > box.left && box.bottom > box.top &&
               !SheetStampKeep(pdev->jobData, box.left, box.top, box.right - box.left,
                               box.bottom - box.top, nullptr, 0)) {
      return 0;
    }
  }
}

BOOL DrvTextOutImpl(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                    RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                    MIX mix) {
  if (pso == nullptr || pstro == nullptr || pfo == nullptr || pboFore == nullptr) return FALSE;
  auto* pdev = reinterpret_cast<RmPdev*>(pso->dhpdev);
  if (!PdevIsValid(pdev)) return FALSE;
  MarkGlyphText(pdev);
  if ((pdev->ddiState & kDdiJobFailed) != 0 || pdev->jobData == nullptr) return FALSE;
  if (ClipSelect(pdev, pco, nullptr, nullptr) == 0) return FALSE;
  // Frees the point buffer on each return below, failed ones included.
  struct Release {
    RmPdev* pdev;
    ~Release() { CmdFreePointBuffer(pdev); }
  } release{pdev};
  // Painted ahead of the glyphs, which it would otherwise cover.
  if (prclOpaque != nullptr) {
    const ROP4 rop4 = MixToRop4(mix);
    if (PatSelectBrush(pdev, 2, pptlOrg, pboOpaque, &rop4) == 0) return FALSE;
    BltFillClipped(pdev, pco, MovedWithText(pdev, Normalised(*prclOpaque)));
  }
  if (TxtDrawStrObj(pdev, pboFore, pstro, pfo, mix, pco) == 0) return FALSE;
  if (prclExtra != nullptr && TxtFillRects(pdev, prclExtra, pboFore, pptlOrg, mix, pco) == 0)
    return FALSE;
  return TRUE;
}
