/*
 * Runs the nearest-neighbour width scalers over in-memory test lines and checks their pixels,
 * their creation rules and how they pass on the end of the input. Pixel cases drain a scaler and
 * compare the lines with a reference from sampled() or from RstMirrorX. Creation cases look at the
 * node's class, the returned pointer or the reported status and text. A test that reads or
 * inspects a node itself calls end() on it, while one that passes the node to drain() does not.
 */
#include "raster/geometry/RstScaleWidthNN.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "raster/core/RstColormap.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/geometry/RstMirrorX.h"
#include "raster/geometry/RstScaleTestKit.h"

namespace {

using namespace scale_test;

struct Depth {
  uint32_t bits, samples;
};
// Bits times samples gives pixels of 1, 8, 24 and 32 bits, one for each scaler class that create()
// can pick.
constexpr Depth kDepths[] = {{1, 1}, {8, 1}, {8, 3}, {8, 4}};

// Odd source widths keep the centres off whole pixels, where the 12-bit
// fixed point and the exact model agree.
TEST(RstScaleWidthNN, EveryDepthTakesThePixelUnderEachCentre) {
  for (const Depth d : kDepths) {
    for (uint32_t w_source : {1u, 7u, 9u, 33u, 101u}) {
      // Widths on both sides of the source widths give reductions and enlargements, and the
      // negative ones mirror as well.
      for (int w : {1, 3, 5, 8, 13, 40, -1, -7, -40}) {
        // With these lists only 1 to 1 is skipped. -7 from a source of 7 stays in, because it asks
        // for a mirror and not for the input.
        if (w == static_cast<int>(w_source)) continue;  // the input itself
        SCOPED_TRACE(std::to_string(d.bits * d.samples) + " bits, " + std::to_string(w_source) +
                     " to " + std::to_string(w));
        const RstHeader h(w_source, 3, d.bits, d.samples, 0, d.bits == 1 ? kInk : nullptr);
        // Both sets use the same seed, so the reference is taken from lines without the pad bits
        // while the scaler reads the ones that have them.
        const Lines in = random_lines(h, w_source * 7 + d.samples);
        // 1-bit input with its pad bits set: they never reach the output.
        const Lines dirty = random_lines(h, w_source * 7 + d.samples, true);
        const Lines got = drain(RstScaleWidthNN::create(source(h, dirty), w));
        EXPECT_EQ(got, sampled(in, w_source, d.bits * d.samples, w, 3));
      }
    }
  }
}

TEST(RstScaleWidthNN, MinusTheSourceWidthIsTheExactMirror) {
  for (const Depth d : kDepths) {
    // At 1 bit, widths 6, 9 and 100 leave pad bits in the last byte and 64 leaves none, so the
    // mirror is tested both on and off a byte boundary.
    for (uint32_t w_source : {6u, 9u, 64u, 100u}) {
      SCOPED_TRACE(std::to_string(d.bits * d.samples) + " bits, width " + std::to_string(w_source));
      const RstHeader h(w_source, 4, d.bits, d.samples, 0, d.bits == 1 ? kInk : nullptr);
      const Lines in = random_lines(h, w_source);
      EXPECT_EQ(drain(RstScaleWidthNN::create(source(h, in), -static_cast<int>(w_source))),
                drain(RstMirrorX::create(source(h, in))));
    }
  }
}

TEST(RstScaleWidthNN, PicksTheDepthOrRefusesTheForm) {
  struct Case {
    std::string name;
    RstHeader header;
    // Tests the class of the created node; null marks a form that create() has to refuse.
    bool (*is)(RstRead*);
  };
  const std::vector<Case> cases = {
      {"1 bit", RstHeader(9, 2, 1, 1, 0, kInk),
       [](RstRead* n) { return dynamic_cast<RstScaleWidthNN1*>(n) != nullptr; }},
      {"grey", RstHeader(9, 2, 8, 1),
       [](RstRead* n) { return dynamic_cast<RstScaleWidthNN8*>(n) != nullptr; }},
      {"RGB", RstHeader(9, 2, 8, 3),
       [](RstRead* n) { return dynamic_cast<RstScaleWidthNN24*>(n) != nullptr; }},
      {"32 bits", RstHeader(9, 2, 8, 4),
       [](RstRead* n) { return dynamic_cast<RstScaleWidthNN32*>(n) != nullptr; }},
      {"2 bits", RstHeader(9, 2, 2, 1), nullptr},
      {"16 bits", RstHeader(9, 2, 16, 1), nullptr},
      {"8 bits x 2 samples", RstHeader(9, 2, 8, 2), nullptr},
      {"run-length", RstHeader(9, 2, 1, 1, RstEncodeType::kRunLength, kInk), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.is) {
      RstRead* node = RstScaleWidthNN::create(RstTestSource::create(c.header), 4);
      ASSERT_NE(node, nullptr);
      EXPECT_TRUE(c.is(node));
      EXPECT_EQ(RstHeader(*node).width, 4u);
      // Line bytes round up: 4 pixels of 1 bit give (4 + 7) / 8 = 1, and 4 RGB pixels give (96 +
      // 7) / 8 = 12.
      EXPECT_EQ(node->line_bytes(),
                (4 * c.header.bits_per_sample * c.header.samples_per_pixel + 7) / 8);
      node->end();
    } else {
      expect_refused(
          c.header, [](RstRead* n) { return RstScaleWidthNN::create(n, 4); }, RST_STATUS_BAD_LINK,
          "RstScaleWidthNN::create()");
    }
  }
  RstTestReportScope reports;
  EXPECT_EQ(RstScaleWidthNN::create(nullptr, 4), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstScaleWidthNN::create()"));
  // Grey lines are a form that create() takes, so this refusal can only come from the width of 0.
  expect_refused(
      RstHeader(9, 2, 8, 1), [](RstRead* n) { return RstScaleWidthNN::create(n, 0); },
      RST_STATUS_BAD_ARGUMENT, "RstScaleWidthNN::create()");
}

TEST(RstScaleWidthNN, DepthCreatesReturnTheInputForItsWidthBeforeLookingAtTheForm) {
  struct Case {
    std::string text;
    RstRead* (*make)(RstRead*, int);
  };
  const std::vector<Case> cases = {
      {"RstScaleWidthNN1::create()", RstScaleWidthNN1::create},
      {"RstScaleWidthNN8::create()", RstScaleWidthNN8::create},
      {"RstScaleWidthNN24::create()", RstScaleWidthNN24::create},
      {"RstScaleWidthNN32::create()", RstScaleWidthNN32::create},
  };
  // No depth class takes 16 bits x 2 samples. Getting the input back for width 9, and a bad
  // argument for width 0, therefore proves that both widths are dealt with before the form is
  // checked.
  const RstHeader other(9, 2, 16, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RstTestSource* in = RstTestSource::create(other);
    EXPECT_EQ(c.make(in, 9), in);
    in->end();
    expect_refused(
        other, [&](RstRead* n) { return c.make(n, 4); }, RST_STATUS_BAD_LINK, c.text);
    expect_refused(
        other, [&](RstRead* n) { return c.make(n, 0); }, RST_STATUS_BAD_ARGUMENT, c.text);
  }
}

TEST(RstScaleWidthNN, ColourMapPassesUnchanged) {
  CountedPointer<RstColormap> map = make_counted<RstColormap>(8u, 3u, 256u);
  const RstHeader h(10, 2, 8, 1, 0, RstColorType::rgb(), map);
  RstRead* node = RstScaleWidthNN::create(source(h, random_lines(h, 1)), 25);
  ASSERT_NE(node, nullptr);
  const RstHeader out(*node);
  EXPECT_EQ(out.width, 25u);
  // Pointers are compared, so the output has to share the map object; an equal copy would fail.
  EXPECT_EQ(out.colormap.get(), map.get());
  node->end();
}

TEST(RstScaleWidthNN, ShortInputLineEndsTheOutput) {
  RstTestSource::Config config;
  config.header = RstHeader(16, 3, 8, 1);
  // The second line holds 9 of the 16 bytes its header promises. The first line still yields its 5
  // output bytes, and the next read returns 0 although a full third line follows.
  config.lines = {Bytes(16, 1), Bytes(9, 2), Bytes(16, 3)};
  RstRead* node = RstScaleWidthNN::create(RstTestSource::create(config), 5);
  ASSERT_NE(node, nullptr);
  Bytes line(node->line_bytes());
  EXPECT_EQ(node->read(line.data()), 5u);
  EXPECT_EQ(node->read(line.data()), 0u);
  node->end();
}

TEST(RstScaleWidthNN, SkipAndResetGoToTheInput) {
  const RstHeader h(21, 9, 1, 1, 0, kInk);
  const Lines in = random_lines(h, 3);
  // Neither 21 nor 11 is a multiple of 8, so input and output lines both end in a partly used
  // byte.
  expect_skip_and_reset(RstScaleWidthNN::create(source(h, in), 11), sampled(in, 21, 1, 11, 9));
}

}  // namespace
