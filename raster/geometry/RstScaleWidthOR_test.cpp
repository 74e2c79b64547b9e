/*
 * Checks the OR and AND reducers, for width alone and chained after the height reducers, against
 * references worked out pixel by pixel. The two-way test compares whole blocks and also looks up
 * where each black source pixel lands. Other tests compare mirrors with RstMirrorX, confirm that
 * enlargements change to other node classes, and check the status and text of refusals. The last
 * two feed inputs that end early and expect the output to end with them.
 */
#include "raster/geometry/RstScaleWidthOR.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/geometry/RstMirrorX.h"
#include "raster/geometry/RstScaleConventions.h"
#include "raster/geometry/RstScaleHeight0D.h"
#include "raster/geometry/RstScaleHeightOR.h"
#include "raster/geometry/RstScaleTestKit.h"
#include "raster/geometry/RstScaleWidthNN.h"

namespace {

using namespace scale_test;

// Sparse random 1-bit lines: about one pixel in `one_in` set.
Lines sparse_lines(const RstHeader& h, uint32_t seed, uint32_t one_in) {
  // The standard fixes the output of mt19937 for a given seed, so a failing case can be repeated
  // on another platform.
  std::mt19937 rng(seed);
  // Lines start as zeros and only pixels inside the width are set, so pad bits stay 0.
  Lines lines(h.height, Bytes((h.width + 7) / 8));
  for (Bytes& line : lines) {
    for (uint32_t x = 0; x < h.width; ++x) {
      if (rng() % one_in == 0) set_pixel(line, x, 1, 1);
    }
  }
  return lines;
}

// Two-way reductions, height first as the order rule builds them: every
// target pixel is the OR (AND) of its whole block of source pixels.
TEST(RstScaleOR, TwoWayReductionCombinesEachSourceBlock) {
  struct Size {
    uint32_t w, h;
  };
  for (const Size src : {Size{10, 10}, Size{7, 9}, Size{33, 17}, Size{64, 40}, Size{101, 23}}) {
    for (const Size dst : {Size{1, 1}, Size{3, 2}, Size{4, 7}, Size{5, 9}, Size{7, 9}}) {
      // Leaves out pairs that would enlarge in either direction, since those do not reach the
      // reducers. Equal sizes stay in: 7x9 to 7x9 passes the source through both creates.
      if (dst.w > src.w || dst.h > src.h) continue;
      for (bool use_or : {true, false}) {
        SCOPED_TRACE(std::string(use_or ? "OR " : "AND ") + std::to_string(src.w) + "x" +
                     std::to_string(src.h) + " to " + std::to_string(dst.w) + "x" +
                     std::to_string(dst.h));
        const RstHeader hd(src.w, src.h, 1, 1, 0, kInk);
        // Dense for AND, sparse for OR, so that both verdicts occur.
        Lines in = use_or ? sparse_lines(hd, src.w + dst.h, 9) : random_lines(hd, src.w);
        if (!use_or) {
          for (Bytes& l : in) {
            // 0x11 blackens every fourth pixel, and the shift spreads each black pixel to its left
            // neighbour in the byte: 0x02 becomes 0x17. Plain random lines would seldom give AND a
            // large block that is all black.
            for (uint8_t& b : l) b = static_cast<uint8_t>(b | (b << 1) | 0x11);
          }
          for (Bytes& l : in) {
            // The step above also sets pad bits, so they are cleared again. For width 10 the mask
            // is 0xFF00 >> 2 = 0x3FC0, whose low byte 0xC0 keeps the two real pixels.
            if (src.w % 8) l.back() = static_cast<uint8_t>(l.back() & (0xFF00 >> (src.w % 8)));
          }
        }
        RstRead* tall = use_or ? RstScaleHeightOR::create(source(hd, in), dst.h)
                               : RstScaleHeightAND::create(source(hd, in), dst.h);
        // The width node takes the height node as its input, so draining it pulls lines through
        // both.
        RstRead* both = use_or ? RstScaleWidthOR::create(tall, static_cast<int>(dst.w))
                               : RstScaleWidthAND::create(tall, static_cast<int>(dst.w));
        const Lines got = drain(both);
        const Lines want = block_reduced(in, src.w, dst.w, dst.h, use_or);
        EXPECT_EQ(got, want);
        if (use_or) {
          // No black pixel is lost: each lands in a black target pixel.
          for (uint32_t y = 0; y < src.h && got.size() == dst.h; ++y) {
            for (uint32_t x = 0; x < src.w; ++x) {
              if (!pixel(in[y], x, 1)) continue;
              // Finds the target row whose span holds y. With boundaries 0, 3, 7, 10, row 3 passes
              // boundary 1 but not boundary 2 and so belongs to target row 1. The columns work the
              // same way.
              uint32_t ty = 0;
              while (boundary(ty + 1, src.h, dst.h) <= y) ++ty;
              uint32_t tx = 0;
              while (boundary(tx + 1, src.w, dst.w) <= x) ++tx;
              EXPECT_EQ(pixel(got[ty], tx, 1), 1u) << x << "," << y;
            }
          }
        }
      }
    }
  }
}

TEST(RstScaleWidthOR, MinusTheSourceWidthIsTheExactMirror) {
  for (uint32_t w : {5u, 8u, 13u, 70u}) {
    SCOPED_TRACE(w);
    const RstHeader h(w, 3, 1, 1, 0, kInk);
    const Lines in = random_lines(h, w);
    const Lines mirror = drain(RstMirrorX::create(source(h, in)));
    // At this width a span is a single source pixel, so OR and AND have to agree with each other
    // and with the plain mirror.
    EXPECT_EQ(drain(RstScaleWidthOR::create(source(h, in), -static_cast<int>(w))), mirror);
    EXPECT_EQ(drain(RstScaleWidthAND::create(source(h, in), -static_cast<int>(w))), mirror);
  }
}

// A negative width walks the boundaries down from the right edge: target
// pixel i covers source pixels round(W - (i + 1) W / n) up to
// round(W - i W / n) - 1, rounded half up.
TEST(RstScaleWidthOR, MirroredReductionWalksFromTheRightEdge) {
  // 37 is not a multiple of 3, 10 or 18, so the spans differ in length and the rounding of the
  // boundaries shows.
  const uint32_t w_source = 37;
  const RstHeader h(w_source, 4, 1, 1, 0, kInk);
  const Lines in = sparse_lines(h, 4, 5);
  for (uint32_t n : {3u, 10u, 18u}) {
    SCOPED_TRACE(n);
    Lines want(4, Bytes((n + 7) / 8));
    // Adding n before dividing by 2n rounds half up in whole numbers. For n = 10, edge(0) is 750 /
    // 20 = 37 and edge(1) is 676 / 20 = 33, so target pixel 0 covers source pixels 33 to 36.
    auto edge = [&](uint32_t i) {
      return static_cast<uint32_t>((2 * (uint64_t{w_source} * n - uint64_t{i} * w_source) + n) /
                                   (2 * uint64_t{n}));
    };
    for (uint32_t y = 0; y < 4; ++y) {
      for (uint32_t i = 0; i < n; ++i) {
        uint32_t v = 0;
        for (uint32_t x = edge(i + 1); x < edge(i); ++x) v |= pixel(in[y], x, 1);
        set_pixel(want[y], i, 1, v);
      }
    }
    EXPECT_EQ(drain(RstScaleWidthOR::create(source(h, in), -static_cast<int>(n))), want);
  }
}

TEST(RstScaleWidthOR, EnlargementsGoToNearestNeighbour) {
  const RstHeader h(7, 3, 1, 1, 0, kInk);
  for (auto make : {RstScaleWidthOR::create, RstScaleWidthAND::create}) {
    RstRead* node = make(RstTestSource::create(h), 12);
    ASSERT_NE(node, nullptr);
    // The class of the node shows that the call was passed on, and did not produce an OR or AND
    // node of the larger size.
    EXPECT_NE(dynamic_cast<RstScaleWidthNN1*>(node), nullptr);
    node->end();
  }
  for (auto make : {RstScaleHeightOR::create, RstScaleHeightAND::create}) {
    RstRead* node = make(RstTestSource::create(h), 5);
    ASSERT_NE(node, nullptr);
    EXPECT_NE(dynamic_cast<RstScaleHeight0DE*>(node), nullptr);
    node->end();
  }
}

TEST(RstScaleWidthOR, RefusesOtherInputWithItsOwnText) {
  struct Case {
    std::string text;
    std::function<RstRead*(RstRead*, int)> make;
  };
  const std::vector<Case> cases = {
      {"RstScaleWidthOR::create()", RstScaleWidthOR::create},
      {"RstScaleWidthAND::create()", RstScaleWidthAND::create},
      {"RstScaleHeightOR::create()",
       [](RstRead* n, int v) { return RstScaleHeightOR::create(n, static_cast<uint32_t>(v)); }},
      {"RstScaleHeightAND::create()",
       [](RstRead* n, int v) { return RstScaleHeightAND::create(n, static_cast<uint32_t>(v)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The headers are 9 x 9, so the same sizes 4 and 9 serve the width and the height creates. The
    // three forms are wrong in one respect each: bits, samples or coding.
    for (const RstHeader& h : {RstHeader(9, 9, 8, 1), RstHeader(9, 9, 1, 3),
                               RstHeader(9, 9, 1, 1, RstEncodeType::kRunLength, kInk)}) {
      expect_refused(
          h, [&](RstRead* n) { return c.make(n, 4); }, RST_STATUS_BAD_LINK, c.text);
    }
    expect_refused(
        RstHeader(9, 9, 1, 1, 0, kInk), [&](RstRead* n) { return c.make(n, 0); },
        RST_STATUS_BAD_ARGUMENT, c.text);
    // The source size returns the input, whatever its form.
    RstTestSource* in = RstTestSource::create(RstHeader(9, 9, 8, 3));
    EXPECT_EQ(c.make(in, 9), in);
    in->end();
    RstTestReportScope reports;
    EXPECT_EQ(c.make(nullptr, 4), nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, c.text));
  }
}

TEST(RstScaleHeightOR, InputEndingInsideAGroupEndsTheOutput) {
  RstTestSource::Config config;
  config.header = RstHeader(8, 6, 1, 1, 0, kInk);
  // Six rows to two makes groups of three. The first group gives 0x80 | 0x40 | 0x20 = 0xE0; the
  // second finds only 0x10 before the input ends, and that part group must not come out as a line.
  config.lines = {{0x80}, {0x40}, {0x20}, {0x10}};
  RstRead* node = RstScaleHeightOR::create(RstTestSource::create(config), 2);
  ASSERT_NE(node, nullptr);
  Bytes line(1);
  EXPECT_EQ(node->read(line.data()), 1u);
  EXPECT_EQ(line[0], 0xE0);
  EXPECT_EQ(node->read(line.data()), 0u);
  node->end();
}

TEST(RstScaleWidthOR, ShortInputLineEndsTheOutput) {
  RstTestSource::Config config;
  config.header = RstHeader(16, 2, 1, 1, 0, kInk);
  // The first line is all black, so AND sets the 5 target pixels, 0xF8 with the pad bits 0. The
  // second line has one byte of two and must end the output.
  config.lines = {{0xFF, 0xFF}, {0xFF}};
  RstRead* node = RstScaleWidthAND::create(RstTestSource::create(config), 5);
  ASSERT_NE(node, nullptr);
  Bytes line(1);
  EXPECT_EQ(node->read(line.data()), 1u);
  EXPECT_EQ(line[0], 0xF8);
  EXPECT_EQ(node->read(line.data()), 0u);
  node->end();
}

}  // namespace
