// The engine's path drawing: EngFillPath, EngStrokePath, EngStrokeAndFillPath,
// EngPaint and EngLineTo turn paths, lines and clips into regions (see
// eng_region.h and eng_stroke.h) and paint them with a brush and the mix's
// foreground raster operation (R2_COPYPEN is PATCOPY, 0xF0F0).
//
// A region is one blit of the brush over its bounds with the region as the
// clip: DrvBitBlt on a surface whose driver hooks it, as GDI hands a driver
// a fill; EngBitBlt otherwise, which on a device surface draws the region
// through DrvCopyBits. These
// calls never go back to DrvFillPath, DrvStrokePath or DrvStrokeAndFillPath,
// so a driver may hand those to the engine from within them. A path with no
// area within the clip draws nothing and succeeds.
#pragma once

#include <vector>

#include "platform/gdi/ddi_types.h"

extern "C" {
BOOL EngFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                 POINTL* brush_origin, MIX mix, FLONG options);
BOOL EngStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
                   POINTL* brush_origin, LINEATTRS* line, MIX mix);
// The fill first, then the stroke over it, both with `mix`.
BOOL EngStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                          BRUSHOBJ* stroke_brush, LINEATTRS* line, BRUSHOBJ* fill_brush,
                          POINTL* brush_origin, MIX mix, FLONG options);
// Paints the clip region.
BOOL EngPaint(SURFOBJ* surface, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brush_origin, MIX mix);
// A solid one-pixel line from (x1, y1) to (x2, y2), its last pixel left out.
BOOL EngLineTo(SURFOBJ* surface, CLIPOBJ* clip, BRUSHOBJ* brush, LONG x1, LONG y1, LONG x2, LONG y2,
               RECTL* bounds, MIX mix);
}

namespace platform::gdi {

// The raster operation of a mix's foreground binary code (R2_BLACK 1 to
// R2_WHITE 16) as a ROP4 with it on both sides; false with ERROR_INVALID_PARAMETER
// for a code outside 1 to 16.
bool rop4_of_mix(MIX mix, ROP4* rop4);

// Paints a region in bands on a surface as described above.
bool paint_region(SURFOBJ* surface, const std::vector<RECTL>& bands, BRUSHOBJ* brush,
                  POINTL* brush_origin, ROP4 rop4);

}  // namespace platform::gdi
