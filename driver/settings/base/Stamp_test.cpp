/*
 * Checks the placement arithmetic with small tables of worked cases, then sends points through
 * StampTransformPoint to see that the computed placement is also applied as meant. The tests need
 * no fixture, since both functions work on their arguments alone.
 */
#include "driver/settings/base/Stamp.h"

#include <gtest/gtest.h>

namespace {

// Tiling (placement 0) is used because only then does the result carry the rotated extent, as the
// tile size; tx and ty stay free of any alignment shift. At 90 degrees the 100 x 20 box becomes 20
// x 100 and moves down by its width.
TEST(Stamp, CornerRotationExtentAndOffset) {
  struct Case {
    SHORT angle;
    float ew, eh, tx, ty;
  };
  const Case cases[] = {
      {0, 100.0f, 20.0f, 0.0f, 0.0f},
      {30, 96.6f, 67.3f, 0.0f, 50.0f},  // the 30-degree example
      {-30, 96.6f, 67.3f, 10.0f, 0.0f},
      {90, 20.0f, 100.0f, 0.0f, 100.0f},
  };
  const StampSize page{1000.0f, 1000.0f}, box{100.0f, 20.0f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    StampPlacement p{};
    const LONG boxes = StampComputePlacement(&page, &box, c.angle, 1, 0, &p);
    // The page is small enough that the cap on the box count plays no part, so the plain product
    // must match.
    ASSERT_EQ(boxes, static_cast<LONG>(p.tilesX) * p.tilesY);
    EXPECT_NEAR(p.tileWidth, c.ew, 0.05f);
    EXPECT_NEAR(p.tileHeight, c.eh, 0.05f);
    EXPECT_NEAR(p.tx, c.tx, 0.01f);
    EXPECT_NEAR(p.ty, c.ty, 0.01f);
  }
}

// At angle 0 the translation is the alignment shift alone: centred across is 1000 / 2 - 100 / 2 =
// 450, at the bottom is 500 - 20 = 480.
TEST(Stamp, AlignmentCodesMoveTheBox) {
  const StampSize page{1000.0f, 500.0f}, box{100.0f, 20.0f};
  struct Case {
    WORD placement;
    float tx, ty;
  };
  const Case cases[] = {
      {0x0101, 0.0f, 0.0f},   {0x0201, 450.0f, 0.0f}, {0x0301, 900.0f, 0.0f},
      {0x0102, 0.0f, 240.0f}, {0x0103, 0.0f, 480.0f}, {0x0202, 450.0f, 240.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.placement);
    StampPlacement p{};
    ASSERT_EQ(StampComputePlacement(&page, &box, 0, 1, c.placement, &p), 1);
    // Zero counts are what tells StampTransformPoint that the placement is single.
    EXPECT_EQ(p.tilesX, 0);
    EXPECT_EQ(p.tilesY, 0);
    EXPECT_FLOAT_EQ(p.tx, c.tx);
    EXPECT_FLOAT_EQ(p.ty, c.ty);
  }
}

// Mode 2 aligns by the unrotated extent; with left and top codes nothing is added, so only the
// shift about the centre is seen.
TEST(Stamp, CentreRotationKeepsTheBoxExtent) {
  const StampSize page{1000.0f, 1000.0f}, box{100.0f, 20.0f};
  StampPlacement p{};
  ASSERT_EQ(StampComputePlacement(&page, &box, 90, 2, 0x0101, &p), 1);
  // The centre (50, 10) stays where it was.
  const StampPoint centre{50.0f, 10.0f};
  StampPoint out{};
  ASSERT_EQ(StampTransformPoint(&p, &centre, 0, &out), 0);
  EXPECT_NEAR(out.x, 50.0f, 1e-3f);
  EXPECT_NEAR(out.y, 10.0f, 1e-3f);
  // Tolerances are needed because the float cosine of 90 degrees is not exactly 0.
  EXPECT_NEAR(p.m0, 0.0f, 1e-6f);
  EXPECT_NEAR(p.m1, 1.0f, 1e-6f);
  EXPECT_NEAR(p.m2, -1.0f, 1e-6f);
}

// The last row passes both limits: each count stops at 65535, and their product stops at
// kStampMaxBoxes.
TEST(Stamp, TilingCountsAndPoints) {
  struct Case {
    float pageWidth, pageHeight, boxWidth, boxHeight;
    WORD tilesX, tilesY;
    LONG boxes;
  };
  const Case cases[] = {
      {100.0f, 60.0f, 30.0f, 30.0f, 4, 2, 8},   // 100 / 30 leaves a gap: 4 across
      {90.0f, 30.0f, 30.0f, 30.0f, 3, 1, 3},    // exact fit
      {100.0f, 100.0f, 0.0f, 10.0f, 0, 10, 0},  // a box without width covers nothing
      {1e9f, 1e9f, 1.0f, 1.0f, 65535, 65535, kStampMaxBoxes},
  };
  // Angle 0 keeps the tile as large as the box, so the counts follow from the table's sizes
  // directly.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pageWidth << " / " << c.boxWidth);
    const StampSize page{c.pageWidth, c.pageHeight}, box{c.boxWidth, c.boxHeight};
    StampPlacement p{};
    EXPECT_EQ(StampComputePlacement(&page, &box, 0, 1, 0, &p), c.boxes);
    EXPECT_EQ(p.tilesX, c.tilesX);
    EXPECT_EQ(p.tilesY, c.tilesY);
  }
  const StampSize page{60.0f, 60.0f}, box{30.0f, 30.0f};
  StampPlacement p{};
  ASSERT_EQ(StampComputePlacement(&page, &box, 0, 1, 0, &p), 4);
  const StampPoint origin{1.0f, 2.0f};
  StampPoint out{};
  // Index 3 of a 2 by 2 tiling is column 1, row 1, so the point (1, 2) moves by 30 each way.
  ASSERT_EQ(StampTransformPoint(&p, &origin, 3, &out), 0);
  EXPECT_FLOAT_EQ(out.x, 31.0f);
  EXPECT_FLOAT_EQ(out.y, 32.0f);
  // Four tiles have the indexes 0 to 3, so 4 is the first one refused.
  EXPECT_EQ(StampTransformPoint(&p, &origin, 4, &out), -1);
  EXPECT_EQ(StampTransformPoint(&p, &origin, 5, &out), -1);  // index 5 of a 2 by 2 tiling
  EXPECT_EQ(StampTransformPoint(&p, &origin, -1, &out), -1);
}

// Each pointer is null in turn while the others are valid, so each check is reached by itself.
TEST(Stamp, NullArguments) {
  const StampSize size{1.0f, 1.0f};
  StampPlacement p{};
  const StampPoint point{};
  StampPoint out{};
  EXPECT_EQ(StampComputePlacement(nullptr, &size, 0, 1, 0, &p), -1);
  EXPECT_EQ(StampComputePlacement(&size, nullptr, 0, 1, 0, &p), -1);
  EXPECT_EQ(StampComputePlacement(&size, &size, 0, 1, 0, nullptr), -1);
  EXPECT_EQ(StampTransformPoint(nullptr, &point, 0, &out), -1);
  EXPECT_EQ(StampTransformPoint(&p, nullptr, 0, &out), -1);
  EXPECT_EQ(StampTransformPoint(&p, &point, 0, nullptr), -1);
}

}  // namespace
