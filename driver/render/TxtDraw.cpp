#include "driver/render/TxtDraw.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "driver/common/ComServices.h"
#include "driver/common/ComSettings.h"
#include "driver/job/RmJobData.h"
#include "driver/render/BltDraw.h"
#include "driver/render/Clip.h"
#include "driver/render/Cmd.h"
#include "driver/render/OutImg.h"
#include "driver/render/Pat.h"
#include "driver/render/Pdev.h"
#include "driver/render/VirtualPrinter.h"
#include "driver/settings/items/Item.h"
#include "platform/gdi/eng_font.h"

namespace {

constexpr ULONG kWhite = 0xFFFFFF;
constexpr ULONG kPatternColour = 0xFFFFFFFF;
constexpr WORD kItemGlyphText = 292;
// Glyph positions beyond this are not drawn.
constexpr LONGLONG kMaxCoordinate = LONGLONG{1} << 30;
// The widest glyph row: kMaxGlyphSide pixels.
constexpr size_t kMaxGlyphRowBytes = (platform::gdi::kMaxGlyphSide + 7) / 8;

// Item 292 := 1 in the PDEV's settings, at the width its row presents.
void MarkGlyphText(RmPdev* pdev) {
  const SettingItemDef* row = ItemFindRow(kItemGlyphText);
  if (row == nullptr) return;
  const WORD type = row->presentedType != 0 ? row->presentedType : row->type;
  ULONGLONG value = 1;
  ItemSetValue(kItemGlyphText, &pdev->settings, pdev->deviceBlock, type, ItemTypeValueSize(type),
               &value);
}

RECTL Normalised(const RECTL& r) {
  RECTL out{};
  RectNormalise(&out, r.left, r.top, r.right, r.bottom);
  return out;
}

// The glyph's bits, null when the engine has none.
GLYPHBITS* GlyphBits(FONTOBJ* pfo, HGLYPH hg) {
  GLYPHDATA* data = nullptr;
  if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&data)) == 0 ||
      data == nullptr)
    return nullptr;
  GLYPHBITS* bits = data->gdf.pgb;
  if (bits == nullptr || bits->sizlBitmap.cx < 0 || bits->sizlBitmap.cy < 0 ||
      bits->sizlBitmap.cx > platform::gdi::kMaxGlyphSide ||
      bits->sizlBitmap.cy > platform::gdi::kMaxGlyphSide)
    return nullptr;
  return bits;
}

}  // namespace

int TxtConvertColour(RmPdev* pdev, ULONG colour, BYTE* converted, int* kind) {
  if (pdev == nullptr || converted == nullptr || kind == nullptr) return 0;
  const BYTE bytes[3] = {static_cast<BYTE>(colour & 0xFF), static_cast<BYTE>((colour >> 8) & 0xFF),
                         static_cast<BYTE>((colour >> 16) & 0xFF)};
  const int result = PatConvertColours(pdev, pdev->objects.colorJud, pdev->objects.colorCnv, bytes,
                                       1, 1, converted);
  if (result == 0) return 0;
  *kind = result == 1 ? 4 : 3;
  return 1;
}

int TxtDrawGlyph(RmPdev* pdev, FONTOBJ* pfo, const GLYPHPOS& position, CLIPOBJ* pco) {
  GLYPHBITS* bits = GlyphBits(pfo, position.hg);
  if (bits == nullptr) return 0;
  RmJobData* job = pdev->jobData;
  const LONG width = bits->sizlBitmap.cx;
  const LONG height = bits->sizlBitmap.cy;
  if (width == 0 || height == 0) return 1;
  const LONGLONG left = LONGLONG{position.ptl.x} + bits->ptlOrigin.x;
  const LONGLONG top = LONGLONG{position.ptl.y} + bits->ptlOrigin.y;
  if (left < -kMaxCoordinate || left > kMaxCoordinate || top < -kMaxCoordinate ||
      top > kMaxCoordinate)
    return 1;
  const auto x = static_cast<LONG>(left);
  const auto bandTop = static_cast<LONGLONG>(job->page.bandTop);
  const size_t rowBytes = static_cast<size_t>(width + 7) / 8;
  // The band writes a row in place: each row goes through a copy.
  std::array<BYTE, kMaxGlyphRowBytes + 1> row{};
  auto rowAt = [&](LONG r) {
    std::memcpy(row.data(), bits->aj + rowBytes * static_cast<size_t>(r), rowBytes);
    return row.data();
  };
  const bool clipped =
      pco != nullptr && (pco->iDComplexity == DC_RECT || pco->iDComplexity == DC_COMPLEX);
  if (!clipped) {
    for (LONG r = 0; r < height; ++r)
      CmdDrawBits(job, x, static_cast<LONG>(top + r - bandTop), width, height, rowAt(r), 0);
    return 1;
  }
  const RECTL glyph{x, static_cast<LONG>(top), static_cast<LONG>(left + width),
                    static_cast<LONG>(top + height)};
  OutImgForEachClipRect(pco, kTxtClipBatch, [&](const RECTL& c) {
    const LONG y0 = std::max(c.top, glyph.top);
    const LONG y1 = std::min(c.bottom, glyph.bottom);
    if (std::max(c.left, glyph.left) >= std::min(c.right, glyph.right)) return;
    for (LONG y = y0; y < y1; ++y) {
      CmdDrawBitsClipped(job, x, static_cast<LONG>(y - bandTop), width, height,
                         rowAt(static_cast<LONG>(y - top)), c.left, c.right, 0);
    }
  });
  return 1;
}

int TxtDrawString(RmPdev* pdev, BRUSHOBJ* brush, ULONG count, const GLYPHPOS* positions,
                  FONTOBJ* pfo, STROBJ* pstro, const WCHAR* pwszOrg, MIX mix, CLIPOBJ* pco) {
  (void)brush, (void)mix;
  if (pdev == nullptr || pfo == nullptr || pstro == nullptr || (positions == nullptr && count > 0))
    return 0;
  std::vector<GLYPHPOS> placed;
  const GLYPHPOS* glyphs = positions;
  if ((pfo->flFontType & FO_TYPE_DEVICE) == 0 && count >= 2 && pstro->ulCharInc != 0) {
    // A fixed-pitch string: each glyph its pitch after the one before.
    placed.assign(positions, positions + count);
    const LONGLONG step = (pstro->flAccel & SO_REVERSED) != 0 ? -LONGLONG{pstro->ulCharInc}
                                                              : LONGLONG{pstro->ulCharInc};
    for (ULONG i = 1; i < count; ++i) {
      POINTL p = placed[i - 1].ptl;
      if ((pstro->flAccel & SO_HORIZONTAL) != 0)
        p.x = static_cast<LONG>(std::clamp<LONGLONG>(p.x + step, -kMaxCoordinate, kMaxCoordinate));
      if ((pstro->flAccel & SO_VERTICAL) != 0)
        p.y = static_cast<LONG>(std::clamp<LONGLONG>(p.y + step, -kMaxCoordinate, kMaxCoordinate));
      placed[i].ptl = p;
    }
    glyphs = placed.data();
  }
  VirtualPrinter* vp = pdev->objects.virtualPrinter;
  const bool reserve = VpAllocatorActive(vp) != 0;
  if (reserve && pwszOrg == nullptr) return 0;
  for (ULONG i = 0; i < count; ++i) {
    if (reserve) {
      GLYPHBITS* bits = GlyphBits(pfo, glyphs[i].hg);
      if (bits == nullptr) return 0;
      const ULONGLONG bytes =
          ULONGLONG(bits->sizlBitmap.cx + 7) / 8 * ULONGLONG(bits->sizlBitmap.cy);
      const auto size = static_cast<DWORD>((bytes + 21) & ~ULONGLONG{3});
      if (VpAllocatorAlloc(vp, pwszOrg[i], pfo->iUniq, kTxtGlyphRegionKind, size, 1) == -1)
        return 0;
    }
    if (TxtDrawGlyph(pdev, pfo, glyphs[i], pco) == 0) return 0;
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
    const BYTE bytes[3] = {static_cast<BYTE>(own & 0xFF), static_cast<BYTE>((own >> 8) & 0xFF),
                           static_cast<BYTE>((own >> 16) & 0xFF)};
    const DWORD packed = PatPack(bytes);
    if (CmdColourToRed(job, packed) != 1 && own != kWhite) job->page.fillGrey = 0;
  }
  const DWORD result = PatPack(converted);
  const bool black = result == 0;
  const bool white = result == kWhite;
  const bool twoPasses = !black && !white;
  if (black) CmdSetRop(job, 'n', 'o');
  if (white) CmdSetRop(job, 'i', 'a');
  // Draws one run, in the two passes a colour asks for.
  auto draw = [&](ULONG count, const GLYPHPOS* glyphs, const WCHAR* text) {
    if (!twoPasses) return TxtDrawString(pdev, pboFore, count, glyphs, pfo, pstro, text, mix, pco);
    CmdSetRop(job, 'i', 'a');
    if (TxtDrawString(pdev, pboFore, count, glyphs, pfo, pstro, text, mix, pco) == 0) return 0;
    CmdSetRop(job, 'n', 'o');
    return TxtDrawString(pdev, pboFore, count, glyphs, pfo, pstro, text, mix, pco);
  };
  if (pstro->pgp != nullptr) return draw(pstro->cGlyphs, pstro->pgp, pstro->pwszOrg);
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

int TxtFillRects(RmPdev* pdev, const RECTL* prclExtra, BRUSHOBJ* pboFore, POINTL* pptlOrg,
                 MIX mix) {
  if (pdev == nullptr || prclExtra == nullptr) return 0;
  const ROP4 rop4 = MixToRop4(mix);
  if (PatSelectBrush(pdev, 2, pptlOrg, pboFore, &rop4) == 0) return 0;
  for (const RECTL* r = prclExtra;; ++r) {
    if (r->left == 0 && r->top == 0 && r->right == 0 && r->bottom == 0) return 1;
    BltFillClipped(pdev, nullptr, Normalised(*r));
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
  struct Release {
    RmPdev* pdev;
    ~Release() { CmdFreePointBuffer(pdev); }
  } release{pdev};
  if (prclOpaque != nullptr) {
    const ROP4 rop4 = MixToRop4(mix);
    if (PatSelectBrush(pdev, 2, pptlOrg, pboOpaque, &rop4) == 0) return FALSE;
    BltFillClipped(pdev, pco, Normalised(*prclOpaque));
  }
  if (TxtDrawStrObj(pdev, pboFore, pstro, pfo, mix, pco) == 0) return FALSE;
  if (prclExtra != nullptr && TxtFillRects(pdev, prclExtra, pboFore, pptlOrg, mix) == 0)
    return FALSE;
  return TRUE;
}
