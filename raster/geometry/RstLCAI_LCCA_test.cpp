/*
 * Checks the contrast pass from outside, through create and the lines it delivers: which images
 * stay as they are, what a fitted block comes to, which inputs are refused, and how skip, reset
 * and short input behave. The lcca helper binds a strength into a Maker, which the test kit puts
 * over a source and drains. A refused create shows up there as an empty image.
 */
#include "raster/geometry/RstLCAI_LCCA.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/geometry/RstLCAITestKit.h"

namespace {

using lcai_test::Image;

lcai_test::Maker lcca(float strength) {
  return [strength](RstRead* n) { return RstLCAI_LCCA::create(n, strength); };
}

TEST(RstLCAI_LCCA, PlainImagesPassUnchanged) {
  // The three greys take the three ways round the fit: 0 has block sum 0, 255 has block sum 1020
  // and 77 has spread 0, so the strength never enters.
  for (uint8_t v : {uint8_t{0}, uint8_t{255}, uint8_t{77}}) {
    for (float strength : {0.0f, 0.5f, 2.0f, -1.0f}) {
      SCOPED_TRACE(testing::Message() << int{v} << " strength " << strength);
      const Image image = lcai_test::flat(37, 23, v);
      EXPECT_EQ(lcai_test::run(image, lcca(strength)), image);
    }
  }
}

// A block whose spread 4 x (sum of squares) - sum^2 is at most 10000 keeps its
// values: one pixel of 140 among 100s gives only such blocks.
TEST(RstLCAI_LCCA, LowSpreadBlocksAreNotFitted) {
  // A block holding the 140 has sum 440 and squares adding to 49600: 198400 - 193600 = 4800, under
  // the limit.
  Image image = lcai_test::flat(12, 10, 100);
  image[4][5] = 140;
  EXPECT_EQ(lcai_test::run(image, lcca(2.0f)), image);
  // 100, 100, 100, 150 spreads 7500 too; 255 and 0 beside each other do not.
  image[4][5] = 150;
  EXPECT_EQ(lcai_test::run(image, lcca(2.0f)), image);
  // The block with 255 and 0 on its diagonal spreads 340100 - 207025 = 133075, so it is fitted.
  image[4][5] = 255;
  image[5][4] = 0;
  EXPECT_NE(lcai_test::run(image, lcca(2.0f)), image);
}

TEST(RstLCAI_LCCA, BorderLinesAndColumnsAreUnchanged) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    for (auto [w, h] : {std::pair{4u, 4u}, std::pair{5u, 9u}, std::pair{64u, 48u}}) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << " seed " << seed);
      const Image image =
          seed == 3 ? lcai_test::random_grey(w, h, seed) : lcai_test::random_binary(w, h, seed);
      const Image out = lcai_test::run(image, lcca(1.0f));
      ASSERT_EQ(out.size(), h);
      EXPECT_EQ(out.front(), image.front());
      EXPECT_EQ(out.back(), image.back());
      // Without this flag a pass that returned its input untouched would satisfy the border
      // checks.
      bool changed = false;
      for (uint32_t y = 0; y < h; ++y) {
        ASSERT_EQ(out[y].size(), w);
        EXPECT_EQ(out[y][0], image[y][0]);
        EXPECT_EQ(out[y][w - 1], image[y][w - 1]);
        changed |= out[y] != image[y];
      }
      EXPECT_TRUE(changed);
    }
  }
}

// In a 4 x 4 image the one block of the centre is fitted: its pixels come out
// as the mean of three own values and the fitted, sharpened value. The
// expectation is the least-squares line through (quadrant sum, value) and
// the cubic curve, computed here in double precision.
TEST(RstLCAI_LCCA, FitsTheCentreBlockToItsSurroundings) {
  const Image image = {{0, 0, 0, 255}, {0, 0, 255, 255}, {0, 255, 255, 255}, {0, 0, 255, 255}};
  for (double strength : {0.0, 0.5, 2.0}) {
    SCOPED_TRACE(strength);
    const double v[4] = {0, 255, 255, 255};  // centre block: (1,1), (1,2), (2,1), (2,2)
    // The quadrant sums are 0, 765, 255 and 1020. They give slope 0.2 and intercept 89.25, hence
    // fitted values 89.25, 242.25, 140.25 and 293.25.
    const double quad[4] = {0 + 0 + 0 + 0, 0 + 255 + 255 + 255, 0 + 255 + 0 + 0,
                            255 + 255 + 255 + 255};
    double sq = 0, sv = 0, sqq = 0, sqv = 0;
    for (int i = 0; i < 4; ++i) {
      sq += quad[i];
      sv += v[i];
      sqq += quad[i] * quad[i];
      sqv += quad[i] * v[i];
    }
    const double m = (4 * sqv - sq * sv) / (4 * sqq - sq * sq);
    const double k = (sv - sq * m) / 4;
    double fit[4];
    for (int i = 0; i < 4; ++i) fit[i] = quad[i] * m + k;
    const double lo = *std::min_element(fit, fit + 4);
    const double hi = *std::max_element(fit, fit + 4);
    const double mid = (lo + hi) / 2;
    const double q = (hi - lo) * (hi - lo) / 4;
    Image want = image;
    const int at[4][2] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}};
    for (int i = 0; i < 4; ++i) {
      const double off = fit[i] - mid;
      const double sharp = fit[i] + (q - off * off) * off * strength / q;
      // At strength 0 pixel (2,2) averages (765 + 293.25) / 4 = 264.56 and is clamped to 255,
      // while (1,1) gets 22.3 and rounds to 22.
      const double mean = std::clamp((3 * v[i] + sharp) / 4, 0.0, 255.0);
      want[at[i][0]][at[i][1]] = static_cast<uint8_t>(std::lround(mean));
    }
    const Image out = lcai_test::run(image, lcca(static_cast<float>(strength)));
    ASSERT_EQ(out.size(), 4u);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        // The pass works in single precision and the expectation in double, so a result near a
        // half may round to the neighbouring grey.
        EXPECT_NEAR(out[y][x], want[y][x], 1);
      }
    }
  }
}

TEST(RstLCAI_LCCA, StrengthLimit) {
  RstTestReportScope reports;
  const Image image = lcai_test::random_binary(8, 8, 5);
  EXPECT_FALSE(lcai_test::run(image, lcca(2.0f)).empty());
  // Only the upper side is limited, so a negative strength still gives a node.
  EXPECT_FALSE(lcai_test::run(image, lcca(-3.0f)).empty());
  // NaN fails the comparison with 2.0f and is refused like a value above the limit.
  for (float strength : {2.000001f, 3.0f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(strength);
    EXPECT_TRUE(lcai_test::run(image, lcca(strength)).empty());
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstLCAI_LCCA::create()"));
  }
}

TEST(RstLCAI_LCCA, CreateChecksTheInput) {
  RstTestReportScope reports;
  EXPECT_EQ(RstLCAI_LCCA::create(nullptr, 1.0f), nullptr);
  EXPECT_EQ(reports.last_error(), RST_STATUS_BAD_ARGUMENT);
  struct Case {
    const char* name;
    RstHeader header;
  };
  // Each header breaks a different condition of rst_lcai_input_ok.
  const Case cases[] = {
      {"1 bit", RstHeader(8, 8, 1, 1, RstEncodeType::kRaw, RstColorType::gray())},
      {"3 samples", RstHeader(8, 8, 8, 3, RstEncodeType::kRaw, RstColorType::rgb())},
      {"run-length", RstHeader(8, 8, 8, 1, RstEncodeType::kRunLengthN, RstColorType::gray())},
      {"colour map", RstHeader(8, 8, 8, 1, RstEncodeType::kRaw, RstColorType::gray(),
                               CountedPointer<RstColormap>(new RstColormap(8, 1, 2)))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstRead* src = RstTestSource::create(c.header);
    EXPECT_EQ(RstLCAI_LCCA::create(src, 1.0f), nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstLCAI_LCCA::create()"));
    // A refused source stays with the caller, which has to end it.
    src->end();
  }
}

// Four lines and four columns are the least the pass works on; smaller images
// are handed back as they are.
TEST(RstLCAI_LCCA, SmallImagesAreTheInputItself) {
  // 2 x 100 and 100 x 3 show that one short side is enough.
  for (auto [w, h] :
       {std::pair{3u, 3u}, std::pair{1u, 1u}, std::pair{2u, 100u}, std::pair{100u, 3u}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    RstRead* src = lcai_test::source(lcai_test::random_binary(w, h, 7));
    EXPECT_EQ(RstLCAI_LCCA::create(src, 1.0f), src);
    // Node and source are the same object here, so it is ended once.
    src->end();
  }
}

TEST(RstLCAI_LCCA, SkipAndReset) {
  // With 13 lines the last skip is 12, so the read after it delivers a line closed by finish.
  lcai_test::expect_skip_and_reset(lcai_test::random_grey(19, 13, 3), lcca(0.7f));
}

TEST(RstLCAI_LCCA, ShortInputEndsTheOutput) {
  RstTestSource::Config config;
  config.header = RstHeader(9, 10, 8, 1, RstEncodeType::kRaw, RstColorType::gray());
  config.lines = lcai_test::random_grey(9, 6, 4);  // 6 of 10 lines
  RstRead* node = RstLCAI_LCCA::create(RstTestSource::create(std::move(config)), 1.0f);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(lcai_test::drain(node).size(), 4u);
}

}  // namespace
