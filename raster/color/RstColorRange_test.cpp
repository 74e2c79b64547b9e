/*
 * Pins down the colour range record: its default values, how a code becomes a value, and how
 * assign() spreads its arguments over the three channels. The expected values follow (code -
 * offset) * range / 255, where a channel lists bits, range and offset.
 */
#include "raster/color/RstColorRange.h"

#include <gtest/gtest.h>

namespace {

TEST(RstColorRangeTest, DefaultITULabRange) {
  const RstColorRange& r = rst_default_color_range();
  EXPECT_EQ(r.channel[0], (RstColorRangeChannel{8, 100, 0}));
  EXPECT_EQ(r.channel[1], (RstColorRangeChannel{8, 170, 128}));
  EXPECT_EQ(r.channel[2], (RstColorRangeChannel{8, 200, 96}));
  // Compares addresses, so both calls must return one shared object.
  EXPECT_EQ(&r, &rst_default_color_range());
}

TEST(RstColorRangeTest, CodesStandForTheirValues) {
  const RstColorRange& r = rst_default_color_range();
  struct Case {
    int channel;
    uint32_t code;
    double value;
  };
  // For channel 1, code 0 gives (0 - 128) * 170 / 255 = -85.333333.
  const Case cases[] = {
      {0, 0, 0.0},        {0, 255, 100.0},     {1, 128, 0.0},      {2, 96, 0.0},
      {1, 0, -85.333333}, {1, 255, 84.666667}, {2, 0, -75.294118}, {2, 255, 124.705882},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channel << " " << c.code);
    EXPECT_NEAR(r.value_of(c.channel, c.code), c.value, 1e-5);
  }
}

TEST(RstColorRangeTest, AssignFillsTheChannelsInArgumentOrder) {
  RstColorRange r;
  r.assign(100, 0, 255, 128, 255, 128, 8);
  EXPECT_EQ(r, rst_cie_lab_color_range());
  // Distinct arguments expose a swapped pair; the bit count comes last but goes into all three
  // channels.
  r.assign(1, 2, 3, 4, 5, -6, 12);
  EXPECT_EQ(r.channel[0], (RstColorRangeChannel{12, 1, 2}));
  EXPECT_EQ(r.channel[1], (RstColorRangeChannel{12, 3, 4}));
  EXPECT_EQ(r.channel[2], (RstColorRangeChannel{12, 5, -6}));
  EXPECT_FALSE(r == rst_default_color_range());
}

}  // namespace
