/*
 * Checks the line kernels against hand-computed bytes and by a round trip, with a pixel equal to
 * the threshold expected on the low side.
 */
#include "raster/color/BinarizeKernels.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(BinarizeKernels, ThresholdSetsBitsAboveTheThresholdOnly) {
  // Sixteen pixels fill two output bytes exactly. 254 and 255 open the second byte, so threshold
  // 254 leaves only its bit 6 set, 0x40; the trailing zeros stand for line padding.
  const std::uint8_t px[16] = {0, 1, 2, 126, 127, 128, 129, 253, 254, 255, 0, 0, 0, 0, 0, 0};
  struct Case {
    std::uint8_t threshold;
    std::uint8_t want[2];
  };
  const Case cases[] = {
      {0, {0x7F, 0xC0}},    // every non-zero pixel
      {127, {0x07, 0xC0}},  // 128 and above
      {254, {0x00, 0x40}},  // only 255
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.threshold});
    std::uint8_t out[2];
    BinarizeKernels::threshold(px, out, 2, c.threshold);
    EXPECT_EQ(c.want[0], out[0]);
    EXPECT_EQ(c.want[1], out[1]);
  }
}

TEST(BinarizeKernels, TwoTonesPutTheThresholdValueLow) {
  std::uint8_t table[256];
  BinarizeKernels::two_tone_table(100, 10, 240, table);
  std::uint8_t line[] = {0, 99, 100, 101, 255};
  BinarizeKernels::map_bytes(line, sizeof line, table);
  const std::vector<std::uint8_t> want = {10, 10, 10, 240, 240};
  EXPECT_EQ(want, std::vector<std::uint8_t>(line, line + sizeof line));
}

TEST(BinarizeKernels, InvertingTwiceIsTheIdentity) {
  std::vector<std::uint8_t> line(300);
  // 31 is odd, so i * 31 modulo 256 takes each byte value once in the first 256 entries.
  for (std::size_t i = 0; i < line.size(); ++i) line[i] = static_cast<std::uint8_t>(i * 31);
  const auto original = line;
  BinarizeKernels::invert(line.data(), line.size());
  for (std::size_t i = 0; i < line.size(); ++i) ASSERT_EQ(0xFF, line[i] ^ original[i]);
  BinarizeKernels::invert(line.data(), line.size());
  EXPECT_EQ(original, line);
}

}  // namespace
