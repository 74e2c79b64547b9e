/*
 * Checks how an option is built, refused, summarised and measured against a sheet. Scale commands
 * are plain locals passed by address, since the option works on its own clone. Tests that expect
 * reports, or their absence, open an RstTestReportScope before the option is constructed, because
 * the constructor is what reports. The table-driven tests build a fresh option for each row, so no
 * state passes from one row to the next.
 */
#include "raster/geometry/RstNupOption.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

// Must match the text in RstNupOption.cpp, which has internal linkage there and cannot be shared.
const char* kOptionText = "RstNupOptionCore::RstNupOptionCore()";

// The six spacing values all differ, so two swapped fields would show. The pointer comparison
// proves the command was cloned, and the dynamic_cast proves the clone kept its concrete type.
TEST(RstNupOption, KeepsTheDefaultsAndOwnsItsOwnCommands) {
  RstTestReportScope reports;
  RstNupSpacing spacing;
  RstNupOption::init_spacing(&spacing, 1, 2, 3, 4, 5, 6);
  RstScale::NearestNeighbor command;
  RstNupOption option(2, 3, &spacing, &command);
  ASSERT_TRUE(option.valid());
  EXPECT_NE(option.scale_command(), &command);
  EXPECT_NE(dynamic_cast<RstScale::NearestNeighbor*>(option.scale_command()), nullptr);
  EXPECT_NE(dynamic_cast<RstBinarize::EDFloyd*>(option.binarize_command()), nullptr);
  EXPECT_EQ(option.rows, 2);
  EXPECT_EQ(option.columns, 3);
  EXPECT_EQ(option.spacing.top, 1);
  EXPECT_EQ(option.spacing.bottom, 2);
  EXPECT_EQ(option.spacing.left, 3);
  EXPECT_EQ(option.spacing.right, 4);
  EXPECT_EQ(option.spacing.horizontal_gap, 5);
  EXPECT_EQ(option.spacing.vertical_gap, 6);
  EXPECT_TRUE(option.scale_percentages.empty());
  EXPECT_FALSE(option.uniform);
  EXPECT_FALSE(option.snap);
  EXPECT_EQ(option.rotation_policy, 0);
  EXPECT_EQ(option.rotation_code, 0);
  EXPECT_EQ(option.layout_mode, 0);
  EXPECT_EQ(option.conform_mode, 0);
  EXPECT_EQ(option.order, 0);
  EXPECT_EQ(option.column_step, 1);
  EXPECT_EQ(option.row_step, 1);
  EXPECT_EQ(option.mode(), 0);
  EXPECT_TRUE(reports.messages().empty());
}

TEST(RstNupOption, InitSpacingClearsTheReservedWords) {
  RstNupSpacing spacing;
  // A non-zero fill first, as fresh stack memory might happen to hold zeros and hide a missing
  // clear.
  for (int32_t& word : spacing.reserved) word = 77;
  RstNupOption::init_spacing(&spacing, 0, 0, 0, 0, 0, 0);
  for (int32_t word : spacing.reserved) EXPECT_EQ(word, 0);
}

TEST(RstNupOption, NullSpacingMeansNoMarginsOrGaps) {
  RstScale::MinLightness command;
  RstNupOption option(1, 2, nullptr, &command);
  ASSERT_TRUE(option.valid());
  EXPECT_EQ(option.spacing.left + option.spacing.right + option.spacing.top +
                option.spacing.bottom + option.spacing.horizontal_gap + option.spacing.vertical_gap,
            0);
}

// A zero or negative count is tried on each axis with a valid command, then a valid grid with a
// null command, so each row has a single reason to be refused.
TEST(RstNupOption, RefusesGridsWithoutCellsAndAMissingCommand) {
  struct Case {
    int rows;
    int columns;
    bool command;
  };
  RstScale::Rescon command;
  for (const Case& c : {Case{0, 2, true}, Case{2, 0, true}, Case{-1, 2, true}, Case{2, -3, true},
                        Case{2, 2, false}}) {
    SCOPED_TRACE(testing::Message() << c.rows << " x " << c.columns);
    // One scope per row, so an error reported for an earlier row cannot satisfy this one.
    RstTestReportScope reports;
    RstNupOption option(c.rows, c.columns, nullptr, c.command ? &command : nullptr);
    EXPECT_FALSE(option.valid());
    EXPECT_EQ(option.scale_command(), nullptr);
    EXPECT_EQ(option.binarize_command(), nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, kOptionText));
  }
}

// The row {1, -1, -1, 4} would give 3 by order and column step alone; row step -1 takes
// precedence.
TEST(RstNupOption, SetModeSummarisesOrderAndSteps) {
  struct Case {
    int32_t order;
    int32_t column_step;
    int32_t row_step;
    int32_t mode;
  };
  RstScale::NearestNeighbor command;
  for (const Case& c : {Case{0, 1, 1, 0}, Case{0, -1, 1, 2}, Case{1, 1, 1, 1}, Case{1, -1, 1, 3},
                        Case{0, 1, -1, 4}, Case{1, -1, -1, 4}, Case{5, 1, 1, 9}}) {
    SCOPED_TRACE(testing::Message() << c.order << " " << c.column_step << " " << c.row_step);
    RstNupOption option(1, 1, nullptr, &command);
    // 9 is not a mode set_mode() can produce; it marks the row that needs two calls.
    if (c.mode == 9) {
      // An order outside 0 and 1 keeps what was there.
      option.row_step = -1;
      // Brings the mode to 4, a value different from the initial 0, so that keeping it can be told
      // from resetting it.
      option.set_mode();
      option.row_step = c.row_step;
      option.order = c.order;
      option.set_mode();
      EXPECT_EQ(option.mode(), 4);
      continue;
    }
    option.order = c.order;
    option.column_step = c.column_step;
    option.row_step = c.row_step;
    option.set_mode();
    EXPECT_EQ(option.mode(), c.mode);
  }
}

// Fitting and failing rows come in pairs one pixel apart: 3 rows with margins 1 and 1 and gaps of
// 3 need 1 + 1 + 2 x 3 + 3 = 11, so height 11 fits and 10 does not. The two negative rows have
// sums far below 100 and are refused for their sign alone. The last row needs 15 x 0x7FFFFFFF + 16
// = 32212254721 pixels; its low 32 bits, 2147483649, would pass as fitting.
TEST(RstNupOption, GridFitsWithAPixelPerCellAndNoNegativeSpacing) {
  struct Case {
    int rows, columns;
    int32_t top, bottom, left, right, hgap, vgap;
    uint32_t width, height;
    bool fits;
  };
  RstScale::NearestNeighbor command;
  for (const Case& c :
       {Case{2, 2, 0, 0, 0, 0, 0, 0, 2, 2, true}, Case{2, 2, 0, 0, 0, 0, 0, 0, 1, 2, false},
        Case{1, 3, 0, 0, 4, 5, 2, 0, 16, 1, true}, Case{1, 3, 0, 0, 4, 5, 2, 0, 15, 1, false},
        Case{3, 1, 1, 1, 0, 0, 0, 3, 1, 11, true}, Case{3, 1, 1, 1, 0, 0, 0, 3, 1, 10, false},
        Case{1, 1, 0, 0, -1, 0, 0, 0, 100, 100, false},
        Case{1, 2, 0, 0, 0, 0, -1, 0, 100, 100, false},
        Case{16, 16, 0, 0, 0, 0, 0x7FFFFFFF, 0, 0xFFFFFFFF, 100, false}}) {
    SCOPED_TRACE(testing::Message()
                 << c.rows << " x " << c.columns << " on " << c.width << " x " << c.height);
    RstNupSpacing spacing;
    RstNupOption::init_spacing(&spacing, c.top, c.bottom, c.left, c.right, c.hgap, c.vgap);
    RstNupOption option(c.rows, c.columns, &spacing, &command);
    EXPECT_EQ(option.grid_fits(c.width, c.height), c.fits);
  }
}

}  // namespace
