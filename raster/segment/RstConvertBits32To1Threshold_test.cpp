/*
 * Exercises the raw and run-length converters from single lines worked out by hand up to whole
 * images. The table tests feed one line through a node and compare the exact bytes or pairs. The
 * round trip labels a random bitmap, thresholds the labels at 0 and expects the bitmap back from
 * both forms. The remaining tests cover inputs that create() must refuse, with the status and text
 * reported, and a raw line that arrives too short.
 */
#include "raster/segment/RstConvertBits32To1Threshold.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "raster/codec/RstDecodeRLE.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/segment/RstLabeling.h"
#include "raster/segment/RstLabelingRLE.h"
#include "raster/segment/testing/RstLabelTesting.h"

namespace {

using namespace rst_label_testing;

// Views the bytes of a run line as 32-bit values. The copy avoids reading the byte buffer through
// a pointer of another type; the line's length must be a multiple of 4, because the vector is
// sized by whole values while all bytes are copied.
std::vector<int32_t> pairs_of(const std::vector<uint8_t>& line) {
  std::vector<int32_t> pairs(line.size() / 4);
  std::memcpy(pairs.data(), line.data(), line.size());
  return pairs;
}

TEST(RstConvertBits32To1Threshold, RawLinesKeepLabelsAboveTheThreshold) {
  // At threshold 5 the labels 1 5 6 0 4 7 5 2 keep only 6 and 7, at pixels 2 and 5, which are bits
  // 5 and 2: 0x24. The two labels equal to 5 stay clear because the comparison is strict. The
  // cases with 4294967295 would fail if labels were compared as signed numbers, where that value
  // is -1.
  const struct {
    const char* name;
    uint32_t width;
    std::vector<uint32_t> labels;
    uint32_t threshold;
    std::vector<uint8_t> bits;
  } cases[] = {
      {"threshold 0", 8, {0, 1, 0, 2, 3, 0, 0, 9}, 0, {0x59}},
      {"threshold 5", 8, {1, 5, 6, 0, 4, 7, 5, 2}, 5, {0x24}},
      {"width 10 gives 2 bytes, the pad bits clear",
       10,
       {1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
       0,
       {0xFF, 0xC0}},
      {"the label 4294967295 is above 0", 3, {4294967295u, 0, 4294967295u}, 0, {0xA0}},
      {"nothing above the largest value", 3, {4294967295u, 0, 4294967295u}, 4294967295u, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<RstRead, RstEnd> node(RstConvertBits32To1Threshold::create(
        labels_source(c.width, {c.labels}), c.threshold, RstColorType::gray_reverse()));
    ASSERT_TRUE(node);
    // Asked before the first read, so the size must already be known once create() returns.
    EXPECT_EQ(node->line_bytes(), (c.width + 7) / 8);
    const auto lines = rst_test_read_all(node.get());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], c.bits);
  }
}

TEST(RstConvertBits32To1ThresholdRLE, RunLinesKeepRunsAboveTheThreshold) {
  // Runs are given as label, first and last pixel, and the expected pairs end with -1, -1. The
  // source is 16 pixels wide, so in the last case the run 10-30 is cut at 15, and the run 2-3
  // behind it is dropped because runs must ascend.
  const struct {
    const char* name;
    RunLine runs;
    uint32_t threshold;
    std::vector<int32_t> pairs;
  } cases[] = {
      {"the empty line", {}, 0, {-1, -1}},
      {"{3, 0, 4} {7, 10, 12} at threshold 3", {run(3, 0, 4), run(7, 10, 12)}, 3, {10, 12, -1, -1}},
      {"threshold 0 keeps every label", {run(1, 2, 2), run(2, 5, 9)}, 0, {2, 2, 5, 9, -1, -1}},
      {"the largest label is unsigned", {run(4294967295u, 0, 1)}, 0, {0, 1, -1, -1}},
      {"touching runs kept join into one",
       {run(3, 0, 4), run(5, 5, 7), run(6, 9, 9)},
       0,
       {0, 7, 9, 9, -1, -1}},
      {"a run past the line is cut, one behind dropped",
       {run(3, 10, 30), run(5, 2, 3)},
       0,
       {10, 15, -1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<RstRead, RstEnd> node(RstConvertBits32To1ThresholdRLE::create(
        runs_source(16, {c.runs}), c.threshold, RstColorType::gray_reverse()));
    ASSERT_TRUE(node);
    // For 16 pixels this is 72 bytes: 8 pairs of 8 bytes and the end pair. It is an upper bound;
    // the lines read below are shorter.
    EXPECT_EQ(node->line_bytes(), (16u + 1) / 2 * 8 + 8);
    const auto lines = rst_test_read_all(node.get());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(pairs_of(lines[0]), c.pairs);
  }
}

TEST(RstConvertBits32To1ThresholdRLE, AFullLineOfSinglePixelLabelsFitsTheOutput) {
  // Width 9, a label on every pixel: the runs all touch and come out as one.
  RunLine runs;
  // Nine runs with nine different labels would make nine pairs if written singly, but a line of
  // width 9 has room for five and the end pair.
  for (int32_t x = 0; x < 9; ++x) runs.push_back(run(static_cast<uint32_t>(x + 1), x, x));
  std::unique_ptr<RstRead, RstEnd> node(RstConvertBits32To1ThresholdRLE::create(
      runs_source(9, {runs}), 0, RstColorType::gray_reverse()));
  ASSERT_TRUE(node);
  const auto lines = rst_test_read_all(node.get());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(pairs_of(lines[0]), (std::vector<int32_t>{0, 8, -1, -1}));
}

TEST(RstConvertBits32To1Threshold, LabellingAndBackGivesTheBitmapInBothForms) {
  const Bitmap b = Bitmap::random(77, 25, 35, 4);
  std::vector<std::vector<uint8_t>> want;
  for (uint32_t y = 0; y < b.height; ++y) want.push_back(packed_row(b, y));
  // Declared before the node that is built with pointers to them, so they are destroyed after it.
  int32_t count = 0;
  std::vector<RstLabelRect> rects;
  std::unique_ptr<RstRead, RstEnd> raw(RstConvertBits32To1Threshold::create(
      RstGetLabelRectInfo::create(source1(b), 255, &count, &rects), 0,
      RstColorType::gray_reverse()));
  ASSERT_TRUE(raw);
  // The threshold of 0 makes the numbering irrelevant: whichever nonzero label a pixel got, its
  // bit comes back set.
  EXPECT_EQ(rst_test_read_all(raw.get()), want);
  const RstHeader h(*raw);
  EXPECT_EQ(h.bits_per_sample, 1u);
  EXPECT_EQ(h.encode_type, RstEncodeType::kRaw);
  EXPECT_EQ(h.color_type, RstColorType::gray_reverse());

  uint32_t ucount = 0;
  // Held as a plain pointer because the decoder is created on top of it and only the decoder is
  // ended.
  RstRead* runs = RstConvertBits32To1ThresholdRLE::create(
      RstLabelingRLE::create(source1(b), &ucount), 0, RstColorType::gray_reverse());
  ASSERT_NE(runs, nullptr);
  EXPECT_EQ(RstHeader(*runs).encode_type, RstEncodeType::kRunLength);
  std::unique_ptr<RstRead, RstEnd> decoded(RstDecodeRLE::create(runs));
  ASSERT_TRUE(decoded);
  // Decoding turns the pairs into packed lines, so the same expected rows serve both forms.
  EXPECT_EQ(rst_test_read_all(decoded.get()), want);
  // Reset and skip go to the input.
  decoded->reset();
  // Three rows skipped after the reset leave row 3, counted from 0, as the next one read.
  EXPECT_EQ(decoded->skip(3), 3u);
  std::vector<uint8_t> line(decoded->line_bytes());
  ASSERT_EQ(decoded->read(line.data()), want[3].size());
  EXPECT_EQ(line, want[3]);
}

TEST(RstConvertBits32To1Threshold, CreateRefusesUnsuitableInputs) {
  // Each header breaks one rule of the input check and keeps the others.
  const struct {
    const char* name;
    RstHeader header;
  } cases[] = {
      {"8-bit", RstHeader(4, 2, 8, 1)},
      {"two samples", RstHeader(4, 2, 32, 2)},
      {"zero width", RstHeader(0, 2, 32, 1)},
      {"a colour map", RstHeader(4, 2, 32, 1, RstEncodeType::kRaw, nullptr,
                                 CountedPointer<RstColormap>(new RstColormap(8, 1, 2)))},
  };
  for (const auto& c : cases) {
    for (bool run_length : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (run_length ? " run-length" : " raw"));
      RstTestReportScope reports;
      RstTestLog log;
      RstTestSource::Config config;
      config.header = c.header;
      // Gives the run-length form the encode type it expects, so that the refusal comes from the
      // property under test.
      if (run_length) config.header.encode_type = RstEncodeType::kRunLengthN;
      config.log = &log;
      RstRead* input = RstTestSource::create(config);
      const char* text = run_length ? "RstConvertBits32To1ThresholdRLE::create()"
                                    : "RstConvertBits32To1Threshold::create()";
      RstRead* node = run_length ? RstConvertBits32To1ThresholdRLE::create(input, 0, nullptr)
                                 : RstConvertBits32To1Threshold::create(input, 0, nullptr);
      EXPECT_EQ(node, nullptr);
      EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, text));
      // A refused input is not deleted and stays with the caller, which is why the test ends it
      // itself.
      EXPECT_TRUE(log.deleted().empty());
      input->end();
    }
  }
  // Each form refuses the other's encode type.
  RstTestReportScope reports;
  // Both headers are otherwise acceptable, so the encode type alone causes the refusal.
  RstRead* runs = runs_source(4, {{}});
  EXPECT_EQ(RstConvertBits32To1Threshold::create(runs, 0, nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstConvertBits32To1Threshold::create()"));
  runs->end();
  RstRead* raw = labels_source(4, {{0, 0, 0, 0}});
  EXPECT_EQ(RstConvertBits32To1ThresholdRLE::create(raw, 0, nullptr), nullptr);
  raw->end();
  // A null input is reported as a bad argument, unlike an unsuitable one, which is a bad link.
  EXPECT_EQ(RstConvertBits32To1Threshold::create(nullptr, 0, nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstConvertBits32To1Threshold::create()"));
  EXPECT_EQ(RstConvertBits32To1ThresholdRLE::create(nullptr, 0, nullptr), nullptr);
  EXPECT_TRUE(
      reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstConvertBits32To1ThresholdRLE::create()"));
}

TEST(RstConvertBits32To1Threshold, AShortRawLineEndsTheOutput) {
  RstTestSource::Config config;
  config.header = RstHeader(4, 2, 32, 1, RstEncodeType::kRaw, RstColorType::unknown());
  // The header promises 16 bytes per line, but the second line has 6, so read() returns 0 for it.
  config.lines = {bytes_of(std::vector<uint32_t>{1, 0, 1, 0}), std::vector<uint8_t>(6)};
  std::unique_ptr<RstRead, RstEnd> node(
      RstConvertBits32To1Threshold::create(RstTestSource::create(config), 0, nullptr));
  ASSERT_TRUE(node);
  const auto lines = rst_test_read_all(node.get());
  ASSERT_EQ(lines.size(), 1u);
  // Labels 1 0 1 0 give the bits 1010, and the four pad bits stay clear: 0xA0.
  EXPECT_EQ(lines[0], std::vector<uint8_t>{0xA0});
}

}  // namespace
