#include "driver/render/CmdPolygon.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "driver/render/Cmd.h"

namespace {

// A one-plane band of w x h pixels from page row 0, filled solid with OR.
struct Band {
  std::unique_ptr<RmJobData> job = std::make_unique<RmJobData>();
  std::vector<BYTE> plane;
  int w, h;
  Band(int width, int height) : w(width), h(height) {
    PageOutputParams& p = job->page;
    p.bandRight = p.bandWidth = static_cast<uint32_t>(w);
    p.bandBottom = p.bandHeight = static_cast<uint32_t>(h);
    p.rowBytes = static_cast<uint32_t>((w + 7) / 8);
    plane.assign(size_t{p.rowBytes} * (h + 1), 0);
    p.blackPlane = plane.data();
    p.hatchBackGrey = -1;
    CmdSetRop(job.get(), 'n', 'e');  // XOR: a pixel drawn twice would vanish
  }
  bool ink(int x, int y) const {
    return (plane[static_cast<size_t>(y) * job->page.rowBytes + x / 8] >> (7 - x % 8)) & 1;
  }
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

}  // namespace
