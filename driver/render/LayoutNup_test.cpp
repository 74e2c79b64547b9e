#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "driver/common/JobRecords.h"
#include "driver/common/RenderRecords.h"
#include "driver/common/RenderServices.h"
#include "driver/job/testing/XformTestSupport.h"

namespace {

using job_test::Apply;
using job_test::ExpectPoint;
using job_test::Point;

LayoutTileGrid Grid(WORD columns, WORD rows, std::vector<float> m) {
  LayoutTileGrid g{};
  g.columns = columns;
  g.rows = rows;
  for (int i = 0; i < 4; ++i) g.placement.m[i] = m[i];
  g.placement.m[4] = 5;
  g.placement.m[6 - 1] = 7;
  g.cellWidth = 100;
  g.cellHeight = 10;
  return g;
}

// The four ways a placement can turn the page give the four walks: the
// cells in walk order, as (x, y) of the translation each tile gets.
TEST(LayoutNupCellTransform, WalksTheCellsInTheOrderOfThePlacement) {
  using Cell = std::pair<int, int>;
  struct Case {
    const char* name;
    std::vector<float> m;
    std::vector<Cell> cells;  // 3 columns x 2 rows
  };
  const Case cases[] = {
      {"upright: rows from the top",
       {1, 0, 0, -1},
       {{0, 1}, {1, 1}, {2, 1}, {0, 0}, {1, 0}, {2, 0}}},
      {"quarter turn: columns from the bottom",
       {0, 1, 1, 0},
       {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}},
      {"quarter turn the other way: columns",
       {0, -1, -1, 0},
       {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}},
      {"mirrored quarter: rows from the top",
       {0, 1, -1, 0},
       {{0, 1}, {1, 1}, {2, 1}, {0, 0}, {1, 0}, {2, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutTileGrid grid = Grid(3, 2, c.m);
    ASSERT_EQ(LayoutPlacementNormalise(&grid), 0);
    for (LONG n = 0; n < 6; ++n) {
      SCOPED_TRACE(n);
      LayoutTransform out{};
      ASSERT_EQ(LayoutNupCellTransform(&out, &grid, n), 0);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(out.m[i], c.m[i]);
      EXPECT_FLOAT_EQ(out.m[4], 5 - 100.0f * c.cells[n].first);
      EXPECT_FLOAT_EQ(out.m[5], 7 - 10.0f * c.cells[n].second);
    }
    LayoutTransform out{};
    EXPECT_EQ(LayoutNupCellTransform(&out, &grid, 6), -1);  // columns x rows
    EXPECT_EQ(LayoutNupCellTransform(&out, &grid, -1), -1);
  }
}

TEST(LayoutPlacementNormalise, RefusesPlacementsThatDoNotMapAxisOntoAxis) {
  const std::vector<float> bad[] = {{1, 1, 0, -1}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0.5f, 0, 1, 1}};
  for (const auto& m : bad) {
    LayoutTileGrid grid = Grid(2, 2, m);
    EXPECT_EQ(LayoutPlacementNormalise(&grid), -1);
  }
  LayoutTileGrid empty = Grid(0, 2, {1, 0, 0, -1});
  EXPECT_EQ(LayoutPlacementNormalise(&empty), -1);
  EXPECT_EQ(LayoutPlacementNormalise(nullptr), -1);
}

TEST(LayoutNupCellTransform, RefusesAWalkThatDoesNotReachTheCell) {
  LayoutTileGrid grid = Grid(2, 2, {1, 0, 0, -1});
  ASSERT_EQ(LayoutPlacementNormalise(&grid), 0);
  LayoutTransform out{};
  LayoutTileGrid shifted = grid;
  shifted.xEnd = 0;  // the walk turns after one cell: cell 1 is never reached
  EXPECT_EQ(LayoutNupCellTransform(&out, &shifted, 1), -1);
  LayoutTileGrid below = grid;
  below.yStart = 0;  // walking down from the bottom row leaves the grid
  EXPECT_EQ(LayoutNupCellTransform(&out, &below, 2), -1);
  EXPECT_EQ(LayoutNupCellTransform(nullptr, &grid, 0), -1);
  EXPECT_EQ(LayoutNupCellTransform(&out, nullptr, 0), -1);
}

// A page on a 2 x 2 poster grid of its own paper size: each tile shows one
// quarter of the page, enlarged twice, starting at the top left.
TEST(JobSetPageGeometry, AFourTilePosterShowsEachQuarterOfThePage) {
  JobPaperGeometry paper{};
  paper.paperId = 9;
  paper.width = 2100;
  paper.height = 2970;
  paper.printableWidth = 2100;
  paper.printableHeight = 2970;
  paper.sizeFits = 1;
  JobPageSetup setup{};
  setup.logicalPage = paper;
  setup.paper = paper;
  setup.pagesPerSide = 1;
  setup.zoom = 100;
  setup.resolutionX = 254;
  setup.resolutionY = 254;
  setup.posterTilesAcross = 2;
  setup.posterTilesDown = 2;
  LayoutTileGrid grid{};
  ASSERT_EQ(JobSetPageGeometry(&setup, &grid), 0);
  EXPECT_EQ(grid.columns, 2);
  EXPECT_EQ(grid.rows, 2);
  constexpr float kPoints = 72.0f / 254.0f;  // a tenth of a millimetre in points
  const float w = 2100 * kPoints;
  const float h = 2970 * kPoints;
  EXPECT_NEAR(grid.cellWidth, w, 1e-2);
  EXPECT_NEAR(grid.cellHeight, h, 1e-2);
  // The page point (device pixels, y down) that lands at the sheet's top-left
  // corner (0, h in points, y up) on each tile.
  const Point corners[] = {{0, 0}, {1050, 0}, {0, 1485}, {1050, 1485}};
  for (LONG n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    LayoutTransform tile{};
    ASSERT_EQ(LayoutNupCellTransform(&tile, &grid, n), 0);
    ExpectPoint(Apply(tile, corners[n]), {0, h}, 0.05f);
  }
  setup.posterTilesDown = 0;
  EXPECT_EQ(JobSetPageGeometry(&setup, &grid), -1);
  EXPECT_EQ(JobSetPageGeometry(nullptr, &grid), -1);
}

}  // namespace
