// The integer segment geometry of the band rasteriser, used by the drawing
// back ends to clip paths and to draw wide lines: rectangle and segment
// clipping, segment intersection, sideways offsets, points along a segment,
// and the number of points of a path.
//
// Coordinates are band pixels (x from bandLeft, y from bandTop, y growing
// downwards). A segment is horizontal when y0 = y1 and vertical when
// x0 = x1; a single point counts as horizontal.
#pragma once

#include "driver/job/RmJobData.h"
#include "platform/gdi/ddi_types.h"
#include "platform/win/win_types.h"

struct CmdSegment {
  LONG x0, y0, x1, y1;
};

// Answers of CmdClipRectToRect.
inline constexpr int kCmdRectOutside = 0;
inline constexpr int kCmdRectClipped = 1;
inline constexpr int kCmdRectTouches = 2;

// Answers of CmdSegmentIntersection.
inline constexpr int kCmdMeetNone = 0;
inline constexpr int kCmdMeetInside = 1;  // inside both segments
inline constexpr int kCmdMeetEndOfA = 2;  // at an end of A only
inline constexpr int kCmdMeetEndOfB = 3;  // at an end of B only
inline constexpr int kCmdMeetEnds = 4;    // at an end of each

// Rectangles are four corners in the order (left, top), (left, bottom),
// (right, bottom), (right, top); the sides are taken from the corners'
// smallest and largest coordinates, both inclusive. Clips rectangle `b` to
// `a`: kCmdRectOutside when they do not meet; kCmdRectTouches when b meets a
// only along a side or at a corner (out is that piece of b's side, a
// rectangle of no width or no height); kCmdRectClipped otherwise, out being
// the intersection (b itself when b lies inside a). The answer is also
// written to `kind` when it is not null; out is written unless outside.
int CmdClipRectToRect(const RmJobPoint a[4], const RmJobPoint b[4], RmJobPoint out[4], int* kind);

// Clips the bounds given as a segment (x0, y0)-(x1, y1) to a clip object:
// no object or a trivial clip: 1, unchanged; a single rectangle: 0 when the
// bounds miss rclBounds, else 1 with the segment replaced by the (left, top)
// and (right, bottom) corners of the clipped bounds; a complex clip: 2,
// unchanged.
int CmdClipSegmentToRect(const CLIPOBJ* clip, CmdSegment* segment);

// Where segments A and B meet (kCmdMeet...), the point written to `point`
// when they do. Two axis-parallel segments meet only across each other
// (parallel ones never); an axis-parallel one meets a sloped one where the
// sloped one crosses its line, that coordinate rounded half away from zero
// from a non-negative start and truncated from a negative one; two sloped
// segments meet at A's point of the exact crossing, truncated toward zero.
int CmdSegmentIntersection(const CmdSegment* a, const CmdSegment* b, RmJobPoint* point);

// Moves the segment sideways by d pixels: a horizontal one down, a vertical
// one right, a sloped one along its normal towards larger x for positive d.
// 1 horizontal, 2 vertical, 0 sloped.
int CmdLineOffset(CmdSegment* segment, LONG d);

// The point p moved by d pixels in the direction from the segment's first
// end to its second, then placed back onto the segment where a line through
// it across the segment meets it. Answers CmdSegmentClass of the segment.
int CmdOffsetPoint(RmJobPoint p, const CmdSegment* segment, LONG d, RmJobPoint* out);

// The length from p to q, truncated.
LONG CmdDistance(RmJobPoint p, RmJobPoint q);

// Orders a horizontal segment left to right and a vertical one top to
// bottom: 1 when its ends were swapped, else 0. Sloped ones stay.
int CmdNormaliseAxis(CmdSegment* segment);

// The direction of a segment: horizontal 1 (to the right) or 3; vertical 4
// (down) or 2; sloped: 4 right and down, 1 right and up, 3 left and down, 2
// left and up, plus 10 at 45 degrees, 20 when flatter, 30 when
// steeper.
int CmdSegmentClass(const CmdSegment* segment);

// The number of points of a path: every batch of the path object's
// enumeration, the last one included; without a path object, the counts of
// the `count` records given (0 when there are none).
ULONGLONG CmdPathPointCount(PATHOBJ* path, const PATHDATA* records, ULONG count);
