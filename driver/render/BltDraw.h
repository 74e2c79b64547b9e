// The blit back ends: DrvBitBlt, DrvCopyBits, DrvStretchBlt and
// DrvStretchBltROP draw into the band planes, not into the banding surface
// the engine sees. Fills without a source use the current brush through the
// band's span fill; a source image is halftoned by the engine
// (EngStretchBlt, HALFTONE), caught on its way back in DrvCopyBits, kept in
// the capture area of the job record and then drawn with the blit's raster
// operation; stretching calls go to the engine. What cannot be drawn here is
// handed to EngBitBlt, EngStretchBlt or EngEraseSurface.
#pragma once

#include "driver/common/RmPdev.h"
#include "platform/gdi/ddi_types.h"
#include "platform/win/win_types.h"

// The DDI state bit under which drawing calls succeed without drawing.
inline constexpr DWORD kDdiDrawingSkipped = 0x200000;

// The colour adjustment of every halftoning EngStretchBlt made here.
const COLORADJUSTMENT& BltHalftoneAdjustment();

BOOL DrvBitBltImpl(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                   POINTL* pptlBrush, ROP4 rop4);
BOOL DrvCopyBitsImpl(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                     RECTL* prclDest, POINTL* pptlSrc);
BOOL DrvStretchBltImpl(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                       XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                       RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
BOOL DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                      XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                      RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, ROP4 rop4);

// 1 drawn, 0 not drawn (the caller may hand the call to the engine).
int BltCore(SURFOBJ* pso, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
            const RECTL* prclTrg, RECTL* prclCopy, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
            POINTL* pptlBrush, ROP4 rop4);
// Draws a source image; kind 2 with a ROP3 code, kind 3 with a masked ROP4.
int BltImage(RmPdev* pdev, CLIPOBJ* pco, SURFOBJ* psoSrc, SURFOBJ* psoMask, SIZEL size,
             const POINTL* pptlSrc, const POINTL* pptlMask, const RECTL* prclTrg, XLATEOBJ* pxlo,
             BRUSHOBJ* pbo, POINTL* pptlBrush, int kind, DWORD code);
// Draws the captured image into the band.
int BltDrawCaptured(RmPdev* pdev, SURFOBJ* psoSrc, SURFOBJ* psoMask, SIZEL size, POINTL srcOrigin,
                    POINTL maskOrigin, BRUSHOBJ* pbo, XLATEOBJ* pxlo, const float* transform,
                    CLIPOBJ* pco, const RECTL* srcRect);
// Copies of the capture planes (the second only when `twoPlanes` is 1), of
// the plane byte count each: 1, or 0 with both copies null.
int BltDupPlanes(RmPdev* pdev, BYTE** copy1, BYTE** copy2, int twoPlanes);
// Fills the rectangle (page pixels, normalised) with the current fill,
// within the rectangles of a rectangle or complex clip.
void BltFillClipped(RmPdev* pdev, CLIPOBJ* pco, const RECTL& rect);
