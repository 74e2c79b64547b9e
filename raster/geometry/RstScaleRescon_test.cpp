// Resolution conversion: the ratio rule on its examples, the chains it
// builds (walked from the top), the pixels of whole-factor conversions, and
// its refusals. (Interop: a whole-factor enlargement equals pamenlarge, in
// tests/interop.)
#include "raster/geometry/RstScaleRescon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "raster/core/RstColormap.h"
#include "raster/core/RstStatus.h"
#include "raster/geometry/RstScaleTestKit.h"

namespace {

using namespace scale_test;

TEST(RstResconRatio, ExamplesOfEveryKind) {
  struct Case {
    uint32_t source, target;
    int kind;
    uint32_t p, q;
  };
  // The columns are source, target, kind, p and q. 1000 to 300 keeps its exact 10:3 because both
  // terms are within 11, while 600 to 411 and 1000 to 411 fall back to 3:2 and 4:1. 100 to 1300 is
  // a whole factor, yet 13 passes 11, so the kind is 2.
  const std::vector<Case> cases = {
      {600, 400, 3, 3, 2}, {600, 300, 3, 2, 1},   {200, 600, 1, 1, 3},
      {400, 600, 2, 2, 3}, {1000, 300, 3, 10, 3}, {600, 599, 3, 8, 7},
      {600, 411, 3, 3, 2}, {1000, 411, 3, 4, 1},  {100, 1300, 2, 1, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.source) + " to " + std::to_string(c.target));
    uint32_t q = 0;
    uint32_t p = 0;
    // The call takes q before p, the reverse of the table's columns.
    EXPECT_EQ(rst_rescon_ratio(c.source, c.target, &q, &p), c.kind);
    EXPECT_EQ(p, c.p);
    EXPECT_EQ(q, c.q);
  }
}

TEST(RstScaleRescon, BuildsRepetitionAveragingAndProjectionByTheRatio) {
  struct Case {
    std::string name;
    RstHeader header;
    int width;
    uint32_t height;
    std::string chain;
  };
  const RstHeader bits(600, 10, 1, 1, 0, kInk);
  const RstHeader grey(1000, 10, 8, 1);
  // A chain reads from the top node down and leaves out the source. Stages with nothing to do
  // leave no node: 1000 to 411 has q = 1 and shows no repetition, and a grey source shows no
  // conversion to 8 bits. In the case that changes both directions, the width has already widened
  // the image, so the height only repeats by 3 and the diffusion comes last.
  const std::vector<Case> cases = {
      {"600 to 400, 1 bit", bits, 400, 10,
       "RstConvertBits8To1EDType1 400x10 < RstScaleWidthIAR8 400x10 < RstConvertBits1To8 1200x10 "
       "< RstScaleWidthIRE1 1200x10"},
      {"1000 to 411, grey", grey, 411, 10, "RstScaleWidthPPE8 411x10 < RstScaleWidthIAR8 250x10"},
      {"600 to 1200, 1 bit: bilevel throughout", bits, 1200, 10, "RstScaleWidthIRE1 1200x10"},
      {"400 to 600, grey", RstHeader(400, 10, 8, 1), 600, 10, "RstScaleWidthPPE8 600x10"},
      {"height 10 to 30 after width 600 to 300", bits, 300, 30,
       "RstConvertBits8To1EDType1 300x30 < RstScaleHeightIRE 300x30 < RstScaleWidthIAR8 300x10 < "
       "RstConvertBits1To8 600x10"},
      {"mirror only", bits, -600, 10, "RstMirrorX1 600x10"},
      {"nothing to do, grey", grey, 1000, 10, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestSource* in = RstTestSource::create(c.header);
    RstRead* node = RstScaleRescon::create(in, c.width, c.height);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(chain(node, in), c.chain);
    // With nothing to do, node is the source itself, so `in` is not ended separately.
    node->end();
  }
}

// -W mirrors and changes nothing else (a 1-bit image stays 1-bit).
TEST(RstScaleRescon, MinusTheWidthOnlyMirrors) {
  // 37 is not a multiple of 8, so reversing the packed bytes alone would not give the mirrored
  // line.
  const RstHeader h(37, 5, 1, 1, 0, kInk);
  const Lines in = random_lines(h, 4);
  EXPECT_EQ(drain(RstScaleRescon::create(source(h, in), -37, 5)), sampled(in, 37, 1, -37, 5));
  const RstHeader g(37, 5, 8, 1);
  const Lines grey = random_lines(g, 5);
  EXPECT_EQ(drain(RstScaleRescon::create(source(g, grey), -37, 5)), sampled(grey, 37, 8, -37, 5));
}

// A reduction by a whole factor of a grey image is one area average.
TEST(RstScaleRescon, HalvingGreyIsTheBlockMean) {
  // 8 x 6 to 4 x 3 is 2:1 in both directions, with q = 1 and p = 2, and the averages land on the
  // exact size.
  const RstHeader h(8, 6, 8, 1);
  const Lines in = random_lines(h, 6);
  const Lines out = drain(RstScaleRescon::create(source(h, in), 4, 3));
  ASSERT_EQ(out.size(), 3u);
  for (uint32_t y = 0; y < 3; ++y) {
    for (uint32_t x = 0; x < 4; ++x) {
      // The sum of the block is only printed when a check fails; the expected value does not use
      // it.
      const uint32_t sum =
          in[2 * y][2 * x] + in[2 * y][2 * x + 1] + in[2 * y + 1][2 * x] + in[2 * y + 1][2 * x + 1];
      // Width first, each direction rounded half up.
      const uint32_t top = (in[2 * y][2 * x] + in[2 * y][2 * x + 1] + 1) / 2;
      // Rounding each direction can differ from rounding the whole block: 0 and 1 over 0 and 0
      // give top 1 and bottom 0, so the result is 1, although 1 / 4 would round to 0.
      const uint32_t bottom = (in[2 * y + 1][2 * x] + in[2 * y + 1][2 * x + 1] + 1) / 2;
      EXPECT_EQ(out[y][x], (top + bottom + 1) / 2) << sum;
    }
  }
}

TEST(RstScaleRescon, RefusesArgumentsAndForms) {
  auto map = make_counted<RstColormap>(8u, 3u, 2u);
  // This header is an otherwise accepted 1-bit form, so the colour map alone must cause the
  // refusal.
  const RstHeader mapped(8, 4, 1, 1, 0, RstColorType::rgb(), map);
  const int kLink = RST_STATUS_BAD_LINK;
  const int kArgument = RST_STATUS_BAD_ARGUMENT;
  const char* kText = "RstScaleRescon::create()";
  // The rows on forms ask for 16 x 8, a size that is accepted, so their status can only come from
  // the form. The last row uses an accepted form with 524288, the first size to be refused.
  expect_refusals({
      {"width 0", RstHeader(8, 4, 1, 1, 0, kInk),
       [](RstRead* n) { return RstScaleRescon::create(n, 0, 4); }, kArgument, kText},
      {"height 0", RstHeader(8, 4, 1, 1, 0, kInk),
       [](RstRead* n) { return RstScaleRescon::create(n, 8, 0); }, kArgument, kText},
      {"colour-mapped 1 bit", mapped, [](RstRead* n) { return RstScaleRescon::create(n, 16, 8); },
       kLink, kText},
      {"run-length 1 bit", RstHeader(8, 4, 1, 1, RstEncodeType::kRunLength, kInk),
       [](RstRead* n) { return RstScaleRescon::create(n, 16, 8); }, kLink, kText},
      {"RGB", RstHeader(8, 4, 8, 3), [](RstRead* n) { return RstScaleRescon::create(n, 16, 8); },
       kLink, kText},
      {"16 bits", RstHeader(8, 4, 16, 1),
       [](RstRead* n) { return RstScaleRescon::create(n, 16, 8); }, kLink, kText},
      {"beyond the fixed point", RstHeader(8, 4, 8, 1),
       [](RstRead* n) { return RstScaleRescon::create(n, 524288, 8); }, kArgument, kText},
  });
}

}  // namespace
