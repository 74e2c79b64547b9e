/*
 * Checks that complementing a run-length line yields the runs of pixels the input leaves
 * uncovered. Lines are written as {first, last} pairs: encode packs them into 32-bit words,
 * complement passes the bytes to RunLengthComplement::run with a buffer of rle_line_bytes(width),
 * and decode turns the result back into pairs for comparison. The cases cover fixed lines, random
 * round trips, the fullest output, input without a terminator and an output buffer that is too
 * small.
 */
#include "raster/pixelops/RunLengthComplement.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "raster/codec/RstRLELine.h"

namespace {

using Runs = std::vector<std::pair<std::int32_t, std::int32_t>>;

// With terminate false the {-1, -1} pair is left out, so the byte count alone marks the end of the
// runs.
std::vector<std::uint8_t> encode(const Runs& runs, bool terminate = true) {
  std::vector<std::int32_t> words;
  for (auto [f, l] : runs) {
    words.push_back(f);
    words.push_back(l);
  }
  if (terminate) {
    words.push_back(-1);
    words.push_back(-1);
  }
  std::vector<std::uint8_t> bytes(words.size() * 4);
  std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

// Reads n bytes as 8-byte pairs and expects a terminator, once met, to be the last of them: two
// runs take 16 bytes, so n must be 24.
Runs decode(const std::vector<std::uint8_t>& bytes, std::size_t n) {
  Runs runs;
  for (std::size_t at = 0; at + 8 <= n; at += 8) {
    std::int32_t p[2];
    std::memcpy(p, bytes.data() + at, 8);
    if (p[0] == -1) {
      EXPECT_EQ(at + 8, n) << "terminator is not last";
      break;
    }
    runs.emplace_back(p[0], p[1]);
  }
  return runs;
}

Runs complement(const std::vector<std::uint8_t>& in, std::uint32_t width,
                std::size_t* written = nullptr) {
  std::vector<std::uint8_t> out(rle_line_bytes(width));
  // The third argument is the index of the last pixel, so width 0 passes -1.
  const std::size_t n = RunLengthComplement::run(
      in.data(), in.size(), static_cast<std::int32_t>(width) - 1, out.data(), out.size());
  if (written) *written = n;
  return decode(out, n);
}

TEST(RunLengthComplement, ComplementsTheRunsOfALine) {
  struct Case {
    const char* name;
    std::uint32_t width;
    Runs in, want;
  };
  const Case cases[] = {
      {"empty line", 10, {}, {{0, 9}}},
      {"full line", 10, {{0, 9}}, {}},
      {"two runs", 10, {{0, 2}, {5, 6}}, {{3, 4}, {7, 9}}},
      {"last pixel", 10, {{9, 9}}, {{0, 8}}},
      {"first pixel", 10, {{0, 0}}, {{1, 9}}},
      {"overlapping runs merge", 10, {{1, 4}, {3, 6}}, {{0, 0}, {7, 9}}},
      {"run past the line clips", 10, {{8, 20}, {30, 40}}, {{0, 7}}},
      {"width 0", 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t written = 0;
    EXPECT_EQ(c.want, complement(encode(c.in), c.width, &written));
    // Eight bytes for each expected run and eight for the terminator, which is written even when
    // no runs remain.
    EXPECT_EQ(8 * c.want.size() + 8, written);
  }
}

TEST(RunLengthComplement, InvertingTwiceGivesTheRunsBack) {
  std::mt19937 rng(99);
  for (int round = 0; round < 200; ++round) {
    const std::uint32_t width = 1 + rng() % 300;
    Runs runs;
    std::int32_t x = static_cast<std::int32_t>(rng() % 3);
    while (x < static_cast<std::int32_t>(width)) {
      const std::int32_t last =
          std::min<std::int32_t>(x + static_cast<std::int32_t>(rng() % 5), width - 1);
      runs.emplace_back(x, last);
      // Starting at last + 2 or later keeps a clear pixel between runs. Touching runs such as {0,
      // 2} and {3, 4} would come back merged as {0, 4} and fail the comparison.
      x = last + 2 + static_cast<std::int32_t>(rng() % 4);
    }
    SCOPED_TRACE(round);
    const Runs once = complement(encode(runs), width);
    EXPECT_EQ(runs, complement(encode(once), width));
  }
}

TEST(RunLengthComplement, MostRunsFitTheLineBound) {
  // Alternating pixels from pixel 1: the complement has (width + 1) / 2 runs.
  for (std::uint32_t width : {1u, 2u, 7u, 8u, 1001u}) {
    SCOPED_TRACE(width);
    Runs runs;
    // Width 7 sets pixels 1, 3 and 5, leaving 0, 2, 4 and 6: four runs plus the terminator, 40
    // bytes.
    for (std::int32_t x = 1; x < static_cast<std::int32_t>(width); x += 2) runs.emplace_back(x, x);
    std::size_t written = 0;
    const Runs out = complement(encode(runs), width, &written);
    EXPECT_EQ((width + 1) / 2, out.size());
    EXPECT_EQ(rle_line_bytes(width), written);
  }
}

TEST(RunLengthComplement, UnterminatedInputStopsAtItsLength) {
  std::size_t written = 0;
  EXPECT_EQ((Runs{{0, 1}, {4, 9}}), complement(encode({{2, 3}}, false), 10, &written));
}

TEST(RunLengthComplement, TooSmallOutputWritesNothingPastIt) {
  // The complement over pixels 0 to 9 is {0, 1}, {4, 5}, {7, 9}, which needs 32 bytes with its
  // terminator, but 16 are offered. The four 0xEE bytes behind them reveal an overrun.
  const auto in = encode({{2, 3}, {6, 6}});
  std::vector<std::uint8_t> out(16 + 4, 0xEE);
  EXPECT_EQ(0u, RunLengthComplement::run(in.data(), in.size(), 9, out.data(), 16));
  for (std::size_t i = 16; i < out.size(); ++i) EXPECT_EQ(0xEE, out[i]);
}

}  // namespace
