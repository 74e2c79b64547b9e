/*
 * Checks the run-length height scalers against the raw ones and against hand-made run lists. The
 * comparison test feeds the same pages to both kinds and expects equal lines; the other tests pin
 * down what page data rarely reaches: the densest possible line, input that stops inside a group,
 * malformed runs and refused requests. Sources and expected lists come from the shared scale test
 * kit, and runs are written as pairs of first and last pixel, both inclusive.
 */
#include "raster/geometry/RstScaleHeightRLE.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bench/raster/codec/CcittBenchPages.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/geometry/RstScaleHeight0D.h"
#include "raster/geometry/RstScaleHeightOR.h"
#include "raster/geometry/RstScaleTestKit.h"

namespace {

using namespace scale_test;

struct Page {
  std::string name;
  RstHeader header;
  Lines lines;
};

std::vector<Page> pages() {
  std::vector<Page> out;
  for (uint32_t h : {9u, 40u}) {
    // A width of 77 leaves five pixels in a partly used last byte, so padding bits are exercised
    // too.
    const RstHeader hd(77, h, 1, 1, 0, kInk);
    out.push_back({"random " + std::to_string(h), hd, random_lines(hd, h)});
  }
  const ccitt_bench::Page& text = ccitt_bench::text_page(72);
  out.push_back({"text 72 dpi", RstHeader(text.width, text.height, 1, 1, 0, kInk), text.rows});
  return out;
}

// Through run-length lines and back, every variant equals the raw scaler of
// its kind: the zero-order scaler for nearest neighbour, the OR and AND
// height scalers for the reductions (and the zero-order one for their
// enlargements).
TEST(RstScaleHeightRLE, EqualsTheRawHeightScalersThroughDecodeAndEncode) {
  struct Variant {
    std::string name;
    std::function<RstRead*(RstRead*, int)> runs;
    std::function<RstRead*(RstRead*, uint32_t)> raw;
  };
  const std::vector<Variant> variants = {
      {"NN", RstScaleHeightRLENN::create, rst_scale_height_nn},
      {"OR", RstScaleHeightRLEOR::create, RstScaleHeightOR::create},
      {"AND", RstScaleHeightRLEAND::create, RstScaleHeightAND::create},
  };
  for (const Page& p : pages()) {
    const uint32_t h = p.header.height;
    // For 40 lines these are 1, 14, 20, 39, 43 and 81: everything in one group, an uneven ratio,
    // exact halving, one line fewer, and two enlargements.
    for (uint32_t target : {1u, h / 3 + 1, h / 2, h - 1, h + 3, 2 * h + 1}) {
      for (const Variant& v : variants) {
        SCOPED_TRACE(p.name + " " + v.name + " to " + std::to_string(target));
        const Lines want = drain(v.raw(source(p.header, p.lines), target));
        // Without this check, two scalers that both deliver nothing would compare as equal.
        ASSERT_EQ(want.size(), target);
        EXPECT_EQ(drain(v.runs(run_length_source(p.header, p.lines), static_cast<int>(target))),
                  want);
      }
    }
  }
}

TEST(RstScaleHeightRLE, LineSizeComesFromTheWidth) {
  RstTestSource::Config config;
  config.header = RstHeader(4000, 4, 1, 1, RstEncodeType::kRunLength, kInk);
  config.line_bytes = static_cast<unsigned>(rle_line_bytes(4000));
  Runs dense;
  // One-pixel runs on every other pixel give 2000 runs, the most that 4000 pixels can hold with
  // gaps between them.
  for (int32_t x = 0; x < 4000; x += 2) {
    dense.push_back(x);
    dense.push_back(x);
  }
  Runs odd;
  for (int32_t x = 1; x < 4000; x += 2) {
    odd.push_back(x);
    odd.push_back(x);
  }
  config.lines = {runs_line(odd), runs_line(dense), runs_line({}), runs_line({})};
  RstRead* node = RstScaleHeightRLEOR::create(RstTestSource::create(config), 2);
  ASSERT_NE(node, nullptr);
  // Each of the 2000 possible runs takes two 4-byte values, plus 8 bytes: 16,008.
  EXPECT_EQ(node->line_bytes(), 2000u * 8 + 8);
  const std::vector<Runs> out = all_runs(node);
  ASSERT_EQ(out.size(), 2u);
  // 2000 runs on each line, far more than 1024 bytes hold: the odd pixels
  // of the first line join the even ones of the second into the whole line.
  EXPECT_EQ(out[0], (Runs{0, 3999}));
  EXPECT_EQ(out[1], Runs{});
}

TEST(RstScaleHeightRLE, InputEndingInsideAGroupEndsTheOutput) {
  for (auto make : {RstScaleHeightRLEOR::create, RstScaleHeightRLEAND::create}) {
    RstTestSource::Config config;
    config.header = RstHeader(8, 6, 1, 1, RstEncodeType::kRunLength, kInk);
    config.line_bytes = static_cast<unsigned>(rle_line_bytes(8));
    // Six lines to two makes groups of three. The source has only four lines, so the first group
    // is complete and the second fails after its first line.
    config.lines = {runs_line({0, 3}), runs_line({1, 5}), runs_line({2, 2}), runs_line({6, 7})};
    RstRead* node = make(RstTestSource::create(config), 2);
    ASSERT_NE(node, nullptr);
    Bytes line(node->line_bytes());
    EXPECT_NE(node->read(line.data()), 0u);
    EXPECT_EQ(node->read(line.data()), 0u);
    // The end is lasting: another read still gives 0 until reset rewinds the node.
    EXPECT_EQ(node->read(line.data()), 0u);
    node->reset();
    EXPECT_NE(node->read(line.data()), 0u);
    node->end();
  }
}

// The first line mends to {5, 9} (a run past the line is cut, a run left of
// an earlier one and a reversed one are dropped), the second to {0, 1}.
TEST(RstScaleHeightRLE, MalformedRunListsAreMendedBeforeTheyAreCombined) {
  const std::vector<Runs> lines = {{5, 40, 2, 3, 9, 1}, {0, 0, 0, 1}};
  EXPECT_EQ(all_runs(RstScaleHeightRLEOR::create(runs_source(10, lines), 1)),
            (std::vector<Runs>{{0, 1, 5, 9}}));
  // The mended lists share no pixel, so the result is one line without runs, not an output without
  // lines.
  EXPECT_EQ(all_runs(RstScaleHeightRLEAND::create(runs_source(10, lines), 1)),
            (std::vector<Runs>{{}}));
}

TEST(RstScaleHeightRLE, EqualHeightReturnsTheInputAndOtherFormsAreRefused) {
  struct Case {
    std::string text;
    RstRead* (*make)(RstRead*, int);
  };
  for (const Case& c : {Case{"RstScaleHeightRLEOR::create()", RstScaleHeightRLEOR::create},
                        Case{"RstScaleHeightRLEAND::create()", RstScaleHeightRLEAND::create},
                        Case{"RstScaleHeightRLENN::create()", RstScaleHeightRLENN::create}}) {
    SCOPED_TRACE(c.text);
    RstTestSource* raw = RstTestSource::create(RstHeader(9, 4, 8, 1));
    // Equal height is decided before the form is looked at, so even an 8-bit raw node comes back,
    // still the caller's to end.
    EXPECT_EQ(c.make(raw, 4), raw);
    raw->end();
    expect_refused(
        RstHeader(9, 4, 8, 1), [&](RstRead* n) { return c.make(n, 2); }, RST_STATUS_BAD_LINK,
        c.text);
    // The form is acceptable here, so the refusal can only come from height 0.
    expect_refused(
        RstHeader(9, 4, 1, 1, RstEncodeType::kRunLength, kInk),
        [&](RstRead* n) { return c.make(n, 0); }, RST_STATUS_BAD_ARGUMENT, c.text);
    RstTestReportScope reports;
    EXPECT_EQ(c.make(nullptr, 2), nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, c.text));
  }
}

}  // namespace
