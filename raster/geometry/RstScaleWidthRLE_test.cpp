/*
 * Runs the OR, AND and nearest-neighbour width scalers over small run-length images and compares
 * the output with pixels or runs worked out separately. Whole-number enlargements have one right
 * answer for all three variants, so those share a table of creates, while reductions differ by
 * variant and are checked through the OR rule. Other cases cover mirrored widths, long and
 * malformed run lists, refused input and skipping.
 */
#include "raster/geometry/RstScaleWidthRLE.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/geometry/RstMirrorXRLE.h"
#include "raster/geometry/RstScaleTestKit.h"

namespace {

using namespace scale_test;

using Make = RstRead* (*)(RstRead*, int);
struct Variant {
  std::string name;
  Make make;
};
// The order matters: the refusal test indexes this table and its list of message texts with the
// same k.
const Variant kVariants[] = {{"OR", RstScaleWidthRLEOR::create},
                             {"AND", RstScaleWidthRLEAND::create},
                             {"NN", RstScaleWidthRLENN::create}};

// The image mirrored left to right.
Lines mirrored(const Lines& in, uint32_t w) {
  Lines out;
  for (const Bytes& line : in) {
    Bytes o(line.size());
    for (uint32_t x = 0; x < w; ++x) set_pixel(o, x, 1, pixel(line, w - 1 - x, 1));
    out.push_back(o);
  }
  return out;
}

// At a whole factor the 12-bit ratio is exact, so no rounding shows: factor 3 gives the ratio
// 12288, and a run 2..4 becomes 6..14.
TEST(RstScaleWidthRLE, WholeNumberEnlargementsRepeatEveryPixel) {
  for (const Variant& v : kVariants) {
    for (uint32_t w : {1u, 9u, 33u, 100u}) {
      for (int f : {2, 3, 8, -2, -5}) {
        SCOPED_TRACE(v.name + " width " + std::to_string(w) + " factor " + std::to_string(f));
        const RstHeader h(w, 4, 1, 1, 0, kInk);
        const Lines in = random_lines(h, w + 3);
        const uint32_t n = static_cast<uint32_t>(f < 0 ? -f : f);
        const Lines want = replicated(f < 0 ? mirrored(in, w) : in, w, 1, n, 1);
        EXPECT_EQ(drain(v.make(run_length_source(h, in), static_cast<int>(w) * f)), want);
      }
    }
  }
}

TEST(RstScaleWidthRLE, MinusTheSourceWidthIsTheMirrorAlone) {
  const RstHeader h(37, 5, 1, 1, 0, kInk);
  const Lines in = random_lines(h, 8);
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    RstRead* node = v.make(run_length_source(h, in), -37);
    // Equal pixels alone would not show that no scaler at ratio 1 sits on top, so the node's type
    // is checked too.
    EXPECT_NE(dynamic_cast<RstMirrorXRLE*>(node), nullptr);
    EXPECT_EQ(drain(node), mirrored(in, 37));
  }
}

// Every run of the source leaves a set pixel where it lands.
TEST(RstScaleWidthRLE, OrReductionKeepsAPixelOfEveryRun) {
  for (uint32_t w_source : {50u, 333u, 1000u}) {
    for (uint32_t w : {1u, 7u, 24u, 49u}) {
      SCOPED_TRACE(std::to_string(w_source) + " to " + std::to_string(w));
      const RstHeader h(w_source, 6, 1, 1, 0, kInk);
      const Lines in = random_lines(h, w_source + w);
      const Lines out = drain(RstScaleWidthRLEOR::create(run_length_source(h, in), w));
      ASSERT_EQ(out.size(), in.size());
      for (size_t y = 0; y < in.size(); ++y) {
        for (uint32_t x = 0; x < w_source; ++x) {
          if (!pixel(in[y], x, 1)) continue;
          // The target pixel under the run's pixel, give or take the
          // rounding of the ratio.
          const uint32_t t = static_cast<uint32_t>(uint64_t{x} * w / w_source);
          // Source 1000 to target 7 gives the ratio 28672 / 1000, cut to 28. A lone pixel 858 then
          // lands at 858 * 28 >> 12 = 5, while t is 858 * 7 / 1000 = 6, so the neighbours of t
          // count as well.
          bool found = false;
          for (uint32_t k = t > 0 ? t - 1 : 0; k <= t + 1 && k < w; ++k)
            found |= pixel(out[y], k, 1);
          EXPECT_TRUE(found) << "line " << y << " pixel " << x;
        }
      }
    }
  }
}

// 600 runs, far beyond the 127 a 1024-byte line holds, come out whole.
TEST(RstScaleWidthRLE, LineOfManyRunsIsScaledWhole) {
  Runs runs;
  for (int32_t x = 0; x < 2400; x += 4) {
    runs.push_back(x);
    runs.push_back(x);
  }
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    RstRead* up = v.make(runs_source(2400, {runs}), 4800);
    ASSERT_NE(up, nullptr);
    // The longest possible list for 4800 pixels is 2400 runs of 8 bytes, plus 8 bytes for the
    // closing pair.
    EXPECT_EQ(up->line_bytes(), 2400u * 8 + 8);
    const std::vector<Runs> doubled = all_runs(up);
    ASSERT_EQ(doubled.size(), 1u);
    EXPECT_EQ(doubled[0].size(), 1200u);
    EXPECT_EQ(doubled[0][1198], 4792);
    EXPECT_EQ(doubled[0][1199], 4793);
  }
  // At half width each run covers half a target pixel, which OR keeps as a whole one: 2396 gives
  // the span 1198 to 1199, end excluded. AND would drop them all.
  const std::vector<Runs> halved =
      all_runs(RstScaleWidthRLEOR::create(runs_source(2400, {runs}), 1200));
  ASSERT_EQ(halved.size(), 1u);
  EXPECT_EQ(halved[0].size(), 1200u);
  EXPECT_EQ(halved[0][1198], 1198);
}

TEST(RstScaleWidthRLE, MalformedRunListIsMendedOnceWithAWarning) {
  RstTestReportScope reports;
  // In a source 10 wide, 5..40 is cut to 5..9 and doubles to 10..19; the later pairs step back or
  // are reversed and vanish. The second line's only run starts past the width, so that line comes
  // out empty.
  const std::vector<Runs> out =
      all_runs(RstScaleWidthRLENN::create(runs_source(10, {{5, 40, 2, 3, 9, 1}, {12, 12}}), 20));
  EXPECT_EQ(out, (std::vector<Runs>{{10, 19}, {}}));
  // Two bad lines give one report, because the node remembers that it has warned.
  ASSERT_EQ(reports.messages().size(), 1u);
  EXPECT_EQ(reports.messages()[0].code, 4);
}

TEST(RstScaleWidthRLE, SourceWidthReturnsTheInputAndOtherFormsAreRefused) {
  const std::vector<std::string> texts = {"RstScaleWidthRLEOR::create()",
                                          "RstScaleWidthRLEAND::create()",
                                          "RstScaleWidthRLENN::create()"};
  for (size_t k = 0; k < 3; ++k) {
    const Variant& v = kVariants[k];
    SCOPED_TRACE(texts[k]);
    // An 8-bit source that is not run-length coded still comes back, because equal width is
    // answered before the form is checked.
    RstTestSource* raw = RstTestSource::create(RstHeader(9, 4, 8, 1));
    EXPECT_EQ(v.make(raw, 9), raw);
    raw->end();
    expect_refused(
        RstHeader(9, 4, 1, 1, 0, kInk), [&](RstRead* n) { return v.make(n, 4); },
        RST_STATUS_BAD_LINK, texts[k]);
    expect_refused(
        RstHeader(9, 4, 1, 1, RstEncodeType::kRunLength, kInk),
        [&](RstRead* n) { return v.make(n, 0); }, RST_STATUS_BAD_ARGUMENT, texts[k]);
    RstTestReportScope reports;
    EXPECT_EQ(v.make(nullptr, 4), nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, texts[k]));
  }
}

TEST(RstScaleWidthRLE, SkipAndResetGoToTheInput) {
  const RstHeader h(21, 9, 1, 1, 0, kInk);
  const Lines in = random_lines(h, 3);
  expect_skip_and_reset(RstScaleWidthRLENN::create(run_length_source(h, in), 42),
                        replicated(in, 21, 1, 2, 1));
}

}  // namespace
