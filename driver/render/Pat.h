// Brush selection: turns a BRUSHOBJ into the band's current fill (a solid
// colour, one of six hatch styles, a 24 x 24 two-colour tile made from a
// monochrome pattern, or a 1-bit bitmap made from a colour pattern), with
// every colour passed through the job's colour judgement and conversion. In
// page-file mode the brush also sets the second colour that decides the
// plane (black or red) of its ink.
//
// Colours travel as three bytes blue, green, red; the packed value of bytes
// b0, b1, b2 is b0 x 65536 + b1 x 256 + b2 (red in the low byte).
#pragma once

#include <array>

#include "driver/common/RmPdev.h"
#include "driver/render/ColorCnv.h"
#include "driver/render/ColorJud.h"
#include "driver/render/RealizeBrush.h"
#include "platform/gdi/ddi_types.h"
#include "platform/win/win_types.h"

struct RmJobData;

inline constexpr int kPatTileBytes = 72;  // 24 rows of 3 bytes
inline constexpr int kPatTileCount = 21;
using PatTile = std::array<BYTE, kPatTileBytes>;

// The halftone tile of grey level 0 to 20: its set bits are paper. Tiles 2
// to 20 are nested; tile L holds 32 x (L - 1) bits up to 18, tile 19 568 and
// tile 20 all 576.
const PatTile& PatHalftoneTile(int level);
// The grey level of a packed colour: (300 R + 590 G + 110 B) / 255 / 50,
// with level 1 taken as 0.
int PatGreyLevel(DWORD packed);
// The packed value of three BGR bytes, and of a u32 device colour (byte 0
// blue).
DWORD PatPack(const BYTE* bgr);
DWORD PatPackDevice(DWORD colour);

// Makes `pbo` the band's fill; slot 1 pen, 2 brush. With `pRop4` the raster
// operation of its foreground MIX is selected too. 1, or 0 when the brush,
// its realisation, the raster operation or a colour conversion fails.
int PatSelectBrush(RmPdev* pdev, int slot, const POINTL* pptlBrushOrg, BRUSHOBJ* pbo,
                   const ROP4* pRop4);
int PatSetSolid(RmPdev* pdev, int slot, const BYTE* colourBytes);
int PatSetHatchColour(RmPdev* pdev, const BYTE* colourBytes, int slot, const ROP4* pRop4);
int PatSetHatch(RmPdev* pdev, const BYTE* colourBytes, int slot, DWORD hatch,
                const POINTL* pptlBrushOrg);
int PatSetMonoPattern(RmPdev* pdev, const BYTE* colourBytes, DWORD fore, DWORD back, int slot,
                      const RealizedBrush* rbrush, const POINTL* pptlBrushOrg);
// Copies the rows of a mono pattern in display order into brushTile.
void PatMonoPattern(RmJobData* job, const RealizedBrush* rbrush);
// The 24 x 24 tile of the 8 x 8 pattern in brushTile: the halftone tile of
// `back` where the pattern bit is 1, of `fore` where it is 0 (set bits paper).
void PatTwoColourTile(const RmJobData* job, BYTE* tileOut, DWORD fore, DWORD back);
int PatColourPattern(RmPdev* pdev, const RealizedBrush* rbrush, int slot,
                     const POINTL* pptlBrushOrg);
// The pattern as BGR rows top to bottom: 1 with `out` filled (when given)
// and `bytes` the size needed; 0 for another stored format or a buffer
// (`*bytes` on entry) smaller than the size needed.
int PatBrushToBgr(const RealizedBrush* rbrush, DWORD* bytes, BYTE* out);
// Judges and converts w x h BGR pixels into `out`: 1 colour kept, 2 turned
// grey, 0 failure.
int PatConvertColours(RmPdev* pdev, ColorJudState* judgeState, ColorCnvObject* colourConversion,
                      const BYTE* bgr, LONG width, LONG height, BYTE* out);
// Frees the bitmap of a colour pattern (the band control after every band,
// and the job's end).
void PatFreeBrushBitmap(RmJobData* job);
