/*
 * Checks the horizontal and vertical mirrors on small hand-worked lines, on random lines against a
 * simple pixel model, and on input they must refuse. Sources from the test kit feed a mirror, and
 * drain or all_runs collects its output for comparison. Mirroring twice must restore the input,
 * and raw and run-length forms of one image must agree. After a refusal the tests also look for
 * the reported code and text, and several check that the source has no output left attached before
 * ending it themselves.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "raster/codec/RstRLELine.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/geometry/RstGeometryTestImages.h"
#include "raster/geometry/RstMirrorX.h"
#include "raster/geometry/RstMirrorXRLE.h"
#include "raster/geometry/RstMirrorY.h"

namespace {

using namespace geometry_test;
// The image mirrored left to right, pixel by pixel.
Lines mirrored(const Lines& in, uint32_t w, uint32_t bpp) {
  // Builds a second buffer rather than swapping in place, so it shares no logic with the code
  // under test. Bits beyond the width stay 0 in the new line, which is also what RstMirrorX1
  // leaves there.
  Lines out;
  for (const Bytes& line : in) {
    Bytes o(line.size());
    for (uint32_t j = 0; j < w; ++j) {
      if (bpp == 1) {
        set_pixel(o, j, bpp, pixel(line, w - 1 - j, bpp));
      } else {
        const uint32_t n = bpp / 8;
        std::memcpy(o.data() + j * n, line.data() + (w - 1 - j) * n, n);
      }
    }
    out.push_back(o);
  }
  return out;
}

TEST(RstMirrorX, OneBitLineOfTenPixelsShiftsAndClearsTheTail) {
  const RstHeader h(10, 2, 1, 1, 0, kInk);
  // Both lines have only pixel 0 set, but the second also has its six unused tail bits set.
  // Reversal moves those bits to the head of byte 0, where the shift by 6 must push them out, so
  // both lines give 00 40.
  const Lines got = drain(RstMirrorX::create(source(h, {{0x80, 0x00}, {0x80, 0x3F}})));
  EXPECT_EQ(got, (Lines{{0x00, 0x40}, {0x00, 0x40}}));
}

TEST(RstMirrorX, OneBitLineOfSixteenPixelsIsOnlyReversed) {
  const RstHeader h(16, 1, 1, 1, 0, kInk);
  // The width is a multiple of 8, so no shift follows: 0F reversed is F0 and comes first, while 81
  // reads the same both ways.
  EXPECT_EQ(drain(RstMirrorX::create(source(h, {{0x81, 0x0F}}))), (Lines{{0xF0, 0x81}}));
}

TEST(RstMirrorX, TwentyFourBitPixelsKeepTheirByteOrder) {
  const RstHeader h(3, 1, 8, 3, 0, RstColorType::rgb());
  EXPECT_EQ(drain(RstMirrorX::create(source(h, {{1, 2, 3, 4, 5, 6, 7, 8, 9}}))),
            (Lines{{7, 8, 9, 4, 5, 6, 1, 2, 3}}));
}

TEST(RstMirrorX, EveryVariantEqualsThePixelModelAndTwoMirrorsGiveTheInputBack) {
  struct Case {
    uint32_t bits, samples;
  };
  for (auto [bits, samples] :
       {std::pair{1u, 1u}, {8u, 1u}, {8u, 2u}, {8u, 3u}, {8u, 4u}, {8u, 5u}}) {
    // The widths lie on and around byte boundaries: 1 and 7 fit in a single byte, 8 fills it, and
    // 9, 33 and 100 leave a partly used last byte.
    for (uint32_t w : {1u, 7u, 8u, 9u, 33u, 100u}) {
      SCOPED_TRACE(std::to_string(bits * samples) + " bits, width " + std::to_string(w));
      const RstHeader hd(w, 5, bits, samples, 0, bits == 1 ? kInk : nullptr);
      const Lines in = random_lines(hd, w);
      const Lines once = drain(RstMirrorX::create(source(hd, random_lines(hd, w, true))));
      EXPECT_EQ(once, mirrored(in, w, bits * samples));
      // For 1-bit lines this holds only if the unused tail bits of `in` are 0, because the mirror
      // clears them.
      EXPECT_EQ(drain(RstMirrorX::create(RstMirrorX::create(source(hd, in)))), in);
    }
  }
}

TEST(RstMirrorX, PicksTheVariantOrRefusesTheForm) {
  struct Case {
    std::string name;
    RstHeader header;
    // Null in the rows that must be refused; `code` is then the status expected in the report.
    bool (*is)(RstRead*);
    int code;
  };
  const std::vector<Case> cases = {
      {"1 bit", RstHeader(9, 2, 1, 1, 0, kInk),
       [](RstRead* n) { return dynamic_cast<RstMirrorX1*>(n) != nullptr; }, 0},
      {"grey", RstHeader(9, 2, 8, 1),
       [](RstRead* n) { return dynamic_cast<RstMirrorX8*>(n) != nullptr; }, 0},
      {"RGB", RstHeader(9, 2, 8, 3),
       [](RstRead* n) { return dynamic_cast<RstMirrorX24*>(n) != nullptr; }, 0},
      {"32 bits", RstHeader(9, 2, 8, 4),
       [](RstRead* n) { return dynamic_cast<RstMirrorX32*>(n) != nullptr; }, 0},
      {"8 bits x 2 samples", RstHeader(9, 2, 8, 2),
       [](RstRead* n) { return dynamic_cast<RstMirrorXany*>(n) != nullptr; }, 0},
      {"run-length", RstHeader(9, 2, 1, 1, RstEncodeType::kRunLength, kInk),
       [](RstRead* n) { return dynamic_cast<RstMirrorXRLE*>(n) != nullptr; }, 0},
      {"16 bits", RstHeader(9, 2, 16, 1), nullptr, RST_STATUS_NOT_SUPPORTED},
      {"1 bit x 3 samples", RstHeader(9, 2, 1, 3), nullptr, RST_STATUS_NOT_SUPPORTED},
      {"MMR", RstHeader(9, 2, 1, 1, RstEncodeType::kMMR, kInk), nullptr, RST_STATUS_NOT_SUPPORTED},
      {"N-bit run-length", RstHeader(9, 2, 8, 1, RstEncodeType::kRunLengthN), nullptr,
       RST_STATUS_NOT_SUPPORTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    RstTestSource::Config config;
    config.header = c.header;
    // A run-length line can't be filled with zero bytes like the raw ones, as (0, 0) would be a
    // run on pixel 0. Eight FF bytes read as the int32 pair (-1, -1).
    config.lines.assign(2, c.header.encode_type == RstEncodeType::kRunLength
                               ? Bytes(8, 0xFF)
                               : Bytes(c.header.raw_line_bytes(), 0));
    RstTestSource* in = RstTestSource::create(config);
    RstRead* m = RstMirrorX::create(in);
    if (c.is) {
      ASSERT_NE(m, nullptr);
      EXPECT_TRUE(c.is(m));
      RstHeader a(*m);
      EXPECT_TRUE(a.same_format(c.header));
      // Ending the mirror is enough here; in the refusal branch the source was never linked, so
      // the test ends it directly.
      m->end();
    } else {
      EXPECT_EQ(m, nullptr);
      // The report must carry the text of RstMirrorX::create, since no variant was called for
      // these forms.
      EXPECT_TRUE(reports.has_error(c.code, "RstMirrorX::create()"));
      EXPECT_TRUE(in->outputs().empty());
      in->end();
    }
  }
  // A fresh scope, so that errors reported by the table rows can't satisfy the null check.
  RstTestReportScope reports;
  EXPECT_EQ(RstMirrorX::create(nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstMirrorX::create()"));
}

TEST(RstMirrorX, VariantsRefuseOtherInputWithTheirOwnText) {
  struct Case {
    std::string text;
    RstRead* (*make)(RstRead*);
    RstHeader header;
  };
  // Each row pairs a variant with a header that it doesn't take. The code is RST_STATUS_BAD_LINK
  // here, whereas RstMirrorX::create answers RST_STATUS_NOT_SUPPORTED when no variant fits.
  const std::vector<Case> cases = {
      {"RstMirrorX1::create()", RstMirrorX1::create, RstHeader(9, 2, 8, 1)},
      {"RstMirrorX8::create()", RstMirrorX8::create, RstHeader(9, 2, 8, 3)},
      {"RstMirrorX24::create()", RstMirrorX24::create, RstHeader(9, 2, 1, 1)},
      {"RstMirrorX32::create()", RstMirrorX32::create, RstHeader(9, 2, 8, 3)},
      {"RstMirrorXany::create()", RstMirrorXany::create, RstHeader(9, 2, 16, 2)},
      {"RstMirrorXRLE::create()", RstMirrorXRLE::create, RstHeader(9, 2, 1, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RstTestReportScope reports;
    RstTestSource* in = RstTestSource::create(c.header);
    EXPECT_EQ(c.make(in), nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, c.text));
    EXPECT_EQ(c.make(nullptr), nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, c.text));
    EXPECT_TRUE(in->outputs().empty());
    in->end();
  }
}

// The second line has 9 of its 16 bytes. The mirror can still be created, because it reads nothing
// ahead, and the fault only shows as a 0 from the second read.
TEST(RstMirrorX, ShortInputLineGivesNoLine) {
  RstTestSource::Config config;
  config.header = RstHeader(16, 2, 8, 1);
  config.lines = {Bytes(16, 1), Bytes(9, 2)};
  RstRead* m = RstMirrorX::create(RstTestSource::create(config));
  ASSERT_NE(m, nullptr);
  Bytes line(16);
  EXPECT_EQ(m->read(line.data()), 16u);
  EXPECT_EQ(m->read(line.data()), 0u);
  m->end();
}

TEST(RstMirrorXRLE, ReversesRunsAndKeepsEmptyLinesEmpty) {
  const std::vector<Runs> out =
      all_runs(RstMirrorXRLE::create(runs_source(20, {{0, 4, 10, 10}, {}, {19, 19}})));
  // With width 20 a run (first, last) becomes (19 - last, 19 - first): (10, 10) gives (9, 9) and
  // (0, 4) gives (15, 19). The order of the runs is reversed too, so that the list still ascends.
  EXPECT_EQ(out, (std::vector<Runs>{{9, 9, 15, 19}, {}, {0, 0}}));
}

// A 4960-pixel line of 2480 one-pixel runs mirrors whole: the line is sized
// from the width, not 1024 bytes.
TEST(RstMirrorXRLE, WidestLineOfAPageMirrorsWhole) {
  Runs runs;
  // Runs on every even pixel are the most a line of this width can hold, each kept apart from the
  // next by one clear pixel.
  for (int32_t x = 0; x < 4960; x += 2) {
    runs.push_back(x);
    runs.push_back(x);
  }
  RstRead* m = RstMirrorX::create(runs_source(4960, {runs}));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->line_bytes(), 2480u * 8 + 8);
  const std::vector<Runs> out = all_runs(m);
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(out[0].size(), 4960u);
  // The last input run, on pixel 4958, comes out first at 4959 - 4958 = 1; the run on pixel 0
  // comes out last, at 4959.
  EXPECT_EQ(out[0][0], 1);
  EXPECT_EQ(out[0][4959], 4959);
}

TEST(RstMirrorXRLE, MalformedRunListIsMendedInsideTheLine) {
  RstTestReportScope reports;
  const std::vector<Runs> out =
      all_runs(RstMirrorXRLE::create(runs_source(10, {{5, 40, 2, 3, 9, 1, 12, 12}})));
  // Only the first run survives, cut at the right edge to (5, 9), which mirrors to (0, 4). Of the
  // others, (2, 3) goes backwards, (9, 1) ends before it starts and (12, 12) lies outside the 10
  // pixels.
  EXPECT_EQ(out, (std::vector<Runs>{{0, 4}}));
  ASSERT_FALSE(reports.messages().empty());
  EXPECT_EQ(reports.messages()[0].code, 4);
}

TEST(RstMirrorXRLE, EqualsTheRawMirrorOnDecodedLines) {
  for (uint32_t w : {1u, 9u, 33u, 100u}) {
    SCOPED_TRACE(w);
    const RstHeader hd(w, 37, 1, 1, 0, kInk);
    // Both forms are made from the same pixels and drain yields comparable lines for each, so any
    // difference comes from the mirrors.
    const Lines in = random_lines(hd, w);
    EXPECT_EQ(drain(RstMirrorX::create(run_length_source(hd, in))),
              drain(RstMirrorX::create(source(hd, in))));
    EXPECT_EQ(drain(RstMirrorX::create(RstMirrorX::create(run_length_source(hd, in)))), in);
  }
}

TEST(RstMirrorY, RawLinesReadBackLastLineFirst) {
  const RstHeader hd(2, 3, 8, 1);
  RstRead* m = RstMirrorY::create(source(hd, {{1, 1}, {2, 2}, {3, 3}}));
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(RstHeader(*m).same_format(hd));
  EXPECT_EQ(drain(m), (Lines{{3, 3}, {2, 2}, {1, 1}}));
}

TEST(RstMirrorY, EveryFormTwiceGivesTheInputBack) {
  // 16-bit samples belong here although RstMirrorX refuses them: a vertical mirror moves whole
  // lines and never looks inside a pixel.
  for (auto [bits, samples] : {std::pair{1u, 1u}, {8u, 1u}, {8u, 3u}, {8u, 4u}, {16u, 1u}}) {
    SCOPED_TRACE(bits * samples);
    const RstHeader hd(13, 9, bits, samples, 0, bits == 1 ? kInk : nullptr);
    const Lines in = random_lines(hd, bits + samples);
    const Lines once = drain(RstMirrorY::create(source(hd, in)));
    EXPECT_EQ(once, Lines(in.rbegin(), in.rend()));
    EXPECT_EQ(drain(RstMirrorY::create(RstMirrorY::create(source(hd, in)))), in);
  }
}

TEST(RstMirrorY, RunLengthLinesReadBackLastLineFirst) {
  RstRead* m = RstMirrorY::create(runs_source(20, {{0, 4}, {}, {3, 3, 8, 19}}));
  // The raw entry point has to pass run-length input on to RstMirrorYRLE.
  ASSERT_NE(dynamic_cast<RstMirrorYRLE*>(m), nullptr);
  // The lines differ in length and one is empty, so the order below comes out right only if the
  // index of line starts is right. For width 20 the line size is 10 x 8 + 8 = 88 bytes.
  EXPECT_EQ(m->line_bytes(), rle_line_bytes(20));
  EXPECT_EQ(all_runs(m), (std::vector<Runs>{{3, 3, 8, 19}, {}, {0, 4}}));
  const RstHeader hd(45, 11, 1, 1, 0, kInk);
  const Lines in = random_lines(hd, 4);
  EXPECT_EQ(drain(RstMirrorY::create(run_length_source(hd, in))), Lines(in.rbegin(), in.rend()));
}

TEST(RstMirrorY, RefusesCodedLinksAndShortInput) {
  RstTestReportScope reports;
  RstTestSource* jpeg = RstTestSource::create(RstHeader(8, 4, 8, 1, RstEncodeType::kJPEG));
  EXPECT_EQ(RstMirrorY::create(jpeg), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstMirrorY::create()"));
  EXPECT_TRUE(jpeg->outputs().empty());
  jpeg->end();
  EXPECT_EQ(RstMirrorY::create(nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstMirrorY::create()"));
  EXPECT_EQ(RstMirrorYRLE::create(nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstMirrorYRLE::create()"));

  RstTestSource::Config config;
  config.header = RstHeader(16, 3, 8, 1);
  // The middle line is short. The vertical mirror reads everything while it is being created, so
  // create itself fails, unlike the horizontal mirror, which fails at the read.
  config.lines = {Bytes(16, 1), Bytes(9, 2), Bytes(16, 3)};
  RstTestSource* in = RstTestSource::create(config);
  EXPECT_EQ(RstMirrorY::create(in), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstMirrorY::initiate()"));
  in->end();

  RstTestSource::Config runs;
  runs.header = RstHeader(16, 3, 1, 1, RstEncodeType::kRunLength, kInk);
  // One line for a height of 3: the second read returns 0. The error carries the RstMirrorYRLE
  // text even though creation went through RstMirrorY.
  runs.lines = {runs_line({1, 2})};
  in = RstTestSource::create(runs);
  EXPECT_EQ(RstMirrorY::create(in), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstMirrorYRLE::initiate()"));
  EXPECT_TRUE(in->outputs().empty());
  in->end();
}

TEST(RstMirrorY, ImageTooLargeForOneBufferIsRefusedAtCreate) {
  RstTestReportScope reports;
  RstTestSource::Config config;
  // A line takes 2^26 bytes and the image 2^50. No lines are configured because the size must be
  // refused before the first one is read.
  config.header = RstHeader(1u << 24, 1u << 24, 8, 4);
  RstTestSource* in = RstTestSource::create(config);
  EXPECT_EQ(RstMirrorY::create(in), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_NO_MEMORY, "RstMirrorY::initiate()"));
  EXPECT_TRUE(in->outputs().empty());
  in->end();
}

TEST(RstMirror, SkipPastTheEndGivesTheLinesLeftAndResetStartsAgain) {
  // Width 19 leaves three pixels in the last byte, so the 1-bit shift is exercised as well.
  const RstHeader hd(19, 5, 1, 1, 0, kInk);
  const Lines in = random_lines(hd, 12);
  const Lines flipped(in.rbegin(), in.rend());
  {
    SCOPED_TRACE("raw vertical");
    // The vertical mirrors answer skip and reset from their own counter, the horizontal ones pass
    // both to the input; the same expectations are applied to all four.
    expect_skip_and_reset(RstMirrorY::create(source(hd, in)), flipped);
  }
  {
    SCOPED_TRACE("run-length vertical");
    expect_skip_and_reset(RstMirrorY::create(run_length_source(hd, in)), flipped);
  }
  {
    SCOPED_TRACE("raw horizontal");
    expect_skip_and_reset(RstMirrorX::create(source(hd, in)), mirrored(in, 19, 1));
  }
  {
    SCOPED_TRACE("run-length horizontal");
    expect_skip_and_reset(RstMirrorX::create(run_length_source(hd, in)), mirrored(in, 19, 1));
  }
}

}  // namespace
