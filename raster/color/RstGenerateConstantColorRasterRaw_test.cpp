/*
 * Checks the raw source of one colour: the bytes of its lines, the way skip, read and reset move
 * its position, and the input it refuses. Expected lines are written out as packed bytes, padding
 * included. A refusal must both return null and report a bad argument under the name of create.
 */
#include "raster/color/RstGenerateConstantColorRasterRaw.h"

#include <gtest/gtest.h>

#include "raster/color/ColorTestKit.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

TEST(RstGenerateConstantColorRasterRaw, DeliversHeightLinesOfTheColour) {
  struct Case {
    const char* name;
    RstHeader header;
    std::vector<std::uint8_t> colour, line;
  };
  // Twelve 1-bit pixels need two bytes, and the four spare bits carry the colour too, hence 0xFF
  // twice. Three 4-bit pixels take 12 bits, so the second 0x99 holds one pixel and a filler
  // nibble.
  const Case cases[] = {
      {"1 bit colour 1", color_test_header(12, 3, 1, 1, RstColorType::gray()), {1}, {0xFF, 0xFF}},
      {"1 bit colour 0", color_test_header(12, 3, 1, 1, RstColorType::gray()), {0}, {0, 0}},
      {"RGB red",
       color_test_header(2, 3, 8, 3, RstColorType::rgb()),
       {255, 0, 0},
       {255, 0, 0, 255, 0, 0}},
      {"4 bit", color_test_header(3, 3, 4, 1, RstColorType::gray()), {9}, {0x99, 0x99}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> colour = c.colour;
    RstRead* node = RstGenerateConstantColorRasterRaw::create(c.header, colour.data());
    ASSERT_NE(nullptr, node);
    colour.assign(colour.size(), 0x77);  // the colour is read during create only
    EXPECT_EQ(c.line.size(), node->line_bytes());
    EXPECT_EQ(Lines(3, c.line), color_test_drain(node));
  }
}

TEST(RstGenerateConstantColorRasterRaw, SkipStopsAtTheEndAndResetStartsAgain) {
  const std::uint8_t colour = 5;
  std::unique_ptr<RstRead, RstEnd> node(RstGenerateConstantColorRasterRaw::create(
      color_test_header(4, 5, 8, 1, RstColorType::gray()), &colour));
  EXPECT_EQ(3u, node->skip(3));
  // Only 2 of the 5 lines are left, so the request for 10 is cut and the next read finds the end.
  EXPECT_EQ(2u, node->skip(10));
  EXPECT_TRUE(color_test_read(node.get()).empty());
  node->reset();
  EXPECT_EQ((std::vector<std::uint8_t>{5, 5, 5, 5}), color_test_read(node.get()));
  // One line was read since the reset, which leaves 4 of 5.
  EXPECT_EQ(4u, node->skip(7));
}

TEST(RstGenerateConstantColorRasterRaw, RefusesWhatItCannotFill) {
  // The value 2 is a valid 8-bit grey, so the missing colour type alone fails that case, while as
  // an index it lies outside the map.
  const std::uint8_t colour[4] = {2, 0, 0, 0};
  RstHeader coded = color_test_header(4, 1, 1, 1, RstColorType::gray());
  coded.encode_type = RstEncodeType::kRunLength;
  struct Case {
    const char* name;
    RstHeader header;
    const void* colour;
  };
  const Case cases[] = {
      {"no colour", color_test_header(4, 1, 8, 1, RstColorType::gray()), nullptr},
      {"no colour type", color_test_header(4, 1, 8, 1, nullptr), colour},
      {"coded", coded, colour},
      {"12 bits", color_test_header(4, 1, 12, 1, RstColorType::gray()), colour},
      {"index beyond the map",
       color_test_header(4, 1, 8, 1, RstColorType::rgb(), new RstColormap(8, 3, 2)), colour},
      {"2-bit value too large", color_test_header(4, 1, 2, 1, RstColorType::gray()), "\x04"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    EXPECT_EQ(nullptr, RstGenerateConstantColorRasterRaw::create(c.header, c.colour));
    EXPECT_TRUE(
        reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstGenerateConstantColorRasterRaw::create()"));
  }
}

}  // namespace
