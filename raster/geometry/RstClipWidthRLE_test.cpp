/*
 * Feeds hand-written and random run lists to the column clips of run-length lines and compares the
 * lists that come out. Helpers turn words or 12-byte records into line bytes and wrap them in a
 * test source; a clip is then created on it, read, and checked against a literal list or against
 * the same window cut from decoded pixels. The report scope is opened before the clip is created,
 * so that warnings given during the reads are collected. Ending the clip closes a chain that was
 * built, while after a refused create the test still has to end the source itself.
 */
#include "raster/geometry/RstClipWidthRLE.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "raster/codec/RstDecodeRLE.h"
#include "raster/codec/RstEncodeRLE.h"
#include "raster/codec/RstRLELine.h"
#include "raster/codec/RstRLELineN.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/geometry/RstClip.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<Bytes>;

const RstColorType* kInk = RstColorType::gray_reverse();

Bytes words(std::vector<int32_t> w) {
  Bytes b(w.size() * 4);
  std::memcpy(b.data(), w.data(), b.size());
  return b;
}

// A tail of one to three bytes is dropped, so a wrong byte count needs its own check.
std::vector<int32_t> as_words(const Bytes& b) {
  std::vector<int32_t> w(b.size() / 4);
  std::memcpy(w.data(), b.data(), w.size() * 4);
  return w;
}

// The line size follows from the width and not from the lists, so lists of different lengths share
// one line_bytes().
RstTestSource* run_source(uint32_t width, const Lines& lines) {
  RstTestSource::Config config;
  config.header =
      RstHeader(width, static_cast<uint32_t>(lines.size()), 1, 1, RstEncodeType::kRunLength, kInk);
  config.lines = lines;
  config.line_bytes = static_cast<unsigned>(rle_line_bytes(width));
  return RstTestSource::create(std::move(config));
}

TEST(RstClipWidthRLE, CutsAndMovesRunsAndStopsBeyondTheWindow) {
  struct Case {
    std::string name;
    uint32_t width, x, w;
    std::vector<int32_t> in, out;
    uint32_t out_width;
  };
  // In the first case the window is pixels 4 to 13: run 2-5 is cut to 4-5 and moved to 0-1, run
  // 9-20 is cut to 9-13 and becomes 5-9, and run 30-31 starts beyond the window. In the third, 5 +
  // 26 - 1 = 30 lies past the last pixel 29, so the window shrinks to 25 pixels.
  const std::vector<Case> cases = {
      {"runs cut to x 4 w 10", 40, 4, 10, {2, 5, 9, 20, 30, 31, -1, -1}, {0, 1, 5, 9, -1, -1}, 10},
      {"run over the whole window", 200, 10, 10, {0, 100, -1, -1}, {0, 9, -1, -1}, 10},
      {"window past the line", 30, 5, 26, {4, 6, 28, 29, -1, -1}, {0, 1, 23, 24, -1, -1}, 25},
      {"line without runs", 30, 5, 5, {-1, -1}, {-1, -1}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    RstRead* clip = RstClipWidthRLE::create(run_source(c.width, {words(c.in)}), c.x, c.w);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(RstHeader(*clip).width, c.out_width);
    std::vector<uint8_t> line(clip->line_bytes());
    const unsigned n = clip->read(line.data());
    // A read returns the bytes used with the terminator, not line_bytes(); the rest of the buffer
    // is cut off before the lists are compared.
    EXPECT_EQ(n, c.out.size() * 4);
    line.resize(n);
    EXPECT_EQ(as_words(line), c.out);
    clip->end();
    EXPECT_TRUE(reports.messages().empty());
  }
}

// One source serves all the calls, which works only because a refused create leaves it without an
// output.
TEST(RstClipWidthRLE, RefusesWhatItDoesNotTake) {
  RstTestReportScope reports;
  RstTestSource* raw = RstTestSource::create(RstHeader(20, 2, 1, 1, 0, kInk));
  EXPECT_EQ(RstClipWidthRLE::create(raw, 3, 4), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstClipWidthRLE::create()"));
  EXPECT_EQ(RstClipWidthRLEN<uint8_t>::create(raw, 3, 4), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstClipWidthRLEN::create()"));
  // The position is tested before the encode type, so this raw input gives the argument error and
  // not the link error.
  EXPECT_EQ(RstClipWidthRLE::create(raw, 20, 4), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstClipWidthRLE::create()"));
  // A window over the whole width returns the node before its type is looked at, so even a raw
  // node passes.
  EXPECT_EQ(RstClipWidthRLE::create(raw, 0, 20), raw);
  EXPECT_TRUE(raw->outputs().empty());
  raw->end();
}

// A page of random runs, some lines malformed (overlapping, repeated,
// touching, reversed and out-of-line runs) in ways whose mended form sets the same
// pixels as the raw decoder's, which sets every run it can.
Lines random_run_lines(uint32_t width, uint32_t height, uint32_t seed, bool malformed) {
  std::mt19937 rng(seed);
  Lines lines;
  for (uint32_t y = 0; y < height; ++y) {
    std::vector<int32_t> w;
    int64_t at = rng() % 5;
    // The 4 words are the run about to be added and the terminator.
    while (at < width && w.size() + 4 < rle_line_bytes(width) / 4) {
      const int64_t len = 1 + rng() % 9;
      w.push_back(static_cast<int32_t>(at));
      w.push_back(static_cast<int32_t>(std::min<int64_t>(at + len - 1, width - 1)));
      // The next first is at least 2 past this last, which leaves the clear pixel a sound list
      // needs between runs. It is at most 13 past it.
      at += len + 1 + rng() % 12;
    }
    // Odd lines only, so sound and malformed lines alternate within a page; the changes below
    // touch a second run, hence the 4 words.
    if (malformed && y % 2 == 1 && w.size() >= 4) {
      switch (rng() % 5) {
        case 0:
          // A repeat of the first run after the second: left of an earlier
          // run, so dropped (its pixels are set already).
          w.insert(w.begin() + 4, {w[0], w[1]});
          break;
        case 1:
          // The next run starts at most 13 pixels after this one ends, so 15 more always reaches
          // into it.
          w[1] += 15;  // overlaps the next run
          break;
        case 2:
          w[w.size() - 1] = static_cast<int32_t>(width + 40);  // past the line
          break;
        case 3: {
          // A run in the middle touching the next one: they join.
          const std::size_t r = (w.size() / 2 - 1) / 2 * 2;
          // r is the even index of a first, and a run always follows it: with 5 runs r is 4, the
          // third run, whose last becomes the pixel just before the fourth.
          w[r + 1] = w[r + 2] - 1;
          break;
        }
        default:
          // A swap alone would leave a one-pixel run such as 4, 4 well formed; taking 3 off makes
          // it 4, 1.
          std::swap(w[0], w[1]), w[1] -= 3;  // reversed
          break;
      }
    }
    w.push_back(-1);
    w.push_back(-1);
    lines.push_back(words(w));
  }
  return lines;
}

// Run-length clips equal raw clips of the same page, through the run-length
// decoder and encoder, on sound and malformed lists.
TEST(RstClipWidthRLE, EqualsTheRawClipOfTheSamePage) {
  const uint32_t width = 203, height = 40;
  for (bool malformed : {false, true}) {
    for (uint32_t x : {0u, 1u, 3u, 8u, 13u, 100u, 202u}) {
      for (uint32_t w : {1u, 7u, 64u, 500u}) {
        // Here RstClipWidthRLE::create would hand back its own node, so there would be no column
        // clip to test.
        if (x == 0 && w >= width) continue;
        SCOPED_TRACE(std::to_string(x) + " " + std::to_string(w) + (malformed ? " malformed" : ""));
        RstTestReportScope reports;
        // The seed depends on the window alone, so a failing case repeats with the same page.
        const Lines page = random_run_lines(width, height, x * 31 + w, malformed);
        // The same window is cut in two orders: here runs are clipped and then decoded, below they
        // are decoded and then clipped as pixels.
        RstRead* run_clip =
            RstDecodeRLE::create(RstClip::create(run_source(width, page), x, 2, w, 20));
        RstRead* raw_clip =
            RstClip::create(RstDecodeRLE::create(run_source(width, page)), x, 2, w, 20);
        ASSERT_NE(run_clip, nullptr);
        ASSERT_NE(raw_clip, nullptr);
        EXPECT_EQ(rst_test_read_all(run_clip), rst_test_read_all(raw_clip));
        // The raw clip through the encoder gives the run lists themselves.
        RstRead* again = RstEncodeRLE::create(
            RstClip::create(RstDecodeRLE::create(run_source(width, page)), x, 2, w, 20));
        RstRead* runs = RstClip::create(run_source(width, page), x, 2, w, 20);
        // Equal pixels could still come from split or touching runs; comparing with the encoder's
        // lists also checks the form of the clipped ones.
        EXPECT_EQ(rst_test_read_all(runs), rst_test_read_all(again));
        int mended = 0;
        for (const auto& m : reports.messages()) {
          if (m.text == "RstClipWidthRLE::read() - malformed run list mended.") {
            ++mended;
            EXPECT_EQ(m.code, 4);
          }
        }
        // Two chains here clip runs, run_clip and runs. The count is a limit and not an exact
        // number because sound pages pass through here as well.
        EXPECT_LE(mended, 2);  // once per clip node
        run_clip->end();
        raw_clip->end();
        again->end();
        runs->end();
      }
    }
  }
}

TEST(RstClipWidthRLE, MalformedListIsMendedWithOneWarningPerNode) {
  RstTestReportScope reports;
  // The window is pixels 5 to 14. The search keeps runs 4-30 and 10-12, but the check of the whole
  // list finds 6-2 reversed, so the line is written afresh through the checked reader.
  const Lines lines(5, words({6, 2, 4, 30, 10, 12, -1, -1}));
  RstRead* clip = RstClipWidthRLE::create(run_source(20, lines), 5, 10);
  ASSERT_NE(clip, nullptr);
  const Lines got = rst_test_read_all(clip);
  ASSERT_EQ(got.size(), 5u);
  // Run 4-30 covers the whole window and gives 0-9; run 10-12 lies inside it and adds nothing.
  EXPECT_EQ(as_words(got[0]), (std::vector<int32_t>{0, 9, -1, -1}));
  // Five malformed lines give one message, because the node remembers which kind of warning it has
  // given.
  ASSERT_EQ(reports.messages().size(), 1u);
  EXPECT_EQ(reports.messages()[0].code, 4);
  EXPECT_EQ(reports.messages()[0].text, "RstClipWidthRLE::read() - malformed run list mended.");
  clip->end();
}

RstRLERunN run(uint32_t value, int32_t first, int32_t last) {
  return RstRLERunN::make(value, first, last);
}

// Relies on a record being exactly 12 bytes, the size by which the clip divides its byte counts.
Bytes records(const std::vector<RstRLERunN>& runs) {
  Bytes b(runs.size() * 12);
  std::memcpy(b.data(), runs.data(), b.size());
  return b;
}

RstTestSource* n_source(uint32_t width, uint32_t bits, const Lines& lines) {
  RstTestSource::Config config;
  config.header = RstHeader(width, static_cast<uint32_t>(lines.size()), bits, 1,
                            RstEncodeType::kRunLengthN, RstColorType::gray());
  config.lines = lines;
  config.line_bytes = static_cast<unsigned>(rle_line_n_bytes(width));
  return RstTestSource::create(std::move(config));
}

TEST(RstClipWidthRLEN, CutsRecordsAndKeepsTheirValues) {
  for (uint32_t bits : {8u, 16u, 32u}) {
    SCOPED_TRACE(bits);
    RstTestReportScope reports;
    // The window is pixels 2 to 5, so 0-3 becomes 0-1 and 4-10 becomes 2-3. Runs of different
    // values may touch, unlike 1-bit runs.
    const Lines lines = {records({run(7, 0, 3), run(9, 4, 10), run(0, -1, -1)}),
                         records({run(0, -1, -1)})};
    RstRead* clip = RstClip::create(n_source(12, bits, lines), 2, 0, 4, 2);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(RstHeader(*clip).width, 4u);
    // Room for one record per kept pixel and the terminator: (4 + 1) * 12.
    EXPECT_EQ(clip->line_bytes(), 60u);
    const Lines got = rst_test_read_all(clip);
    ASSERT_EQ(got.size(), 2u);
    ASSERT_EQ(got[0].size(), 36u);
    EXPECT_EQ(got[0], records({run(7, 0, 1), run(9, 2, 3), run(0, -1, -1)}));
    EXPECT_EQ(got[1].size(), 12u);
    clip->end();
    EXPECT_TRUE(reports.messages().empty());
  }
}

TEST(RstClipWidthRLEN, MalformedRecordsNeverLeaveTheLine) {
  RstTestReportScope reports;
  // Overlapping and out-of-line records, more of them than the window holds.
  std::vector<RstRLERunN> bad;
  // Twelve records start at pixel 2 and end far past the 12-pixel line, while the window of 3
  // pixels has room for 3 runs.
  for (int32_t i = 0; i < 12; ++i) bad.push_back(run(i + 1, 2, 1000));
  bad.push_back(run(0, -1, -1));
  RstRead* clip = RstClipWidthRLEN<uint8_t>::create(n_source(12, 8, {records(bad)}), 1, 3);
  ASSERT_NE(clip, nullptr);
  std::vector<uint8_t> line(clip->line_bytes());
  EXPECT_EQ(clip->read(line.data()), 24u);
  line.resize(24);
  // Only the record of value 1 remains: cut to pixels 2-3, it moves to 1-2, and the later ones
  // that overlap it do not replace its value.
  EXPECT_EQ(line, records({run(1, 1, 2), run(0, -1, -1)}));
  // A single message also shows that no run was reported as dropped for lack of room.
  ASSERT_EQ(reports.messages().size(), 1u);
  EXPECT_EQ(reports.messages()[0].text, "RstClipWidthRLEN::read() - malformed run list mended.");
  clip->end();
}

}  // namespace
