// Image output: turns the source bitmap of a blit into 1-bit rows of the
// band planes. In TIFF mode (and the colour sub-mode of page-file mode) the
// engine's halftoned 1-bit image passes the colour judgement and conversion
// of its table and its rows go to the black plane; in page-file mode the
// 24-bit image is split pixel by pixel into a black and a red image, each
// turned into 1 bit by the colour-to-monochrome library. While a blit waits
// for the engine's image (captureState 1) the converted image is left in the
// capture area of the job record for the blit to draw; otherwise it is
// drawn at once.
#pragma once

#include <functional>

#include "driver/common/RmPdev.h"
#include "platform/gdi/ddi_types.h"
#include "platform/win/win_types.h"

struct RmJobData;

// How XlateLineTo24 writes a pixel.
inline constexpr int kXlateCopy = 0;         // bytes 0 to 2 as they are (or indexed)
inline constexpr int kXlateEach = 2;         // every pixel through XLATEOBJ_iXlate
inline constexpr int kXlateSwap = 6;         // first and third byte exchanged
inline constexpr int kXlateCopyFrom32 = 10;  // the first three bytes of four

// 1, 4, 8, 16, 24 or 32 for BMF_1BPP to BMF_32BPP, else 0.
ULONG BmfBitsPerPixel(ULONG iBitmapFormat);
int XlateKind(XLATEOBJ* pxlo, ULONG bits);
// Writes `count` pixels of a 16-, 24- or 32-bit row as BGR bytes.
void XlateLineTo24(const BYTE* src, BYTE* dst, XLATEOBJ* pxlo, int kind, ULONG bits, LONG count);
// Copies `bitCount` bits that start `shift` bits into src to dst from bit 0.
void BitsShiftLine(const BYTE* src, BYTE* dst, ULONG bitCount, ULONG shift);
// 1 for a trivial translation or a table whose first or last entry is black.
int XlateHasBlackEnd(const XLATEOBJ* pxlo);
// 1 for a table whose first entry is neither black nor white.
int XlateFirstIsColour(const XLATEOBJ* pxlo);
// 1 when the table has two entries and entry 0 is the darker.
int OutImgPaletteDarkFirst(const XLATEOBJ* pxlo);

// A buffer of image rows: movable global memory while locked, or a tracked
// block when global memory cannot be had (then `handle` is null).
struct OutImgBuffer {
  BYTE* bits = nullptr;
  HGLOBAL handle = nullptr;
};
void OutImgFree(OutImgBuffer* buffer);

// Reads the size.cx x size.cy pixels at srcOrigin: rows of
// (width x bits + 7) / 8 bytes without padding, in display order. A 4-bit
// source is expanded to a byte a pixel unless `depth` is 1; 16- and 32-bit
// sources become 24-bit BGR. False for a rectangle outside the source, a
// format it cannot read, or no memory.
bool OutImgReadSource(SURFOBJ* psoSrc, SIZEL size, POINTL srcOrigin, XLATEOBJ* pxlo,
                      OutImgBuffer* out, int depth);
bool OutImgReadMask(SURFOBJ* psoMask, SIZEL size, POINTL maskOrigin, OutImgBuffer* out);
// 1 when a ROP 0xB8 or 0xE2 blit with a solid brush has a source of only
// black and white pixels.
int OutImgIsBlackWhite(SURFOBJ* psoSrc, SIZEL size, POINTL srcOrigin, XLATEOBJ* pxlo, BRUSHOBJ* pbo,
                       const POINTL* pptlBrush, int kind, DWORD code);

// The conversions: 1 done (drawn or captured), 0 when the blit must hand the
// call to the engine. `transform` is the blit's 2 x 3 matrix.
int OutImgConvert(RmPdev* pdev, SURFOBJ* psoSrc, SURFOBJ* psoMask, SIZEL size, POINTL srcOrigin,
                  POINTL maskOrigin, const RECTL* prclDest, XLATEOBJ* pxlo, const float* transform,
                  CLIPOBJ* pco, const RECTL* srcRect);
int OutImgConvertPageFile(RmPdev* pdev, SURFOBJ* psoSrc, SURFOBJ* psoMask, SIZEL size,
                          POINTL srcOrigin, POINTL maskOrigin, const RECTL* prclDest,
                          XLATEOBJ* pxlo, const float* transform, CLIPOBJ* pco,
                          const RECTL* srcRect);
// Draws the captured black and red planes into the band; frees both. 1.
int OutImgDrawPlanes(RmPdev* pdev, CLIPOBJ* pco);
// Transfers the rows of a captured plane at the captured image's place,
// within the rectangles of a rectangle or complex clip (enumerated
// `batch` at a time), into band plane `mode` (1 black, 2 red). 0 when the
// plane is missing.
int OutImgDrawCapturedPlane(RmPdev* pdev, CLIPOBJ* pco, BYTE* plane, int mode, ULONG batch);
// Calls `visit` for each rectangle of a clip, enumerated `batch` at a time.
void OutImgForEachClipRect(CLIPOBJ* pco, ULONG batch,
                           const std::function<void(const RECTL&)>& visit);
// Frees both capture planes.
void OutImgFreeCapture(RmJobData* job);
