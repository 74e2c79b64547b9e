/*
 * Carries out the bit block, copy and stretch calls of the graphics engine on the job's page.
 * Operations that need no source are filled directly as spans. For those that do, DrvBitBltImpl
 * lets the engine render the source into the capture planes and then has BltCore and BltImage draw
 * these; DrvCopyBitsImpl brings plain sources to the same two functions. The job's captureState
 * tells BltImage which case it is in, and the job's page parameters hold the current colour and
 * raster operation. BltCore and BltImage return 1 when the call is dealt with, and 0 when it is
 * not, on which DrvBitBltImpl falls back to the engine.
 */
#include "driver/render/BltDraw.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver/common/ComSettings.h"
#include "driver/common/ErrLog.h"
#include "driver/job/RmJobData.h"
#include "driver/render/Clip.h"
#include "driver/render/Cmd.h"
#include "driver/render/ColorCnv.h"
#include "driver/render/ColorJud.h"
#include "driver/render/OutImg.h"
#include "driver/render/Pat.h"
#include "driver/render/Pdev.h"
#include "driver/render/VirtualPrinter.h"
#include "platform/gdi/eng_blt.h"
#include "platform/gdi/eng_brush.h"
#include "platform/gdi/eng_clip.h"
#include "platform/gdi/eng_stretch.h"
#include "platform/win/win_errors.h"

namespace {

constexpr ULONG kFillBatch = 300;
constexpr ULONG kCapturedBatch = 300;
constexpr WORD kBlitCaller = 1;
// Compared with colour entries whose top byte has been masked off.
constexpr ULONG kWhiteEntry = 0xFFFFFF;

enum class RopClass { kSolid, kNoOp, kPattern, kSource };

RopClass Classify(ROP4 rop4) {
  // The low byte applies where the mask is set, the next byte where it is clear. An operation
  // ignores the source when both of its hex digits are 0, 5, A or F, so F0 needs only the brush
  // while B8 needs the source. Apart from AAA0 and AAF0, pairs of unequal bytes go to the source
  // class.
  switch (rop4 & 0xFFFF) {
    case 0x0000:
    case 0xFFFF:
      return RopClass::kSolid;
    case 0xAAAA:
      return RopClass::kNoOp;
    case 0x0505:
    case 0x0A0A:
    case 0x0F0F:
    case 0x5050:
    case 0x5555:
    case 0x5A5A:
    case 0x5F5F:
    case 0xA0A0:
    case 0xA5A5:
    case 0xAAA0:
    case 0xAAF0:
    case 0xAFAF:
    case 0xF0F0:
    case 0xF5F5:
    case 0xFAFA:
      return RopClass::kPattern;
    default:
      return RopClass::kSource;
  }
}

RmPdev* PdevOf(const SURFOBJ* so) {
  if (so == nullptr) return nullptr;
  auto* pdev = reinterpret_cast<RmPdev*>(so->dhpdev);
  // Callers rely on this test and use jobData without checking it again.
  return PdevIsValid(pdev) && pdev->jobData != nullptr ? pdev : nullptr;
}

bool PageFileMode(const RmJobData* job) { return job->page.planeMode == 1; }

// The colour table entry i of a source; a 1-bit source without a table is
// in the device's own pixels, black then white.
ULONG SourceEntry(const XLATEOBJ* pxlo, ULONG i) {
  if (pxlo == nullptr || (pxlo->flXlate & XO_TRIVIAL) != 0 || pxlo->pulXlate == nullptr)
    return i == 0 ? 0 : kWhiteEntry;
  // An index past the table reads as black rather than outside the array.
  return i < pxlo->cEntries ? pxlo->pulXlate[i] & 0xFFFFFF : 0;
}

bool Enumerable(const CLIPOBJ* pco) {
  // A null or trivial clip has no rectangles to walk, and its callers then use the whole target.
  return pco != nullptr && (pco->iDComplexity == DC_RECT || pco->iDComplexity == DC_COMPLEX);
}

void FillRows(RmJobData* job, const RECTL& r) {
  // Right and bottom are exclusive: (10, 5, 30, 7) gives two spans of 20 pixels, at rows 5 and 6.
  for (LONG y = r.top; y < r.bottom; ++y) CmdFillSpan(job, r.left, y, r.right - r.left);
}

void ReleaseCapture(RmJobData* job) {
  // State 0 means that no capture is pending. It must be reached on every way out of a source
  // operation, or a later call would take these planes for its own.
  job->capture.captureState = 0;
  OutImgFreeCapture(job);
  if (PageFileMode(job)) job->page.imagePlane = 0;
}

// Puts duplicated planes back as the capture planes.
void RestorePlanes(RmJobData* job, BYTE* plane1, BYTE* plane2) {
  // The present planes are released before the pointers are replaced. The capture owns the given
  // planes from here on; two nulls leave it without any.
  OutImgFreeCapture(job);
  job->capture.capturePlane1 = plane1;
  job->capture.capturePlane2 = plane2;
}

// One pass of the brush-through-source drawing over an all-ink image.
int InkPass(RmPdev* pdev, const PageOutputParams& saved, SURFOBJ* psoSrc, SURFOBJ* psoMask,
            SIZEL size, POINTL srcOrigin, POINTL maskOrigin, BRUSHOBJ* pbo, XLATEOBJ* pxlo,
            const float* transform, CLIPOBJ* pco, const RECTL* srcRect, BYTE* keep1, BYTE* keep2) {
  RmJobData* job = pdev->jobData;
  // Each pass starts from the state the drawing had before the first.
  job->page = saved;
  RmJobCapture& c = job->capture;
  const DWORD bytes = c.captureImage.planeBytes;
  // Every bit set means ink everywhere, so the pass covers the whole image area whatever the
  // source held.
  if (c.capturePlane1 != nullptr) std::memset(c.capturePlane1, 0xFF, bytes);
  if (c.capturePlane2 != nullptr) std::memset(c.capturePlane2, 0xFF, bytes);
  job->page.bitmapFlags |= 2;
  CmdSetRop(job, 'n', 'e');
  const int result = BltDrawCaptured(pdev, psoSrc, psoMask, size, srcOrigin, maskOrigin, pbo, pxlo,
                                     transform, pco, srcRect);
  // The page goes back to its saved state, except for the record of what has been drawn in the
  // band, which must outlast the pass.
  const uint16_t drawn = job->page.bandDrawn;
  job->page = saved;
  job->page.bandDrawn = drawn;
  RestorePlanes(job, keep1, keep2);
  return result;
}

}  // namespace

const COLORADJUSTMENT& BltHalftoneAdjustment() {
  // One shared constant; callers copy it, because the engine takes a pointer to data that is not
  // const.
  static const COLORADJUSTMENT kAdjustment = {24, 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};
  return kAdjustment;
}

void BltFillClipped(RmPdev* pdev, CLIPOBJ* pco, const RECTL& rect) {
  RmJobData* job = pdev->jobData;
  if (!Enumerable(pco)) {
    FillRows(job, rect);
    return;
  }
  OutImgForEachClipRect(pco, kFillBatch, [&](const RECTL& c) {
    // Each clip rectangle is cut to the target: clip (0, 0, 50, 50) and target (40, 10, 80, 20)
    // leave (40, 10, 50, 20), ten rows of 10 pixels.
    const RECTL cut{std::max(c.left, rect.left), std::max(c.top, rect.top),
                    std::min(c.right, rect.right), std::min(c.bottom, rect.bottom)};
    // Rectangles that do not meet come out with left at or past right, or top at or past bottom,
    // and would give spans of no or negative length.
    if (cut.left < cut.right && cut.top < cut.bottom) FillRows(job, cut);
  });
}

int BltDupPlanes(RmPdev* pdev, BYTE** copy1, BYTE** copy2, int twoPlanes) {
  *copy1 = *copy2 = nullptr;
  RmJobData* job = pdev != nullptr ? pdev->jobData : nullptr;
  // A return of 0 leaves both copies null, so the caller has nothing to free. On 1 it owns them,
  // the second only if two planes were asked for.
  if (job == nullptr || job->capture.capturePlane1 == nullptr) return 0;
  const RmJobCapture& c = job->capture;
  // At least one byte is requested, since an allocation of zero bytes may return null and look
  // like short memory.
  const std::size_t bytes = std::max<std::size_t>(c.captureImage.planeBytes, 1);
  *copy1 = static_cast<BYTE*>(std::malloc(bytes));
  if (*copy1 == nullptr) return 0;
  std::memcpy(*copy1, c.capturePlane1, c.captureImage.planeBytes);
  if (twoPlanes == 1) {
    *copy2 = static_cast<BYTE*>(std::malloc(bytes));
    // The copies come as a pair or not at all: if the second cannot be made, the first is given
    // back too. Freeing null does nothing.
    if (*copy2 == nullptr || c.capturePlane2 == nullptr) {
      std::free(*copy1);
      std::free(*copy2);
      *copy1 = *copy2 = nullptr;
      return 0;
    }
    std::memcpy(*copy2, c.capturePlane2, c.captureImage.planeBytes);
  }
  return 1;
}

int BltDrawCaptured(RmPdev* pdev, SURFOBJ* psoSrc, SURFOBJ* psoMask, SIZEL size, POINTL srcOrigin,
                    POINTL maskOrigin, BRUSHOBJ* pbo, XLATEOBJ* pxlo, const float* transform,
                    CLIPOBJ* pco, const RECTL* srcRect) {
  (void)psoSrc, (void)psoMask, (void)size, (void)srcOrigin, (void)maskOrigin, (void)pbo, (void)pxlo,
      (void)transform, (void)srcRect;
  // Only the device and the clip affect the result here; the planes, colour and operation come
  // from the job.
  RmJobData* job = pdev->jobData;
  if (PageFileMode(job)) return OutImgDrawPlanes(pdev, pco);
  // A fill grey of 255 would leave the ink white, so it is drawn in black. The colour is set to
  // black again afterwards in every case, so the next drawing does not inherit this one's.
  if (job->page.fillGrey == 255) CmdSetColour(job, 0, 0, 0);
  const int result =
      OutImgDrawCapturedPlane(pdev, pco, job->capture.capturePlane1, 1, kCapturedBatch);
  CmdSetColour(job, 0, 0, 0);
  return result;
}

int BltImage(RmPdev* pdev, CLIPOBJ* pco, SURFOBJ* psoSrc, SURFOBJ* psoMask, SIZEL size,
             const POINTL* pptlSrc, const POINTL* pptlMask, const RECTL* prclTrg, XLATEOBJ* pxlo,
             BRUSHOBJ* pbo, POINTL* pptlBrush, int kind, DWORD code) {
  if (pdev == nullptr || pdev->jobData == nullptr || psoSrc == nullptr || prclTrg == nullptr)
    return 0;
  RmJobData* job = pdev->jobData;
  const ULONG bits = BmfBitsPerPixel(psoSrc->iBitmapFormat);
  // A 1-bit source without a translation is already in the device's pixels.
  if (bits != 24 && bits != 1 && pxlo == nullptr) return 0;
  POINTL src = pptlSrc != nullptr ? *pptlSrc : POINTL{0, 0};
  LONG width = size.cx;
  LONG height = size.cy;
  // The source area is cut to the bitmap. A width of 100 from x = -10 becomes 90 from 0, and a
  // bitmap 80 wide then cuts it to 80.
  if (src.x < 0) {
    width += src.x;
    src.x = 0;
  }
  if (src.y < 0) {
    height += src.y;
    src.y = 0;
  }
  width = static_cast<LONG>(std::min<LONGLONG>(width, LONGLONG{psoSrc->sizlBitmap.cx} - src.x));
  height = static_cast<LONG>(std::min<LONGLONG>(height, LONGLONG{psoSrc->sizlBitmap.cy} - src.y));
  POINTL mask = pptlMask != nullptr ? *pptlMask : POINTL{0, 0};
  mask.x = std::max<LONG>(mask.x, 0);
  mask.y = std::max<LONG>(mask.y, 0);
  // Nothing of the source is left, so the call counts as done and the engine is not asked. No
  // drawing state has been touched yet.
  if (width <= 0 || height <= 0) return 1;
  const SIZEL clipped{width, height};
  const int blackWhite = OutImgIsBlackWhite(psoSrc, clipped, src, pxlo, pbo, pptlBrush, kind, code);
  VirtualPrinter* vp = pdev->objects.virtualPrinter;
  if (VpSetRop(vp, kind, code) != 0) return 0;
  // Every image reaches the band with 1 meaning ink: a source AND is an OR
  // of the ink.
  if (code == 0x88) CmdSetRop(job, 'n', 'o');
  if (pbo != nullptr && PatSelectBrush(pdev, 2, pptlBrush, pbo, nullptr) == 0) return 0;
  // In conversion mode 4 no clip is selected here; in the others a failed selection gives up the
  // call.
  if (ColorCnvGetMode(pdev->objects.colorCnv) != 4 &&
      ClipSelect(pdev, pco, nullptr, const_cast<RECTL*>(prclTrg)) == 0)
    return 0;
  const LONG targetWidth = prclTrg->right - prclTrg->left;
  const LONG targetHeight = prclTrg->bottom - prclTrg->top;
  // Source pixels for each target pixel: 100 across onto 200 gives 0.5. An empty target side gives
  // 1 instead of a division by zero.
  const float transform[6] = {
      targetWidth != 0 ? static_cast<float>(width) / static_cast<float>(targetWidth) : 1.0F,
      0.0F,
      0.0F,
      targetHeight != 0 ? static_cast<float>(height) / static_cast<float>(targetHeight) : 1.0F,
      0.0F,
      0.0F};
  const RECTL srcRect{0, 0, width, height};
  RmJobCapture& capture = job->capture;
  // State 2 means the planes already hold the engine's rendering, so they are drawn; in any other
  // state the source bitmap itself is converted further down.
  if (capture.captureState == 2) {
    const bool pageFile = PageFileMode(job);
    // In page file mode the planes are inverted when the translation's first entry is a colour, so
    // that set bits stand for ink. State 4 records it, and either plane may be missing.
    if (pageFile && XlateFirstIsColour(pxlo) == 1) {
      for (DWORD i = 0; i < capture.captureImage.planeBytes; ++i) {
        if (capture.capturePlane1 != nullptr)
          capture.capturePlane1[i] = static_cast<BYTE>(~capture.capturePlane1[i]);
        if (capture.capturePlane2 != nullptr)
          capture.capturePlane2[i] = static_cast<BYTE>(~capture.capturePlane2[i]);
      }
      capture.captureState = 4;
    }
    auto draw = [&]() {
      return BltDrawCaptured(pdev, psoSrc, psoMask, clipped, src, mask, pbo, pxlo, transform, pco,
                             &srcRect);
    };
    PageOutputParams& p = job->page;
    // A plain black and white image has no grey to halftone, so one drawing is enough.
    if (blackWhite == 1) return draw();
    if (p.bitmapFlags == 0) {
      if (p.fillGrey == 255) {
        const CmdDrawState st = CmdGetDrawState(&p);
        if (st.fillKind == 2 && st.rasterOp == kCmdOpXor)
          CmdSetRop(job, 'n', 'a');
        else if (st.fillKind == 1 && st.rasterOp == kCmdOpOr)
          CmdSetRop(job, 'i', 'a');
      }
      return draw();
    }
    // Grey is judged against red or black, depending on the plane the drawing colour goes to.
    const bool redPlane = pageFile && CmdColourToRed(job, p.drawColour) == 1;
    const bool forced = redPlane ? CmdRedGreyIsForcedRed(&p, p.fillGrey, 0) == 1
                                 : CmdGreyIsForcedBlack(&p, p.fillGrey) == 1;
    // Ink that comes out solid needs no clearing around it.
    if (p.fillGrey == 0 || forced) return draw();
    // A brush through a source in a halftoned grey: the source's ink is
    // cleared, the brush drawn through it, and the ink cleared again.
    const PageOutputParams saved = p;
    const int two = pageFile ? 1 : 0;
    BYTE* a1 = nullptr;
    BYTE* a2 = nullptr;
    // Each pass overwrites the planes, so without a spare copy the image can only be drawn once,
    // directly.
    if (BltDupPlanes(pdev, &a1, &a2, two) == 0) return draw();
    const int passA = InkPass(pdev, saved, psoSrc, psoMask, clipped, src, mask, pbo, pxlo,
                              transform, pco, &srcRect, a1, a2);
    BYTE* c1 = nullptr;
    BYTE* c2 = nullptr;
    // Spare planes for the last pass, taken now that the first has put the image back. InkPass
    // fills them with ink, so only the buffers matter, not what they hold. They are not made if
    // the first pass failed.
    const bool haveC = passA == 1 && BltDupPlanes(pdev, &c1, &c2, two) == 1;
    job->page = saved;
    int result = draw();
    if (haveC) {
      // The drawing may have released the planes: the copies come back.
      RestorePlanes(job, c1, c2);
      // Being given no planes to keep, this pass leaves the capture empty. Its result replaces
      // that of the drawing.
      result = InkPass(pdev, saved, psoSrc, psoMask, clipped, src, mask, pbo, pxlo, transform, pco,
                       &srcRect, nullptr, nullptr);
    }
    return result;
  }
  if (job->page.planeMode == 1) {
    return OutImgConvertPageFile(pdev, psoSrc, psoMask, clipped, src, mask, prclTrg, pxlo,
                                 transform, pco, &srcRect);
  }
  return OutImgConvert(pdev, psoSrc, psoMask, clipped, src, mask, prclTrg, pxlo, transform, pco,
                       &srcRect);
}

int BltCore(SURFOBJ* pso, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
            const RECTL* prclTrg, RECTL* prclCopy, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
            POINTL* pptlBrush, ROP4 rop4) {
  RmPdev* pdev = PdevOf(pso);
  if (pdev == nullptr || prclTrg == nullptr || prclCopy == nullptr) return 0;
  RmJobData* job = pdev->jobData;
  const SIZEL size{prclTrg->right - prclTrg->left, prclTrg->bottom - prclTrg->top};
  // A failed job reports failure, while skipped drawing reports success so that the caller does
  // not hand the call to the engine.
  if ((pdev->ddiState & kDdiJobFailed) != 0) return 0;
  if ((pdev->ddiState & kDdiDrawingSkipped) != 0) return 1;
  VirtualPrinter* vp = pdev->objects.virtualPrinter;
  const RopClass kind = Classify(rop4);
  if (kind == RopClass::kNoOp) return 1;
  if (kind == RopClass::kSolid) {
    CLIPOBJ* clip = pco;
    // When the clip can be applied by cutting the rectangle, the cut goes into the caller's copy
    // and the clip is dropped, which lets the fill take its simple path.
    if (ClipRectCuts(&size, pco, prclCopy) == 1) {
      ClipIntersect(pco, prclCopy, prclCopy);
      clip = nullptr;
    }
    // Operation 0000 paints black and FFFF white, whatever the source, brush or page hold.
    const BYTE value = (rop4 & 0xFFFF) == 0 ? 0 : 0xFF;
    const BYTE colour[3] = {value, value, value};
    BYTE converted[3] = {};
    ColorJudState* judge = pdev->objects.colorJud;
    if (judge == nullptr) return 0;
    const int result = ColorCnvPrepareSolid(pdev->objects.colorCnv, &judge->lastResult, pdev,
                                            &pdev->settings, colour, converted, 1, 1, 1);
    // Results 1 and 2 are both usable and select the colour kind given to the virtual printer: 4
    // for the first, 3 for the second.
    if (result != 1 && result != 2) return 0;
    VpSetColour(vp, 0, result == 2 ? 3 : 4, converted);
    VpSetRop(vp, 1, 13);
    RECTL r{};
    RectNormalise(&r, prclCopy->left, prclCopy->top, prclCopy->right, prclCopy->bottom);
    // The clip's own rectangles, so that a complex clip keeps what lies
    // outside it.
    BltFillClipped(pdev, clip, r);
    return 1;
  }
  if (kind == RopClass::kPattern) {
    // The brush selection gets its own copy of the operation, so the tests below still see the one
    // the caller passed.
    ROP4 rop = rop4;
    if (PatSelectBrush(pdev, 2, pptlBrush, pbo, &rop) == 0) return 0;
    if (ClipRectCuts(&size, pco, prclCopy) == 1) ClipIntersect(pco, prclCopy, prclCopy);
    // An iSolidColor of 0xFFFFFFFF marks a brush that is not a single colour. If its realization
    // is a pattern rather than a hatch, a plain pattern copy is left to the engine.
    if ((rop4 & 0xFFFF) == 0xF0F0 && pbo->iSolidColor == 0xFFFFFFFF) {
      const auto* brush = static_cast<const RealizedBrush*>(BRUSHOBJ_pvGetRbrush(pbo));
      if (brush != nullptr && brush->hatch >= kRealizedFirstPattern) {
        return EngBitBlt(pso, psoSrc, psoMask, pco, pxlo, const_cast<RECTL*>(prclTrg), pptlSrc,
                         pptlMask, pbo, pptlBrush, 0xF0F0);
      }
    }
    RECTL r{};
    RectNormalise(&r, prclCopy->left, prclCopy->top, prclCopy->right, prclCopy->bottom);
    if (r.right == r.left) return 1;
    if (Enumerable(pco)) {
      // An exclusive or gives a different result if a pixel is drawn twice, so the area is saved
      // before a fill made of several clip rectangles. State 3 lasts for this fill only and is
      // taken back below.
      if (CmdGetDrawState(&job->page).rasterOp == kCmdOpXor &&
          CmdSaveArea(job, POINTL{r.left, r.top}, POINTL{r.right, r.bottom}) == 1) {
        job->capture.captureState = 3;
      }
    }
    BltFillClipped(pdev, pco, r);
    // The hatch belongs to this brush; left set, it would show in the next fill.
    job->page.hatchStyle = 0;
    CmdResetHatchBack(job);
    if (job->capture.captureState == 3) {
      CmdFreeSavedArea(job);
      job->capture.captureState = 0;
    }
    return 1;
  }
  if (psoSrc == nullptr) return 0;
  // Black is the ink for every source unless the two-colour case below picks another.
  CmdSetColour(job, 0, 0, 0);
  const ULONG bits = BmfBitsPerPixel(psoSrc->iBitmapFormat);
  if ((rop4 & 0xFFFF) == 0xCCCC && bits == 1 && pxlo != nullptr && pxlo->pulXlate != nullptr &&
      pxlo->cEntries >= 2) {
    const ULONG e0 = SourceEntry(pxlo, 0);
    const ULONG e1 = SourceEntry(pxlo, 1);
    // The darker entry is taken as the ink by comparing the packed values, not their brightness.
    // Entries FFFFFF and 0000FF give 0000FF, passed on as the parts 0, 0 and 255.
    const ULONG dark = std::min(e0, e1);
    CmdSetColour(job, static_cast<int>((dark >> 16) & 0xFF), static_cast<int>((dark >> 8) & 0xFF),
                 static_cast<int>(dark & 0xFF));
  }
  // With the same operation inside and outside the mask, the mask cannot change the result.
  if ((rop4 & 0xFF) == ((rop4 >> 8) & 0xFF)) {
    psoMask = nullptr;
    pptlMask = nullptr;
  }
  const bool masked = psoMask != nullptr && pptlMask != nullptr;
  const int ropKind = masked ? 3 : 2;
  // A masked call keeps both bytes, as in AACC; otherwise CCCC is reduced to CC.
  const DWORD code = masked ? (rop4 & 0xFFFF) : (rop4 & 0xFF);
  // Sizes are those of the target, before BltImage cuts them to the bitmap. A result other than 0
  // gives up the call.
  if (ColorCnvPrepareImage(pdev->objects.colorCnv, pdev->objects.imageLinks, &pdev->settings, pdev,
                           static_cast<const BYTE*>(psoSrc->pvScan0), size.cx, size.cy,
                           static_cast<WORD>(bits), static_cast<BYTE>(ropKind), code,
                           kBlitCaller) != 0)
    return 0;
  return BltImage(pdev, pco, psoSrc, psoMask, size, pptlSrc, pptlMask, prclTrg, pxlo, pbo,
                  pptlBrush, ropKind, code);
}

BOOL DrvBitBltImpl(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                   POINTL* pptlBrush, ROP4 rop4) {
  if (psoTrg == nullptr || prclTrg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RmPdev* pdev = PdevOf(psoTrg);
  if (pdev == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RmJobData* job = pdev->jobData;
  POINTL origin = pptlBrush != nullptr ? *pptlBrush : POINTL{0, 0};
  // BltCore cuts its copy to the clip, while the caller's rectangle stays whole for the fallback
  // to the engine.
  RECTL copy = *prclTrg;
  const RopClass kind = Classify(rop4);
  // No source means nothing to capture: the drawing is tried at once, and the engine takes over
  // only if it was not done.
  if (kind != RopClass::kSource) {
    int drawn = BltCore(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, &copy, pptlSrc, pptlMask, pbo,
                        &origin, rop4);
    BOOL result = TRUE;
    if (drawn == 0) {
      result = EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo,
                         pptlBrush, rop4);
    }
    CmdFreePointBuffer(pdev);
    return result;
  }
  // The mask is passed on only when the low byte is AA, which leaves the destination as it is.
  if ((rop4 & 0xFF) != 0xAA) {
    psoMask = nullptr;
    pptlMask = nullptr;
  }
  const POINTL srcPoint = pptlSrc != nullptr ? *pptlSrc : POINTL{0, 0};
  // The source rectangle has the size of the target, so the stretch below works at one to one and
  // serves only to have the engine render the source.
  RECTL srcRect{srcPoint.x, srcPoint.y, srcPoint.x + (prclTrg->right - prclTrg->left),
                srcPoint.y + (prclTrg->bottom - prclTrg->top)};
  // Must be set before the engine is called, as it marks the capture as under way; state 2 follows
  // once the stretch has succeeded.
  job->capture.captureState = 1;
  if ((rop4 & 0xFFFF) == 0x6666 && pptlBrush != nullptr) origin = POINTL{0, 0};
  if (PageFileMode(job)) {
    job->page.imagePlane = 0;
    if (psoSrc != nullptr && psoSrc->iBitmapFormat == BMF_1BPP && pbo != nullptr &&
        (rop4 & 0xFFFF) == 0xB8B8) {
      const ULONG c = pbo->iSolidColor;
      // Red and blue change places: 123456 becomes 563412. The plane chosen is then 2 for red and
      // 1 for any other colour.
      const DWORD packed = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
      job->page.imagePlane = CmdColourToRed(job, packed) == 1 ? 2 : 1;
    }
  }
  COLORADJUSTMENT adjustment = BltHalftoneAdjustment();
  BOOL result = TRUE;
  if (!EngStretchBlt(psoTrg, psoSrc, psoMask, pco, pxlo, &adjustment, &origin, prclTrg, &srcRect,
                     pptlMask, HALFTONE)) {
    // The capture is dropped before the fallback, so that what the engine draws next is not taken
    // for part of it.
    ReleaseCapture(job);
    result = EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo,
                       pptlBrush, rop4);
    if (!result) ErrLogSetFlag(1);
    CmdFreePointBuffer(pdev);
    return result;
  }
  job->capture.captureState = 2;
  const int drawn = BltCore(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, &copy, pptlSrc, pptlMask,
                            pbo, &origin, rop4);
  if (drawn == 0) {
    // The engine draws the call itself; a captured image left waiting would
    // take the place of the one it hands back.
    ReleaseCapture(job);
    result = EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo,
                       pptlBrush, rop4);
  }
  CmdFreePointBuffer(pdev);
  ReleaseCapture(job);
  return result;
}

BOOL DrvCopyBitsImpl(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                     RECTL* prclDest, POINTL* pptlSrc) {
  RmPdev* pdev = PdevOf(psoDest);
  // A surface that is not one of this driver's counts as done, and no error is set.
  if (pdev == nullptr) return TRUE;
  if (psoSrc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const ULONG bits = BmfBitsPerPixel(psoSrc->iBitmapFormat);
  const bool plainPageFile = ComIsPageFileMode(pdev) != 0 && ComIsColorSubMode(pdev) == 0;
  // Decides which sources are drawn directly: in plain page file mode those of 24 bits, otherwise
  // 1-bit ones with white as one of their two colours. The rest go through the engine's
  // halftoning.
  const bool caught = plainPageFile ? bits == 24
                                    : bits == 1 && (SourceEntry(pxlo, 0) == kWhiteEntry ||
                                                    SourceEntry(pxlo, 1) == kWhiteEntry);
  if (!caught) {
    if (prclDest == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    const POINTL at = pptlSrc != nullptr ? *pptlSrc : POINTL{0, 0};
    RECTL dest = *prclDest;
    RECTL src{at.x, at.y, at.x + (dest.right - dest.left), at.y + (dest.bottom - dest.top)};
    // Both rectangles lose the same amount, which keeps the scale at one to one. From x = 10, a
    // target 100 wide on a bitmap 80 wide loses 30, leaving 70 on each side.
    if (src.right > psoSrc->sizlBitmap.cx) {
      dest.right -= src.right - psoSrc->sizlBitmap.cx;
      src.right = psoSrc->sizlBitmap.cx;
    }
    if (src.bottom > psoSrc->sizlBitmap.cy) {
      dest.bottom -= src.bottom - psoSrc->sizlBitmap.cy;
      src.bottom = psoSrc->sizlBitmap.cy;
    }
    COLORADJUSTMENT adjustment = BltHalftoneAdjustment();
    POINTL zero{0, 0};
    return EngStretchBlt(psoDest, psoSrc, nullptr, pco, pxlo, &adjustment, &zero, &dest, &src,
                         nullptr, HALFTONE);
  }
  if (prclDest == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A source that is not a plain bitmap has no bits to read here, so the target is erased instead.
  if (psoSrc->iType != STYPE_BITMAP) return EngEraseSurface(psoDest, prclDest, 0xFFFFFFFF);
  if (psoDest->iType != STYPE_DEVICE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RECTL copy = *prclDest;
  // A plain source copy without mask or brush. The capture state is left as found, so while it is
  // 1 BltImage converts this source instead of drawing the planes.
  const int drawn = BltCore(psoDest, psoSrc, nullptr, pco, pxlo, prclDest, &copy, pptlSrc, nullptr,
                            nullptr, nullptr, 0xCCCC);
  CmdFreePointBuffer(pdev);
  return drawn;
}

BOOL DrvStretchBltImpl(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                       XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                       RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) {
  if (psoDest == nullptr || prclSrc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ULONG mode = HALFTONE;
  const auto* pdev = reinterpret_cast<const RmPdev*>(psoDest->dhpdev);
  // The caller's mode counts only when this setting is on, and halftoning is then replaced:
  // BLACKONWHITE for 1-bit sources, COLORONCOLOR for others. In all other cases the stretch is
  // halftoned.
  if (PdevIsValid(pdev) && ComIsWord2764Bit1(pdev) != 0) {
    mode = iMode;
    if (mode == HALFTONE) {
      const bool mono = psoSrc != nullptr && psoSrc->iBitmapFormat == BMF_1BPP;
      mode = mono ? BLACKONWHITE : COLORONCOLOR;
    }
  }
  const BOOL result = EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest,
                                    prclSrc, pptlMask, mode);
  if (!result) ErrLogSetFlag(1);
  return result;
}

BOOL DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                      XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                      RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, ROP4 rop4) {
  (void)iMode, (void)pbo, (void)rop4;
  // Mode, brush and raster operation have no effect: the source is stretched with halftoning
  // whatever they say.
  if (psoDest == nullptr || prclSrc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                       pptlMask, HALFTONE);
}
