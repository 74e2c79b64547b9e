/*
 * Runs small in-memory images through the inverting stages and compares the drained lines byte for
 * byte. The plain inversion is checked on raw and run-length lines, alone and applied twice. The
 * gray and RGB reversals must also change the colour type in the header. The refusal tables pin
 * down which stage reports a bad input and with which code.
 */
#include "raster/color/RstPixelNot.h"

#include <gtest/gtest.h>

#include <cstring>

#include "raster/color/ColorTestKit.h"
#include "raster/color/RstReverseGray.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/pixelops/testing/RunLengthTestLine.h"

namespace {

// Run-length lines go with 1 bit and one channel here; a test that needs another depth changes the
// field afterwards.
RstHeader rle_header(std::uint32_t width, std::uint32_t height, const RstColorType* type) {
  RstHeader h(width, height, 1, 1, RstEncodeType::kRunLength, type);
  return h;
}

// Ten 1-bit pixels take two bytes, so the second byte has two pixel bits and six pad bits. 0x40 is
// 01 followed by zeros and becomes 0xBF, 10 followed by ones: the pad bits flip too.
TEST(RstPixelNot, InvertsRawLinesPadBitsIncluded) {
  RstRead* src = color_test_source(color_test_header(10, 2, 1, 1, RstColorType::gray()),
                                   {{0xF0, 0x40}, {0x00, 0xFF}});
  RstRead* node = RstPixelNot::create(src);
  ASSERT_NE(nullptr, node);
  EXPECT_EQ((Lines{{0x0F, 0xBF}, {0xFF, 0x00}}), color_test_drain(node));
}

TEST(RstPixelNot, InvertingTwiceIsTheIdentity) {
  const Lines raw = {{1, 2, 3, 250, 0, 77}, {255, 128, 64, 32, 16, 8}};
  // The lines cover the edges of run handling: no run, one run over the full width, a run that
  // ends before the line does, a single last pixel, and runs one pixel apart. The last line, {3,
  // 3, 5, 5, 7, 8}, turns into four runs, {0, 2, 4, 4, 6, 6, 9, 9}, so a complement can need more
  // runs than its source.
  const Lines rle = {run_length_test_line({}), run_length_test_line({0, 9}),
                     run_length_test_line({0, 2, 5, 6}), run_length_test_line({9, 9}),
                     run_length_test_line({3, 3, 5, 5, 7, 8})};
  struct Case {
    const char* name;
    RstHeader header;
    Lines lines;
  };
  const Case cases[] = {
      {"raw 8-bit RGB", color_test_header(2, 2, 8, 3, RstColorType::rgb()), raw},
      {"run-length", rle_header(10, 5, RstColorType::gray_reverse()), rle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstRead* src = color_test_source(c.header, c.lines);
    RstRead* once = RstPixelNot::create(src);
    ASSERT_NE(nullptr, once);
    RstRead* twice = RstPixelNot::create(once);
    ASSERT_NE(nullptr, twice);
    // The second node sees the first one's header, so the encoding must survive both for the same
    // kind of inversion to be chosen again.
    EXPECT_EQ(c.header.encode_type, RstHeader(*twice).encode_type);
    EXPECT_EQ(c.lines, color_test_drain(twice));
  }
}

// Runs are pairs of first and last pixel, both inclusive. In a line of width 10, {0, 2, 5, 6}
// leaves the gaps 3 to 4 and 7 to 9; the end of the last gap comes from the header's width, not
// from the line.
TEST(RstPixelNot, RunLengthLinesGetTheirComplement) {
  RstRead* src = color_test_source(
      rle_header(10, 3, RstColorType::gray_reverse()),
      {run_length_test_line({}), run_length_test_line({0, 9}), run_length_test_line({0, 2, 5, 6})});
  EXPECT_EQ((Lines{run_length_test_line({0, 9}), run_length_test_line({}),
                   run_length_test_line({3, 4, 7, 9})}),
            color_test_drain(RstPixelNot::create(src)));
}

TEST(RstPixelNot, RefusesColourMapsAndOtherCodes) {
  RstHeader mmr = color_test_header(8, 1, 1, 1, RstColorType::gray());
  mmr.encode_type = RstEncodeType::kMMR;
  // The 8-bit run-length header passes the encoding test in RstPixelNot::create() and is refused
  // one level down, which is why its expected text names RstPixelNotRLE.
  RstHeader rle8 = rle_header(8, 1, RstColorType::gray());
  rle8.bits_per_sample = 8;
  struct Case {
    const char* name;
    RstHeader header;
    int code;
    const char* text;
  };
  const Case cases[] = {
      {"colour map", color_test_header(8, 1, 8, 1, RstColorType::rgb(), new RstColormap(8, 3, 2)),
       RST_STATUS_NOT_SUPPORTED, "RstPixelNot::create()"},
      {"MMR", mmr, RST_STATUS_NOT_SUPPORTED, "RstPixelNot::create()"},
      {"8-bit run-length", rle8, RST_STATUS_BAD_LINK, "RstPixelNotRLE::create()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    RstRead* src = color_test_source(c.header, {});
    EXPECT_EQ(nullptr, RstPixelNot::create(src));
    EXPECT_TRUE(reports.has_error(c.code, c.text));
    // When the run-length node fails, the outer create() returns null without a report of its own.
    EXPECT_EQ(1u, reports.errors().size()) << "reported once";
    // After a refused create() the source is still the test's to end.
    src->end();
  }
}

TEST(RstReverseGray, InvertsAndRelabels) {
  struct Case {
    const char* name;
    RstHeader header;
    // Null leaves the choice of the new label to the stage; otherwise this type is put into the
    // header.
    const RstColorType* target;
    Lines in, want;
    const RstColorType* want_type;
  };
  // The explicit target row asks for gray from gray: the samples are still inverted, 1 to 254 and
  // 2 to 253, and only the label stays. The label therefore doesn't decide whether the bytes are
  // flipped.
  const Case cases[] = {
      {"gray to reverse",
       color_test_header(2, 1, 8, 1, RstColorType::gray()),
       nullptr,
       {{0, 200}},
       {{255, 55}},
       RstColorType::gray_reverse()},
      {"reverse to gray",
       color_test_header(2, 1, 8, 1, RstColorType::gray_reverse()),
       nullptr,
       {{0, 200}},
       {{255, 55}},
       RstColorType::gray()},
      {"1-bit L*",
       color_test_header(8, 1, 1, 1, RstColorType::lstar()),
       nullptr,
       {{0x0F}},
       {{0xF0}},
       RstColorType::gray_reverse()},
      {"explicit target",
       color_test_header(2, 1, 8, 1, RstColorType::gray()),
       RstColorType::gray(),
       {{1, 2}},
       {{254, 253}},
       RstColorType::gray()},
      {"run-length",
       rle_header(10, 1, RstColorType::gray()),
       nullptr,
       {run_length_test_line({0, 2, 5, 6})},
       {run_length_test_line({3, 4, 7, 9})},
       RstColorType::gray_reverse()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstRead* node = RstReverseGray::create(color_test_source(c.header, c.in), c.target);
    ASSERT_NE(nullptr, node);
    const RstHeader h(*node);
    EXPECT_EQ(c.want_type, h.color_type);
    EXPECT_EQ(c.header.encode_type, h.encode_type);
    EXPECT_EQ(c.want, color_test_drain(node));
  }
}

// With a null target RGB is relabelled as CMY, and each sample becomes 255 minus itself, so 10
// gives 245.
TEST(RstReverseRGB, InvertsAndRelabels) {
  RstRead* node = RstReverseRGB::create(
      color_test_source(color_test_header(1, 1, 8, 3, RstColorType::rgb()), {{10, 20, 30}}),
      nullptr);
  ASSERT_NE(nullptr, node);
  EXPECT_EQ(RstColorType::cmy(), RstHeader(*node).color_type);
  EXPECT_EQ((Lines{{245, 235, 225}}), color_test_drain(node));
}

TEST(RstReverseGray, RefusesWhatItCannotRelabel) {
  struct Case {
    const char* name;
    // Selects the stage under test: RstReverseRGB when true, RstReverseGray when false.
    bool rgb;
    RstHeader header;
    const RstColorType* target;
    int code;
    const char* text;
  };
  // An unsuitable target is a bad argument, while an unsuitable input image is a bad link. The
  // 8-bit L* row differs from the accepted L* case in the test above in its depth, and its report
  // has a longer text.
  const Case cases[] = {
      {"target not gray", false, color_test_header(2, 1, 8, 1, RstColorType::gray()),
       RstColorType::rgb(), RST_STATUS_BAD_ARGUMENT, "RstReverseGray::create()"},
      {"three channels", false, color_test_header(2, 1, 8, 3, RstColorType::rgb()), nullptr,
       RST_STATUS_BAD_LINK, "RstReverseGray::create()"},
      {"8-bit L*", false, color_test_header(2, 1, 8, 1, RstColorType::lstar()), nullptr,
       RST_STATUS_BAD_LINK, "RstReverseGray::create() L* is supported only 1bit"},
      {"no colour type", false, color_test_header(2, 1, 8, 1, nullptr), nullptr,
       RST_STATUS_BAD_LINK, "RstReverseGray::create()"},
      {"target not RGB", true, color_test_header(2, 1, 8, 3, RstColorType::rgb()),
       RstColorType::gray(), RST_STATUS_BAD_ARGUMENT, "RstReverseRGB::create()"},
      {"one channel", true, color_test_header(2, 1, 8, 1, RstColorType::gray()), nullptr,
       RST_STATUS_BAD_LINK, "RstReverseRGB::create()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    RstRead* src = color_test_source(c.header, {});
    RstRead* node =
        c.rgb ? RstReverseRGB::create(src, c.target) : RstReverseGray::create(src, c.target);
    EXPECT_EQ(nullptr, node);
    EXPECT_TRUE(reports.has_error(c.code, c.text));
    src->end();
  }
}

}  // namespace
