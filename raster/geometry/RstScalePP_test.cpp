// Projection scaling against an exact area-mean model in whole fractions:
// every target sample is the mean of the source samples under its span,
// each weighted by the part of it the span covers, rounded half up. Then the
// choice of the variant (enlarging, reducing, integer ratio), the line
// contract of the height scalers, and the rounding helper on its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "raster/core/RstColormap.h"
#include "raster/core/RstStatus.h"
#include "raster/geometry/RstScaleHeightIAR.h"
#include "raster/geometry/RstScaleHeightPP.h"
#include "raster/geometry/RstScaleMean.h"
#include "raster/geometry/RstScaleTestKit.h"
#include "raster/geometry/RstScaleWidthIAR.h"
#include "raster/geometry/RstScaleWidthPP.h"

namespace {

using namespace scale_test;

// The exact area mean of `values` (one per source unit) for target unit j
// of |n| (mirrored for a negative n): the span is |step| = floor(S x 4096 /
// |n|) 4096ths long and starts j spans from the left edge, or ends j spans
// from the right edge when mirrored.
uint32_t area_mean(const std::vector<uint32_t>& values, int64_t n, int64_t j) {
  const auto s_units = static_cast<int64_t>(values.size());
  const int64_t m = n < 0 ? -n : n;
  // The division truncates, so the spans can stop just short of the far edge: 7 units to 3 give
  // 28672 / 3 = 9557, and three spans cover 28671 of the 28672 parts.
  const int64_t step = s_units * 4096 / m;
  // Mirrored spans count back from the right edge: with 4 units and n = -2 the step is 8192, so
  // target 0 covers 8192 to 16384, the right half.
  const int64_t start = n > 0 ? j * step : s_units * 4096 - (j + 1) * step;
  const int64_t end = start + step;
  int64_t sum = 0;
  for (int64_t i = 0; i < s_units; ++i) {
    // The overlap of the span with source unit i; where the two do not meet, hi is not above lo
    // and the unit adds nothing.
    const int64_t lo = std::max(start, i * 4096);
    const int64_t hi = std::min(end, (i + 1) * 4096);
    if (hi > lo) sum += (hi - lo) * values[static_cast<size_t>(i)];
  }
  // Doubling both terms rounds half up in whole numbers: the values 1 and 2 averaged into one give
  // sum 12288 and step 8192, so 32768 / 16384 = 2.
  return static_cast<uint32_t>((2 * sum + step) / (2 * step));
}

// The model over a raw 8-bit image of `c` samples per pixel: the width to
// `w` (signed) and then, or before when `height_first`, the height to `h`.
Lines projected(const Lines& in, uint32_t width, uint32_t c, int64_t w, uint32_t h) {
  const auto source_h = static_cast<uint32_t>(in.size());
  const auto n = static_cast<uint32_t>(w < 0 ? -w : w);
  Lines across(source_h, Bytes(uint64_t{n} * c));
  for (uint32_t y = 0; y < source_h; ++y) {
    for (uint32_t k = 0; k < c; ++k) {
      // Each sample of a pixel is averaged as a row of its own, so colours never mix.
      std::vector<uint32_t> values(width);
      for (uint32_t x = 0; x < width; ++x) values[x] = in[y][x * c + k];
      for (uint32_t j = 0; j < n; ++j)
        across[y][j * c + k] = static_cast<uint8_t>(area_mean(values, w, j));
    }
  }
  // The second pass reads bytes the first has already rounded, so the model rounds twice, as two
  // chained scalers do.
  Lines out(h, Bytes(uint64_t{n} * c));
  for (uint32_t b = 0; b < n * c; ++b) {
    std::vector<uint32_t> values(source_h);
    for (uint32_t y = 0; y < source_h; ++y) values[y] = across[y][b];
    for (uint32_t j = 0; j < h; ++j) out[j][b] = static_cast<uint8_t>(area_mean(values, h, j));
  }
  return out;
}

TEST(RstScalePP, WidthIsTheExactAreaMeanUpDownAndMirrored) {
  // The fixed seed gives the same sizes on every run, so a failing round can be repeated.
  std::mt19937 rng(7);
  for (uint32_t c : {1u, 3u, 4u}) {
    for (int round = 0; round < 120; ++round) {
      const uint32_t source_w = 1 + rng() % 40;
      auto w = static_cast<int>(1 + rng() % 60);
      if (round % 3 == 0) w = -w;
      // Every 17th round overrides the width drawn above with the mirrored source width, a case
      // the random sizes would seldom hit.
      if (round % 17 == 0) w = -static_cast<int>(source_w);
      SCOPED_TRACE(std::to_string(c) + " samples, " + std::to_string(source_w) + " to " +
                   std::to_string(w));
      const RstHeader h(source_w, 3, 8, c);
      const Lines in = random_lines(h, round);
      EXPECT_EQ(drain(RstScaleWidthPP::create(source(h, in), w)), projected(in, source_w, c, w, 3));
    }
  }
}

TEST(RstScalePP, HeightIsTheExactAreaMeanUpAndDown) {
  std::mt19937 rng(8);
  // Two samples are included here, unlike in the width test: the height scalers treat a line as
  // bytes, while the width scalers refuse that form.
  for (uint32_t c : {1u, 2u, 3u, 4u}) {
    for (int round = 0; round < 100; ++round) {
      const uint32_t source_h = 1 + rng() % 40;
      const uint32_t height = 1 + rng() % 60;
      SCOPED_TRACE(std::to_string(c) + " samples, " + std::to_string(source_h) + " to " +
                   std::to_string(height));
      const RstHeader h(3, source_h, 8, c);
      const Lines in = random_lines(h, round);
      // The model gets width 3 for a source 3 wide, so its width pass has a step of 4096, copies
      // each sample and leaves only the height change to compare.
      EXPECT_EQ(drain(RstScaleHeightPP::create(source(h, in), height)),
                projected(in, 3, c, 3, height));
    }
  }
}

TEST(RstScalePP, MirroringAtTheSourceWidthReversesThePixelsExactly) {
  for (uint32_t c : {1u, 3u, 4u}) {
    const RstHeader h(13, 2, 8, c);
    const Lines in = random_lines(h, c);
    Lines expected = in;
    for (Bytes& line : expected) {
      for (uint32_t x = 0; x < 13; ++x) {
        // The row number comes from the line's place in `expected`. Pixel x takes pixel 12 - x,
        // but sample k stays sample k, so the order of the colours within a pixel is kept.
        for (uint32_t k = 0; k < c; ++k)
          line[x * c + k] = in[&line - &expected[0]][(12 - x) * c + k];
      }
    }
    RstRead* node = RstScaleWidthPP::create(source(h, in), -13);
    // -13 differs from 13, so the input is not simply returned; as the size does not grow, the
    // reducing variant is the one expected, whatever the pixel size.
    EXPECT_NE(dynamic_cast<RstScaleWidthPPR*>(node), nullptr);
    EXPECT_EQ(drain(node), expected);
  }
}

// Which node each chooser builds: an enlargement, a reduction by a whole
// factor (the integer-ratio scaler), any other reduction, and no change.
TEST(RstScalePP, ChoosersPickTheVariantByTheRatio) {
  struct Case {
    std::string name;
    uint32_t source_size;
    int target;
    // std::function hides the node class, so one table can hold checks for different classes.
    std::function<bool(RstRead*)> is_expected;
  };
  // The argument is a null pointer that is never dereferenced; only its type matters, from which T
  // is recovered for the cast.
  auto is = [](auto* type_tag) {
    using T = std::remove_pointer_t<decltype(type_tag)>;
    return [](RstRead* n) { return dynamic_cast<T*>(n) != nullptr; };
  };
  // From 6 pixels, 9 enlarges, 3 is the whole factor 2, and 4 is the ratio 3:2. The mirrored whole
  // factor expects the projection scaler, not the integer-ratio one that the unmirrored 3 gets.
  const std::vector<Case> width_cases = {
      {"enlarge", 6, 9, is(static_cast<RstScaleWidthPPE8*>(nullptr))},
      {"mirrored enlargement", 6, -9, is(static_cast<RstScaleWidthPPE8*>(nullptr))},
      {"whole factor", 6, 3, is(static_cast<RstScaleWidthIAR8*>(nullptr))},
      {"mirrored whole factor", 6, -3, is(static_cast<RstScaleWidthPPR8*>(nullptr))},
      {"other reduction", 6, 4, is(static_cast<RstScaleWidthPPR8*>(nullptr))},
  };
  for (const Case& c : width_cases) {
    SCOPED_TRACE("width " + c.name);
    RstTestSource* in = RstTestSource::create(RstHeader(c.source_size, 2, 8, 1));
    RstRead* node = RstScaleWidthPP::create(in, c.target);
    EXPECT_TRUE(c.is_expected(node));
    node->end();
  }
  const std::vector<Case> height_cases = {
      {"enlarge", 6, 9, is(static_cast<RstScaleHeightPPE*>(nullptr))},
      {"whole factor", 6, 3, is(static_cast<RstScaleHeightIAR*>(nullptr))},
      {"other reduction", 6, 4, is(static_cast<RstScaleHeightPPR*>(nullptr))},
  };
  for (const Case& c : height_cases) {
    SCOPED_TRACE("height " + c.name);
    RstTestSource* in = RstTestSource::create(RstHeader(2, c.source_size, 8, 3));
    RstRead* node = RstScaleHeightPP::create(in, static_cast<uint32_t>(c.target));
    EXPECT_TRUE(c.is_expected(node));
    node->end();
  }
  // These creates ask for the size the source already has and must hand back `in` itself. No node
  // is put on top, so the source is ended just once, after the last check.
  RstTestSource* in = RstTestSource::create(RstHeader(6, 6, 8, 1));
  EXPECT_EQ(RstScaleWidthPP::create(in, 6), in);
  EXPECT_EQ(RstScaleHeightPP::create(in, 6), in);
  EXPECT_EQ(RstScaleWidthPPR24::create(in, 6), in);  // identity before the format
  EXPECT_EQ(RstScaleHeightPPE::create(in, 6), in);
  in->end();
}

TEST(RstScalePP, RefusesArgumentsAndFormsItCannotAverage) {
  RstHeader mapped(8, 4, 8, 1);
  mapped.colormap = CountedPointer<RstColormap>(new RstColormap(8, 3, 256));
  const RstHeader grey(8, 4, 8, 1);
  // Each row gives a name, a source header, the create to try, the status and the reporting text.
  // A size of 0 is refused under the chooser's own name, but a wrong form is reported by the
  // variant the ratio picked: 8 to 5 names PPR, 8 to 12 names PPE.
  expect_refusals({
      {"width 0", grey, [](RstRead* n) { return RstScaleWidthPP::create(n, 0); },
       RST_STATUS_BAD_ARGUMENT, "RstScaleWidthPP::create()"},
      {"height 0", grey, [](RstRead* n) { return RstScaleHeightPP::create(n, 0); },
       RST_STATUS_BAD_ARGUMENT, "RstScaleHeightPP::create()"},
      {"PPE asked to reduce", grey, [](RstRead* n) { return RstScaleWidthPPE::create(n, 5); },
       RST_STATUS_BAD_ARGUMENT, "RstScaleWidthPPE::create()"},
      {"PPR asked to enlarge", grey, [](RstRead* n) { return RstScaleWidthPPR8::create(n, 9); },
       RST_STATUS_BAD_ARGUMENT, "RstScaleWidthPPR8::create()"},
      {"height PPE asked to reduce", grey,
       [](RstRead* n) { return RstScaleHeightPPE::create(n, 3); }, RST_STATUS_BAD_ARGUMENT,
       "RstScaleHeightPPE::create()"},
      {"colour map", mapped, [](RstRead* n) { return RstScaleWidthPP::create(n, 5); },
       RST_STATUS_BAD_LINK, "RstScaleWidthPPR::create()"},
      {"colour map in height", mapped, [](RstRead* n) { return RstScaleHeightPP::create(n, 3); },
       RST_STATUS_BAD_LINK, "RstScaleHeightPPR::create()"},
      {"1 bit", RstHeader(8, 4, 1, 1, 0, kInk),
       [](RstRead* n) { return RstScaleWidthPP::create(n, 12); }, RST_STATUS_BAD_LINK,
       "RstScaleWidthPPE::create()"},
      {"2 samples across", RstHeader(8, 4, 8, 2),
       [](RstRead* n) { return RstScaleWidthPP::create(n, 12); }, RST_STATUS_BAD_LINK,
       "RstScaleWidthPPE::create()"},
      {"16 bits down", RstHeader(8, 4, 16, 1),
       [](RstRead* n) { return RstScaleHeightPP::create(n, 7); }, RST_STATUS_BAD_LINK,
       "RstScaleHeightPPE::create()"},
      {"run-length lines", RstHeader(8, 4, 1, 1, RstEncodeType::kRunLength, kInk),
       [](RstRead* n) { return RstScaleHeightPP::create(n, 3); }, RST_STATUS_BAD_LINK,
       "RstScaleHeightPPR::create()"},
  });
}

TEST(RstScalePP, HeightScalersSkipAndResetConsistently) {
  // Against 7 source lines these heights cover reductions (2 and 5), the unchanged size, where the
  // source itself is returned, and enlargements (11 and 23).
  for (uint32_t height : {2u, 5u, 7u, 11u, 23u}) {
    SCOPED_TRACE("7 lines to " + std::to_string(height));
    const RstHeader h(5, 7, 8, 3);
    const Lines in = random_lines(h, height);
    // The chain is passed as a factory, so every call builds a new one over the same lines.
    expect_height_contract([&] { return RstScaleHeightPP::create(source(h, in), height); },
                           projected(in, 5, 3, 5, height));
  }
}

// A source that ends early ends the output at the first target line that
// needs a missing source line; the lines before it are whole.
TEST(RstScalePP, ShortInputEndsTheOutput) {
  // With 6 source lines, these are a whole factor, another reduction and an enlargement, so three
  // variants meet the early end.
  for (uint32_t height : {3u, 4u, 9u}) {
    SCOPED_TRACE("6 lines, 2 given, to " + std::to_string(height));
    // The header promises 6 lines although the source will deliver only the first two; the scaler
    // takes its step from the promised height.
    const RstHeader h(4, 6, 8, 1);
    const Lines full = random_lines(h, height);
    const Lines given(full.begin(), full.begin() + 2);
    // A target line is whole when its span ends within the two given lines, at 8192 or before. For
    // height 4 the step is 6144, so one line is whole; for height 9 it is 2730, and three spans
    // end at 8190.
    const uint32_t step = 6 * 4096 / height;
    // The model runs over the full image and is cut afterwards, since the lines that are kept
    // depend on no missing line.
    Lines expected = projected(full, 4, 1, 4, height);
    uint32_t whole = 0;
    while ((whole + 1) * step <= 2 * 4096) ++whole;
    expected.resize(whole);
    EXPECT_EQ(drain(RstScaleHeightPP::create(source(h, given), height)), expected);
  }
}

TEST(RstScaleMean, IsTheQuotientRoundedHalfUp) {
  std::mt19937 rng(3);
  // 8421504 is the largest total whose product with 255 stays below 2^31: 255 x 8421504 =
  // 2147483520. A larger one would break the limit on the sum.
  std::vector<uint32_t> totals = {1, 2, 3, 4095, 4096, 4097, 6144, 10240, 8421504, 8421503};
  for (int k = 0; k < 200; ++k) totals.push_back(1 + rng() % 8421504);
  for (uint32_t total : totals) {
    const RstScaleMean mean(total);
    // The sums sit at zero, on both sides of the rounding point, around one whole total and at the
    // top of the range for 8-bit samples.
    std::vector<uint32_t> sums = {0,     total / 2,   total / 2 + 1,          total - 1,
                                  total, 255 * total, 255 * total - total / 2};
    for (int k = 0; k < 50; ++k)
      sums.push_back(static_cast<uint32_t>(rng() % (255ull * total + 1)));
    for (uint32_t sum : sums) {
      // The expected value is worked out in 64 bits because 2 x sum + total can pass 2^32 for the
      // largest totals.
      ASSERT_EQ(mean(sum), (2 * uint64_t{sum} + total) / (2 * uint64_t{total}))
          << sum << " / " << total;
    }
  }
}

}  // namespace
