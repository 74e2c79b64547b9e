/*
 * Tests the header predicates for two-input pixel operations and the three nodes that combine
 * run-length lines. The node tests build their sources in memory, run a create over them and read
 * the node to its end, then compare the bytes with hand-built lines or, for random input, check
 * the rules of the line form. A report scope opened beforehand collects the messages. Refused
 * inputs are ended by the test itself; after a successful create only the node is ended.
 */
#include "raster/pixelops/RstPixelBinaryOperation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "raster/codec/RstRLELineN.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/pixelops/RstPixelBinaryOperationSameSizeRLECommon.h"
#include "raster/pixelops/testing/RunLengthTestLine.h"

namespace {

using Bytes = std::vector<uint8_t>;
const RstColorType* kInk = RstColorType::gray_reverse();

// Runs are given as first, last pairs with both ends set. Without an announced size the line gets
// room for the most runs of the width, every second pixel set: width 32 gives 33 / 2 * 8 + 8 = 136
// bytes, 16 runs and the terminator.
RstTestSource* runs_source(uint32_t width, std::vector<std::vector<int32_t>> lines,
                           unsigned line_bytes = 0) {
  RstTestSource::Config config;
  config.header =
      RstHeader(width, static_cast<uint32_t>(lines.size()), 1, 1, RstEncodeType::kRunLength, kInk);
  for (auto& l : lines) config.lines.push_back(run_length_test_line(l));
  config.line_bytes = line_bytes != 0 ? line_bytes : (width + 1) / 2 * 8 + 8;
  return RstTestSource::create(std::move(config));
}

TEST(BinaryPredicates, CompareTheHeaders) {
  const uint8_t entries[6] = {0, 0, 0, 255, 255, 255};
  CountedPointer<RstColormap> map(new RstColormap(8, 3, 2, entries));
  CountedPointer<RstColormap> same(new RstColormap(8, 3, 2, entries));
  const RstHeader a(16, 4, 8, 1, 0, kInk);
  const RstHeader small(8, 2, 8, 1, 0, kInk);
  const RstHeader mapped(16, 4, 8, 1, 0, kInk, map);
  const RstHeader mapped2(16, 4, 8, 1, 0, kInk, same);
  EXPECT_TRUE(rst_same_pixel_format(a, small));
  EXPECT_FALSE(rst_same_pixel_format(a, RstHeader(16, 4, 8, 1, 0, RstColorType::gray())));
  EXPECT_FALSE(rst_same_pixel_format(a, RstHeader(16, 4, 1, 1, 0, kInk)));
  // A header can fail against its own equal: 1-bit with encode type 3 is refused, while type 15
  // passes even at different widths.
  EXPECT_FALSE(
      rst_same_pixel_format(RstHeader(16, 4, 1, 1, 3, kInk), RstHeader(16, 4, 1, 1, 3, kInk)));
  EXPECT_TRUE(
      rst_same_pixel_format(RstHeader(16, 4, 1, 1, 15, kInk), RstHeader(9, 4, 1, 1, 15, kInk)));
  EXPECT_TRUE(rst_same_format_and_size(a, a));
  EXPECT_FALSE(rst_same_format_and_size(a, small));
  EXPECT_FALSE(rst_same_format_and_size(mapped, mapped));
  // The small image just fits at (8, 2), as 8 + 8 = 16 and 2 + 2 = 4. One further right gives 17
  // and one further down gives 5.
  EXPECT_TRUE(rst_fits_at(a, small, 8, 2));
  EXPECT_FALSE(rst_fits_at(a, small, 9, 2));
  EXPECT_FALSE(rst_fits_at(a, small, 0, 3));
  EXPECT_FALSE(rst_fits_at(a, small, -1, 0));
  EXPECT_TRUE(rst_same_size_at_origin(a, a, 0, 0));
  EXPECT_FALSE(rst_same_size_at_origin(a, a, 0, 1));
  EXPECT_FALSE(rst_same_size_at_origin(a, small, 0, 0));
  // With no map on either side the flag makes no difference, nor does it when one side has a map.
  // Two distinct objects with equal entries are accepted only when the flag is true.
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared);
    EXPECT_TRUE(rst_same_colormap(a, a, shared));
    EXPECT_FALSE(rst_same_colormap(mapped, a, shared));
    EXPECT_FALSE(rst_same_colormap(a, mapped, shared));
    EXPECT_EQ(rst_same_colormap(mapped, mapped2, shared), shared);
  }
  std::vector<RstRead*> two(2), three(3);
  // Null entries still count as inputs here, so the creates test for them separately.
  EXPECT_TRUE(rst_has_two_inputs(&two));
  EXPECT_FALSE(rst_has_two_inputs(&three));
  EXPECT_FALSE(rst_has_two_inputs(nullptr));
}

struct RunCase {
  const char* name;
  bool is_and;
  std::vector<int32_t> a;
  std::vector<int32_t> b;
  std::vector<int32_t> expected;
};

class RunLengthOperation : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunLengthOperation, CombinesTheRuns) {
  const RunCase& c = GetParam();
  RstTestReportScope reports;
  std::vector<RstRead*> inputs{runs_source(32, {c.a}), runs_source(32, {c.b})};
  RstRead* node =
      c.is_and ? RstPixelAndSameSizeRLE1::create(inputs) : RstPixelOrSameSizeRLE1::create(inputs);
  ASSERT_NE(node, nullptr);
  const auto lines = rst_test_read_all(node);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], run_length_test_line(c.expected));
  node->end();
  EXPECT_TRUE(reports.messages().empty());
}

// Runs that touch without overlapping must come out as one: 0..4 and 5..9 give 0..9. In or_mended
// 30..90 ends at 31, the last pixel of width 32, and the pair 10, 8 vanishes because it ends
// before it starts.
INSTANTIATE_TEST_SUITE_P(
    Rows, RunLengthOperation,
    ::testing::Values(RunCase{"and_empty", true, {}, {1, 5}, {}},
                      RunCase{"or_touching", false, {0, 4}, {5, 9}, {0, 9}},
                      RunCase{"and_cut", true, {0, 9}, {3, 3, 6, 20}, {3, 3, 6, 9}},
                      // Lists off the line form are mended before they are
                      // combined: runs cut to the width, touching runs joined.
                      RunCase{"or_mended", false, {0, 2, 3, 4, 30, 90}, {10, 8}, {0, 4, 30, 31}},
                      RunCase{"and_mended", true, {0, 2, 3, 40}, {2, 3, 20, 99}, {2, 3, 20, 31}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunLengthOperation, CreatesRefuseWhatTheyCannotCombine) {
  RstTestReportScope reports;
  RstTestSource* a = runs_source(32, {{}});
  RstTestSource* b = runs_source(33, {{}});
  RstTestSource* raw = RstTestSource::create(RstHeader(32, 1, 1, 1, 0, kInk));
  EXPECT_EQ(RstPixelAndSameSizeRLE1::create({a, b}), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstPixelAndSameSizeRLE1::create()"));
  EXPECT_EQ(RstPixelOrSameSizeRLE1::create({a, raw}), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstPixelOrSameSizeRLE1::create()"));
  EXPECT_EQ(RstPixelOrSameSizeRLE1::create({a}), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstPixelOrSameSizeRLE1::create()"));
  EXPECT_EQ(RstPixelAndSameSizeRLE1::create({a, nullptr}), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstPixelAndSameSizeRLE1::create()"));
  EXPECT_EQ(RstPixelAndSameSizeRLEN32_RLE1::create({a, a}), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstPixelAndSameSizeRLEN32_RLE1::create()"));
  // After the refusals no input may have an output attached, so each one is still the caller's to
  // end.
  for (RstRead* n :
       {static_cast<RstRead*>(a), static_cast<RstRead*>(b), static_cast<RstRead*>(raw)}) {
    EXPECT_TRUE(n->outputs().empty());
    n->end();
  }
}

TEST(RunLengthOperation, ANodeAnnouncingShortLinesStillGetsRoomForTheResult) {
  // The first input announces lines of one run; the union needs three.
  RstTestReportScope reports;
  std::vector<RstRead*> inputs{runs_source(32, {{0, 0}}, 16), runs_source(32, {{4, 4, 8, 8}})};
  RstRead* node = RstPixelOrSameSizeRLE1::create(inputs);
  ASSERT_NE(node, nullptr);
  // Three runs and the terminator take (3 + 1) * 8 = 32 bytes, twice the 16 announced.
  EXPECT_GE(node->line_bytes(), 32u);
  const auto lines = rst_test_read_all(node);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], run_length_test_line({0, 0, 4, 4, 8, 8}));
  node->end();
}

// Garbage lists (any values, no terminator at times) come out as lists in
// the line form: ascending runs inside the line, at least one clear pixel
// apart, ended by the terminator.
TEST(RunLengthOperation, GarbageListsComeOutInTheLineForm) {
  RstTestReportScope reports;
  std::mt19937 rng(17);
  const uint32_t width = 50;
  const unsigned line_bytes = (width + 1) / 2 * 8 + 8;
  for (int round = 0; round < 200; ++round) {
    std::vector<std::vector<uint8_t>> lists[2];
    for (auto& lines : lists) {
      std::vector<int32_t> words(line_bytes / 4);
      // Words range from -3 to 66, so with 50 pixels some ends fall outside the line, and pairs
      // can be reversed or overlap.
      for (int32_t& w : words) w = static_cast<int32_t>(rng() % 70) - 3;
      // About half of the lists get a -1 at a random word, which may be either half of a pair.
      if (rng() % 2) words[rng() % words.size()] = -1;
      std::vector<uint8_t> bytes(words.size() * 4);
      std::memcpy(bytes.data(), words.data(), bytes.size());
      lines.push_back(bytes);
    }
    for (const bool is_and : {true, false}) {
      std::vector<RstRead*> inputs;
      for (auto& lines : lists) {
        RstTestSource::Config config;
        config.header = RstHeader(width, 1, 1, 1, RstEncodeType::kRunLength, kInk);
        config.lines = lines;
        config.line_bytes = line_bytes;
        inputs.push_back(RstTestSource::create(std::move(config)));
      }
      RstRead* node =
          is_and ? RstPixelAndSameSizeRLE1::create(inputs) : RstPixelOrSameSizeRLE1::create(inputs);
      ASSERT_NE(node, nullptr);
      const auto out = rst_test_read_all(node);
      ASSERT_EQ(out.size(), 1u);
      ASSERT_EQ(out[0].size() % 8, 0u);
      std::vector<int32_t> runs(out[0].size() / 4);
      std::memcpy(runs.data(), out[0].data(), out[0].size());
      // Starting at -2 lets the first run begin at pixel 0, since 0 > -1. After a run ending at 4
      // the next must start at 6 or later, because a start at 5 would touch it.
      int64_t end = -2;
      for (size_t i = 0; i + 2 < runs.size(); i += 2) {
        EXPECT_GT(runs[i], end + 1);
        EXPECT_LE(runs[i], runs[i + 1]);
        EXPECT_LT(runs[i + 1], static_cast<int32_t>(width));
        end = runs[i + 1];
      }
      EXPECT_EQ(runs[runs.size() - 2], -1);
      node->end();
    }
  }
  EXPECT_TRUE(reports.errors().empty());
}

// Adds the terminator, so input and expected lines share one form: two runs become 3 * 12 = 36
// bytes.
Bytes value_runs(std::vector<RstRLERunN> runs) {
  runs.push_back(RstRLERunN::make<uint32_t>(0, -1, -1));
  Bytes bytes(runs.size() * 12);
  std::memcpy(bytes.data(), runs.data(), bytes.size());
  return bytes;
}

TEST(ValueRestriction, KeepsTheValuesUnderTheMask) {
  RstTestReportScope reports;
  const uint32_t width = 40;
  RstTestSource::Config values;
  values.header = RstHeader(width, 2, 32, 1, RstEncodeType::kRunLengthN, RstColorType::gray());
  // Neighbouring pixels can differ in value, so a line can need a run per pixel: 40 runs and the
  // terminator, 41 * 12 = 492 bytes.
  values.line_bytes = (width + 1) * 12;
  values.lines.push_back(
      value_runs({RstRLERunN::make<uint32_t>(7, 0, 9), RstRLERunN::make<uint32_t>(8, 10, 19)}));
  // Overlapping and out-of-line value runs are mended by the checked reader.
  values.lines.push_back(
      value_runs({RstRLERunN::make<uint32_t>(3, 0, 9), RstRLERunN::make<uint32_t>(4, 5, 12),
                  RstRLERunN::make<uint32_t>(5, 30, 99)}));
  std::vector<RstRead*> inputs{RstTestSource::create(std::move(values)),
                               runs_source(width, {{5, 12}, {8, 10, 35, 50}})};
  RstRead* node = RstPixelAndSameSizeRLEN32_RLE1::create(inputs);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(RstHeader(*node).encode_type, RstEncodeType::kRunLengthN);
  const auto lines = rst_test_read_all(node);
  ASSERT_EQ(lines.size(), 2u);
  // The mask 5..12 cuts both runs, and 5..9 and 10..12 stay apart although they touch, each with
  // its own value.
  EXPECT_EQ(lines[0], value_runs({RstRLERunN::make<uint32_t>(7, 5, 9),
                                  RstRLERunN::make<uint32_t>(8, 10, 12)}));
  // Mending trims the second value run to 10..12, behind the first, and the third to 30..39. The
  // mask run 8..10 then covers the end of value 3 and one pixel of value 4, while 35..50 leaves
  // 35..39.
  EXPECT_EQ(lines[1],
            value_runs({RstRLERunN::make<uint32_t>(3, 8, 9), RstRLERunN::make<uint32_t>(4, 10, 10),
                        RstRLERunN::make<uint32_t>(5, 35, 39)}));
  node->end();
  EXPECT_TRUE(reports.messages().empty());
}

}  // namespace
