/*
 * Runs RstNupScaleSources::scale() over a table of layouts and compares the scaled size and final
 * rectangle of each cell with values worked out by hand. Each case supplies sheet, grid, spacing,
 * scaling flags and pages; the test turns them into an option and a table of RstNupSource records,
 * which scale() changes in place. A separate test covers a grid too large for its sheet, where the
 * records must stay as they were.
 */
#include "raster/geometry/RstNupScaleSources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

// One source as the test feeds it in. The code goes to rotation_code, where 1 and 3 swap the sides
// before fitting.
struct Page {
  uint32_t width;  // 0: an empty cell
  uint32_t height;
  int32_t code;
};

// Inclusive on both ends, so a width is x1 - x0 + 1. The order x0, y0, x1, y1 differs from the
// member order in RstNupSource.
struct Rect {
  int32_t x0, y0, x1, y1;
};

// For a turned source the two sizes are swapped against the rectangle: 20 x 40 here goes with a
// rectangle 40 wide and 20 high. An empty cell expects size 0 x 0.
struct Scaled {
  uint32_t width, height;  // in the source's orientation
  Rect placed;             // for an empty cell: the cell
};

// Cases are filled by position, so a field moved or inserted here shifts the values of every row.
// Pages and cells both run row by row from the top left; there may be fewer pages than cells, but
// not more.
struct ScaleCase {
  std::string name;
  uint32_t sheet_width, sheet_height;
  int rows, columns;
  RstNupSpacing spacing;
  bool uniform, snap;
  std::vector<double> percentages;
  std::vector<Page> pages;
  std::vector<Scaled> cells;
};

// Returns the record by value so that it can stand inside a table row. Vertical margins come
// first, then horizontal ones, while the horizontal gap comes before the vertical one.
RstNupSpacing spacing_of(int32_t top, int32_t bottom, int32_t left, int32_t right, int32_t hgap,
                         int32_t vgap) {
  RstNupSpacing spacing;
  RstNupOption::init_spacing(&spacing, top, bottom, left, right, hgap, vgap);
  return spacing;
}
const RstNupSpacing kNoSpacing = spacing_of(0, 0, 0, 0, 0, 0);

class NupScale : public ::testing::TestWithParam<ScaleCase> {};

// The records are filled by hand instead of from nodes, so no raster source is needed. After
// scaling, the rectangle of a present record is the placed image, while that of an empty record is
// still its whole cell.
TEST_P(NupScale, CutsTheGridAndFitsEachSource) {
  const ScaleCase& c = GetParam();
  RstTestReportScope reports;
  RstScale::NearestNeighbor command;
  RstNupOption option(c.rows, c.columns, &c.spacing, &command);
  option.uniform = c.uniform;
  option.snap = c.snap;
  option.scale_percentages = c.percentages;
  // The expected cells set the table size; records past the last page keep their default of not
  // present.
  std::vector<RstNupSource> table(c.cells.size());
  for (size_t i = 0; i < c.pages.size(); ++i) {
    table[i].source_width = c.pages[i].width;
    table[i].source_height = c.pages[i].height;
    table[i].rotation_code = c.pages[i].code;
    // Assigning a size does not make a record present, and scale() would return at once for a
    // table without a present one.
    table[i].present = c.pages[i].width != 0;
  }
  RstNupScaleSources::scale(c.sheet_width, c.sheet_height, table, option);
  for (size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "cell " << i);
    const Scaled& want = c.cells[i];
    EXPECT_EQ(table[i].scaled_width, want.width);
    EXPECT_EQ(table[i].scaled_height, want.height);
    EXPECT_EQ(table[i].x0, want.placed.x0);
    EXPECT_EQ(table[i].y0, want.placed.y0);
    EXPECT_EQ(table[i].x1, want.placed.x1);
    EXPECT_EQ(table[i].y1, want.placed.y1);
  }
  // None of these layouts may report anything, including the one whose percentages are all too
  // large.
  EXPECT_TRUE(reports.messages().empty());
}

// Uniform: the 400 wide page limits the factor to 100 / 400 = 0.25, so the 50 pixel page becomes
// trunc(12.5 + 0.5) = 13 and starts at (100 - 13) / 2 = 43. Snap: 100 / 160 = 0.625 drops to the
// listed 50 %, whereas with 90 and 150 nothing lies at or below 0.5 and that factor stays. Thin:
// 10 / 1000 x 1 rounds to 0 and is raised to 1, placed at (10 - 1) / 2 = 4. Margins: 29 - 3 - 4 -
// 5 = 17 pixels split into 9 and 8.
INSTANTIATE_TEST_SUITE_P(Table, NupScale,
                         ::testing::Values(
                             // 2000 / 4961 x 7016 + 0.5 = 2828, centred 86 lines down.
                             ScaleCase{"A4PageInAQuarterSheet",
                                       4000,
                                       6000,
                                       2,
                                       2,
                                       kNoSpacing,
                                       false,
                                       false,
                                       {},
                                       {{4961, 7016, 0}, {4000, 3000, 0}},
                                       {{2000, 2828, {0, 86, 1999, 2913}},
                                        {2000, 1500, {2000, 750, 3999, 2249}},
                                        {0, 0, {0, 3000, 1999, 5999}},
                                        {0, 0, {2000, 3000, 3999, 5999}}}},
                             ScaleCase{"LeftoverPixelGoesToTheFirstColumn",
                                       1001,
                                       10,
                                       1,
                                       2,
                                       kNoSpacing,
                                       false,
                                       false,
                                       {},
                                       {{501, 10, 0}, {500, 10, 0}},
                                       {{501, 10, {0, 0, 500, 9}}, {500, 10, {501, 0, 1000, 9}}}},
                             ScaleCase{"SourceOfItsCellSizeSitsAtTheCorner",
                                       20,
                                       30,
                                       1,
                                       1,
                                       kNoSpacing,
                                       false,
                                       false,
                                       {},
                                       {{20, 30, 0}},
                                       {{20, 30, {0, 0, 19, 29}}}},
                             ScaleCase{"MarginsAndGapsMoveTheCells",
                                       29,
                                       20,
                                       2,
                                       2,
                                       spacing_of(1, 2, 3, 4, 5, 6),
                                       false,
                                       false,
                                       {},
                                       {{9, 6, 0}, {8, 5, 0}, {8, 5, 0}, {8, 5, 0}},
                                       // Columns 9 and 8 wide from x 3 and 17; rows 6 and 5 high
                                       // from y 1 and 13.
                                       {{9, 6, {3, 1, 11, 6}},
                                        {8, 5, {17, 1, 24, 5}},
                                        {8, 5, {3, 13, 10, 17}},
                                        {8, 5, {17, 13, 24, 17}}}},
                             ScaleCase{"TurnedSourceIsFittedInSheetOrientation",
                                       40,
                                       20,
                                       1,
                                       1,
                                       kNoSpacing,
                                       false,
                                       false,
                                       {},
                                       {{10, 20, 1}},
                                       {{20, 40, {0, 0, 39, 19}}}},
                             ScaleCase{"ThinSourceKeepsOnePixel",
                                       10,
                                       10,
                                       1,
                                       1,
                                       kNoSpacing,
                                       false,
                                       false,
                                       {},
                                       {{1000, 1, 0}},
                                       {{10, 1, {0, 4, 9, 4}}}},
                             ScaleCase{"UniformTakesTheSmallestFactor",
                                       200,
                                       100,
                                       1,
                                       2,
                                       kNoSpacing,
                                       true,
                                       false,
                                       {},
                                       {{50, 50, 0}, {400, 100, 0}},
                                       {{13, 13, {43, 43, 55, 55}}, {100, 25, {100, 37, 199, 61}}}},
                             ScaleCase{"SnapLowersToAListedPercentage",
                                       200,
                                       100,
                                       1,
                                       2,
                                       kNoSpacing,
                                       false,
                                       true,
                                       {10, 20, 50, 75},
                                       {{100, 100, 0}, {100, 160, 0}},
                                       {{50, 50, {25, 25, 74, 74}}, {50, 80, {125, 10, 174, 89}}}},
                             ScaleCase{"SnapWithoutAFittingPercentageKeepsTheFactor",
                                       200,
                                       100,
                                       1,
                                       2,
                                       kNoSpacing,
                                       false,
                                       true,
                                       {90, 150},
                                       {{200, 100, 0}, {0, 0, 0}},
                                       {{100, 50, {0, 25, 99, 74}}, {0, 0, {100, 0, 199, 99}}}}),
                         [](const ::testing::TestParamInfo<ScaleCase>& info) {
                           // The name becomes part of the test's name, so it has to be unique in
                           // the table and made of letters, digits and underscores, as GoogleTest
                           // requires.
                           return info.param.name;
                         });

// Three columns need two gaps of 3 and one pixel each, 2 x 3 + 3 = 9, one more than the sheet's 8.
TEST(NupScaleRefusal, AGridThatDoesNotFitChangesNothing) {
  RstTestReportScope reports;
  RstScale::NearestNeighbor command;
  RstNupSpacing spacing = spacing_of(0, 0, 0, 0, 3, 0);
  RstNupOption option(1, 3, &spacing, &command);
  std::vector<RstNupSource> table(3);
  table[0].source_width = table[0].source_height = 5;
  // Without a present record scale() returns before it checks the grid, and no error would be
  // reported.
  table[0].present = true;
  RstNupScaleSources::scale(8, 5, table, option);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstNupScaleSources::scale()"));
  EXPECT_EQ(table[0].scaled_width, 0u);
  // Rectangles are written only after the grid check, so this one still has its initial 0.
  EXPECT_EQ(table[0].x1, 0);
}

}  // namespace
