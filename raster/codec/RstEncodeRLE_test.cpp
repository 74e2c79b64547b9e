/*
 * Checks the step from raw 1-bit lines to run lists and the way back, with test sources as input
 * and report scopes that catch the status messages. Small cases compare both nodes with lists and
 * bytes written out in the tests. For the decoder's fill_line, set_each_pixel is a slow reference
 * that sets one pixel at a time, against which edge cases and random lists are held. The last test
 * links source, encoder and decoder into one chain and expects the input back, except for the bits
 * beyond the width.
 */
#include "raster/codec/RstEncodeRLE.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "raster/codec/RstCCITTEncoderTesting.h"
#include "raster/codec/RstDecodeRLE.h"
#include "raster/codec/RstRLELine.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"

namespace {

using Bytes = std::vector<uint8_t>;
using rst_testing::bilevel;
using rst_testing::source;

// Makes room for a full line and cuts the result to the bytes read. A read of 0 bytes gives an
// empty vector, which differs from a white line's {-1, -1}.
std::vector<int32_t> read_runs(RstRead* node) {
  std::vector<int32_t> runs(node->line_bytes() / 4);
  const unsigned n = node->read(runs.data());
  runs.resize(n / 4);
  return runs;
}

// A refused input stays with the caller: nothing is linked to it, and its own end deletes it,
// once. The largest width fails on size, as 0x7FFFFFFF pixels would need (2^30 + 1) x 8 bytes,
// more than 32 bits can count.
TEST(RstEncodeRLE, CreateRefusesUnsuitableInputs) {
  const struct {
    const char* name;
    RstHeader header;
    int code;
  } cases[] = {
      {"coded input", bilevel(8, 1, RstEncodeType::kMMR), RST_STATUS_BAD_LINK},
      {"8-bit input", RstHeader(8, 1, 8, 1), RST_STATUS_BAD_LINK},
      {"width 0", bilevel(0, 1), RST_STATUS_BAD_LINK},
      {"width beyond a run-list line", bilevel(0x7FFFFFFF, 1), RST_STATUS_BAD_LINK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestLog log;
    RstTestReportScope reports;
    RstRead* in = source(c.header, {}, &log);
    EXPECT_EQ(RstEncodeRLE::create(in), nullptr);
    EXPECT_TRUE(reports.has_error(c.code, "RstEncodeRLE::create()"));
    EXPECT_TRUE(in->outputs().empty());
    in->end();
    EXPECT_EQ(log.count("source", "deleted"), 1);
  }
  RstTestReportScope reports;
  EXPECT_EQ(RstEncodeRLE::create(nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstEncodeRLE::create()"));
}

// The last three bits of each line lie beyond the width of 13, so FF FF is one run ending at 12,
// and 0x08 in the second byte is pixel 8 + 4 = 12. The 64 bytes hold 7 runs and the terminator,
// the most that 13 pixels can need.
TEST(RstEncodeRLE, DeliversRunListsOfTheInputLines) {
  RstRead* in = source(bilevel(13, 2), {{0xFF, 0xFF}, {0x00, 0x08}});
  RstRead* rle = RstEncodeRLE::create(in);
  ASSERT_NE(rle, nullptr);
  EXPECT_EQ(rle->line_bytes(), 64u);  // (floor(14 / 2) + 1) x 8
  EXPECT_EQ(RstHeader(*rle).encode_type, RstEncodeType::kRunLength);
  EXPECT_EQ(read_runs(rle), (std::vector<int32_t>{0, 12, -1, -1}));
  EXPECT_EQ(read_runs(rle), (std::vector<int32_t>{12, 12, -1, -1}));
  EXPECT_TRUE(read_runs(rle).empty());
  rle->reset();
  EXPECT_EQ(read_runs(rle), (std::vector<int32_t>{0, 12, -1, -1}));
  rle->end();
}

// 16 pixels need 2 bytes, but the source has 1. Such a line gives no list at all, not a list of
// the pixels that did arrive.
TEST(RstEncodeRLE, ShortInputLineEndsTheOutput) {
  RstRead* in = source(bilevel(16, 2), {{0xFF}});
  RstRead* rle = RstEncodeRLE::create(in);
  ASSERT_NE(rle, nullptr);
  EXPECT_TRUE(read_runs(rle).empty());
  rle->end();
}

// Runs include both ends, and pixel 0 is the highest bit: {3, 10} gives 1F E0. A run that leaves
// the line is set as far as it lies inside, and the result is false. A reversed run such as {9, 3}
// sets nothing, but the runs after it still count. With width 121, {100, 125} stops at pixel 120,
// the top bit of the last byte.
TEST(RstDecodeRLE, SetsThePixelsOfEachRun) {
  const struct {
    uint32_t width;
    std::vector<int32_t> runs;
    Bytes line;
    bool sound;
  } cases[] = {
      {16, {3, 10, -1, -1}, {0x1F, 0xE0}, true},
      {16, {0, 7, -1, -1}, {0xFF, 0x00}, true},
      {24, {1, 1, 4, 20, -1, -1}, {0x4F, 0xFF, 0xF8}, true},
      {16, {-1, -1}, {0x00, 0x00}, true},
      {16, {12, 400, -1, -1}, {0x00, 0x0F}, false},
      {16, {-5, 2, -1, -1}, {0xE0, 0x00}, false},
      {16, {9, 3, 14, 15, -1, -1}, {0x00, 0x03}, false},
      // The last 64-bit word of the bytes reaches past the width.
      {121,
       {100, 125, -1, -1},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0F, 0xFF, 0xFF, 0x80},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.runs[0]);
    Bytes line(c.line.size());
    EXPECT_EQ(RstDecodeRLE::fill_line(c.runs.data(), c.runs.size() * 4, c.width, line.data()),
              c.sound);
    EXPECT_EQ(line, c.line);
  }
}

// What setting each run's pixels one by one gives: the runs up to the
// terminator, each clamped to the line (a reversed one dropped), and whether
// none had to be.
struct Filled {
  Bytes line;
  bool sound = true;
};

Filled set_each_pixel(const std::vector<int32_t>& runs, uint32_t width) {
  Filled out{Bytes((width + 7) / 8), true};
  // Only a first value of kRLEEnd ends the list; without one it ends with its last whole pair.
  for (size_t i = 0; i + 1 < runs.size() && runs[i] != kRLEEnd; i += 2) {
    int64_t first = runs[i];
    int64_t last = runs[i + 1];
    // Leaving the line or being reversed makes a list unsound, while order and overlap do not. The
    // CCITT line coders are stricter and count overlapping runs as bad.
    if (first < 0 || last >= int64_t{width}) out.sound = false;
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, width - 1);
    // A run wholly outside ends up here too: {20, 22} in 16 pixels is clamped to {20, 15} and sets
    // nothing.
    if (first > last) out.sound = false;
    for (int64_t p = first; p <= last; ++p) out.line[p / 8] |= uint8_t(0x80 >> (p % 8));
  }
  return out;
}

// Dense lists (more than four runs per 64-pixel word) are gathered a word at
// a time while their runs come in order. Each case follows sixteen one-pixel
// runs in the first word with runs at the edges of the words, or out of
// order, or outside the line, which must give what setting each pixel gives.
TEST(RstDecodeRLE, DenseListsGiveEachRunsPixelsAtWordEdges) {
  const struct {
    const char* name;
    uint32_t width;
    std::vector<int32_t> runs;  // after the sixteen
    bool terminated;
  } cases[] = {
      {"run ends on the last pixel of a word", 256, {40, 63, 66, 66}, true},
      {"run starts on the first pixel of the next word", 256, {64, 70, 72, 72}, true},
      {"run crosses from the gathered word", 256, {60, 70, 75, 76}, true},
      {"run starts in a later word and stays there", 256, {130, 140, 142, 143}, true},
      {"run starts in a later word and crosses", 256, {130, 200, 201, 201}, true},
      {"run covers one whole word", 256, {40, 140, 142, 142}, true},
      {"run covers whole words", 256, {33, 250}, true},
      {"run ends on the last pixel of the whole words", 256, {200, 255}, true},
      {"runs in the last, partial word",
       300,
       {40, 40, 42, 42, 44, 44, 46, 46, 250, 270, 280, 281, 299, 299},
       true},
      {"run reaches past the width", 300, {40, 40, 42, 42, 44, 44, 46, 46, 250, 400}, true},
      {"runs share an end pixel", 256, {40, 45, 45, 50, 50, 50, 51, 52}, true},
      {"run goes back into the gathered word", 256, {40, 50, 45, 47, 60, 61}, true},
      {"run goes back to an earlier word", 256, {100, 110, 40, 41, 120, 121}, true},
      {"reversed run", 256, {40, 50, 60, 55, 70, 71}, true},
      {"run with a negative start", 256, {40, 41, -3, 5, 60, 61}, true},
      {"list without a terminator", 256, {40, 41, 100, 180}, false},
      {"pairs after the terminator", 256, {40, 41, -1, -1, 5, 9}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> runs;
    // One-pixel runs at 0, 2 and so on to 30. With the case's own pairs they must exceed four per
    // word: 256 pixels are 4 words, so more than 16 pairs; 300 pixels are 5 words, so more than
    // 20.
    for (int32_t p = 0; p < 32; p += 2) runs.insert(runs.end(), {p, p});
    runs.insert(runs.end(), c.runs.begin(), c.runs.end());
    if (c.terminated) runs.insert(runs.end(), {kRLEEnd, kRLEEnd});
    // A list at or below the limit would test the sparse way instead, so the test stops here.
    ASSERT_GT(runs.size() / 2, (c.width + 63) / 64 * 4);  // dense
    const Filled expected = set_each_pixel(runs, c.width);
    Bytes line(expected.line.size());
    EXPECT_EQ(RstDecodeRLE::fill_line(runs.data(), runs.size() * 4, c.width, line.data()),
              expected.sound);
    EXPECT_EQ(line, expected.line);
  }
}

// Sparse lists (a few runs per 64-pixel word) and dense ones take different
// ways through fill_line; either must give what setting each run's pixels
// one by one gives, also for lists out of order, overlapping, reversed or
// reaching outside the line, and for dense lists with some runs over
// several words.
TEST(RstDecodeRLE, FillLineEqualsPixelByPixelOnEveryKindOfList) {
  enum class Kind { kSorted, kTouching, kUnsorted, kOverlapping, kOutside, kSomeLong };
  std::mt19937 rng(28);
  for (uint32_t width : {1u, 9u, 63u, 64u, 65u, 121u, 200u, 1728u, 4961u}) {
    for (Kind kind : {Kind::kSorted, Kind::kTouching, Kind::kUnsorted, Kind::kOverlapping,
                      Kind::kOutside, Kind::kSomeLong}) {
      // The gap sets the density. In sorted lists a gap of 1 gives a run about every 4 pixels,
      // some 16 per word; 300 gives one about every 600 pixels.
      for (uint32_t mean_gap : {1u, 3u, 20u, 300u}) {
        SCOPED_TRACE(testing::Message() << "width " << width << " kind " << static_cast<int>(kind)
                                        << " gap " << mean_gap);
        std::vector<int32_t> runs;
        // With a narrow width x may already start beyond the line; the list is then only the
        // terminator.
        int64_t x = rng() % (mean_gap + 1);
        while (x < width) {
          const int64_t len = kind == Kind::kSomeLong && rng() % 40 == 0
                                  ? 60 + rng() % 200
                                  : 1 + rng() % (2 * mean_gap + 1);
          const int64_t end = std::min<int64_t>(x + len - 1, width - 1);
          int64_t first = x;
          int64_t last = end;
          if (kind == Kind::kOverlapping && !runs.empty() && rng() % 3 == 0) {
            // Moves the start to at most 69 pixels before the previous run's end, perhaps into an
            // earlier word. The run keeps its own end, so it is never reversed.
            first = std::max<int64_t>(0, runs[runs.size() - 1] - int64_t(rng() % 70));
          }
          // Starts fall between -2 and -91, ends 1 to 90 pixels past the last one.
          if (kind == Kind::kOutside && rng() % 7 == 0) {
            rng() % 2 ? first = -int64_t(rng() % 90) - 2
                      : last = width + rng() % 90;  // -1 ends a list
          }
          if (kind == Kind::kOutside && rng() % 11 == 0) std::swap(first, last);
          runs.push_back(static_cast<int32_t>(first));
          runs.push_back(static_cast<int32_t>(last));
          x = end + 1 + (kind == Kind::kTouching ? 0 : 1 + rng() % (2 * mean_gap + 1));
        }
        if (kind == Kind::kUnsorted && runs.size() >= 4) {
          // Swaps whole pairs, each with a random one at or after it, so the runs stay intact and
          // only their order changes.
          for (size_t i = 0; i + 2 < runs.size(); i += 2) {
            const size_t j = (rng() % ((runs.size() - i) / 2)) * 2 + i;
            std::swap(runs[i], runs[j]);
            std::swap(runs[i + 1], runs[j + 1]);
          }
        }
        runs.push_back(kRLEEnd);
        runs.push_back(kRLEEnd);
        const Filled expected = set_each_pixel(runs, width);
        Bytes line(expected.line.size());
        EXPECT_EQ(RstDecodeRLE::fill_line(runs.data(), runs.size() * 4, width, line.data()),
                  expected.sound);
        EXPECT_EQ(line, expected.line);
      }
    }
  }
}

TEST(RstDecodeRLE, RunOutsideTheLineIsClampedAndReported) {
  std::vector<int32_t> runs = {12, 99999, -1, -1};
  Bytes bytes(runs.size() * 4);
  std::memcpy(bytes.data(), runs.data(), bytes.size());
  RstTestSource::Config c;
  c.header = bilevel(16, 1, RstEncodeType::kRunLength);
  c.lines = {bytes};
  c.line_bytes = 16;
  RstRead* in = RstTestSource::create(std::move(c));
  RstRead* dec = RstDecodeRLE::create(in);
  ASSERT_NE(dec, nullptr);
  RstTestReportScope reports;
  Bytes line(dec->line_bytes());
  // Clamping does not fail the read: the full 2 bytes arrive, with 99999 cut to 15, and a single
  // message reports it.
  EXPECT_EQ(dec->read(line.data()), 2u);
  EXPECT_EQ(line, (Bytes{0x00, 0x0F}));
  ASSERT_EQ(reports.messages().size(), 1u);
  EXPECT_EQ(reports.messages()[0].code, 4);
  dec->end();
}

// The decoder takes run-length lines, so a raw input is a link error and remains the caller's to
// end.
TEST(RstDecodeRLE, CreateRefusesUnsuitableInputs) {
  RstTestReportScope reports;
  RstRead* in = source(bilevel(8, 1), {});
  EXPECT_EQ(RstDecodeRLE::create(in), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstDecodeRLE::create()"));
  in->end();
  EXPECT_EQ(RstDecodeRLE::create(nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstDecodeRLE::create()"));
}

TEST(RstEncodeRLE, RoundTripThroughDecodeRLEClearsBitsBeyondTheWidth) {
  std::mt19937 rng(9);
  for (uint32_t width : {1u, 7u, 9u, 64u, 100u, 1729u}) {
    SCOPED_TRACE(width);
    std::vector<Bytes> lines(12, Bytes((width + 7) / 8));
    for (Bytes& l : lines) {
      for (uint8_t& b : l) b = static_cast<uint8_t>(rng() % 5 == 0 ? 0xFF : rng());
    }
    // Each create takes the node made by the inner call. As create returns null for a null input,
    // a refusal by the encoder would also show in the check below.
    RstRead* dec = RstDecodeRLE::create(RstEncodeRLE::create(source(bilevel(width, 12), lines)));
    ASSERT_NE(dec, nullptr);
    EXPECT_EQ(RstHeader(*dec).encode_type, RstEncodeType::kRaw);
    for (Bytes& want : lines) {
      // Keeps the top width % 8 bits of the last byte, for 100 pixels 4 bits or 0xF0. Widths of
      // whole bytes are left out because a shift by 8 would clear a byte full of pixels.
      if (width % 8) want.back() &= static_cast<uint8_t>(0xFF << (8 - width % 8));
      Bytes got(dec->line_bytes());
      ASSERT_EQ(dec->read(got.data()), want.size());
      EXPECT_EQ(got, want);
    }
    dec->end();
  }
}

}  // namespace
