/*
 * Integer geometry for segments and four-corner rectangles: clipping, crossing, offsetting,
 * measuring and classifying. The public functions sort a segment into horizontal, vertical or
 * sloped and take a separate path for each, because the axis cases need only comparisons and the
 * slope formulas divide by the x or y extent. Side tests and sloped crossings are exact in 128-bit
 * integers, while offsets and crossings with an axis line go through floating point and are
 * saturated to LONG. Nothing is kept between calls; clipping, line offset and normalising rewrite
 * the caller's segment in place.
 */
#include "driver/render/CmdSegment.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/gdi/eng_path.h"

namespace {

using Wide = __int128;

// A segment whose ends coincide counts as horizontal, and IsVertical excludes it, so the two are
// not true together.
bool IsHorizontal(const CmdSegment& s) { return s.y0 == s.y1; }
bool IsVertical(const CmdSegment& s) { return s.y0 != s.y1 && s.x0 == s.x1; }
bool IsAxis(const CmdSegment& s) { return IsHorizontal(s) || IsVertical(s); }

LONG Saturate(LONGLONG v) {
  return static_cast<LONG>(std::clamp<LONGLONG>(v, INT32_MIN, INT32_MAX));
}

// The range is checked first because casting an out-of-range double is undefined. The negated
// comparison also catches NaN, which becomes 0; values in range truncate toward zero.
LONG Saturate(double v) {
  if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
  if (v >= 2147483648.0) return INT32_MAX;
  return static_cast<LONG>(v);
}

int Sign(Wide v) { return (v > 0) - (v < 0); }

// Which side of the line through a and b the point p lies on: +1, -1 or 0.
int Side(LONG ax, LONG ay, LONG bx, LONG by, LONG px, LONG py) {
  // Differences of two LONGs need 33 bits and their products 66, so the widening must come before
  // the multiplication. For a = (0, 0), b = (10, 0), p = (3, 5) the result is 50, side +1.
  const Wide cross =
      Wide{LONGLONG{bx} - ax} * (LONGLONG{py} - ay) - Wide{LONGLONG{by} - ay} * (LONGLONG{px} - ax);
  return Sign(cross);
}

bool Within(LONG v, LONG a, LONG b) { return v >= std::min(a, b) && v <= std::max(a, b); }

// A point on the line of the segment lies on the segment itself.
bool OnSegment(const CmdSegment& s, LONG x, LONG y) {
  // Side alone would accept the whole infinite line, and any point at all when both ends coincide;
  // the extent tests limit it to the segment.
  return Within(x, s.x0, s.x1) && Within(y, s.y0, s.y1) && Side(s.x0, s.y0, s.x1, s.y1, x, y) == 0;
}

// Where the sloped segment e crosses the horizontal line at height y (or,
// with `vertical`, the vertical line at x = y): single precision along e
// ordered by the scanned axis, rounded half away from zero from a
// non-negative start and truncated toward zero from a negative one.
LONG AxisCrossing(const CmdSegment& e, LONG at, bool vertical) {
  // u is the coordinate found, v the one given.
  LONG u0 = vertical ? e.y0 : e.x0, v0 = vertical ? e.x0 : e.y0;
  LONG u1 = vertical ? e.y1 : e.x1, v1 = vertical ? e.x1 : e.y1;
  // Starting from the smaller u makes the rounding independent of the direction in which e is
  // drawn. The caller passes a sloped e, so v1 - v0 is not zero.
  if (u1 < u0) {
    std::swap(u0, u1);
    std::swap(v0, v1);
  }
  const float u = static_cast<float>(u0) + static_cast<float>(LONGLONG{at} - v0) *
                                               static_cast<float>(LONGLONG{u1} - u0) /
                                               static_cast<float>(LONGLONG{v1} - v0);
  // From (0, 0) to (10, 4) at y = 1, u is 2.5 and gives 3; from (-10, 0) to (0, 4) it is -7.5 and
  // gives -7.
  return Saturate(static_cast<double>(u0 >= 0 ? std::round(u) : std::trunc(u)));
}

// An axis-parallel segment s against a sloped one e: the proper crossing, or
// an end of one lying on the other.
bool AxisAgainstSloped(const CmdSegment& s, const CmdSegment& e, RmJobPoint* point) {
  const bool vertical = IsVertical(s);
  const LONG at = vertical ? s.x0 : s.y0;
  const int e0 = Sign(Wide{vertical ? e.x0 : e.y0} - at);
  const int e1 = Sign(Wide{vertical ? e.x1 : e.y1} - at);
  const int s0 = Side(e.x0, e.y0, e.x1, e.y1, s.x0, s.y0);
  const int s1 = Side(e.x0, e.y0, e.x1, e.y1, s.x1, s.y1);
  // Each segment must have its ends strictly on opposite sides of the other. A zero means an end
  // lies on the other's line, which the loop below settles without rounding.
  if (e0 * e1 < 0 && s0 * s1 < 0) {
    const LONG u = AxisCrossing(e, at, vertical);
    *point = vertical ? RmJobPoint{at, u} : RmJobPoint{u, at};
    return true;
  }
  const RmJobPoint ends[] = {{e.x0, e.y0}, {e.x1, e.y1}, {s.x0, s.y0}, {s.x1, s.y1}};
  for (int i = 0; i < 4; ++i) {
    // The first two ends belong to e and are tested against s, the last two the other way round.
    const CmdSegment& other = i < 2 ? s : e;
    if (OnSegment(other, ends[i].x, ends[i].y)) {
      *point = ends[i];
      return true;
    }
  }
  return false;
}

// Two sloped segments: the exact crossing of their lines within both,
// taken as A's point there truncated toward zero; the ends exactly.
bool SlopedAgainstSloped(const CmdSegment& a, const CmdSegment& b, RmJobPoint* point) {
  const Wide dax = LONGLONG{a.x1} - a.x0, day = LONGLONG{a.y1} - a.y0;
  const Wide dbx = LONGLONG{b.x1} - b.x0, dby = LONGLONG{b.y1} - b.y0;
  const Wide ex = LONGLONG{b.x0} - a.x0, ey = LONGLONG{b.y0} - a.y0;
  Wide det = dax * dby - day * dbx;
  // Collinear segments end here too, so an overlap is not reported as a meeting.
  if (det == 0) return false;    // parallel
  Wide t = ex * dby - ey * dbx;  // t = t / det along A
  Wide u = ex * day - ey * dax;  // u = u / det along B
  // With det positive, "within the segment" is simply 0 <= t <= det, with no division. For (0,
  // 0)-(10, 10) and (0, 3)-(4, 1), det, t and u turn from -60, -12, -30 to 60, 12, 30, and the
  // point is (2, 2).
  if (det < 0) {
    det = -det;
    t = -t;
    u = -u;
  }
  if (t < 0 || t > det || u < 0 || u > det) return false;
  if (u == 0 || u == det) {
    *point = u == 0 ? RmJobPoint{b.x0, b.y0} : RmJobPoint{b.x1, b.y1};
  } else {
    // Division of 128-bit integers truncates toward zero.
    const Wide x = (Wide{a.x0} * det + t * dax) / det;
    // The whole coordinate is divided, not just the offset from a's start, so truncation is toward
    // zero whichever way a runs.
    const Wide y = (Wide{a.y0} * det + t * day) / det;
    *point = RmJobPoint{static_cast<LONG>(x), static_cast<LONG>(y)};
  }
  return true;
}

bool IsEnd(const CmdSegment& s, RmJobPoint p) {
  return (p.x == s.x0 && p.y == s.y0) || (p.x == s.x1 && p.y == s.y1);
}

struct Box {
  LONG left, top, right, bottom;
};

// The corners may come in any order.
Box BoxOf(const RmJobPoint c[4]) {
  Box b{c[0].x, c[0].y, c[0].x, c[0].y};
  for (int i = 1; i < 4; ++i) {
    b.left = std::min(b.left, c[i].x);
    b.right = std::max(b.right, c[i].x);
    b.top = std::min(b.top, c[i].y);
    b.bottom = std::max(b.bottom, c[i].y);
  }
  return b;
}

}  // namespace

// Both rectangles are reduced to their bounding boxes. `out` is written for touching as well as
// clipped pieces, as left top, left bottom, right bottom, right top; it stays untouched when the
// answer is kCmdRectOutside, which null input also gives.
int CmdClipRectToRect(const RmJobPoint a[4], const RmJobPoint b[4], RmJobPoint out[4], int* kind) {
  int answer = kCmdRectOutside;
  if (a != nullptr && b != nullptr && out != nullptr) {
    const Box ba = BoxOf(a);
    const Box bb = BoxOf(b);
    const Box i{std::max(ba.left, bb.left), std::max(ba.top, bb.top), std::min(ba.right, bb.right),
                std::min(ba.bottom, bb.bottom)};
    if (i.left <= i.right && i.top <= i.bottom) {
      // A piece with no width (or height) where b has some is b touching a
      // along a side.
      const bool flatX = i.left == i.right && bb.left != bb.right;
      // For a spanning x 0 to 10 and b 10 to 20, the piece has no width though b has, so it only
      // touches. A b that is itself a vertical line stays clipped.
      const bool flatY = i.top == i.bottom && bb.top != bb.bottom;
      answer = flatX || flatY ? kCmdRectTouches : kCmdRectClipped;
      out[0] = {i.left, i.top};
      out[1] = {i.left, i.bottom};
      out[2] = {i.right, i.bottom};
      out[3] = {i.right, i.top};
    }
  }
  if (kind != nullptr) *kind = answer;
  return answer;
}

int CmdClipSegmentToRect(const CLIPOBJ* clip, CmdSegment* segment) {
  if (segment == nullptr) return 0;
  if (clip == nullptr || clip->iDComplexity == DC_TRIVIAL) return 1;
  // Other clip complexities are left to the caller: 2, with the segment unchanged.
  if (clip->iDComplexity != DC_RECT) return 2;
  const RECTL& r = clip->rclBounds;
  const RmJobPoint a[4] = {
      {r.left, r.top}, {r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}};
  // An axis-parallel segment is its own bounding box, so clipping the box clips the segment. It
  // comes back running left to right or top to bottom, whatever its direction was.
  const LONG left = std::min(segment->x0, segment->x1), right = std::max(segment->x0, segment->x1);
  const LONG top = std::min(segment->y0, segment->y1), bottom = std::max(segment->y0, segment->y1);
  const RmJobPoint b[4] = {{left, top}, {left, bottom}, {right, bottom}, {right, top}};
  RmJobPoint out[4];
  if (CmdClipRectToRect(a, b, out, nullptr) == kCmdRectOutside) return 0;
  *segment = CmdSegment{out[0].x, out[0].y, out[2].x, out[2].y};
  return 1;
}

int CmdSegmentIntersection(const CmdSegment* a, const CmdSegment* b, RmJobPoint* point) {
  if (a == nullptr || b == nullptr) return kCmdMeetNone;
  RmJobPoint p{};
  bool meet = false;
  if (IsAxis(*a) && IsAxis(*b)) {
    // Parallel axis segments count as not meeting, even when they overlap.
    if (IsHorizontal(*a) == IsHorizontal(*b)) return kCmdMeetNone;  // parallel
    const CmdSegment& h = IsHorizontal(*a) ? *a : *b;
    const CmdSegment& v = IsHorizontal(*a) ? *b : *a;
    meet = Within(v.x0, h.x0, h.x1) && Within(h.y0, v.y0, v.y1);
    p = RmJobPoint{v.x0, h.y0};
  } else if (IsAxis(*a)) {
    meet = AxisAgainstSloped(*a, *b, &p);
  } else if (IsAxis(*b)) {
    meet = AxisAgainstSloped(*b, *a, &p);
  } else {
    meet = SlopedAgainstSloped(*a, *b, &p);
  }
  if (!meet) return kCmdMeetNone;
  if (point != nullptr) *point = p;
  // The rounded point is compared: (0, 1)-(5, 1) meets (0, 0)-(3, 10) at x = 0.3, which rounds to
  // 0 and so is reported as an end of the first.
  const bool endA = IsEnd(*a, p), endB = IsEnd(*b, p);
  if (endA && endB) return kCmdMeetEnds;
  if (endA) return kCmdMeetEndOfA;
  if (endB) return kCmdMeetEndOfB;
  return kCmdMeetInside;
}

// Moves the line sideways by d and returns which path was taken: 1 horizontal (moved in y), 2
// vertical (moved in x), 0 sloped or null.
int CmdLineOffset(CmdSegment* segment, LONG d) {
  if (segment == nullptr) return 0;
  CmdSegment& s = *segment;
  if (IsHorizontal(s)) {
    s.y0 = Saturate(LONGLONG{s.y0} + d);
    s.y1 = Saturate(LONGLONG{s.y1} + d);
    return 1;
  }
  if (IsVertical(s)) {
    s.x0 = Saturate(LONGLONG{s.x0} + d);
    s.x1 = Saturate(LONGLONG{s.x1} + d);
    return 2;
  }
  // Along the normal (1, -m) of the direction (m, 1).
  const float m =
      static_cast<float>(LONGLONG{s.x1} - s.x0) / static_cast<float>(LONGLONG{s.y1} - s.y0);
  const double dd = static_cast<double>(d);
  // For (0, 0)-(3, 4) and d = 5, m is 0.75, fx is 4 and dy is 3, so the line moves to (4, -3)-(7,
  // 1).
  const double fx = std::sqrt(dd * dd / (static_cast<double>(m) * m + 1.0));
  LONGLONG dx = Saturate(fx);
  // When the x share truncates to 0, y takes the full distance: m = 10 and d = 5 give fx of about
  // 0.5, hence dy = 5.
  LONGLONG dy = dx == 0 ? std::llabs(LONGLONG{d}) : Saturate(std::fabs(m) * fx);
  if (m < 0) dy = -dy;
  // Squaring d lost its sign, so it is put back on both shares here.
  if (d < 0) {
    dx = -dx;
    dy = -dy;
  }
  s.x0 = Saturate(s.x0 + dx);
  s.x1 = Saturate(s.x1 + dx);
  s.y0 = Saturate(s.y0 - dy);
  s.y1 = Saturate(s.y1 - dy);
  return 0;
}

// Moves p by d along the segment's drawing direction, backwards for a negative d, and returns the
// segment's class. A null segment gives 0 and leaves `out` alone.
int CmdOffsetPoint(RmJobPoint p, const CmdSegment* segment, LONG d, RmJobPoint* out) {
  if (segment == nullptr) return 0;
  const CmdSegment& s = *segment;
  RmJobPoint q = p;
  if (IsHorizontal(s)) {
    q.x = Saturate(LONGLONG{p.x} + (s.x1 >= s.x0 ? LONGLONG{d} : -LONGLONG{d}));
  } else if (IsVertical(s)) {
    q.y = Saturate(LONGLONG{p.y} + (s.y1 >= s.y0 ? LONGLONG{d} : -LONGLONG{d}));
  } else {
    const float f =
        static_cast<float>(LONGLONG{s.y1} - s.y0) / static_cast<float>(LONGLONG{s.x1} - s.x0);
    const double g = std::sqrt(1.0 / (static_cast<double>(f) * f + 1.0));
    // The sign of dd follows the y direction, and the sign of f then corrects x. On (8, 6)-(0, 0)
    // with d = 5, (8, 6) moves by (-4, -3) to (4, 3).
    const double dd = s.y1 < s.y0 ? -static_cast<double>(d) : static_cast<double>(d);
    q.x = Saturate(p.x + static_cast<LONGLONG>(Saturate((f < 0 ? -g : g) * dd)));
    q.y = Saturate(p.y + static_cast<LONGLONG>(Saturate(std::fabs(f) * g * dd)));
    // Back onto the segment: across a steep one by a horizontal line, across
    // a flat one by a vertical line, each spanning the segment's extent.
    const bool steep = std::llabs(LONGLONG{s.y1} - s.y0) > std::llabs(LONGLONG{s.x1} - s.x0);
    const CmdSegment across =
        steep ? CmdSegment{std::min(s.x0, s.x1), q.y, std::max(s.x0, s.x1), q.y}
              : CmdSegment{q.x, std::min(s.y0, s.y1), q.x, std::max(s.y0, s.y1)};
    RmJobPoint on{};
    // If the moved point has left the segment's extent there is no crossing, and q stays as
    // computed.
    if (CmdSegmentIntersection(&across, &s, &on) != kCmdMeetNone) q = on;
  }
  if (out != nullptr) *out = q;
  return CmdSegmentClass(segment);
}

// The distance is truncated, so (0, 0) to (1, 1) is 1.
LONG CmdDistance(RmJobPoint p, RmJobPoint q) {
  return Saturate(std::hypot(static_cast<double>(LONGLONG{q.x} - p.x),
                             static_cast<double>(LONGLONG{q.y} - p.y)));
}

// Makes axis segments run rightwards or downwards, returning 1 if the ends were swapped; sloped
// ones are left as they are.
int CmdNormaliseAxis(CmdSegment* segment) {
  if (segment == nullptr) return 0;
  CmdSegment& s = *segment;
  const bool swap = IsHorizontal(s) ? s.x1 < s.x0 : IsVertical(s) && s.y1 < s.y0;
  if (!swap) return 0;
  s = CmdSegment{s.x1, s.y1, s.x0, s.y0};
  return 1;
}

int CmdSegmentClass(const CmdSegment* segment) {
  if (segment == nullptr) return 0;
  const CmdSegment& s = *segment;
  // A single point falls into class 3.
  if (IsHorizontal(s)) return s.x0 < s.x1 ? 1 : 3;
  if (IsVertical(s)) return s.y0 < s.y1 ? 4 : 2;
  const int direction = s.x0 < s.x1 ? (s.y0 < s.y1 ? 4 : 1) : (s.y0 < s.y1 ? 3 : 2);
  const LONGLONG dx = std::llabs(LONGLONG{s.x1} - s.x0), dy = std::llabs(LONGLONG{s.y1} - s.y0);
  // The units digit gives the quadrant, the tens whether the slope is diagonal (1), flat (2) or
  // steep (3): (0, 0)-(8, 6) is 24.
  return direction + (dy == dx ? 10 : dy < dx ? 20 : 30);
}

// A given path takes precedence and the records are then ignored. The enumeration is restarted
// first, so an earlier partial one does not matter.
ULONGLONG CmdPathPointCount(PATHOBJ* path, const PATHDATA* records, ULONG count) {
  ULONGLONG points = 0;
  if (path != nullptr) {
    PATHOBJ_vEnumStart(path);
    for (;;) {
      PATHDATA data{};
      const BOOL more = PATHOBJ_bEnum(path, &data);
      // Added before `more` is tested, because the call that returns FALSE still delivers the last
      // record.
      points += data.count;
      if (!more) break;
    }
    return points;
  }
  if (records == nullptr) return 0;
  for (ULONG i = 0; i < count; ++i) points += records[i].count;
  return points;
}
