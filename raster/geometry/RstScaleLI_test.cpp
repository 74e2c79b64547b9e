// Linear interpolation against a model in double precision (the fixed-point
// positions may differ from it by one level), the channels and mirror of
// the width scaler, the window of the height scaler (first line checked,
// skip and reset), and the cubic-convolution weights over every fraction.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "raster/core/RstColormap.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/geometry/RstScaleHeightLI.h"
#include "raster/geometry/RstScaleTestKit.h"
#include "raster/geometry/RstScaleWidthCC.h"
#include "raster/geometry/RstScaleWidthLI.h"

namespace {

using namespace scale_test;

// Sample j of n (n signed: mirrored when negative) of `v` by linear
// interpolation between pixel centres, the edge pixels repeated.
double linear(const std::vector<double>& v, int64_t n, int64_t j) {
  const auto size = static_cast<int64_t>(v.size());
  const int64_t m = n < 0 ? -n : n;
  const int64_t i = n < 0 ? m - 1 - j : j;
  const double x = (static_cast<double>(i) + 0.5) * static_cast<double>(size) / m - 0.5;
  const auto k = static_cast<int64_t>(std::floor(x));
  const double t = x - static_cast<double>(k);
  auto at = [&](int64_t p) { return v[static_cast<size_t>(p < 0 ? 0 : p >= size ? size - 1 : p)]; };
  return at(k) * (1 - t) + at(k + 1) * t;
}

// Every sample of `got` near the linear model of `in` scaled to w (signed)
// across and h down, across first. The fixed-point step is truncated, so
// target pixel i of n may sample up to (n + 2) / 4096 of a pixel away from
// the exact point: `slack` levels are allowed besides the rounding.
void expect_near_linear(const Lines& got, const Lines& in, uint32_t width, uint32_t c, int64_t w,
                        uint32_t h, double slack) {
  const auto n = static_cast<uint32_t>(w < 0 ? -w : w);
  ASSERT_EQ(got.size(), h);
  std::vector<std::vector<double>> across(in.size(), std::vector<double>(n * c));
  for (size_t y = 0; y < in.size(); ++y) {
    for (uint32_t k = 0; k < c; ++k) {
      std::vector<double> v(width);
      for (uint32_t x = 0; x < width; ++x) v[x] = in[y][x * c + k];
      for (uint32_t j = 0; j < n; ++j) across[y][j * c + k] = linear(v, w, j);
    }
  }
  for (uint32_t b = 0; b < n * c; ++b) {
    std::vector<double> v(in.size());
    for (size_t y = 0; y < in.size(); ++y) v[y] = across[y][b];
    for (uint32_t j = 0; j < h; ++j) {
      ASSERT_LE(std::abs(got[j][b] - linear(v, h, j)), 0.5 + slack)
          << "line " << j << " byte " << b;
    }
  }
}

TEST(RstScaleLI, FollowsTheLinearModelUpDownAndMirrored) {
  std::mt19937 rng(5);
  for (uint32_t c : {1u, 3u, 4u}) {
    for (int round = 0; round < 60; ++round) {
      const uint32_t source_w = 1 + rng() % 30;
      const uint32_t source_h = 1 + rng() % 12;
      auto w = static_cast<int>(1 + rng() % 50);
      if (round % 2) w = -w;
      const uint32_t h = 1 + rng() % 20;
      SCOPED_TRACE(std::to_string(c) + " samples, " + std::to_string(source_w) + "x" +
                   std::to_string(source_h) + " to " + std::to_string(w) + "x" + std::to_string(h));
      const RstHeader header(source_w, source_h, 8, c);
      const Lines in = random_lines(header, round);
      const auto n = static_cast<double>(w < 0 ? -w : w);
      expect_near_linear(drain(RstScaleWidthLI::create(source(header, in), w)), in, source_w, c, w,
                         source_h, 255 * (n + 2) / 4096);
      expect_near_linear(drain(RstScaleHeightLI::create(source(header, in), h)), in, source_w, c,
                         source_w, h, 255 * (h + 2) / 4096.0);
    }
  }
}

// Channels are scaled apart; a negative width is the mirror of the positive
// one (up to a level), and -W the exact mirror of the source.
TEST(RstScaleLI, ChannelsAreIndependentAndNegativeWidthsMirror) {
  for (uint32_t c : {3u, 4u}) {
    for (int w : {-13, -7, 5, 21}) {
      SCOPED_TRACE(std::to_string(c) + " samples to " + std::to_string(w));
      const RstHeader h(13, 2, 8, c);
      const Lines in = random_lines(h, c + 10);
      const Lines out = drain(RstScaleWidthLI::create(source(h, in), w));
      const Lines plain = drain(RstScaleWidthLI::create(source(h, in), std::abs(w)));
      const auto n = static_cast<uint32_t>(std::abs(w));
      for (uint32_t k = 0; k < c; ++k) {
        Lines single(2, Bytes(13));
        for (uint32_t y = 0; y < 2; ++y) {
          for (uint32_t x = 0; x < 13; ++x) single[y][x] = in[y][x * c + k];
        }
        const Lines one = drain(RstScaleWidthLI::create(grey_source(single), w));
        for (uint32_t y = 0; y < 2; ++y) {
          for (uint32_t x = 0; x < n; ++x) {
            ASSERT_EQ(out[y][x * c + k], one[y][x]);
            if (w < 0) {  // the fixed-point positions may differ by a hair
              ASSERT_LE(std::abs(out[y][x * c + k] - plain[y][(n - 1 - x) * c + k]), 1);
            }
            if (w == -13) {
              ASSERT_EQ(out[y][x * c + k], in[y][(12 - x) * c + k]);
            }
          }
        }
      }
    }
  }
}

// An enlargement starts and ends on exact copies of the edge pixels and
// lines.
TEST(RstScaleLI, EnlargementsCopyTheEdges) {
  const RstHeader h(7, 5, 8, 1);
  const Lines in = random_lines(h, 4);
  const Lines out = drain(RstScaleHeightLI::create(RstScaleWidthLI::create(source(h, in), 30), 23));
  ASSERT_EQ(out.size(), 23u);
  const Lines across = drain(RstScaleWidthLI::create(source(h, in), 30));
  EXPECT_EQ(out.front(), across.front());
  EXPECT_EQ(out.back(), across.back());
  for (const Bytes& line : across) {
    EXPECT_EQ(line.front(), in[&line - &across[0]].front());
    EXPECT_EQ(line.back(), in[&line - &across[0]].back());
  }
}

TEST(RstScaleLI, HeightScalerSkipsAndResetsConsistently) {
  for (uint32_t height : {1u, 2u, 3u, 6u, 17u}) {
    SCOPED_TRACE("9 lines to " + std::to_string(height));
    const RstHeader h(4, 9, 8, 2);
    const Lines in = random_lines(h, height);
    const Lines expected = drain(RstScaleHeightLI::create(source(h, in), height));
    expect_height_contract([&] { return RstScaleHeightLI::create(source(h, in), height); },
                           expected);
  }
}

// The first line is read when the node is initiated: a source without it
// fails the create and stays with the caller; a later short line ends the
// output.
TEST(RstScaleLI, HeightScalerChecksItsFirstLine) {
  RstTestReportScope reports;
  RstTestSource* empty = source(RstHeader(4, 3, 8, 1), {});
  EXPECT_EQ(RstScaleHeightLI::create(empty, 7), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstScaleHeightLI::initiate()"));
  EXPECT_TRUE(empty->outputs().empty());
  empty->end();

  const Lines two = random_lines(RstHeader(4, 2, 8, 1), 1);
  const Lines out = drain(RstScaleHeightLI::create(source(RstHeader(4, 6, 8, 1), two), 12));
  EXPECT_GT(out.size(), 0u);
  EXPECT_LT(out.size(), 12u);
}

TEST(RstScaleLI, RefusesFormsItCannotInterpolate) {
  RstHeader mapped(8, 4, 8, 1);
  mapped.colormap = CountedPointer<RstColormap>(new RstColormap(8, 3, 256));
  const int kLink = RST_STATUS_BAD_LINK;
  expect_refusals({
      {"colour map across", mapped, [](RstRead* n) { return RstScaleWidthLI::create(n, 5); }, kLink,
       "RstScaleWidthLI::create()"},
      {"colour map across, own create", mapped,
       [](RstRead* n) { return RstScaleWidthLI8::create(n, 5); }, kLink,
       "RstScaleWidthLI8::create()"},
      {"colour map down", mapped, [](RstRead* n) { return RstScaleHeightLI::create(n, 5); }, kLink,
       "RstScaleHeightLI::create()"},
      {"2 samples across", RstHeader(8, 4, 8, 2),
       [](RstRead* n) { return RstScaleWidthLI::create(n, 5); }, kLink,
       "RstScaleWidthLI::create()"},
      {"1 bit down", RstHeader(8, 4, 1, 1, 0, kInk),
       [](RstRead* n) { return RstScaleHeightLI::create(n, 5); }, kLink,
       "RstScaleHeightLI::create()"},
      {"3 samples to the 4-sample create", RstHeader(8, 4, 8, 3),
       [](RstRead* n) { return RstScaleWidthLI32::create(n, 5); }, kLink,
       "RstScaleWidthLI32::create()"},
  });
  // Identity requests return the input before the format is looked at,
  // except through the generic width create.
  RstTestReportScope reports;
  RstTestSource* in = RstTestSource::create(mapped);
  EXPECT_EQ(RstScaleWidthLI24::create(in, 8), in);
  EXPECT_EQ(RstScaleWidthLI::create(in, 8), nullptr);
  in->end();
  RstTestSource* two = RstTestSource::create(RstHeader(8, 4, 8, 2));
  RstRead* down = RstScaleHeightLI::create(two, 6);
  EXPECT_NE(down, nullptr);
  down->end();
}

// The kernel: |s|^3 - 2|s|^2 + 1 below 1, -|s|^3 + 5|s|^2 - 8|s| + 4 from 1
// to 2.
double kernel(double s) {
  s = std::fabs(s);
  if (s < 1) return s * s * s - 2 * s * s + 1;
  if (s < 2) return -s * s * s + 5 * s * s - 8 * s + 4;
  return 0;
}

TEST(RstScaleCC, EveryWeightSetSumsToOneAndFollowsTheKernel) {
  for (int32_t m = 0; m < 4096; ++m) {
    int32_t w[4];
    RstScaleWidthCC::weights(m, w);
    const int32_t sum = w[0] + w[1] + w[2] + w[3];
    ASSERT_GE(sum, 4096) << m;
    ASSERT_LE(sum, 4098) << m;
    const double t = m / 4096.0;
    const double exact[4] = {kernel(1 + t), kernel(t), kernel(1 - t), kernel(2 - t)};
    for (int k = 0; k < 4; ++k) ASSERT_LE(std::fabs(w[k] - 4096 * exact[k]), 2.0) << m << " " << k;
  }
}

TEST(RstScaleCC, TablePlacesTheTapsAroundTheSamplePoint) {
  // 5 to 20: x = (i + 1/2) / 4 - 1/2; first tap floor(x) - 1, counted from
  // two pixels before the line, times the pixel bytes.
  for (int c : {1, 3, 4}) {
    std::vector<int32_t> table;
    ASSERT_TRUE(RstScaleWidthCC::make_table(5, 20, c, table));
    ASSERT_EQ(table.size(), 100u);
    for (int i = 0; i < 20; ++i) {
      const double x = (i + 0.5) / 4 - 0.5;
      const int first = static_cast<int>(std::floor(x)) - 1 + 2;
      EXPECT_EQ(table[5 * i], first * c * 4096) << i;
    }
    // Mirrored: the entries of the plain table in reverse order.
    std::vector<int32_t> mirrored;
    ASSERT_TRUE(RstScaleWidthCC::make_table(5, -20, c, mirrored));
    for (int i = 0; i < 20; ++i) {
      for (int k = 0; k < 5; ++k) EXPECT_EQ(mirrored[5 * i + k], table[5 * (19 - i) + k]) << i;
    }
  }
  std::vector<int32_t> empty = {1, 2};
  EXPECT_TRUE(RstScaleWidthCC::make_table(5, 0, 1, empty));
  EXPECT_TRUE(empty.empty());
  RstTestReportScope reports;
  std::vector<int32_t> table;
  EXPECT_FALSE(RstScaleWidthCC::make_table(524288, 10, 1, table));
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstScaleWidthCC::make_table()"));
}

}  // namespace
