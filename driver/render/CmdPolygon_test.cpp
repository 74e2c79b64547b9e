#include "driver/render/CmdPolygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "driver/job/JobData.h"
#include "driver/render/Cmd.h"
#include "driver/render/testing/BandTestSupport.h"
#include "platform/system/system_root.h"

namespace {

// A one-plane band of w x h pixels from page row 0, filled solid with OR.
struct Band {
  std::unique_ptr<RmJobData> job = std::make_unique<RmJobData>();
  std::vector<BYTE> plane;
  int w, h;
  Band(int width, int height) : w(width), h(height) {
    band_test::AttachOnePlaneBand(nullptr, job.get(), &plane, static_cast<DWORD>(w),
                                  static_cast<DWORD>(h));
    CmdSetRop(job.get(), 'n', 'e');  // XOR: a pixel drawn twice would vanish
  }
  ~Band() { CmdFreeScanWork(job.get()); }
  bool ink(int x, int y) const { return band_test::PlaneInk(plane, job->page.rowBytes, x, y); }
  int count() const {
    int n = 0;
    for (int y = 0; y <= h; ++y) {
      for (int x = 0; x < w; ++x) n += ink(x, y);
    }
    return n;
  }
  RECTL all() const { return RECTL{0, 0, w, h + 1}; }
};

TEST(CmdFillPolygon, FewerThanThreePointsFillNothing) {
  Band band(16, 16);
  const RmJobPoint two[] = {{1, 1}, {10, 10}};
  EXPECT_EQ(CmdFillPolygon(band.job.get(), two, 2, band.all(), 0), 0);
  EXPECT_EQ(CmdFillPolygon(band.job.get(), nullptr, 3, band.all(), 0), 0);
  EXPECT_EQ(band.count(), 0);
}

TEST(CmdFillPolygon, RectilinearOutlineFillsItsPixels) {
  Band band(32, 32);
  const RmJobPoint square[] = {{4, 2}, {12, 2}, {12, 14}, {4, 14}};
  EXPECT_EQ(CmdFillPolygon(band.job.get(), square, 4, band.all(), 0), 1);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // Rows 2 to 14 (the bottom edge is outline and filled) from column 4
      // up to 12; every pixel once, though the fill is an XOR.
      const bool inside = y >= 2 && y <= 14 && x >= 4 && x < 12;
      ASSERT_EQ(band.ink(x, y), inside) << x << ", " << y;
    }
  }
}

TEST(CmdFillPolygon, ApexOnARowFillsOnePixel) {
  Band band(32, 32);
  const RmJobPoint triangle[] = {{10, 3}, {18, 20}, {2, 20}};
  EXPECT_EQ(CmdFillPolygon(band.job.get(), triangle, 3, band.all(), 0), 1);
  int apexRow = 0;
  for (int x = 0; x < 32; ++x) apexRow += band.ink(x, 3);
  EXPECT_EQ(apexRow, 1);
  EXPECT_TRUE(band.ink(10, 3));
  for (int x = 0; x < 32; ++x) EXPECT_FALSE(band.ink(x, 2)) << x;
  // Rows widen downwards.
  int previous = 1;
  for (int y = 4; y < 20; ++y) {
    int n = 0;
    for (int x = 0; x < 32; ++x) n += band.ink(x, y);
    EXPECT_GE(n, previous) << y;
    previous = n;
  }
}

TEST(CmdFillPolygon, ConcaveVertexOnARowDoesNotToggle) {
  Band band(32, 32);
  // A "V" notch from the top: vertex (10, 8) is touched by row 8 with both
  // neighbouring edges above it.
  const RmJobPoint notch[] = {{2, 2}, {10, 8}, {18, 2}, {18, 14}, {2, 14}};
  EXPECT_EQ(CmdFillPolygon(band.job.get(), notch, 5, band.all(), 0), 1);
  for (int x = 3; x < 18; ++x) EXPECT_TRUE(band.ink(x, 9)) << x;
  for (int x = 3; x < 18; ++x) EXPECT_TRUE(band.ink(x, 8)) << x;
  EXPECT_FALSE(band.ink(10, 5));
  EXPECT_FALSE(band.ink(19, 8));
}

TEST(CmdFillPolygon, RowRunsStickingOutOfTheClipAreDropped) {
  Band band(32, 16);
  const RmJobPoint square[] = {{4, 2}, {12, 2}, {12, 14}, {4, 14}};
  EXPECT_EQ(CmdFillPolygon(band.job.get(), square, 4, RECTL{6, 0, 32, 16}, 0), 1);
  EXPECT_EQ(band.count(), 0);
  EXPECT_EQ(CmdFillPolygon(band.job.get(), square, 4, RECTL{0, 3, 32, 5}, 0), 1);
  for (int y = 0; y < 16; ++y) EXPECT_EQ(band.ink(6, y), y == 3 || y == 4) << y;
}

TEST(CmdFillPolygon, ColumnRunsAreCutToTheClipAndTheCap) {
  Band band(64, 16);
  const RmJobPoint wide[] = {{2, 2}, {40, 2}, {40, 8}, {2, 8}};
  EXPECT_EQ(CmdFillPolygon(band.job.get(), wide, 4, RECTL{0, 4, 64, 6}, 0), 1);
  for (int y = 0; y < 16; ++y) EXPECT_EQ(band.ink(20, y), y == 4 || y == 5) << y;
  Band capped(64, 16);
  EXPECT_EQ(CmdFillPolygon(capped.job.get(), wide, 4, capped.all(), 1), 1);
  int n = 0;
  for (int y = 0; y < 16; ++y) n += capped.ink(20, y);
  EXPECT_EQ(n, 1);  // (6 / 38 + 1) x 1 + 0.9 truncates to 2, less 1
}

TEST(CmdFillFigures, FiguresStayApartAndTheRuleRunsAcrossThem) {
  // Two squares side by side: nothing between them is filled.
  Band band(40, 16);
  const RmJobPoint two[] = {{2, 2}, {8, 2}, {8, 8}, {2, 8}, {20, 2}, {26, 2}, {26, 8}, {20, 8}};
  const LONG sizes[] = {4, 4};
  EXPECT_EQ(CmdFillFigures(band.job.get(), two, sizes, 2, FALSE, band.all(), 0), 1);
  for (int x = 9; x < 20; ++x) EXPECT_FALSE(band.ink(x, 5)) << x;
  EXPECT_TRUE(band.ink(5, 5));
  EXPECT_TRUE(band.ink(23, 5));

  // A square inside a square, same direction: even-odd leaves a hole,
  // winding fills it.
  const RmJobPoint nested[] = {{2, 2},   {30, 2},  {30, 30}, {2, 30},
                               {10, 10}, {20, 10}, {20, 20}, {10, 20}};
  for (BOOL winding : {FALSE, TRUE}) {
    SCOPED_TRACE(winding);
    Band b(40, 40);
    EXPECT_EQ(CmdFillFigures(b.job.get(), nested, sizes, 2, winding, b.all(), 0), 1);
    EXPECT_EQ(b.ink(15, 15), winding == TRUE);
    EXPECT_TRUE(b.ink(5, 15));
  }
}

TEST(CmdFillFigures, WindingStarKeepsItsCentre) {
  // A five-pointed star drawn in one stroke.
  const RmJobPoint star[] = {{50, 5}, {76, 90}, {8, 35}, {92, 35}, {24, 90}};
  const LONG sizes[] = {5};
  Band evenOdd(100, 100), winding(100, 100);
  EXPECT_EQ(CmdFillFigures(evenOdd.job.get(), star, sizes, 1, FALSE, evenOdd.all(), 0), 1);
  EXPECT_EQ(CmdFillFigures(winding.job.get(), star, sizes, 1, TRUE, winding.all(), 0), 1);
  EXPECT_FALSE(evenOdd.ink(50, 50));
  EXPECT_TRUE(winding.ink(50, 50));
  EXPECT_TRUE(evenOdd.ink(50, 20));
  EXPECT_TRUE(winding.ink(50, 20));
}

TEST(CmdFillPolygon, PassingThroughAVertexKeepsTheRowWhole) {
  // A diamond: rows 10 (left and right vertices, passed through) and every
  // other row are one run without a gap.
  Band band(40, 40);
  const RmJobPoint diamond[] = {{20, 2}, {32, 10}, {20, 30}, {8, 10}};
  EXPECT_EQ(CmdFillPolygon(band.job.get(), diamond, 4, band.all(), 0), 1);
  for (int y = 3; y < 30; ++y) {
    int first = -1, last = -1, n = 0;
    for (int x = 0; x < 40; ++x) {
      if (!band.ink(x, y)) continue;
      if (first < 0) first = x;
      last = x;
      ++n;
    }
    ASSERT_GT(n, 0) << y;
    EXPECT_EQ(n, last - first + 1) << y;
  }
  EXPECT_TRUE(band.ink(8, 10));
  EXPECT_TRUE(band.ink(31, 10));
  EXPECT_FALSE(band.ink(7, 10));
}

TEST(CmdFillPolygon, BowTieCentreOnARow) {
  // Both edges cross row 10 at the same pixel: the row is filled across.
  Band band(32, 32);
  const RmJobPoint bowTie[] = {{0, 0}, {20, 20}, {20, 0}, {0, 20}};
  EXPECT_EQ(CmdFillPolygon(band.job.get(), bowTie, 4, band.all(), 0), 1);
  for (int x = 0; x < 20; ++x) EXPECT_TRUE(band.ink(x, 10)) << x;
  EXPECT_FALSE(band.ink(20, 10));
  EXPECT_FALSE(band.ink(10, 4));  // between the two triangles
  EXPECT_TRUE(band.ink(3, 5));
}

TEST(CmdFillPolygon, RectilinearAndSlopedOutlinesOfOneShapeAgree) {
  // An L made of horizontal and vertical edges, and the same L with one
  // corner cut by a sloped edge of one pixel: they differ only near the cut.
  const RmJobPoint l[] = {{2, 2}, {20, 2}, {20, 8}, {9, 8}, {9, 20}, {2, 20}};
  const RmJobPoint cut[] = {{2, 2}, {20, 2}, {20, 8}, {10, 8}, {9, 9}, {9, 20}, {2, 20}};
  Band a(32, 32), b(32, 32);
  EXPECT_EQ(CmdFillPolygon(a.job.get(), l, 6, a.all(), 0), 1);
  EXPECT_EQ(CmdFillPolygon(b.job.get(), cut, 7, b.all(), 0), 1);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      if (x >= 8 && x <= 10 && y >= 7 && y <= 9) continue;
      EXPECT_EQ(a.ink(x, y), b.ink(x, y)) << x << ", " << y;
    }
  }
  // The inner corner's rows are whole.
  for (int x = 2; x < 20; ++x) EXPECT_TRUE(a.ink(x, 8)) << x;
  EXPECT_FALSE(a.ink(12, 9));
}

TEST(CmdFillPolygon, CoordinatesOutOfRangeAreRefused) {
  Band band(16, 16);
  const RmJobPoint far[] = {{0, 0}, {kCmdMaxPolygonCoordinate + 1, 0}, {0, 8}};
  EXPECT_EQ(CmdFillPolygon(band.job.get(), far, 3, band.all(), 0), 0);
  EXPECT_EQ(band.count(), 0);
}

// A polygon of n points on a circle of radius r around (cx, cy).
std::vector<RmJobPoint> Circle(int n, double r, double cx, double cy) {
  std::vector<RmJobPoint> points(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double a = 2 * 3.14159265358979 * i / n;
    points[static_cast<size_t>(i)] =
        RmJobPoint{static_cast<LONG>(std::lround(cx + r * std::cos(a))),
                   static_cast<LONG>(std::lround(cy + r * std::sin(a)))};
  }
  return points;
}

TEST(CmdFillPolygon, LargeOutlinesReuseTheJobsWorkArrays) {
  Band band(200, 200);
  auto fill = [](Band& b, const std::vector<RmJobPoint>& points) {
    return CmdFillPolygon(b.job.get(), points.data(), static_cast<LONG>(points.size()), b.all(), 0);
  };
  // Small outlines are scanned on the stack: the job keeps nothing.
  const RmJobPoint triangle[] = {{10, 3}, {18, 20}, {2, 20}};
  ASSERT_EQ(CmdFillPolygon(band.job.get(), triangle, 3, band.all(), 0), 1);
  EXPECT_EQ(band.job->scanWork, nullptr);
  CmdFillPolygon(band.job.get(), triangle, 3, band.all(), 0);  // XOR: cleared again
  // The first large outline makes the block; the same outline and smaller
  // ones reuse it, and every fill draws what a fresh job draws.
  const std::vector<RmJobPoint> c100 = Circle(100, 80, 100, 100), c60 = Circle(60, 50, 90, 110),
                                c300 = Circle(300, 95, 100, 100);
  ASSERT_EQ(fill(band, c100), 1);
  const BYTE* block = band.job->scanWork;
  const size_t bytes = band.job->scanWorkBytes;
  ASSERT_NE(block, nullptr);
  EXPECT_GT(bytes, 0u);
  EXPECT_GT(band.count(), 15000);
  ASSERT_EQ(fill(band, c100), 1);  // every pixel again: the XOR clears them all
  EXPECT_EQ(band.count(), 0);
  EXPECT_EQ(band.job->scanWork, block);
  for (const auto* points : {&c60, &c300}) {
    Band fresh(200, 200);
    ASSERT_EQ(fill(band, *points), 1);
    ASSERT_EQ(fill(fresh, *points), 1);
    EXPECT_EQ(band.plane, fresh.plane);
    fill(band, *points);
  }
  EXPECT_GT(band.job->scanWorkBytes, bytes);  // grown for the 300 points
  // A span through the figures uses the same block.
  const LONG sizes[] = {static_cast<LONG>(c300.size())};
  const size_t grown = band.job->scanWorkBytes;
  EXPECT_EQ(CmdFillSpanInFigures(band.job.get(), 0, 100, 200, c300.data(), sizes, 1), 1);
  EXPECT_EQ(band.job->scanWorkBytes, grown);
  CmdFreeScanWork(band.job.get());
  EXPECT_EQ(band.job->scanWork, nullptr);
  EXPECT_EQ(band.job->scanWorkBytes, 0u);
}

TEST(CmdFillPolygon, TheJobRecordsEndReleasesTheKeptArrays) {
  platform::ScopedTestRoot root;
  RmJobData* job = JobDataCreate(nullptr);
  ASSERT_NE(job, nullptr);
  std::vector<BYTE> plane;
  band_test::AttachOnePlaneBand(nullptr, job, &plane, 64, 64);
  const std::vector<RmJobPoint> c100 = Circle(100, 20, 32, 32);
  EXPECT_EQ(CmdFillPolygon(job, c100.data(), 100, RECTL{0, 0, 64, 65}, 0), 1);
  EXPECT_NE(job->scanWork, nullptr);
  // The leak checker of the sanitizer build sees the block go with it.
  EXPECT_EQ(JobDataDestroy(job), 0);
}

TEST(CmdFillPolygon, OutlinesBeyondTheKeptSizeGetTheirOwnArrays) {
  // 30000 points on a zigzag across a band of 64 rows: its work arrays are
  // larger than a job keeps, so they last for the one fill only.
  Band band(64, 64), twice(64, 64);
  std::vector<RmJobPoint> zigzag;
  for (LONG i = 0; i < 29998; ++i) zigzag.push_back(RmJobPoint{i % 2 == 0 ? 10 : 20, i / 500});
  zigzag.push_back(RmJobPoint{50, 60});
  zigzag.push_back(RmJobPoint{50, 0});
  const auto n = static_cast<LONG>(zigzag.size());
  ASSERT_EQ(CmdFillPolygon(band.job.get(), zigzag.data(), n, band.all(), 0), 1);
  EXPECT_EQ(band.job->scanWork, nullptr);
  EXPECT_GT(band.count(), 1500);
  // The same fill through a kept block of a smaller outline draws the same.
  const std::vector<RmJobPoint> c100 = Circle(100, 20, 32, 32);
  CmdFillPolygon(twice.job.get(), c100.data(), 100, twice.all(), 0);
  CmdFillPolygon(twice.job.get(), c100.data(), 100, twice.all(), 0);
  ASSERT_NE(twice.job->scanWork, nullptr);
  ASSERT_EQ(CmdFillPolygon(twice.job.get(), zigzag.data(), n, twice.all(), 0), 1);
  EXPECT_EQ(twice.plane, band.plane);
}

TEST(CmdClipSegmentToPolygon, FirstInsideStretchKeepingTheDirection) {
  const RmJobPoint square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const RmJobPoint notch[] = {{0, 0},  {30, 0}, {30, 20}, {20, 20},
                              {20, 5}, {10, 5}, {10, 20}, {0, 20}};
  const RmJobPoint triangle[] = {{0, 0}, {10, 0}, {5, 10}};
  struct Case {
    const char* what;
    const RmJobPoint* points;
    LONG count;
    CmdSegment in;
    int code;
    CmdSegment out;
  };
  const Case cases[] = {
      {"across", square, 4, {-5, 5, 15, 5}, 1, {0, 5, 10, 5}},
      {"across, drawn the other way", square, 4, {15, 5, -5, 5}, 1, {10, 5, 0, 5}},
      {"down a column", square, 4, {4, -3, 4, 30}, 1, {4, 0, 4, 10}},
      {"through two corners", square, 4, {-5, -5, 15, 15}, 1, {0, 0, 10, 10}},
      {"from inside out", square, 4, {5, 5, 20, 8}, 1, {5, 5, 10, 6}},
      {"wholly inside", square, 4, {2, 2, 8, 3}, 1, {2, 2, 8, 3}},
      {"outside", square, 4, {20, 0, 30, 10}, 2, {20, 0, 30, 10}},
      {"along an edge keeps its length", square, 4, {0, 0, 10, 0}, 1, {0, 0, 10, 0}},
      {"along an edge and beyond", square, 4, {-4, 10, 14, 10}, 1, {0, 10, 10, 10}},
      {"only the first of two inside stretches", notch, 8, {-5, 12, 35, 12}, 1, {0, 12, 10, 12}},
      {"meeting only the apex", triangle, 3, {5, 10, 5, 20}, 1, {5, 10, 5, 10}},
      {"a point inside", square, 4, {3, 3, 3, 3}, 1, {3, 3, 3, 3}},
      {"a point on the outline", square, 4, {10, 3, 10, 3}, 1, {10, 3, 10, 3}},
      {"a point outside", square, 4, {13, 3, 13, 3}, 2, {13, 3, 13, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CmdSegment s = c.in;
    EXPECT_EQ(CmdClipSegmentToPolygon(&s, c.points, c.count), c.code);
    EXPECT_TRUE(s.x0 == c.out.x0 && s.y0 == c.out.y0 && s.x1 == c.out.x1 && s.y1 == c.out.y1)
        << s.x0 << ", " << s.y0 << " to " << s.x1 << ", " << s.y1;
  }
  CmdSegment s{0, 0, 5, 5};
  EXPECT_EQ(CmdClipSegmentToPolygon(&s, square, 2), 0);
  EXPECT_EQ(CmdClipSegmentToPolygon(&s, nullptr, 4), 0);
  EXPECT_EQ(CmdClipSegmentToPolygon(nullptr, square, 4), 0);
}

}  // namespace
