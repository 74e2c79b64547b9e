/*
 * Checks rectangle clips and the single column and line clips on raw input: what they refuse, when
 * they return the input itself, and which bytes they deliver. Most tests build a source from a
 * header, put a clip on it and compare the lines read with the matching part of the source's
 * pattern lines. When create fails or returns the input, the test ends the source itself;
 * otherwise it ends the clip.
 */
#include "raster/geometry/RstClip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/geometry/RstClipHeight.h"
#include "raster/geometry/RstClipWidth.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<Bytes>;

const RstColorType* kInk = RstColorType::gray_reverse();

RstTestSource* source(const RstHeader& h, RstTestLog* log = nullptr) {
  return RstTestSource::create(h, log);
}

// Pixel x of a packed 1-bit line.
int bit(const Bytes& line, uint32_t x) { return (line[x / 8] >> (7 - x % 8)) & 1; }

// The text tells which stage has to refuse the rectangle, since the column clip, the line clip and
// RstClip report under their own names.
struct ErrorCase {
  std::string name;
  RstHeader header;
  uint32_t x, y, w, h;
  int code;
  std::string text;
};

// The two MMR cases differ in the stage reached: x 0 with w 20 keeps the full width, so the line
// clip is the one to refuse, while y 0 with h 10 keeps all lines and leaves the refusal to the
// column clip.
TEST(RstClip, RefusesWhatItCannotClipWithTheStagesCode) {
  const std::vector<ErrorCase> cases = {
      {"x at the width", RstHeader(20, 10, 1, 1, 0, kInk), 20, 0, 5, 5, RST_STATUS_BAD_ARGUMENT,
       "RstClipWidth::create()"},
      {"y at the height", RstHeader(20, 10, 1, 1, 0, kInk), 0, 10, 5, 5, RST_STATUS_BAD_ARGUMENT,
       "RstClipHeight::create()"},
      {"w of 0", RstHeader(20, 10, 8, 1), 1, 1, 0, 5, RST_STATUS_BAD_ARGUMENT,
       "RstClipWidth::create()"},
      {"h of 0", RstHeader(20, 10, 8, 1), 1, 1, 5, 0, RST_STATUS_BAD_ARGUMENT,
       "RstClipHeight::create()"},
      {"1 bit with 3 samples", RstHeader(20, 10, 1, 3), 1, 1, 5, 5, RST_STATUS_NOT_SUPPORTED,
       "RstClipWidth::create()"},
      {"4 bits", RstHeader(20, 10, 4, 1), 1, 1, 5, 5, RST_STATUS_NOT_SUPPORTED,
       "RstClipWidth::create()"},
      {"MMR with a line window", RstHeader(20, 10, 1, 1, RstEncodeType::kMMR, kInk), 0, 1, 20, 5,
       RST_STATUS_BAD_LINK, "RstClipHeight::create()"},
      {"MMR keeping every line", RstHeader(20, 10, 1, 1, RstEncodeType::kMMR, kInk), 3, 0, 5, 10,
       RST_STATUS_BAD_LINK, "RstClipWidth::create()"},
      {"N-bit run-length of 4 bits", RstHeader(20, 10, 4, 1, RstEncodeType::kRunLengthN), 3, 0, 5,
       10, RST_STATUS_BAD_LINK, "RstClip::create()"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    RstTestSource* in = source(c.header);
    EXPECT_EQ(RstClip::create(in, c.x, c.y, c.w, c.h), nullptr);
    ASSERT_FALSE(reports.errors().empty());
    // Only the first error is compared; further ones would not fail the test.
    EXPECT_EQ(reports.errors()[0].code, c.code);
    EXPECT_EQ(reports.errors()[0].text, c.text);
    EXPECT_TRUE(in->outputs().empty());  // the input is the caller's again, alone
    in->end();
  }
  RstTestReportScope reports;
  // Without a node no stage is reached, so the error carries the name of RstClip.
  EXPECT_EQ(RstClip::create(nullptr, 0, 0, 1, 1), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstClip::create()"));
}

// MMR is in the list because a real window on it is refused; a rectangle that cuts nothing has to
// pass whatever the coding.
TEST(RstClip, WholeImageRectangleIsTheInputItself) {
  RstTestReportScope reports;
  for (const RstHeader& h :
       {RstHeader(20, 10, 1, 1, 0, kInk), RstHeader(20, 10, 1, 1, RstEncodeType::kMMR, kInk),
        RstHeader(20, 10, 8, 3, 0, RstColorType::rgb())}) {
    RstTestSource* in = source(h);
    EXPECT_EQ(RstClip::create(in, 0, 0, 20, 10), in);
    // A rectangle larger than the image counts as the whole image too.
    EXPECT_EQ(RstClip::create(in, 0, 0, 1000, 1000), in);
    EXPECT_TRUE(in->outputs().empty());
    in->end();
  }
  EXPECT_TRUE(reports.messages().empty());
}

TEST(RstClip, RectanglePastTheEdgesIsCut) {
  const RstHeader h(30, 12, 8, 1, 0, RstColorType::gray());
  const Lines all = RstTestSource::pattern_lines(h);
  // 30 - 25 leaves 5 columns and 12 - 9 leaves 3 lines of the 100 asked for.
  RstRead* clip = RstClip::create(source(h), 25, 9, 100, 100);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(RstHeader(*clip).width, 5u);
  EXPECT_EQ(RstHeader(*clip).height, 3u);
  Lines expected;
  // With one 8-bit sample per pixel, column 25 is byte 25 of the line.
  for (uint32_t y = 9; y < 12; ++y) expected.emplace_back(all[y].begin() + 25, all[y].end());
  EXPECT_EQ(rst_test_read_all(clip), expected);
  clip->end();
}

TEST(RstClip, OneBitAtABitOffsetShiftsAndClearsTheTail) {
  // 20 pixels, x = 3 and x = 8, w = 10.
  const RstHeader h(20, 4, 1, 1, 0, kInk);
  const Lines all = RstTestSource::pattern_lines(h);
  // x 3 starts inside a byte and needs a shift, x 8 starts at a byte boundary and needs none; both
  // must give the same kind of line.
  for (uint32_t x : {3u, 8u}) {
    SCOPED_TRACE(x);
    RstRead* in = source(h);
    RstRead* clip = RstClipWidth::create(in, x, 10);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->line_bytes(), 2u);
    const Lines got = rst_test_read_all(clip);
    ASSERT_EQ(got.size(), 4u);
    for (uint32_t y = 0; y < 4; ++y) {
      for (uint32_t j = 0; j < 10; ++j) EXPECT_EQ(bit(got[y], j), bit(all[y], x + j));
      // Ten pixels fill the first byte and the top 2 bits of the second, so its lower 6 bits must
      // be 0.
      EXPECT_EQ(got[y][1] & 0x3F, 0);
    }
    clip->end();
  }
}

// Each variant is given the offset that belongs to the other: 3 mod 8 is not 0, and 8 mod 8 is.
TEST(RstClip, VariantsRefuseInputTheyDoNotTake) {
  RstTestReportScope reports;
  RstTestSource* in = source(RstHeader(20, 4, 1, 1, 0, kInk));
  EXPECT_EQ(RstClipWidthBS::create(in, 3, 5), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstClipWidthBS::create()"));
  EXPECT_EQ(RstClipWidthIS::create(in, 8, 5), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstClipWidthIS::create()"));
  // 20 mod 8 is 4, which would suit the shifting clip, so the refusal comes from x lying at the
  // width.
  EXPECT_EQ(RstClipWidthIS::create(in, 20, 5), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstClipWidthIS::create()"));
  EXPECT_TRUE(in->outputs().empty());
  in->end();
}

TEST(RstClip, TwentyFourBitsCopyFromTheKeptByte) {
  const RstHeader h(10, 3, 8, 3, 0, RstColorType::rgb());
  const Lines all = RstTestSource::pattern_lines(h);
  RstRead* clip = RstClip::create(source(h), 5, 0, 4, 3);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->line_bytes(), 12u);
  const Lines got = rst_test_read_all(clip);
  ASSERT_EQ(got.size(), 3u);
  // A pixel takes 3 bytes, so pixels 5 to 8 are bytes 15 to 26, 12 in all.
  for (uint32_t y = 0; y < 3; ++y)
    EXPECT_EQ(got[y], Bytes(all[y].begin() + 15, all[y].begin() + 27));
  clip->end();
}

TEST(RstClip, HeightClipSkipsToItsWindowAndAgainAfterReset) {
  RstTestLog log;
  const RstHeader h(8, 20, 8, 1);
  const Lines all = RstTestSource::pattern_lines(h);
  RstRead* clip = RstClipHeight::create(source(h, &log), 5, 3);
  ASSERT_NE(clip, nullptr);
  const Lines first = rst_test_read_all(clip);
  EXPECT_EQ(first, Lines(all.begin() + 5, all.begin() + 8));
  // One skip on the source covers all 5 lines above the window; they are not read one by one.
  EXPECT_EQ(log.count("source", "skip"), 1);
  clip->reset();
  EXPECT_EQ(log.count("source", "reset"), 1);
  EXPECT_EQ(rst_test_read_all(clip), first);
  EXPECT_EQ(log.count("source", "skip"), 2);
  clip->reset();
  // A skip is limited to the 3 lines of the window, and the read after it finds the end although
  // the source has lines left.
  EXPECT_EQ(clip->skip(100), 3u);
  Bytes line(8);
  EXPECT_EQ(clip->read(line.data()), 0u);
  clip->end();
}

TEST(RstClip, ShortInputLineGivesNoLine) {
  RstTestSource::Config config;
  config.header = RstHeader(16, 2, 8, 1);
  // The second line has 9 of its 16 bytes. The window needs only bytes 2 to 5, which are there,
  // yet the clip takes whole input lines only and returns 0.
  config.lines = {Bytes(16, 1), Bytes(9, 2)};
  RstRead* clip = RstClipWidth::create(RstTestSource::create(config), 2, 4);
  ASSERT_NE(clip, nullptr);
  Bytes line(4);
  EXPECT_EQ(clip->read(line.data()), 4u);
  EXPECT_EQ(clip->read(line.data()), 0u);
  clip->end();
}

}  // namespace
