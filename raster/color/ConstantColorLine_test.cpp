/*
 * Compares built lines byte for byte with hand-worked results for the supported depths, then
 * checks that unusable input is refused and leaves an empty line.
 */
#include "raster/color/ConstantColorLine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(ConstantColorLine, BuildsOneLineOfTheColour) {
  struct Case {
    const char* name;
    std::uint32_t width, bits, samples;
    std::vector<std::uint8_t> colour;
    std::vector<std::uint8_t> want;
  };
  // The 16-bit expectation is copied from words in memory, so it holds for either byte order.
  const std::uint16_t w16[2] = {0x1234, 0xFFFF};
  std::vector<std::uint8_t> c16(4);
  std::memcpy(c16.data(), w16, 4);
  std::vector<std::uint8_t> want16;
  for (int i = 0; i < 3; ++i) want16.insert(want16.end(), c16.begin(), c16.end());
  // Rows that end inside a byte show the pattern running on through the padding. Two pixels of 1,
  // 0, 1 fill six bits and the next two repeat 1, 0, giving 10110110, or 0xB6.
  const Case cases[] = {
      {"1 bit colour 1", 12, 1, 1, {1}, {0xFF, 0xFF}},
      {"1 bit any non-zero", 8, 1, 1, {0x40}, {0xFF}},
      {"1 bit colour 0", 12, 1, 1, {0}, {0x00, 0x00}},
      {"8 bit RGB red", 3, 8, 3, {255, 0, 0}, {255, 0, 0, 255, 0, 0, 255, 0, 0}},
      {"8 bit grey", 4, 8, 1, {77}, {77, 77, 77, 77}},
      {"2 bit value 2", 5, 2, 1, {2}, {0xAA, 0xAA}},
      {"4 bit value 5", 3, 4, 1, {5}, {0x55, 0x55}},
      {"4 bit two samples", 2, 4, 2, {1, 14}, {0x1E, 0x1E}},
      {"1 bit three samples", 2, 1, 3, {1, 0, 1}, {0xB6}},
      {"16 bit two samples", 3, 16, 2, c16, want16},
      {"width 0", 0, 8, 3, {1, 2, 3}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConstantColorLine line;
    ASSERT_TRUE(line.assign(c.width, c.bits, c.samples, c.colour.data()));
    ASSERT_EQ(c.want.size(), line.size());
    EXPECT_EQ(c.want, std::vector<std::uint8_t>(line.data(), line.data() + line.size()));
  }
}

TEST(ConstantColorLine, RefusesDepthsAndValuesItCannotRepresent) {
  const std::uint8_t colour[4] = {4, 0, 0, 0};
  struct Case {
    const char* name;
    std::uint32_t width, bits, samples;
    const void* colour;
  };
  // The value 4 is one above the 2-bit maximum of 3. The last row would take 4294967295 x 4 x 2 =
  // 34359738360 bytes, far over the limit of 268435456, so it fails before allocating.
  const Case cases[] = {
      {"no colour", 4, 8, 1, nullptr}, {"3 bits", 4, 3, 1, colour},
      {"32 bits", 4, 32, 1, colour},   {"2 bits value 4", 4, 2, 1, colour},
      {"no samples", 4, 8, 0, colour}, {"line too long", 0xFFFFFFFFu, 16, 4, colour},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConstantColorLine line;
    EXPECT_FALSE(line.assign(c.width, c.bits, c.samples, c.colour));
    EXPECT_EQ(0u, line.size());
  }
}

}  // namespace
