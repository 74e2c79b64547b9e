/*
 * Checks the three ways of building a strip table and the refusal of vectors that are too short. A
 * refusal is reported as an error, which the default observer would throw, so that test runs
 * inside a report scope.
 */
#include "raster/core/RstStripTable.h"

#include <gtest/gtest.h>

#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

TEST(RstTileSpecArrayTest, BuildsOneSpecPerStrip) {
  const RstTileSpecArray full({8, 100, 200}, {92, 100, 50}, 640, {16, 16, 8});
  ASSERT_EQ(full.size(), 3u);
  EXPECT_EQ(full[0], (RstTileSpec{92, 640, 16, 8}));
  EXPECT_EQ(full[2], (RstTileSpec{50, 640, 8, 200}));

  const RstTileSpecArray same_rows({10, 20}, 99, 7);
  ASSERT_EQ(same_rows.size(), 2u);
  EXPECT_EQ(same_rows[1], (RstTileSpec{20, 99, 7, 0}));

  const RstTileSpecArray row_vector({10, 20}, 99, std::vector<uint32_t>{3, 4});
  ASSERT_EQ(row_vector.size(), 2u);
  EXPECT_EQ(row_vector[1], (RstTileSpec{20, 99, 4, 0}));

  RstTileSpecArray copy(full);
  // The copy has its own records: changing its offset must leave the 8 in the original.
  copy[0].offset = 1;
  EXPECT_EQ(full[0].offset, 8u);
  EXPECT_EQ(copy.specs().size(), 3u);
}

TEST(RstTileSpecArrayTest, ShortVectorsGiveAnEmptyTable) {
  RstTestReportScope reports;
  EXPECT_TRUE(RstTileSpecArray({8, 100}, {92}, 640, {16, 16}).empty());
  EXPECT_TRUE(RstTileSpecArray({8, 100}, {92, 3}, 640, {16}).empty());
  // The vector is spelled out because a bare {3} would select the constructor that takes one row
  // count for all strips.
  EXPECT_TRUE(RstTileSpecArray({10, 20}, 99, std::vector<uint32_t>{3}).empty());
  EXPECT_EQ(reports.errors().size(), 3u);
  EXPECT_TRUE(reports.has_error(-13, "RstTileSpecArray::RstTileSpecArray()"));
  EXPECT_TRUE(RstTileSpecArray(std::vector<uint32_t>{}, 99, 7).empty());
  EXPECT_EQ(reports.errors().size(), 3u) << "no strip is no fault";
}

}  // namespace
