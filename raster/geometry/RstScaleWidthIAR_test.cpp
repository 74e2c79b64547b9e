// Integer-ratio reduction, width and height, against brute-force means
// rounded half up.
#include "raster/geometry/RstScaleWidthIAR.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "raster/core/RstColormap.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/geometry/RstScaleHeightIAR.h"
#include "raster/geometry/RstScaleTestKit.h"

namespace {

using namespace scale_test;

// The image of w x h pixels of n bytes reduced by fx across and fy down,
// every target sample the mean of its block rounded half up.
Lines mean_reduced(const Lines& in, uint32_t w, uint32_t n, uint32_t fx, uint32_t fy) {
  const auto h = static_cast<uint32_t>(in.size());
  // Both divisions drop the remainder, so an incomplete block at the right or bottom edge gives no
  // pixel: 11 lines at fy = 4 make 2 lines, and the last 3 are ignored.
  Lines out(h / fy, Bytes(uint64_t{w / fx} * n));
  for (uint32_t y = 0; y < h / fy; ++y) {
    for (uint32_t x = 0; x < w / fx; ++x) {
      for (uint32_t k = 0; k < n; ++k) {
        uint32_t sum = 0;
        for (uint32_t dy = 0; dy < fy; ++dy) {
          for (uint32_t dx = 0; dx < fx; ++dx) sum += in[y * fy + dy][(x * fx + dx) * n + k];
        }
        const uint32_t count = fx * fy;
        // Doubling both sides adds exactly one half before the truncation, for odd counts too: sum
        // 5 over 3 samples gives (10 + 3) / 6 = 2. The width scaler adds the truncated factor / 2
        // instead, (5 + 1) / 3 = 2, so the two formulas check each other.
        out[y][x * n + k] = static_cast<uint8_t>((2 * sum + count) / (2 * count));
      }
    }
  }
  return out;
}

// Covers the width scaler's separate paths: factor 1 hands back the input, factor 2 has its own
// loops for one and for several samples, and the rest use the general sum. Widths such as 7 and 49
// also leave source pixels over for several factors.
TEST(RstScaleIAR, WidthAndHeightGiveTheRoundedMeanOfEachBlock) {
  for (uint32_t n : {1u, 3u, 4u}) {
    for (uint32_t w : {1u, 7u, 12u, 49u}) {
      for (uint32_t f : {1u, 2u, 3u, 4u, 5u, 7u, 8u}) {
        // Such a factor is refused, so there would be no node to drain. The 11 lines are enough
        // for every factor here, and the height needs no guard.
        if (f > w) continue;
        SCOPED_TRACE(std::to_string(n) + " samples, width " + std::to_string(w) + ", factor " +
                     std::to_string(f));
        const RstHeader h(w, 11, 8, n);
        const Lines in = random_lines(h, w * 31 + f);
        // Each scaler gets a fresh source, because draining reads the node to its end and ends it.
        // A factor of 1 on the other axis limits the reference mean to one direction.
        EXPECT_EQ(drain(RstScaleWidthIAR::create(source(h, in), f)), mean_reduced(in, w, n, f, 1));
        EXPECT_EQ(drain(RstScaleHeightIAR::create(source(h, in), f)), mean_reduced(in, w, n, 1, f));
      }
    }
  }
}

// Two samples per pixel are refused by the width chooser but must pass here, since averaging down
// the lines needs no knowledge of where a pixel starts.
TEST(RstScaleIAR, HeightAcceptsAnyNumberOfSamples) {
  const RstHeader h(5, 6, 8, 2);
  const Lines in = random_lines(h, 2);
  EXPECT_EQ(drain(RstScaleHeightIAR::create(source(h, in), 3)), mean_reduced(in, 5, 2, 1, 3));
}

TEST(RstScaleIAR, FactorOneReturnsTheInputWhateverItsForm) {
  // Neither 16-bit nor 1-bit pixels are a form the width scalers reduce, so this passes only if
  // factor 1 is decided before the form is checked.
  for (const RstHeader& h : {RstHeader(9, 2, 16, 1), RstHeader(9, 2, 1, 1, 15, kInk)}) {
    RstTestSource* in = RstTestSource::create(h);
    EXPECT_EQ(RstScaleWidthIAR::create(in, 1), in);
    EXPECT_EQ(RstScaleWidthIAR8::create(in, 1), in);
    EXPECT_EQ(RstScaleHeightIAR::create(in, 1), in);
    // No create wrapped the source in a node, so the test still holds it and ends it once itself.
    in->end();
  }
}

TEST(RstScaleIAR, RefusesFactorsAboveTheSizeAndOtherForms) {
  auto map = make_counted<RstColormap>(8u, 3u, 256u);
  const RstHeader mapped(9, 4, 8, 1, 0, RstColorType::rgb(), map);
  const RstHeader mapped24(9, 4, 8, 3, 0, RstColorType::rgb(), map);
  // Factors 10 and 5 are the first above the 9 pixels and the 4 lines. Bad factors must give the
  // argument status and unsupported forms the link status. Chooser and member meet the same mapped
  // header because each has to report under its own name.
  expect_refusals({
      {"width factor above the width", RstHeader(9, 4, 8, 1),
       [](RstRead* n) { return RstScaleWidthIAR::create(n, 10); }, RST_STATUS_BAD_ARGUMENT,
       "RstScaleWidthIAR::create()"},
      {"height factor above the height", RstHeader(9, 4, 8, 1),
       [](RstRead* n) { return RstScaleHeightIAR::create(n, 5); }, RST_STATUS_BAD_ARGUMENT,
       "RstScaleHeightIAR::create()"},
      {"width factor 0", RstHeader(9, 4, 8, 1),
       [](RstRead* n) { return RstScaleWidthIAR::create(n, 0); }, RST_STATUS_BAD_ARGUMENT,
       "RstScaleWidthIAR::create()"},
      {"colour map, chooser", mapped, [](RstRead* n) { return RstScaleWidthIAR::create(n, 3); },
       RST_STATUS_BAD_LINK, "RstScaleWidthIAR::create()"},
      {"colour map, 8-bit", mapped, [](RstRead* n) { return RstScaleWidthIAR8::create(n, 3); },
       RST_STATUS_BAD_LINK, "RstScaleWidthIAR8::create()"},
      {"colour map, height", mapped, [](RstRead* n) { return RstScaleHeightIAR::create(n, 2); },
       RST_STATUS_BAD_LINK, "RstScaleHeightIAR::create()"},
      {"colour map, chooser, 24 bits", mapped24,
       [](RstRead* n) { return RstScaleWidthIAR::create(n, 3); }, RST_STATUS_BAD_LINK,
       "RstScaleWidthIAR::create()"},
      {"1 bit", RstHeader(9, 4, 1, 1, 0, kInk),
       [](RstRead* n) { return RstScaleWidthIAR::create(n, 3); }, RST_STATUS_BAD_LINK,
       "RstScaleWidthIAR::create()"},
      {"run-length height", RstHeader(9, 4, 1, 1, RstEncodeType::kRunLength, kInk),
       [](RstRead* n) { return RstScaleHeightIAR::create(n, 2); }, RST_STATUS_BAD_LINK,
       "RstScaleHeightIAR::create()"},
      {"two samples", RstHeader(9, 4, 8, 2),
       [](RstRead* n) { return RstScaleWidthIAR::create(n, 3); }, RST_STATUS_BAD_LINK,
       "RstScaleWidthIAR::create()"},
      {"24 bits to IAR32", RstHeader(9, 4, 8, 3),
       [](RstRead* n) { return RstScaleWidthIAR32::create(n, 3); }, RST_STATUS_BAD_LINK,
       "RstScaleWidthIAR32::create()"},
  });
  // The 24-bit scaler itself does not look at the colour map.
  RstRead* node = RstScaleWidthIAR24::create(RstTestSource::create(mapped24), 3);
  ASSERT_NE(node, nullptr);
  // 9 / 3 = 3 shows that a reducing node was made and not the input returned.
  EXPECT_EQ(RstHeader(*node).width, 3u);
  node->end();
}

// A block that cannot be completed must give no line, rather than a mean of the lines that did
// arrive.
TEST(RstScaleIAR, ShortInputLineEndsTheOutput) {
  RstTestSource::Config config;
  config.header = RstHeader(4, 4, 8, 1);
  // The first pair averages to (1 + 3) / 2 = 2. The second pair has a full line of 5s, but its
  // other line holds 2 bytes where 4 are due.
  config.lines = {Bytes(4, 1), Bytes(4, 3), Bytes(4, 5), Bytes(2, 7)};
  RstRead* node = RstScaleHeightIAR::create(RstTestSource::create(config), 2);
  // Only the first output line remains, four bytes of 2; a second line of any value would make the
  // list longer and fail the comparison.
  EXPECT_EQ(flat(node), Bytes(4, 2));
}

}  // namespace
