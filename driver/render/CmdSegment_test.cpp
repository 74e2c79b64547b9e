/*
 * Checks the band rasteriser's integer segment geometry through tables of cases, where each row
 * holds an input and the expected answer. The functions work in place or through an out pointer,
 * so the tests copy the row's segment or seed the output with -99 before the call, then compare
 * both the return code and the coordinates. Most of the rows pin down rounding, ends that just
 * touch, and null input, since a one-pixel change there would shift clipped paths and wide lines.
 * The last test builds a real path object and releases it itself.
 */
#include "driver/render/CmdSegment.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "platform/gdi/eng_path.h"

namespace {

testing::Message Show(const CmdSegment& s) {
  return testing::Message() << "(" << s.x0 << ", " << s.y0 << ")-(" << s.x1 << ", " << s.y1 << ")";
}

// Compares the ends in order, so a segment running the other way is not equal; the
// CmdNormaliseAxis test needs this to notice a missing swap.
bool Equal(const CmdSegment& a, const CmdSegment& b) {
  return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

TEST(CmdSegmentClass, DirectionAndSteepness) {
  struct Case {
    CmdSegment s;
    int code;
  };
  // The tens give the steepness and the units the direction. (0, 0)-(10, 5) runs right and down
  // (4) and is flatter than 45 degrees (20), so 24; (0, 10)-(5, 0) runs right and up (1) and is
  // steeper (30), so 31.
  const Case cases[] = {
      {{0, 0, 5, 0}, 1},   {{5, 0, 0, 0}, 3},  {{3, 3, 3, 3}, 3},  // a point is horizontal
      {{0, 0, 0, 5}, 4},   {{0, 5, 0, 0}, 2},  {{0, 0, 5, 5}, 14},  {{0, 0, 10, 5}, 24},
      {{0, 0, 5, 10}, 34}, {{0, 5, 5, 0}, 11}, {{0, 10, 5, 0}, 31}, {{5, 0, 0, 5}, 13},
      {{10, 0, 0, 5}, 23}, {{5, 5, 0, 0}, 12}, {{5, 10, 0, 0}, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.s));
    EXPECT_EQ(CmdSegmentClass(&c.s), c.code);
  }
}

TEST(CmdNormaliseAxis, HorizontalRunsRightAndVerticalRunsDown) {
  struct Case {
    CmdSegment in, out;
    int swapped;
  };
  // The sloped (5, 5)-(0, 0) runs backwards on both axes and must still stay as it is. A single
  // point has nothing to swap and answers 0.
  const Case cases[] = {
      {{5, 0, 0, 0}, {0, 0, 5, 0}, 1},     {{0, 5, 0, 0}, {0, 0, 0, 5}, 1},
      {{0, 0, 5, 0}, {0, 0, 5, 0}, 0},     {{0, 0, 0, 5}, {0, 0, 0, 5}, 0},
      {{5, 5, 0, 0}, {5, 5, 0, 0}, 0},     {{2, 2, 2, 2}, {2, 2, 2, 2}, 0},
      {{-1, 7, -9, 7}, {-9, 7, -1, 7}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.in));
    CmdSegment s = c.in;
    EXPECT_EQ(CmdNormaliseAxis(&s), c.swapped);
    EXPECT_TRUE(Equal(s, c.out)) << Show(s);
  }
}

TEST(CmdDistance, TruncatedLength) {
  struct Case {
    RmJobPoint p, q;
    LONG d;
  };
  // (2, 3) has length 3.6 and gives 3, so the result is cut, not rounded. In the last row each
  // difference is 2^32 - 1, beyond a LONG, and the length is expected to stop at INT_MAX.
  const Case cases[] = {{{0, 0}, {3, 4}, 5}, {{-3, -4}, {0, 0}, 5},
                        {{0, 0}, {1, 1}, 1}, {{0, 0}, {2, 3}, 3},
                        {{7, 7}, {7, 7}, 0}, {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, INT_MAX}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << ", " << c.p.y << " to " << c.q.x << ", " << c.q.y);
    EXPECT_EQ(CmdDistance(c.p, c.q), c.d);
  }
}

TEST(CmdLineOffset, MovesTheSegmentSideways) {
  struct Case {
    const char* what;
    CmdSegment in;
    LONG d;
    CmdSegment out;
    int code;
  };
  // At 45 degrees a distance of 10 gives 10 / 1.414 = 7.07 on each axis, cut to 7. The flat and
  // the steep row are not mirror images: the flat one has an exact shift of about (0.05, -4.9998)
  // and expects (0, -5), while the steep one has about (4.9998, -0.05) and expects (4, 0).
  const Case cases[] = {
      {"horizontal moves down", {0, 5, 10, 5}, 3, {0, 8, 10, 8}, 1},
      {"vertical moves left", {5, 0, 5, 10}, -2, {3, 0, 3, 10}, 2},
      {"45 degrees down", {0, 0, 10, 10}, 10, {7, -7, 17, 3}, 0},
      {"45 degrees up", {0, 0, 10, -10}, 10, {7, 7, 17, -3}, 0},
      {"negative distance", {0, 0, 10, 10}, -10, {-7, 7, 3, 17}, 0},
      {"flat: x truncates to 0, y takes the whole distance",
       {0, 0, 100, 1},
       5,
       {0, -5, 100, -4},
       0},
      {"steep: y truncates to 0", {0, 0, 1, 100}, 5, {4, 0, 5, 100}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CmdSegment s = c.in;
    EXPECT_EQ(CmdLineOffset(&s, c.d), c.code);
    EXPECT_TRUE(Equal(s, c.out)) << Show(s);
  }
  // A null segment answers 0, the same code as a sloped one, so the code alone does not tell a
  // caller that something was moved.
  EXPECT_EQ(CmdLineOffset(nullptr, 3), 0);
  // Far edges saturate instead of wrapping.
  CmdSegment edge{0, INT_MAX - 1, 10, INT_MAX - 1};
  // INT_MAX - 1 + 5 would pass the end of a LONG by 4; the answer is still 1 for horizontal, with
  // y held at INT_MAX.
  EXPECT_EQ(CmdLineOffset(&edge, 5), 1);
  EXPECT_EQ(edge.y0, INT_MAX);
}

TEST(CmdOffsetPoint, MovesAlongTheSegmentAndBackOntoIt) {
  struct Case {
    const char* what;
    RmJobPoint p;
    CmdSegment s;
    LONG d;
    RmJobPoint out;
    int code;
  };
  // In the steep row the segment's length is 9.49, so 6 pixels along it are (1.9, 5.7), cut to (1,
  // 5), and (1, 3) moves to (2, 8). The horizontal line y = 8 meets the segment at x = 2.67,
  // rounded to 3, hence (3, 8). In the last row the moved point (4, 14) lies below the segment's
  // end at y = 9, nothing meets it, and it is left where the move put it.
  const Case cases[] = {
      {"horizontal, to the right", {2, 0}, {0, 0, 10, 0}, 3, {5, 0}, 1},
      {"horizontal, to the left", {5, 0}, {10, 0, 0, 0}, 3, {2, 0}, 3},
      {"vertical, up", {0, 8}, {0, 10, 0, 0}, 3, {0, 5}, 2},
      {"vertical, down by a negative distance goes up", {0, 8}, {0, 0, 0, 10}, -3, {0, 5}, 4},
      {"45 degrees, right and down", {2, 2}, {0, 0, 10, 10}, 3, {4, 4}, 14},
      {"45 degrees, left and up", {8, 8}, {10, 10, 0, 0}, 3, {6, 6}, 12},
      {"45 degrees, right and up", {2, 8}, {0, 10, 10, 0}, 3, {4, 6}, 11},
      {"steep: placed back by a horizontal line", {1, 3}, {0, 0, 3, 9}, 6, {3, 8}, 34},
      {"flat: placed back by a vertical line", {3, 1}, {0, 0, 9, 3}, 6, {8, 3}, 24},
      {"beyond the end nothing meets it", {3, 9}, {0, 0, 3, 9}, 6, {4, 14}, 34},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A start value that no row expects, so an output that was never written shows up as a
    // mismatch.
    RmJobPoint out{-99, -99};
    EXPECT_EQ(CmdOffsetPoint(c.p, &c.s, c.d, &out), c.code);
    EXPECT_EQ(out.x, c.out.x);
    EXPECT_EQ(out.y, c.out.y);
  }
}

TEST(CmdSegmentIntersection, EveryPairOfKinds) {
  struct Case {
    const char* what;
    CmdSegment a, b;
    int code;
    RmJobPoint at;
  };
  // The rounding rows rest on crossings at a half. The line y = 1 cuts (0, 0)-(3, 2) at x = 1.5,
  // which gives 2, but cuts (-3, 0)-(0, 2) at x = -1.5, which gives -1. The two sloped segments of
  // the last row cross at (1.5, 0.5), and truncation gives (1, 0).
  const Case cases[] = {
      {"across", {0, 5, 10, 5}, {4, 0, 4, 10}, kCmdMeetInside, {4, 5}},
      {"at an end of A", {0, 5, 10, 5}, {10, 0, 10, 10}, kCmdMeetEndOfA, {10, 5}},
      {"at an end of B", {0, 5, 10, 5}, {4, 5, 4, 10}, kCmdMeetEndOfB, {4, 5}},
      {"corner to corner", {0, 5, 10, 5}, {10, 5, 10, 9}, kCmdMeetEnds, {10, 5}},
      {"parallel and overlapping", {0, 0, 10, 0}, {5, 0, 15, 0}, kCmdMeetNone, {}},
      {"apart", {0, 5, 10, 5}, {12, 0, 12, 10}, kCmdMeetNone, {}},
      {"horizontal across a sloped one", {0, 5, 20, 5}, {0, 0, 10, 10}, kCmdMeetInside, {5, 5}},
      {"half rounds away from zero", {0, 1, 20, 1}, {0, 0, 3, 2}, kCmdMeetInside, {2, 1}},
      {"from a negative start it truncates",
       {-20, 1, 20, 1},
       {-3, 0, 0, 2},
       kCmdMeetInside,
       {-1, 1}},
      {"vertical across a sloped one", {5, 0, 5, 20}, {0, 0, 10, 4}, kCmdMeetInside, {5, 2}},
      {"a sloped one ending on a horizontal one",
       {0, 5, 20, 5},
       {3, 5, 10, 10},
       kCmdMeetEndOfB,
       {3, 5}},
      {"a horizontal one ending on a sloped one",
       {5, 5, 20, 5},
       {0, 0, 10, 10},
       kCmdMeetEndOfA,
       {5, 5}},
      {"a horizontal one short of a sloped one", {0, 5, 4, 5}, {0, 0, 10, 10}, kCmdMeetNone, {}},
      {"two sloped ones across", {0, 0, 10, 10}, {0, 10, 10, 0}, kCmdMeetInside, {5, 5}},
      {"two sloped ones end to end", {0, 0, 10, 10}, {10, 10, 20, 0}, kCmdMeetEnds, {10, 10}},
      {"a sloped one starting on another", {0, 0, 10, 10}, {5, 5, 10, 0}, kCmdMeetEndOfB, {5, 5}},
      {"sloped and parallel", {0, 0, 10, 10}, {0, 1, 10, 11}, kCmdMeetNone, {}},
      {"sloped lines meeting beyond the segments",
       {0, 0, 10, 10},
       {20, 0, 30, -10},
       kCmdMeetNone,
       {}},
      {"a sloped crossing truncates", {0, 0, 3, 1}, {0, 1, 3, 0}, kCmdMeetInside, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RmJobPoint at{-99, -99};
    EXPECT_EQ(CmdSegmentIntersection(&c.a, &c.b, &at), c.code);
    if (c.code != kCmdMeetNone) {
      EXPECT_EQ(at.x, c.at.x);
      EXPECT_EQ(at.y, c.at.y);
      // The same meeting seen from the other segment.
      RmJobPoint back{};
      // With the arguments exchanged, an end of A becomes an end of B; the other answers treat
      // both segments alike and stay the same.
      const int swapped = c.code == kCmdMeetEndOfA   ? kCmdMeetEndOfB
                          : c.code == kCmdMeetEndOfB ? kCmdMeetEndOfA
                                                     : c.code;
      // True when at least one of the four tests finds an axis-parallel segment. Two sloped
      // segments are left out, because their meeting point is taken on A and so depends on the
      // order of the arguments.
      if (c.a.y0 == c.a.y1 || c.a.x0 == c.a.x1 || c.b.y0 == c.b.y1 || c.b.x0 == c.b.x1) {
        EXPECT_EQ(CmdSegmentIntersection(&c.b, &c.a, &back), swapped);
      }
    } else {
      // When nothing meets, the caller's point must keep its old value.
      EXPECT_EQ(at.x, -99);
    }
  }
}

// Wraps the array so that four corners can be returned by value and stored in a table row, which a
// bare C array does not allow.
struct Corners {
  RmJobPoint c[4];
};

// Lists the corners in the order the clipper expects and writes, so the results can be compared
// index by index.
Corners Rect(LONG left, LONG top, LONG right, LONG bottom) {
  return Corners{{{left, top}, {left, bottom}, {right, bottom}, {right, top}}};
}

TEST(CmdClipRectToRect, OutsideTouchingOrClipped) {
  const Corners a = Rect(0, 0, 10, 10);
  struct Case {
    const char* what;
    Corners b;
    int kind;
    Corners out;
  };
  // A result without width or height does not by itself mean touching. The flat b at y = 3 runs
  // through the inside of a and counts as clipped, while the b starting at x = 10 shares only a's
  // right side and counts as touching. The last row starts at (right, bottom), and its sides must
  // still come out as 5 and 15.
  const Case cases[] = {
      {"inside: b itself", Rect(2, 2, 5, 5), kCmdRectClipped, Rect(2, 2, 5, 5)},
      {"overlapping", Rect(5, 5, 15, 15), kCmdRectClipped, Rect(5, 5, 10, 10)},
      {"covering", Rect(-5, -5, 15, 15), kCmdRectClipped, Rect(0, 0, 10, 10)},
      {"apart", Rect(11, 0, 20, 5), kCmdRectOutside, {}},
      {"along the right side", Rect(10, 2, 20, 5), kCmdRectTouches, Rect(10, 2, 10, 5)},
      {"along the top side", Rect(2, -5, 20, 0), kCmdRectTouches, Rect(2, 0, 10, 0)},
      {"at a corner", Rect(10, 10, 20, 20), kCmdRectTouches, Rect(10, 10, 10, 10)},
      {"a flat b inside", Rect(2, 3, 8, 3), kCmdRectClipped, Rect(2, 3, 8, 3)},
      {"a flat b across", Rect(-5, 3, 15, 3), kCmdRectClipped, Rect(0, 3, 10, 3)},
      {"corners out of order", Corners{{{15, 15}, {15, 5}, {5, 5}, {5, 15}}}, kCmdRectClipped,
       Rect(5, 5, 10, 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Corners out = Rect(-99, -99, -99, -99);
    int kind = -1;
    EXPECT_EQ(CmdClipRectToRect(a.c, c.b.c, out.c, &kind), c.kind);
    EXPECT_EQ(kind, c.kind);
    // The corners are not written for an outside answer, so there is nothing to compare.
    if (c.kind == kCmdRectOutside) continue;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(out.c[i].x, c.out.c[i].x) << i;
      EXPECT_EQ(out.c[i].y, c.out.c[i].y) << i;
    }
  }
  Corners out{};
  // A missing rectangle counts as outside, and the null `kind` shows that this output is optional.
  EXPECT_EQ(CmdClipRectToRect(nullptr, a.c, out.c, nullptr), kCmdRectOutside);
}

TEST(CmdClipSegmentToRect, ByTheClipComplexity) {
  // The three clip objects share the same bounds and differ only in iDComplexity, so a different
  // result can come only from that field.
  CLIPOBJ rect{};
  rect.iDComplexity = DC_RECT;
  rect.rclBounds = RECTL{0, 0, 100, 100};
  CLIPOBJ trivial = rect;
  trivial.iDComplexity = DC_TRIVIAL;
  CLIPOBJ complex = rect;
  complex.iDComplexity = DC_COMPLEX;
  struct Case {
    const char* what;
    const CLIPOBJ* clip;
    CmdSegment in;
    int code;
    CmdSegment out;
  };
  // In the cut row y = -20 rises to 0 and x = 150 drops to 100. Bounds given as (90, 10)-(10, 90)
  // come back ordered as (10, 10)-(90, 90). Bounds starting at x = 100 still meet the inclusive
  // right side, so they answer 1 with no width left, not 0.
  const Case cases[] = {
      {"no clip object", nullptr, {-50, 5, 500, 7}, 1, {-50, 5, 500, 7}},
      {"trivial clip", &trivial, {-50, 5, 500, 7}, 1, {-50, 5, 500, 7}},
      {"complex clip", &complex, {-50, 5, 500, 7}, 2, {-50, 5, 500, 7}},
      {"bounds cut to the rectangle", &rect, {50, -20, 150, 60}, 1, {50, 0, 100, 60}},
      {"bounds inside", &rect, {10, 20, 30, 40}, 1, {10, 20, 30, 40}},
      {"bounds given by other corners", &rect, {90, 10, 10, 90}, 1, {10, 10, 90, 90}},
      {"bounds outside", &rect, {200, 200, 300, 300}, 0, {200, 200, 300, 300}},
      {"bounds touching the right side", &rect, {100, 10, 150, 20}, 1, {100, 10, 100, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CmdSegment s = c.in;
    EXPECT_EQ(CmdClipSegmentToRect(c.clip, &s), c.code);
    EXPECT_TRUE(Equal(s, c.out)) << Show(s);
  }
}

TEST(CmdPathPointCount, PathObjectOrRecords) {
  PATHDATA records[3] = {};
  records[0].count = 3;
  records[1].count = 2;
  records[2].count = 5;
  EXPECT_EQ(CmdPathPointCount(nullptr, records, 3), 10u);
  // The count limits how many records are read: one record gives 3, not the 10 of all three.
  EXPECT_EQ(CmdPathPointCount(nullptr, records, 1), 3u);
  EXPECT_EQ(CmdPathPointCount(nullptr, records, 0), 0u);
  EXPECT_EQ(CmdPathPointCount(nullptr, nullptr, 3), 0u);

  // Two figures, the first long enough to come in two batches; the last
  // batch is counted too.
  PATHOBJ* path = EngCreatePath();
  ASSERT_NE(path, nullptr);
  std::vector<POINTFIX> line;
  // POINTFIX holds 28.4 fixed-point values, so a factor of 16 stands for whole pixels.
  for (LONG i = 1; i <= 60; ++i) line.push_back(POINTFIX{i * 16, (i % 7) * 16});
  ASSERT_TRUE(PATHOBJ_bMoveTo(path, POINTFIX{0, 0}));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(path, line.data(), static_cast<ULONG>(line.size())));
  ASSERT_TRUE(PATHOBJ_bMoveTo(path, POINTFIX{800, 800}));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(path, line.data(), 3));
  // The first figure has 1 + 60 points and the second 1 + 3, which makes 65. The records are
  // passed as well and would give 10, so the result also shows that a path object takes
  // precedence.
  EXPECT_EQ(CmdPathPointCount(path, records, 3), 65u);
  EngDeletePath(path);
}

}  // namespace
