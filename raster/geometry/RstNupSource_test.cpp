/*
 * Checks how a cell record takes its size from a node, turns sizes between source and sheet
 * orientation, and copies. One test reads a real node made by RstTestSource; the others set the
 * public fields directly.
 */
#include "raster/geometry/RstNupSource.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestSource.h"

namespace {

TEST(RstNupSource, TakesItsSizeFromTheNodeAndEmptyCellsFromNull) {
  RstRead* node = RstTestSource::create(RstHeader(30, 40, 1, 1));
  RstNupSource cell(2, node, 1);
  EXPECT_TRUE(cell.present);
  EXPECT_EQ(cell.source_width, 30u);
  EXPECT_EQ(cell.source_height, 40u);
  EXPECT_EQ(cell.source_index, 2);
  EXPECT_EQ(cell.rotation_code, 1);
  EXPECT_TRUE(cell.portrait());
  EXPECT_FALSE(cell.landscape());
  // The record has copied the numbers it needs and holds no pointer to the node, so the node can
  // end here.
  node->end();

  RstNupSource empty(5, nullptr, 0);
  EXPECT_FALSE(empty.present);
  EXPECT_EQ(empty.source_width, 0u);
  EXPECT_EQ(empty.source_index, 5);
  // Both comparisons are strict, so a 0 x 0 or square source is neither portrait nor landscape.
  EXPECT_FALSE(empty.portrait());
  EXPECT_FALSE(empty.landscape());
}

// Codes 4 and -1 are not reduced to a quarter turn: they count as unturned with angle 0. The size
// 7 x 9 is given as seen on the sheet, so codes 1 and 3 store it as 9 x 7.
TEST(RstNupSource, PlacedSizeAndAngleFollowTheRotationCode) {
  struct Case {
    int32_t code;
    uint32_t placed_width;
    uint32_t placed_height;
    int32_t angle;
  };
  for (const Case& c : {Case{0, 30, 40, 0}, Case{1, 40, 30, 90}, Case{2, 30, 40, 180},
                        Case{3, 40, 30, 270}, Case{4, 30, 40, 0}, Case{-1, 30, 40, 0}}) {
    SCOPED_TRACE(c.code);
    RstNupSource cell;
    cell.source_width = 30;
    cell.source_height = 40;
    cell.rotation_code = c.code;
    EXPECT_EQ(cell.placed_width(), c.placed_width);
    EXPECT_EQ(cell.placed_height(), c.placed_height);
    EXPECT_EQ(cell.angle(), c.angle);
    cell.set_placed_size(7, 9);
    const bool turned = c.code == 1 || c.code == 3;
    EXPECT_EQ(cell.scaled_width, turned ? 9u : 7u);
    EXPECT_EQ(cell.scaled_height, turned ? 7u : 9u);
  }
}

TEST(RstNupSource, CopiesMoveTheSourceButNotTheCellRectangle) {
  RstNupSource from;
  from.source_width = 11;
  from.source_height = 12;
  from.rotation_code = 3;
  from.source_index = 4;
  from.scaled_width = 5;
  from.scaled_height = 6;
  from.present = true;
  // 99 appears in no expected value, so a rectangle copied by mistake would show.
  from.x0 = from.x1 = from.y0 = from.y1 = 99;
  RstNupSource to;
  to.x0 = 1;
  to.x1 = 2;
  to.y0 = 3;
  to.y1 = 4;
  to = from;
  EXPECT_EQ(to.source_width, 11u);
  EXPECT_EQ(to.source_height, 12u);
  EXPECT_EQ(to.rotation_code, 3);
  EXPECT_EQ(to.source_index, 4);
  EXPECT_EQ(to.scaled_width, 5u);
  EXPECT_EQ(to.scaled_height, 6u);
  EXPECT_TRUE(to.present);
  EXPECT_EQ(to.x0, 1);
  EXPECT_EQ(to.x1, 2);
  EXPECT_EQ(to.y0, 3);
  EXPECT_EQ(to.y1, 4);
  // A copy-constructed record has no earlier rectangle to keep, so its corners are 0 and not 99.
  const RstNupSource copy(from);
  EXPECT_EQ(copy.x0, 0);
  EXPECT_EQ(copy.source_index, 4);
}

}  // namespace
