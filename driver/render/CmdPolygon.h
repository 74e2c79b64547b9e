// Polygon scan conversion of the band rasteriser: closed outlines in band
// coordinates (x from bandLeft, y from bandTop) become runs that CmdFillSpan
// fills with the current fill, and segments are clipped to an outline.
//
// A scan line meets the outline in crossings (an edge passing through it,
// or a vertex the outline passes through) and touches (a vertex where the
// outline turns back, an end of the scan segment, every vertex of an
// outline made only of horizontal and vertical edges). Between two
// neighbouring points the scan line is inside, outside or on the outline:
// after a lone crossing the state flips, after a touch it is decided anew by
// testing the middle of the stretch exactly. Stretches on the outline are
// filled like inside ones, so pixels on the outline are drawn; a vertex met
// alone (the apex of a triangle on a scan row) fills its one pixel when the
// scan line has no inside run.
#pragma once

#include "driver/job/RmJobData.h"
#include "driver/render/CmdSegment.h"
#include "platform/win/win_types.h"

// Vertex coordinates beyond this size are refused (GDI's 28.4 fixed-point
// coordinates never reach it).
inline constexpr LONG kCmdMaxPolygonCoordinate = LONG{1} << 30;

// Fills the polygon P0 ... Pn-1 (closed by Pn-1 -> P0) by the even-odd rule.
// Scans by rows, or by columns when the outline is wider than high; a row
// run that sticks out of the clip is not drawn, a column run is cut to it;
// `cap` (columns only, 0 none) limits the pixels a column run fills. No
// pixel is drawn twice, so an XOR fill does not clear what it drew. 1
// filled, 0 with fewer than 3 points, coordinates out of range or no memory.
int CmdFillPolygon(RmJobData* job, const RmJobPoint* points, LONG count, RECTL clip, LONG cap);

// The same over several figures, each closed on itself (figureSizes[i]
// points each, in order), with one fill rule across all of them: even-odd,
// or non-zero winding when `winding` is set. Figures of fewer than 3 points
// add their outline only. 1 filled, 0 without any figure of 3 points, with
// coordinates out of range or when no memory.
int CmdFillFigures(RmJobData* job, const RmJobPoint* points, const LONG* figureSizes,
                   LONG figureCount, BOOL winding, RECTL clip, LONG cap);

// Clips a segment to the polygon (even-odd): its first stretch inside the
// polygon, or when it has none its first stretch on the outline, replaces
// it, keeping the segment's direction: 1. 2 when the segment misses the
// polygon; 0 with fewer than 3 points, coordinates out of range or no
// memory.
int CmdClipSegmentToPolygon(CmdSegment* segment, const RmJobPoint* points, LONG count);

// The same against several figures, each closed on itself (figureSizes[i]
// points each, in order), with the even-odd rule across all of them, so that
// a clip of separate areas or with a hole keeps them apart. 0 as above, or
// when no figure has 3 points.
int CmdClipSegmentToFigures(CmdSegment* segment, const RmJobPoint* points, const LONG* figureSizes,
                            LONG figureCount);

// Fills the span of `width` pixels from x on band row `row` (points in the
// same band pixels) where a fill of the
// figures (even-odd) would draw: the pixels a clip polygon lets through. 1,
// or 0 without any figure of 3 points, with coordinates out of range or when
// no memory.
int CmdFillSpanInFigures(RmJobData* job, LONG x, LONG row, LONG width, const RmJobPoint* points,
                         const LONG* figureSizes, LONG figureCount);

// Releases the work arrays a job keeps from one polygon fill to the next
// (the job record's end releases them too); the next fill of a large
// outline makes them again.
void CmdFreeScanWork(RmJobData* job);
