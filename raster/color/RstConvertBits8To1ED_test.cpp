/*
 * Checks both error-diffusion converters against bit patterns written as strings of 0 and 1. The
 * Floyd-Steinberg tests cover flat greys, the end of the image, reset, header values and refusals.
 * The Jarvis-Judice-Ninke tests add single-step cases whose inputs differ by one grey level, so a
 * change in a weight or in the rounding flips a visible bit. Errors travel between lines, which is
 * why a repeat after reset must match the first pass exactly.
 */
#include "raster/color/RstConvertBits8To1ED.h"

#include <gtest/gtest.h>

#include <cstring>

#include "raster/color/ColorTestKit.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

// Packs a string of 0 and 1 with the first character in the top bit and pads the last byte with
// zeros: "010" becomes the single byte 0x40.
std::vector<std::uint8_t> bits(const char* s) {
  std::vector<std::uint8_t> out((std::strlen(s) + 7) / 8, 0);
  for (std::size_t i = 0; s[i]; ++i) {
    if (s[i] == '1') out[i / 8] = static_cast<std::uint8_t>(out[i / 8] | (0x80 >> (i % 8)));
  }
  return out;
}

TEST(RstConvertBits8To1EDType1, DiffusesFlatGreyIntoAlternatingLines) {
  struct Case {
    std::uint8_t value;
    std::vector<const char*> want;
  };
  // 128 reaches the threshold at the first pixel and 127 does not, so their patterns are exact
  // opposites. For 64 the expected lines hold 8 set bits of 32, a quarter, close to 64 / 255.
  const Case cases[] = {
      {128, {"10101010", "01010101", "10101010", "01010101"}},
      {127, {"01010101", "10101010", "01010101", "10101010"}},
      {64, {"00000000", "01010101", "00000000", "01010101"}},
      {0, {"00000000", "00000000", "00000000", "00000000"}},
      {255, {"11111111", "11111111", "11111111", "11111111"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.value});
    RstRead* src = color_test_source(color_test_header(8, 4, 8, 1, RstColorType::gray()),
                                     Lines(4, std::vector<std::uint8_t>(8, c.value)));
    RstRead* ed = RstConvertBits8To1EDType1::create(src);
    ASSERT_NE(nullptr, ed);
    EXPECT_EQ(1u, ed->line_bytes());
    Lines want;
    for (const char* w : c.want) want.push_back(bits(w));
    EXPECT_EQ(want, color_test_drain(ed));
  }
}

TEST(RstConvertBits8To1EDType1, StopsAfterHeightLinesAndResetRepeats) {
  // The lines differ strongly, so errors left over from the first pass would be likely to show in
  // the second.
  Lines in = {{200, 0, 255, 100}, {10, 20, 30, 40}, {250, 250, 1, 1}};
  RstTestLog log;
  RstRead* src = color_test_source(color_test_header(4, 3, 8, 1, RstColorType::gray()), in, &log);
  std::unique_ptr<RstRead, RstEnd> ed(RstConvertBits8To1EDType1::create(src));
  ASSERT_TRUE(ed);
  Lines first;
  for (int i = 0; i < 3; ++i) first.push_back(color_test_read(ed.get()));
  EXPECT_EQ(bits("1010"), first[0]);
  // After three lines the counter equals the height, and next_line refuses without asking the
  // input again.
  EXPECT_TRUE(color_test_read(ed.get()).empty()) << "the (height + 1)-th read";
  ed->reset();
  // One reset of the node must reach the source exactly once, although the call passes through the
  // derived and the base version.
  EXPECT_EQ(1, log.count("source", "reset"));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(first[i], color_test_read(ed.get()));
}

TEST(RstConvertBits8To1EDType1, KeepsTheColourTypeAndSetsOneBit) {
  for (const RstColorType* type : {RstColorType::gray(), RstColorType::gray_reverse()}) {
    // The source has no lines because the test looks at the header and line size alone. Nine
    // pixels need (9 + 7) / 8 = 2 bytes.
    RstRead* src = color_test_source(color_test_header(9, 1, 8, 1, type), {});
    std::unique_ptr<RstRead, RstEnd> ed(RstConvertBits8To1EDType1::create(src));
    const RstHeader h(*ed);
    EXPECT_EQ(type, h.color_type);
    EXPECT_EQ(1u, h.bits_per_sample);
    EXPECT_EQ(9u, h.width);
    EXPECT_EQ(2u, ed->line_bytes());
  }
}

TEST(RstConvertBits8To1EDType1, OneBitInputIsReturnedItself) {
  RstRead* src = color_test_source(color_test_header(8, 1, 1, 1, RstColorType::gray()), {});
  // No node is built around a 1-bit input, so the test still holds the source and ends it itself.
  EXPECT_EQ(src, RstConvertBits8To1EDType1::create(src));
  src->end();
}

TEST(RstConvertBits8To1EDType1, RefusesWhatItCannotDiffuse) {
  struct Case {
    const char* name;
    RstHeader header;
    int code;
  };
  RstHeader mapped = color_test_header(8, 1, 8, 1, RstColorType::gray(), new RstColormap(8, 1, 2));
  RstHeader coded = color_test_header(8, 1, 8, 1, RstColorType::gray());
  coded.encode_type = RstEncodeType::kJPEG;
  // Each header departs from the accepted form, 8 bits with one raw sample and no colour map, in
  // one of the points create checks.
  const Case cases[] = {
      {"3 samples", color_test_header(8, 1, 8, 3, RstColorType::rgb()), RST_STATUS_BAD_LINK},
      {"16 bits", color_test_header(8, 1, 16, 1, RstColorType::gray()), RST_STATUS_BAD_LINK},
      {"colour map", mapped, RST_STATUS_BAD_LINK},
      {"coded", coded, RST_STATUS_BAD_LINK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new scope for each case keeps a report from an earlier case from satisfying this one.
    RstTestReportScope reports;
    RstRead* src = color_test_source(c.header, {});
    EXPECT_EQ(nullptr, RstConvertBits8To1EDType1::create(src));
    EXPECT_TRUE(reports.has_error(c.code, "RstConvertBits8To1EDType1::create()"));
    // A refused input is not taken over, so the caller ends it.
    src->end();
  }
  RstTestReportScope reports;
  EXPECT_EQ(nullptr, RstConvertBits8To1EDType1::create(nullptr));
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstConvertBits8To1EDType1::create()"));
}

TEST(RstConvertBits8To1EDType1, DefaultObserverThrowsAndTheInputStaysWithTheCaller) {
  RstRead* src = color_test_source(color_test_header(8, 1, 8, 3, RstColorType::rgb()), {});
  try {
    // No report scope is in place here, so the report leaves create as a thrown RstStatus, before
    // a node is built.
    RstConvertBits8To1EDType1::create(src);
    ADD_FAILURE() << "no exception";
  } catch (const RstStatus& s) {
    EXPECT_EQ(RST_STATUS_BAD_LINK, s.code());
  }
  // An empty output list shows that the failed create left nothing attached to the source.
  EXPECT_TRUE(src->outputs().empty());
  src->end();
}

TEST(RstConvertBits8To1EDType1, ShortInputLineEndsTheOutput) {
  // The second line has 2 of its 4 bytes, so the output stops after one line although the header
  // promises three.
  RstRead* src = color_test_source(color_test_header(4, 3, 8, 1, RstColorType::gray()),
                                   {{1, 2, 3, 4}, {1, 2}});
  EXPECT_EQ(1u, color_test_drain(RstConvertBits8To1EDType1::create(src)).size());
}

// `rows` lines equal to `line` through the Jarvis-Judice-Ninke converter.
Lines ed2_run(const std::vector<std::uint8_t>& line, std::uint32_t rows) {
  RstRead* src = color_test_source(color_test_header(static_cast<std::uint32_t>(line.size()), rows,
                                                     8, 1, RstColorType::gray_reverse()),
                                   Lines(rows, line));
  RstRead* ed = RstConvertBits8To1EDType2::create(src);
  EXPECT_NE(nullptr, ed);
  return color_test_drain(ed);
}

TEST(RstConvertBits8To1EDType2, DiffusesWithJarvisJudiceNinkeWeights) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> line;
    const char* want;  // first line
  };
  // The pairs one grey level apart fix the rounding. 7 x 127 / 48 is 18.5: rounded, it lifts 109
  // to 128 and sets the bit, while cutting it to 18 would leave 127 and a clear one. Flat 0 and
  // 255 leave no error, so their lines stay uniform.
  const Case cases[] = {
      {"white", std::vector<std::uint8_t>(8, 0), "00000000"},
      {"black", std::vector<std::uint8_t>(8, 255), "11111111"},
      // 128 sets its bit and leaves -127; 7 x -127 / 48 rounds to -19.
      {"grey 128 then 147: 147 - 19 = 128", {128, 147}, "11"},
      {"grey 128 then 146: 146 - 19 = 127", {128, 146}, "10"},
      // 127 leaves +127: the second pixel gets 19, the third 5 x 127 / 48 = 13.
      {"grey 127 then 109", {127, 109, 0}, "010"},
      {"grey 127 then 108", {127, 108, 0}, "000"},
      // The third pixel gets 13 from the first and 3 (7 x 19 / 48) from the second.
      {"grey 127, 0, then 112", {127, 0, 112}, "001"},
      {"grey 127, 0, then 111", {127, 0, 111}, "000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Lines out = ed2_run(c.line, 1);
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(bits(c.want), out[0]);
  }
}

TEST(RstConvertBits8To1EDType2, HandsErrorsToTheNextTwoLines) {
  // One pixel a line: 127 hands 19 (7/48) to the pixel below and 13 (5/48)
  // to the one after; a 0 holding 19 hands on 3 more.
  struct Case {
    Lines in;
    std::vector<const char*> want;
  };
  // With one pixel a line, sideways shares fall into guard cells and just the vertical ones count.
  // In the third case the last line gets 13 from the first and 3 from the second: 112 + 16 = 128
  // sets the bit, and 111 stops at 127.
  const Case cases[] = {
      {{{127}, {109}}, {"0", "1"}},
      {{{127}, {108}}, {"0", "0"}},
      {{{127}, {0}, {112}}, {"0", "0", "1"}},
      {{{127}, {0}, {111}}, {"0", "0", "0"}},
  };
  for (const Case& c : cases) {
    RstRead* src = color_test_source(
        color_test_header(1, static_cast<std::uint32_t>(c.in.size()), 8, 1, RstColorType::gray()),
        c.in);
    Lines want;
    for (const char* w : c.want) want.push_back(bits(w));
    EXPECT_EQ(want, color_test_drain(RstConvertBits8To1EDType2::create(src)));
  }
}

TEST(RstConvertBits8To1EDType2, KeepsTheMeanInkOfARamp) {
  // A width of 512 is a multiple of 8, so the output has no padding bits and counting the ones in
  // whole bytes counts pixels.
  const std::uint32_t w = 512, h = 128;
  Lines in(h, std::vector<std::uint8_t>(w));
  double grey = 0;
  for (std::uint32_t j = 0; j < h; ++j)
    for (std::uint32_t i = 0; i < w; ++i) {
      // The ramp runs from 0 at the left edge to 255 at the right, so it passes through the whole
      // grey range in each line.
      in[j][i] = static_cast<std::uint8_t>(i * 255 / (w - 1));
      grey += in[j][i];
    }
  RstRead* src = color_test_source(color_test_header(w, h, 8, 1, RstColorType::gray_reverse()), in);
  const Lines out = color_test_drain(RstConvertBits8To1EDType2::create(src));
  ASSERT_EQ(h, out.size());
  double ink = 0;
  for (const auto& row : out)
    for (std::uint8_t b : row) ink += __builtin_popcount(b);
  // Compares the share of set bits with the mean grey divided by 255. Some drift is expected from
  // rounded shares and from errors dropped at the edges; 0.01 of 65536 pixels allows about 655.
  EXPECT_NEAR(grey / 255 / (w * h), ink / (w * h), 0.01);
}

TEST(RstConvertBits8To1EDType2, Width10GivesTwoByteRowsWithClearPadBits) {
  const Lines out = ed2_run(std::vector<std::uint8_t>(10, 255), 5);
  ASSERT_EQ(5u, out.size());
  // Comparing whole bytes checks the padding too: ten ones pack to 0xFF 0xC0, with the low 6 bits
  // clear.
  for (const auto& row : out) EXPECT_EQ(bits("1111111111"), row);
}

TEST(RstConvertBits8To1EDType2, StopsAfterHeightLinesAndResetRepeats) {
  Lines in = {{200, 0, 255, 100, 90}, {10, 20, 30, 40, 50}, {250, 250, 1, 1, 128}};
  RstRead* src = color_test_source(color_test_header(5, 3, 8, 1, RstColorType::gray()), in);
  std::unique_ptr<RstRead, RstEnd> ed(RstConvertBits8To1EDType2::create(src));
  ASSERT_TRUE(ed);
  Lines first;
  for (int i = 0; i < 3; ++i) first.push_back(color_test_read(ed.get()));
  EXPECT_TRUE(color_test_read(ed.get()).empty()) << "the (height + 1)-th read";
  // After three lines two error rows still hold shares meant for lines four and five. Without
  // clearing them, the second pass would start from those values and could differ from the first.
  ed->reset();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(first[i], color_test_read(ed.get()));
  const RstHeader h(*ed);
  EXPECT_EQ(1u, h.bits_per_sample);
  EXPECT_EQ(RstColorType::gray(), h.color_type);
}

TEST(RstConvertBits8To1EDType2, CreateRefusals) {
  {
    RstRead* one_bit = color_test_source(color_test_header(8, 1, 1, 1, RstColorType::gray()), {});
    // The same pointer comes back, so the test remains responsible for ending it.
    EXPECT_EQ(one_bit, RstConvertBits8To1EDType2::create(one_bit));
    one_bit->end();
  }
  RstHeader coded = color_test_header(8, 1, 8, 1, RstColorType::gray());
  coded.encode_type = RstEncodeType::kJPEG;
  struct Case {
    const char* name;
    RstHeader header;
  };
  // The cases share one expected code, so the table carries just a name and a header.
  const Case cases[] = {
      {"3 samples", color_test_header(8, 1, 8, 3, RstColorType::rgb())},
      {"16 bits", color_test_header(8, 1, 16, 1, RstColorType::gray())},
      {"colour map", color_test_header(8, 1, 8, 1, RstColorType::gray(), new RstColormap(8, 1, 2))},
      {"coded", coded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    color_test_expect_refused(
        c.header, [](RstRead* in) { return RstConvertBits8To1EDType2::create(in); },
        RST_STATUS_BAD_LINK, "RstConvertBits8To1EDType2::create()");
  }
  // Null is checked last, with its own scope, because it reports BAD_ARGUMENT and there is no
  // source to build or end.
  RstTestReportScope reports;
  EXPECT_EQ(nullptr, RstConvertBits8To1EDType2::create(nullptr));
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstConvertBits8To1EDType2::create()"));
}

}  // namespace
