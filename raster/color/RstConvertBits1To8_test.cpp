/*
 * Checks the widening of 1-bit lines to bytes, the treatment of colour-mapped inputs, and which
 * inputs are passed through or refused. Small sources with known bits are run through create(),
 * and the drained lines are compared with bytes worked out by hand.
 */
#include "raster/color/RstConvertBits1To8.h"

#include <gtest/gtest.h>

#include "raster/color/ColorTestKit.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

TEST(RstConvertBits1To8, WidensEveryBit) {
  struct Case {
    const char* name;
    std::uint32_t width, samples;
    std::uint8_t zero, one;
    std::vector<std::uint8_t> in, want;
  };
  // 0xB0 starts with 1011, giving 255, 0, 255, 255. Three pixels of three samples use nine bits,
  // so the last sample comes from the top bit of the second byte.
  const Case cases[] = {
      {"width 4", 4, 1, 0, 255, {0xB0}, {255, 0, 255, 255}},
      {"three samples", 3, 3, 1, 9, {0xA5, 0x80}, {9, 1, 9, 1, 1, 9, 1, 9, 9}},
      {"width 10", 10, 1, 0, 255, {0x01, 0xC0}, {0, 0, 0, 0, 0, 0, 0, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstRead* src = color_test_source(
        color_test_header(c.width, 1, 1, c.samples, RstColorType::gray()), {c.in});
    RstRead* node = RstConvertBits1To8::create(src, c.zero, c.one);
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(c.width * c.samples, node->line_bytes());
    EXPECT_EQ(8u, RstHeader(*node).bits_per_sample);
    EXPECT_EQ((Lines{c.want}), color_test_drain(node));
  }
}

TEST(RstConvertBits1To8, ColourMappedInputBecomesEightBitIndexes) {
  // Two entries of three channels: white for index 0 and black for index 1.
  const std::uint8_t map_data[] = {255, 255, 255, 0, 0, 0};
  RstHeader h =
      color_test_header(3, 1, 1, 1, RstColorType::rgb(), new RstColormap(8, 3, 2, map_data));
  {
    RstTestReportScope reports;
    RstRead* src = color_test_source(h, {{0x40}});
    // 255 cannot serve as an index into a two-entry map.
    EXPECT_EQ(nullptr, RstConvertBits1To8::create(src, 0, 255));
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstConvertBits1To8::create()"));
    // After a refusal the source still belongs to the caller, who ends it.
    src->end();
  }
  RstRead* node = RstConvertBits1To8::create(color_test_source(h, {{0x40}}), 0, 1);
  ASSERT_NE(nullptr, node);
  const RstHeader out(*node);
  // The map is shared with the input, not copied.
  EXPECT_EQ(h.colormap.get(), out.colormap.get());
  EXPECT_EQ((Lines{{0, 1, 0}}), color_test_drain(node));
}

TEST(RstConvertBits1To8, PassesEightBitsAndRefusesOthers) {
  RstRead* eight = color_test_source(color_test_header(3, 1, 8, 1, RstColorType::gray()), {});
  // The same pointer comes back, so there is one node to end, not two.
  EXPECT_EQ(eight, RstConvertBits1To8::create(eight, 0, 255));
  eight->end();
  RstTestReportScope reports;
  // Four bits are neither passed through nor widened, which makes the input a bad link.
  RstRead* four = color_test_source(color_test_header(3, 1, 4, 1, RstColorType::gray()), {});
  EXPECT_EQ(nullptr, RstConvertBits1To8::create(four, 0, 255));
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstConvertBits1To8::create()"));
  four->end();
  EXPECT_EQ(nullptr, RstConvertBits1To8::create(nullptr, 0, 255));
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstConvertBits1To8::create()"));
}

}  // namespace
