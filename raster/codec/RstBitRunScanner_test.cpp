/*
 * Checks the word-at-a-time scanner against run lists written by hand and against a slow reference
 * that tests one pixel at a time. The scan helper sizes the buffer from max_bytes, checks the
 * returned byte count and cuts the list to the part written. Random lines cover longer mixtures of
 * runs, and the remaining tests fix the limits at width 0 and at the largest width.
 */
#include "raster/codec/RstBitRunScanner.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "raster/codec/RstRLELine.h"

namespace {

// The run list of a packed line by looking at one pixel at a time.
std::vector<int32_t> runs_by_pixels(const std::vector<uint8_t>& line, uint32_t width) {
  std::vector<int32_t> out;
  for (uint32_t x = 0; x < width;) {
    if (!((line[x / 8] >> (7 - x % 8)) & 1)) {
      ++x;
      continue;
    }
    uint32_t e = x;
    while (e + 1 < width && ((line[(e + 1) / 8] >> (7 - (e + 1) % 8)) & 1)) ++e;
    // Both ends are inclusive, so a single set pixel at 8 gives the pair 8, 8.
    out.push_back(static_cast<int32_t>(x));
    out.push_back(static_cast<int32_t>(e));
    x = e + 1;
  }
  out.push_back(-1);
  out.push_back(-1);
  return out;
}

std::vector<int32_t> scan(const std::vector<uint8_t>& line, uint32_t width) {
  RstBitRunScanner s(width);
  // The filler 77 differs from the terminator, so an entry counted but not written would show up
  // in the comparison.
  std::vector<int32_t> runs(s.max_bytes() / 4, 77);
  const unsigned n = s.scan(line.data(), runs.data());
  EXPECT_EQ(n % 8, 0u);
  EXPECT_LE(n, s.max_bytes());
  runs.resize(n / 4);
  return runs;
}

TEST(RstBitRunScanner, Examples) {
  const struct {
    uint32_t width;
    std::vector<uint8_t> line;
    std::vector<int32_t> runs;
  } cases[] = {
      {100, std::vector<uint8_t>(13, 0), {-1, -1}},
      {100, std::vector<uint8_t>(13, 0xFF), {0, 99, -1, -1}},
      {13, {0xFF, 0xFF}, {0, 12, -1, -1}},
      {9, {0xAA, 0x80}, {0, 0, 2, 2, 4, 4, 6, 6, 8, 8, -1, -1}},
      {40, {0, 0, 0, 0x03, 0xC0}, {30, 33, -1, -1}},
      {128, {0, 0, 0, 0, 0, 0, 0, 0x01, 0x80, 0, 0, 0, 0, 0, 0, 0}, {63, 64, -1, -1}},
      {64, std::vector<uint8_t>(8, 0xFF), {0, 63, -1, -1}},
      {1, {0x80}, {0, 0, -1, -1}},
      {1, {0x7F}, {-1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(scan(c.line, c.width), c.runs);
  }
}

TEST(RstBitRunScanner, AlternatingPixelsFillTheBufferExactly) {
  for (uint32_t width : {1u, 2u, 9u, 63u, 64u, 65u, 4961u}) {
    SCOPED_TRACE(width);
    std::vector<uint8_t> line((width + 7) / 8, 0xAA);
    RstBitRunScanner s(width);
    // Alternating pixels give the most runs a width can hold. Width 9 has 5 runs, and with the
    // terminator that is 6 pairs or 48 bytes.
    EXPECT_EQ(s.max_bytes(), ((width + 1) / 2 + 1) * 8);
    EXPECT_EQ(scan(line, width).size() * 4, s.max_bytes());
  }
}

TEST(RstBitRunScanner, RandomLinesMatchPixelByPixelRuns) {
  std::mt19937 rng(5);
  for (uint32_t width : {1u, 7u, 8u, 9u, 31u, 32u, 33u, 127u, 128u, 129u, 1728u, 4961u, 5000u}) {
    for (int density : {2, 20, 50, 80, 98}) {
      SCOPED_TRACE(testing::Message() << width << " " << density);
      std::vector<uint8_t> line((width + 7) / 8);
      // Runs of random length so that whole words of one colour occur.
      bool set = false;
      uint32_t x = 0;
      while (x < line.size() * 8) {
        const uint32_t len = 1 + rng() % (rng() % 4 == 0 ? 200 : 6);
        // Filling goes on to the end of the last byte, past the width, so stray set bits there
        // must not reach the run list.
        for (uint32_t i = 0; i < len && x < line.size() * 8; ++i, ++x) {
          if (set) line[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
        set = static_cast<int>(rng() % 100) < density;
      }
      const std::vector<uint8_t> copy = line;
      EXPECT_EQ(scan(line, width), runs_by_pixels(line, width));
      EXPECT_EQ(line, copy);  // the line is only read
    }
  }
}

TEST(RstBitRunScanner, WidthZeroGivesTheTerminatorAlone) {
  RstBitRunScanner s(0);
  int32_t runs[2] = {5, 5};
  // A null line is allowed here because width 0 has neither full words nor tail pixels, so nothing
  // is loaded from it.
  EXPECT_EQ(s.scan(nullptr, runs), 8u);
  EXPECT_EQ(runs[0], -1);
  EXPECT_EQ(runs[1], -1);
}

TEST(RleLineBytes, SizedFromTheWidthWithoutOverflow) {
  EXPECT_EQ(rle_line_bytes(0), 8u);
  EXPECT_EQ(rle_line_bytes(9), 48u);
  EXPECT_EQ(rle_line_bytes(10), 48u);
  // Adding 1 to this width in 32 bits would wrap to 0; the expected size needs 64-bit arithmetic.
  EXPECT_EQ(rle_line_bytes(0xFFFFFFFFu), (0x80000000ull + 1) * 8);
}

}  // namespace
