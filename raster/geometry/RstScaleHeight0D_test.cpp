/*
 * Checks nearest-line height scaling from outside, through the lines that come out and the number
 * of reads the source sees. Small sources with known lines are pulled through the public creates,
 * and the results are compared with expected samples, run lists or counts. The later tests cover
 * refusals, skipping past the end and an input that has fewer lines than its header says.
 */
#include "raster/geometry/RstScaleHeight0D.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/geometry/RstScaleTestKit.h"

namespace {

using namespace scale_test;

// Odd source heights keep the centres off whole lines.
TEST(RstScaleHeight0D, CentredSamplingTakesTheLineUnderEachCentre) {
  // The pairs mix reduction and enlargement, and 1 to 1 takes the path that returns the input
  // itself.
  for (uint32_t h_source : {1u, 3u, 7u, 25u, 99u}) {
    for (uint32_t h : {1u, 2u, 5u, 9u, 31u, 40u}) {
      SCOPED_TRACE(std::to_string(h_source) + " to " + std::to_string(h));
      const RstHeader hd(13, h_source, 8, 3);
      const Lines in = random_lines(hd, h_source + h);
      // A pixel has three samples of 8 bits, hence 24 bits for each of the 13 pixels.
      EXPECT_EQ(drain(rst_scale_height_nn(source(hd, in), h)), sampled(in, 13, 24, 13, h));
    }
  }
}

TEST(RstScaleHeight0D, ReductionReadsOnlyTheLinesItDelivers) {
  RstTestSource* in = index_column(40);
  RstRead* node = RstScaleHeight0D::create(in, 7, 0);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(rst_test_read_all(node).size(), 7u);
  // The 33 lines between the wanted ones must be skipped, not read and dropped.
  EXPECT_EQ(in->reads(), 7u);
  node->end();
}

TEST(RstScaleHeight0D, EnlargementReadsEverySourceLineOnce) {
  RstTestSource* in = index_column(5);
  RstRead* node = RstScaleHeight0D::create(in, 23, 1);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(rst_test_read_all(node).size(), 23u);
  // The step is 5 x 4096 / 23 = 890, less than one source line, so no source line is passed over
  // and repeats come from the held copy.
  EXPECT_EQ(in->reads(), 5u);
  node->end();
}

// Run-length lines pass with their own byte counts; a repeated line keeps
// the count of its source line.
TEST(RstScaleHeight0D, RunLengthLinesKeepTheirByteCounts) {
  // The lines differ in their number of runs, and one has none, so a repeat that kept the wrong
  // length would show.
  const std::vector<Runs> lines = {{1, 2}, {}, {0, 0, 3, 4, 6, 6}};
  for (int anchor : {0, 1}) {
    SCOPED_TRACE(anchor);
    const std::vector<Runs> out =
        all_runs(RstScaleHeight0D::create(runs_source(8, lines), 7, anchor));
    const std::vector<Runs> want = anchor
                                       ? std::vector<Runs>{lines[0], lines[0], lines[0], lines[1],
                                                           lines[1], lines[2], lines[2]}
                                       : std::vector<Runs>{lines[0], lines[0], lines[1], lines[1],
                                                           lines[1], lines[2], lines[2]};
    EXPECT_EQ(out, want);
  }
  EXPECT_EQ(all_runs(RstScaleHeight0D::create(runs_source(8, lines), 2, 0)),
            (std::vector<Runs>{lines[0], lines[2]}));
}

TEST(RstScaleHeight0D, EqualHeightsAndCodedInput) {
  RstTestSource* in = index_column(4);
  EXPECT_EQ(RstScaleHeight0D::create(in, 4, 0), in);
  in->end();
  // The one-direction creates refuse an equal height, which the general create accepts, and also a
  // height on the wrong side of the source's.
  expect_refused(
      RstHeader(1, 4, 8, 1), [](RstRead* n) { return RstScaleHeight0DE::create(n, 4, 0); },
      RST_STATUS_BAD_ARGUMENT, "RstScaleHeight0DE::create()");
  expect_refused(
      RstHeader(1, 4, 8, 1), [](RstRead* n) { return RstScaleHeight0DR::create(n, 4, 0); },
      RST_STATUS_BAD_ARGUMENT, "RstScaleHeight0DR::create()");
  expect_refused(
      RstHeader(1, 4, 8, 1), [](RstRead* n) { return RstScaleHeight0DE::create(n, 3, 0); },
      RST_STATUS_BAD_ARGUMENT, "RstScaleHeight0DE::create()");
  expect_refused(
      RstHeader(1, 4, 8, 1), [](RstRead* n) { return RstScaleHeight0DR::create(n, 5, 0); },
      RST_STATUS_BAD_ARGUMENT, "RstScaleHeight0DR::create()");
  for (int32_t coded : {RstEncodeType::kMMR, RstEncodeType::kJPEG, RstEncodeType::kPackBits}) {
    SCOPED_TRACE(coded);
    const RstHeader h(8, 4, 1, 1, coded, kInk);
    expect_refused(
        h, [](RstRead* n) { return RstScaleHeight0D::create(n, 2, 0); }, RST_STATUS_BAD_LINK,
        "RstScaleHeight0D::create()");
    // The height grows from 4 to 8 because the direction is checked before the encode type; a
    // smaller height would give the argument error instead.
    expect_refused(
        h, [](RstRead* n) { return RstScaleHeight0DE::create(n, 8, 0); }, RST_STATUS_BAD_LINK,
        "RstScaleHeight0DE::create()");
  }
  expect_refused(
      RstHeader(1, 4, 8, 1), [](RstRead* n) { return RstScaleHeight0D::create(n, 0, 0); },
      RST_STATUS_BAD_ARGUMENT, "RstScaleHeight0D::create()");
}

TEST(RstScaleHeight0D, SkipBeyondTheLastLineGivesTheLinesLeft) {
  // 3 reduces the five source lines and 11 enlarges them, so both node types are covered.
  for (uint32_t h : {3u, 11u}) {
    SCOPED_TRACE(h);
    RstRead* node = rst_scale_height_nn(index_column(5), h);
    Bytes line(1);
    EXPECT_EQ(node->read(line.data()), 1u);
    EXPECT_EQ(node->skip(0), 0u);
    // One line has been read, so 2 or 10 are left, however many are asked for.
    EXPECT_EQ(node->skip(100), h - 1);
    EXPECT_EQ(node->read(line.data()), 0u);
    // Calls past the end keep giving 0, although each of them still raises the count of delivered
    // lines.
    EXPECT_EQ(node->skip(3), 0u);
    node->end();
  }
}

TEST(RstScaleHeight0D, InputEndingEarlyEndsTheOutput) {
  RstTestSource::Config config;
  config.header = RstHeader(1, 6, 8, 1);
  // The header promises six lines but the source holds two.
  config.lines = {{0}, {1}};
  RstRead* node = RstScaleHeight0D::create(RstTestSource::create(config), 3, 0);
  Bytes line(1);
  EXPECT_EQ(node->read(line.data()), 1u);
  EXPECT_EQ(line[0], 1);
  EXPECT_EQ(node->read(line.data()), 0u);
  node->end();
}

}  // namespace
