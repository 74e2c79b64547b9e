/*
 * Tests path building and enumeration through the C functions. batches_of collects a whole
 * enumeration, and the tests compare its batches with the points that went in: long line runs
 * rejoined, lines and curves kept apart, figures closed and started again. The last test passes
 * deleted, foreign and null pointers to the same functions.
 */
#include "platform/gdi/eng_path.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Batch {
  FLONG flags;
  std::vector<POINTFIX> points;
};

// Rewinds first, so it can be called at any point of a test. The points are copied out because
// pptfx refers to the path's storage.
std::vector<Batch> batches_of(PATHOBJ* path) {
  std::vector<Batch> out;
  PATHOBJ_vEnumStart(path);
  PATHDATA pd;
  BOOL more;
  do {
    more = PATHOBJ_bEnum(path, &pd);
    // Stops on an empty batch; the loop tests more only afterwards, since the final batch arrives
    // together with FALSE.
    if (pd.count == 0) break;
    out.push_back(Batch{pd.flags, std::vector<POINTFIX>(pd.pptfx, pd.pptfx + pd.count)});
  } while (more);
  return out;
}

bool same(const POINTFIX& a, const POINTFIX& b) { return a.x == b.x && a.y == b.y; }

TEST(EngPath, ALongSubpathComesInBatchesThatReassembleIt) {
  // Sizes around the batch limit: 49 segments are 50 points and fill one batch, 50 segments need a
  // second. 199 and 200 do the same at four batches.
  for (ULONG n : {1u, 48u, 49u, 50u, 199u, 200u, 450u}) {
    SCOPED_TRACE(n);
    PATHOBJ* path = EngCreatePath();
    std::vector<POINTFIX> pts;
    // Both coordinates grow with i, so the bounds run from the first point to the last.
    for (ULONG i = 0; i <= n; ++i) pts.push_back(POINTFIX{LONG(i * 16 + (i % 3)), LONG(i * 7)});
    ASSERT_TRUE(PATHOBJ_bMoveTo(path, pts[0]));
    ASSERT_TRUE(PATHOBJ_bPolyLineTo(path, pts.data() + 1, n));
    ASSERT_TRUE(PATHOBJ_bCloseFigure(path));
    EXPECT_EQ(path->cCurves, n);
    EXPECT_EQ(path->fl & PO_BEZIERS, 0u);
    RECTFX b;
    PATHOBJ_vGetBounds(path, &b);
    EXPECT_EQ(b.xLeft, 0);
    EXPECT_EQ(b.yTop, 0);
    EXPECT_EQ(b.xRight, pts.back().x);
    EXPECT_EQ(b.yBottom, pts.back().y);
    std::vector<Batch> batches = batches_of(path);
    // The n + 1 points divided by 50, rounded up; the start point takes one place in the first
    // batch.
    ASSERT_EQ(batches.size(), (n + 1 + 49) / 50);
    std::vector<POINTFIX> joined;
    for (std::size_t i = 0; i < batches.size(); ++i) {
      const Batch& bt = batches[i];
      EXPECT_LE(bt.points.size(), 50u);
      EXPECT_EQ((bt.flags & PD_BEGINSUBPATH) != 0, i == 0);
      EXPECT_EQ((bt.flags & PD_ENDSUBPATH) != 0, i + 1 == batches.size());
      EXPECT_EQ((bt.flags & PD_CLOSEFIGURE) != 0, i + 1 == batches.size());
      joined.insert(joined.end(), bt.points.begin(), bt.points.end());
    }
    ASSERT_EQ(joined.size(), pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i) EXPECT_TRUE(same(joined[i], pts[i])) << i;
    EngDeletePath(path);
  }
}

TEST(EngPath, BeziersAndLinesGoInSeparateBatchesOfWholeCurves) {
  PATHOBJ* path = EngCreatePath();
  std::vector<POINTFIX> curve(60 * 3);
  for (std::size_t i = 0; i < curve.size(); ++i) curve[i] = POINTFIX{LONG(i) * 16, -LONG(i) * 16};
  POINTFIX lines[2] = {{5, 5}, {9, 1}};
  ASSERT_TRUE(PATHOBJ_bMoveTo(path, POINTFIX{-32, 8}));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(path, lines, 2));
  ASSERT_TRUE(PATHOBJ_bPolyBezierTo(path, curve.data(), ULONG(curve.size())));
  ASSERT_TRUE(PATHOBJ_bMoveTo(path, POINTFIX{0, 0}));  // a second figure, left open
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(path, lines, 1));
  // Refused before anything is stored, so the counts below don't include it.
  ASSERT_FALSE(PATHOBJ_bPolyBezierTo(path, curve.data(), 4));  // not whole curves
  EXPECT_EQ(path->cCurves, 2u + 60u + 1u);
  EXPECT_EQ(path->fl & PO_BEZIERS, PO_BEZIERS);
  EXPECT_EQ(path->fl & PO_ALL_INTEGERS, 0u);
  std::vector<Batch> b = batches_of(path);
  // One batch of lines (the start point and two more), four of curves with 48, 48, 48 and 36
  // points, and one for the second figure.
  ASSERT_EQ(b.size(), 6u);
  EXPECT_EQ(b[0].flags, PD_BEGINSUBPATH);
  EXPECT_EQ(b[0].points.size(), 3u);
  std::size_t curve_points = 0;
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(b[i].flags & (PD_BEZIERS | PD_BEGINSUBPATH), PD_BEZIERS) << i;
    EXPECT_EQ(b[i].points.size() % 3, 0u) << i;
    EXPECT_LE(b[i].points.size(), 48u) << i;
    curve_points += b[i].points.size();
  }
  EXPECT_EQ(curve_points, curve.size());
  EXPECT_EQ(b[4].flags & PD_ENDSUBPATH, PD_ENDSUBPATH);
  // The figure fits in one batch, so it both begins and ends there; without a close there is no
  // PD_CLOSEFIGURE.
  EXPECT_EQ(b[5].flags, PD_BEGINSUBPATH | PD_ENDSUBPATH);
  EngDeletePath(path);
}

TEST(EngPath, SegmentsNeedAStartAndClosedFiguresStartAgain) {
  PATHOBJ* path = EngCreatePath();
  POINTFIX p[2] = {{16, 0}, {16, 16}};
  EXPECT_FALSE(PATHOBJ_bPolyLineTo(path, p, 2));  // no current point
  EXPECT_FALSE(PATHOBJ_bCloseFigure(path));
  ASSERT_TRUE(PATHOBJ_bMoveTo(path, POINTFIX{0, 0}));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(path, p, 2));
  ASSERT_TRUE(PATHOBJ_bCloseFigure(path));
  // Opens a second subpath whose start point is a copy of the first one's, hence two points in
  // b[1].
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(path, p, 1));  // from the closed figure's start
  std::vector<Batch> b = batches_of(path);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0].flags, PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE);
  ASSERT_EQ(b[1].points.size(), 2u);
  EXPECT_TRUE(same(b[1].points[0], POINTFIX{0, 0}));
  EXPECT_EQ(path->fl & PO_ALL_INTEGERS, PO_ALL_INTEGERS);
  EngDeletePath(path);
}

TEST(EngPath, DeletedAndForeignPathsAreRefused) {
  PATHOBJ* path = EngCreatePath();
  EngDeletePath(path);
  PATHOBJ foreign{0, 0};
  for (PATHOBJ* bad : {path, &foreign, static_cast<PATHOBJ*>(nullptr)}) {
    EXPECT_FALSE(PATHOBJ_bMoveTo(bad, POINTFIX{0, 0}));
    // Filled with non-zero values, like the rectangle below, so that the zeros checked afterwards
    // must come from the call.
    PATHDATA pd{7, 7, nullptr};
    EXPECT_FALSE(PATHOBJ_bEnum(bad, &pd));
    EXPECT_EQ(pd.count, 0u);
    RECTFX r{1, 1, 1, 1};
    PATHOBJ_vGetBounds(bad, &r);
    EXPECT_EQ(r.xRight, 0);
  }
  EngDeletePath(&foreign);  // ignored
}

}  // namespace
