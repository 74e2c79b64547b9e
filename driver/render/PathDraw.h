// The path back ends: DrvStrokePath, DrvFillPath and DrvStrokeAndFillPath
// draw lines and filled shapes into the band planes. Horizontal and vertical
// lines are spans, sloped ones thin polygons or one-pixel walks, dashed when
// the pen has a style; fills collect the path's figures into the job
// record's fill polygon, which the band's polygon fill paints with the
// call's fill rule. With vector paths on, Bézier curves, even-odd and
// multi-figure fills and most geometric pens go to the engine's
// EngStrokePath, EngFillPath and EngStrokeAndFillPath.
//
// Path points are 28.4 device coordinates; every point drawn is shifted
// right by 4 (device pixels, x a page column and y a row of the band, as the
// engine hands them on the banding surface). Bounds are in the same pixels
// with the right and bottom edges excluded.
#pragma once

#include "driver/common/RmPdev.h"
#include "driver/job/RmJobData.h"
#include "driver/render/CmdSegment.h"
#include "platform/gdi/ddi_types.h"
#include "platform/win/win_types.h"

// Kinds of PathDraw.
inline constexpr int kPathStroke = 1;
inline constexpr int kPathFill = 2;
inline constexpr int kPathStrokeAndFill = 3;

// Where a dashed line stands in its style: the element and the pixels still
// to go in it (0: the element starts afresh). Kept from segment to segment
// and from figure to figure within one call.
struct PathDashState {
  ULONG index;
  LONG remaining;
};

BOOL DrvStrokePathImpl(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                       POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
BOOL DrvFillPathImpl(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                     MIX mix, FLONG flOptions);
BOOL DrvStrokeAndFillPathImpl(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                              BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                              POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);

// 1 drawn (or handed to the engine with success), 0 failed.
int PathDraw(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
             LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mix,
             FLONG flOptions, int kind);
// Selects the clip of the call; a fill of one axis-aligned rectangle under a
// rectangle clip is cut through its bounds instead (clip state none). 1 / 0.
int PathClipSelect(RmPdev* pdev, PATHOBJ* ppo, CLIPOBJ* pco, int kind);
// Checks the fill rule of a fill and selects the pen's brush (slot 1) for
// strokes or the fill brush (slot 2) for fills with the call's raster
// operation; a stroke then gets the thin-line emphasis. 1 / 0.
int PathSelectBrushes(RmPdev* pdev, BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                      POINTL* pptlBrushOrg, MIX mix, FLONG flOptions, int kind);
// Thin lines in a halftoned grey drawn solid (item 356 = 1) or at half the
// grey (item 356 = 2) when no wider than item 355 pixels. 1, 0 without a
// page block.
int PathThinLineEmphasis(RmPdev* pdev, const LINEATTRS* plineattrs);
// The line width of a pen in pixels (1 without a pen or below 1).
LONG PathLineWidth(const LINEATTRS* plineattrs);
// An unstyled line of `width` pixels, within the bounds.
void PathStrokeSegment(RmPdev* pdev, const CmdSegment& segment, const RECTL& bounds, LONG width);
// A dashed line of `width` pixels, within the bounds, the dash state carried
// on. 1, or 0 when the pen has no style.
int PathStrokeStyled(RmPdev* pdev, const CmdSegment& segment, const RECTL& bounds, LONG width,
                     const LINEATTRS* plineattrs, PathDashState* dash);
// Fills the span of `length` pixels from x on band row y, cut to the
// bounds; 1 drawn, 0 nothing to draw.
int PathFillSpanClipped(RmJobData* job, const RECTL& bounds, LONG x, LONG y, LONG length);
// Appends a segment's ends to one figure of the fill polygon holding `used`
// of `capacity` points: both ends when it is empty, later the first end
// only when it differs from the last point, the second unless it closes the
// figure on its first point. The new used count, or -1 (nothing stored) when
// the points due do not fit.
int PathAppendSegment(const CmdSegment& segment, RmJobPoint* points, int used, int capacity);
