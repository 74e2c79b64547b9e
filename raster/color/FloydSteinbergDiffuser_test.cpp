/*
 * Checks the diffuser in three ways: against fixed bit patterns, against a slow and plain version
 * of the same arithmetic, and by properties such as clean pad bits or a kept mean grey. A helper
 * feeds one line repeatedly and unpacks the packed output into text, so a mismatch prints as
 * readable rows. The diffuser carries error from one line to the next, so the order of lines
 * matters, and a test that needs a fresh page calls init or reset first.
 */
#include "raster/color/FloydSteinbergDiffuser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Diffuses `lines` lines of `width` pixels of `value` and returns each output
// line as a string of 0 and 1.
std::vector<std::string> diffuse(FloydSteinbergDiffuser& d, const std::vector<std::uint8_t>& line,
                                 int lines) {
  // The diffuser is not reset here: a second call with the same object goes on from the error the
  // first one left.
  std::vector<std::string> result;
  std::vector<std::uint8_t> out(d.out_bytes());
  for (int y = 0; y < lines; ++y) {
    d.run(line.data(), out.data());
    std::string bits;
    for (std::uint32_t x = 0; x < d.width(); ++x)
      bits += (out[x / 8] >> (7 - x % 8)) & 1 ? '1' : '0';
    result.push_back(bits);
  }
  return result;
}

TEST(FloydSteinbergDiffuser, GoldenPatterns) {
  struct Case {
    std::vector<std::uint8_t> line;
    std::vector<std::string> want;
  };
  // First row by hand: 128 sets the bit and leaves -127, of which 7/16 rounds to -56; the next
  // pixel is 128 - 56 = 72, clear, and pushes +32, so the third reaches 160 and is set.
  const Case cases[] = {
      {std::vector<std::uint8_t>(8, 128), {"10101010", "01010101", "10101010", "01010101"}},
      {std::vector<std::uint8_t>(8, 127), {"01010101", "10101010", "01010101", "10101010"}},
      {std::vector<std::uint8_t>(8, 64), {"00000000", "01010101", "00000000", "01010101"}},
      {std::vector<std::uint8_t>(8, 0), {"00000000", "00000000", "00000000", "00000000"}},
      {std::vector<std::uint8_t>(8, 255), {"11111111", "11111111", "11111111", "11111111"}},
      {{200, 0, 255, 100}, {"1010"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.line));
    FloydSteinbergDiffuser d;
    ASSERT_TRUE(d.init(static_cast<std::uint32_t>(c.line.size())));
    EXPECT_EQ(c.want, diffuse(d, c.line, static_cast<int>(c.want.size())));
  }
}

// The diffusion written plainly: error rows of longs, each weight rounded
// half away from zero, the error past the edges dropped.
std::vector<std::string> plain_diffusion(const std::vector<std::vector<int>>& lines, int width) {
  std::vector<std::string> result;
  std::vector<long> cur(width + 2, 0), nxt(width + 2, 0);
  // Rounds the magnitude and restores the sign afterwards, because the division truncates: n = -8
  // with weight 3 gives (24 + 8) / 16 = 2, so -2 for an exact -1.5.
  auto part = [](long n, long w) {
    const long m = n < 0 ? -n : n;
    const long r = (m * w + 8) / 16;
    return n < 0 ? -r : r;
  };
  for (const std::vector<int>& line : lines) {
    std::string bits;
    for (int x = 0; x < width; ++x) {
      long n = line[x] + cur[x + 1];
      bits += n >= 128 ? '1' : '0';
      if (n >= 128) n -= 255;
      const long r = part(n, 7), bl = part(n, 3), b = part(n, 5);
      // Entry x + 2 belongs to pixel x + 1, so this share is read in the next iteration; after the
      // last pixel it lands in an entry that is not read.
      cur[x + 2] += r;
      nxt[x] += bl;
      nxt[x + 1] += b;
      // The last share is the remainder, not a rounded 1/16, so the four add up to n exactly: 72
      // splits into 32, 14, 23 and 3.
      nxt[x + 2] += n - r - bl - b;
    }
    cur.swap(nxt);
    // The shares are added with +=, so the row just used up must be cleared before it collects the
    // next line's error.
    std::fill(nxt.begin(), nxt.end(), 0);
    result.push_back(bits);
  }
  return result;
}

TEST(FloydSteinbergDiffuser, MatchesThePlainDiffusionOnNoise) {
  // Widths around the byte boundaries, noise lines that drive the error both
  // ways, several lines so the carried rows count.
  unsigned seed = 12345;
  for (int width : {1, 7, 8, 9, 15, 16, 17, 64, 101}) {
    SCOPED_TRACE(width);
    std::vector<std::vector<int>> lines(6, std::vector<int>(width));
    for (auto& line : lines) {
      for (int& v : line) {
        // Unsigned arithmetic wraps, so the fixed seed gives the same noise on each run.
        seed = seed * 1103515245u + 12345u;
        v = static_cast<int>((seed >> 16) & 255);
      }
    }
    FloydSteinbergDiffuser d;
    ASSERT_TRUE(d.init(static_cast<std::uint32_t>(width)));
    std::vector<std::string> got;
    // The 0xAA fill puts ones among the pad bits beforehand, so the check below fails if run
    // leaves them untouched.
    std::vector<std::uint8_t> in(width), out(d.out_bytes(), 0xAA);
    for (const auto& line : lines) {
      std::copy(line.begin(), line.end(), in.begin());
      d.run(in.data(), out.data());
      std::string bits;
      for (int x = 0; x < width; ++x) bits += (out[x / 8] >> (7 - x % 8)) & 1 ? '1' : '0';
      got.push_back(bits);
      if (width % 8) {
        EXPECT_EQ(0u, out.back() & ((1u << (8 - width % 8)) - 1));
      }
    }
    EXPECT_EQ(plain_diffusion(lines, width), got);
  }
}

TEST(FloydSteinbergDiffuser, ResetReproducesTheSameOutput) {
  std::vector<std::uint8_t> line(37);
  for (std::size_t i = 0; i < line.size(); ++i) line[i] = static_cast<std::uint8_t>(i * 7);
  FloydSteinbergDiffuser d;
  ASSERT_TRUE(d.init(37));
  const auto first = diffuse(d, line, 9);
  d.reset();
  EXPECT_EQ(first, diffuse(d, line, 9));
}

TEST(FloydSteinbergDiffuser, BlackAndWhiteLeaveNoError) {
  // After pure black or white lines a line diffuses exactly as on a fresh page.
  const std::vector<std::uint8_t> probe = {90, 180, 30, 250, 128, 7, 66};
  FloydSteinbergDiffuser fresh;
  ASSERT_TRUE(fresh.init(7));
  const auto want = diffuse(fresh, probe, 1);
  for (std::uint8_t value : {0, 255}) {
    SCOPED_TRACE(int{value});
    FloydSteinbergDiffuser d;
    ASSERT_TRUE(d.init(7));
    // 0 stays 0 and 255 - 255 is 0, so no pixel has any error to pass on.
    diffuse(d, std::vector<std::uint8_t>(7, value), 5);
    EXPECT_EQ(want, diffuse(d, probe, 1));
  }
}

TEST(FloydSteinbergDiffuser, KeepsTheMeanGreyOfAFlatArea) {
  // Over a flat area the share of set pixels follows the grey value.
  for (int value : {16, 64, 100, 128, 200, 240}) {
    SCOPED_TRACE(value);
    const std::uint32_t width = 200;
    FloydSteinbergDiffuser d;
    ASSERT_TRUE(d.init(width));
    const auto lines =
        diffuse(d, std::vector<std::uint8_t>(width, static_cast<std::uint8_t>(value)), 200);
    long ones = 0;
    for (const auto& l : lines) ones += std::count(l.begin(), l.end(), '1');
    // Error dropped at the sides or still pending after the last line keeps the share from being
    // exact; 0.01 allows 400 of the 40000 pixels.
    EXPECT_NEAR(value / 255.0, ones / double(width * 200), 0.01);
  }
}

TEST(FloydSteinbergDiffuser, PadBitsAreZero) {
  FloydSteinbergDiffuser d;
  ASSERT_TRUE(d.init(3));
  const std::uint8_t line[3] = {255, 255, 255};
  std::uint8_t out = 0xFF;
  d.run(line, &out);
  // Three set pixels fill the top bits, 111 followed by five zeros.
  EXPECT_EQ(0xE0, out);
}

}  // namespace
