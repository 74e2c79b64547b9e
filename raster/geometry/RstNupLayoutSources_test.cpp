/*
 * Checks which cell each source lands in and which turn code it gets, without any real images.
 * Each table case gives a sheet, a grid, the layout options and a list of page sizes; table_of()
 * turns the pages into records, layout() rearranges them, and the result is compared cell by cell
 * with the expected placement. A separate test covers a grid that does not fit the sheet, and a
 * table without present records, which returns before that check.
 */
#include "raster/geometry/RstNupLayoutSources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

// table_of() looks at the width alone, so a page of width 0 becomes an absent record whatever its
// height.
struct Page {
  uint32_t width;  // 0: a null source
  uint32_t height;
};
constexpr Page kP{100, 150};  // portrait
constexpr Page kL{150, 100};  // landscape
// Neither portrait nor landscape, so apply_angles() turns it only when a layout mode has set a
// square rule.
constexpr Page kS{120, 120};  // square
constexpr Page kNone{0, 0};

// The code counts quarter turns, 0 to 3. It is not compared for an empty cell, so the 0 written
// beside -1 in the table has no effect.
struct Placed {
  int32_t index;  // -1: an empty cell
  int32_t code;
};

// The cases fill these fields by position, so a field added or moved here shifts the values of
// every case. The expected cells are listed row by row: row r, column c is entry c + r x columns.
struct LayoutCase {
  // Becomes part of the test name, so it has to be unique and made of characters GoogleTest
  // accepts there.
  std::string name;
  uint32_t sheet_width, sheet_height;
  int rows, columns;
  int32_t layout_mode, rotation_policy, rotation_code, order, column_step, row_step;
  std::vector<Page> pages;
  std::vector<Placed> cells;
};

// Pages beyond the cell count are dropped, and cells beyond the pages keep a default record: three
// pages in a 2 x 2 grid leave record 3 untouched.
std::vector<RstNupSource> table_of(const std::vector<Page>& pages, size_t cells) {
  std::vector<RstNupSource> table(cells);
  for (size_t i = 0; i < pages.size() && i < cells; ++i) {
    table[i].source_index = static_cast<int32_t>(i);
    table[i].source_width = pages[i].width;
    table[i].source_height = pages[i].height;
    table[i].present = pages[i].width != 0;
  }
  return table;
}

class NupLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(NupLayout, PutsEachSourceInItsCellWithItsTurn) {
  const LayoutCase& c = GetParam();
  RstTestReportScope reports;
  RstScale::NearestNeighbor command;
  RstNupOption option(c.rows, c.columns, nullptr, &command);
  option.layout_mode = c.layout_mode;
  // Policies 0 and 1 use the rotation code directly only in layout mode 0 or with a single cell;
  // otherwise the mode's angles apply. Policy 5 in the table matches no case of its own, so it
  // shows those angles unchanged.
  option.rotation_policy = c.rotation_policy;
  option.rotation_code = c.rotation_code;
  option.order = c.order;
  option.column_step = c.column_step;
  option.row_step = c.row_step;
  std::vector<RstNupSource> table =
      table_of(c.pages, static_cast<size_t>(c.rows) * static_cast<size_t>(c.columns));
  RstNupLayoutSources::layout(c.sheet_width, c.sheet_height, table, option);
  // Stops the test on a size mismatch, because the loop indexes the expected cells by the table's
  // size.
  ASSERT_EQ(table.size(), c.cells.size());
  for (size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "cell " << i);
    if (c.cells[i].index < 0) {
      EXPECT_FALSE(table[i].present);
      continue;
    }
    EXPECT_TRUE(table[i].present);
    EXPECT_EQ(table[i].source_index, c.cells[i].index);
    // Angles are reduced to a full turn first: on the 8000 x 3000 sheet, mode 2 gives portrait
    // pages 450 degrees, which leaves 90 and code 1, and landscape pages 360, which leaves code 0.
    EXPECT_EQ(table[i].rotation_code, c.cells[i].code);
    // The size is looked up through the source index, which shows that the whole record moved and
    // not just its index.
    const Page& page = c.pages[static_cast<size_t>(c.cells[i].index)];
    EXPECT_EQ(table[i].source_width, page.width);
    EXPECT_EQ(table[i].source_height, page.height);
  }
  EXPECT_TRUE(reports.messages().empty());
}

// ModeThreePortraitSheetPortraitCells shows how to work out an expected row. Its cells are higher
// than wide, so the grid is turned: order 0 becomes 1, the column step stays 1 and the row step
// becomes -1. Source 0 then goes to row 1, column 0, which is cell 2, and source 1 above it to
// cell 0; sources 2 and 3 fill cells 3 and 1. Landscape pages get 270 degrees, code 3, and
// portrait pages 360, code 0.
INSTANTIATE_TEST_SUITE_P(
    Table, NupLayout,
    ::testing::Values(
        LayoutCase{"DefaultsKeepRowOrder",
                   4000,
                   6000,
                   2,
                   2,
                   0,
                   0,
                   0,
                   0,
                   1,
                   1,
                   {kP, kP, kP, kP},
                   {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        LayoutCase{"OrderOneFillsColumns",
                   4000,
                   6000,
                   2,
                   2,
                   0,
                   0,
                   0,
                   1,
                   1,
                   1,
                   {kP, kP, kP, kP},
                   {{0, 0}, {2, 0}, {1, 0}, {3, 0}}},
        LayoutCase{"ColumnStepBackRunsRightToLeft",
                   3000,
                   1000,
                   1,
                   3,
                   0,
                   0,
                   0,
                   0,
                   -1,
                   1,
                   {kP, kP, kP},
                   {{2, 0}, {1, 0}, {0, 0}}},
        LayoutCase{"NullSourceLeavesItsCellEmpty",
                   4000,
                   6000,
                   2,
                   2,
                   0,
                   0,
                   0,
                   0,
                   1,
                   1,
                   {kP, kNone, kL},
                   {{0, 0}, {-1, 0}, {2, 0}, {-1, 0}}},
        LayoutCase{"ModeThreePortraitSheetPortraitCells",
                   4000,
                   6000,
                   2,
                   2,
                   3,
                   0,
                   0,
                   0,
                   1,
                   1,
                   {kP, kL, kP, kL},
                   {{1, 3}, {3, 3}, {0, 0}, {2, 0}}},
        LayoutCase{"ModeTwoOneRowLandscapeCells",
                   4000,
                   1000,
                   1,
                   2,
                   2,
                   5,
                   0,
                   0,
                   1,
                   1,
                   {kP, kL},
                   {{0, 3}, {1, 2}}},
        LayoutCase{"ModeTwoOneColumnLandscapeCells",
                   4000,
                   1000,
                   2,
                   1,
                   2,
                   5,
                   0,
                   0,
                   1,
                   1,
                   {kP, kP},
                   {{1, 3}, {0, 3}}},
        LayoutCase{"ModeTwoLandscapeSheetGrid",
                   8000,
                   3000,
                   2,
                   2,
                   2,
                   5,
                   0,
                   0,
                   1,
                   1,
                   {kP, kP, kL, kS},
                   {{2, 0}, {0, 1}, {3, 1}, {1, 1}}},
        LayoutCase{"ModeOneFollowsTheFirstShapedSource",
                   4000,
                   6000,
                   2,
                   2,
                   1,
                   5,
                   0,
                   0,
                   1,
                   1,
                   {kS, kL, kP, kS},
                   {{1, 3}, {3, 3}, {0, 3}, {2, 0}}},
        LayoutCase{"PolicyZeroTurnsPagesAgainstTheCells",
                   4000,
                   6000,
                   2,
                   2,
                   0,
                   0,
                   1,
                   0,
                   1,
                   1,
                   {kP, kL, kS, kL},
                   {{0, 0}, {1, 1}, {2, 0}, {3, 1}}},
        LayoutCase{"PolicyZeroWithAHalfTurnTurnsNothing",
                   4000,
                   6000,
                   2,
                   2,
                   0,
                   0,
                   2,
                   0,
                   1,
                   1,
                   {kP, kL, kS, kL},
                   {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        LayoutCase{"PolicyOneTurnsEveryPage",
                   4000,
                   6000,
                   2,
                   2,
                   0,
                   1,
                   3,
                   0,
                   1,
                   1,
                   {kP, kL, kS, kNone},
                   {{0, 3}, {1, 3}, {2, 3}, {-1, 0}}},
        LayoutCase{"PolicyTwoHalfTurnsLandscapePages",
                   4000,
                   6000,
                   2,
                   2,
                   0,
                   2,
                   0,
                   0,
                   1,
                   1,
                   {kP, kL, kS, kL},
                   {{0, 0}, {1, 2}, {2, 0}, {3, 2}}},
        LayoutCase{"PolicyFourAddsToModeAngles",
                   4000,
                   1000,
                   1,
                   2,
                   2,
                   4,
                   0,
                   0,
                   1,
                   1,
                   {kP, kL},
                   {{0, 1}, {1, 0}}},
        LayoutCase{
            "OneCellOnlyAppliesThePolicy", 1000, 2000, 1, 1, 3, 0, 1, 1, -1, -1, {kL}, {{0, 1}}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST(NupLayoutRefusal, AGridThatDoesNotFitLeavesTheTable) {
  RstTestReportScope reports;
  RstScale::NearestNeighbor command;
  RstNupSpacing spacing;
  // The spacing uses up 10 of the 11 pixels of width, and the one left cannot be shared by two
  // columns.
  RstNupOption::init_spacing(&spacing, 0, 0, 5, 5, 0, 0);
  RstNupOption option(1, 2, &spacing, &command);
  option.order = 1;
  std::vector<RstNupSource> table = table_of({kP, kL}, 2);
  RstNupLayoutSources::layout(11, 100, table, option);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstNupLayoutSources::layout()"));
  EXPECT_EQ(table[0].source_index, 0);
  EXPECT_EQ(table[1].source_index, 1);

  // Without a present source nothing is checked.
  RstTestReportScope quiet;
  std::vector<RstNupSource> empty = table_of({kNone, kNone}, 2);
  // The sheet and option are the ones refused above, so the silence comes from the early return
  // for a table without a present record.
  RstNupLayoutSources::layout(11, 100, empty, option);
  EXPECT_TRUE(quiet.messages().empty());
}

}  // namespace
