/*
 * Wraps small test sources in margin nodes, reads the results through to the last line and
 * compares them with lines built by hand from the source's pattern. Parameterised cases cover
 * run-length, 1-bit raw and 8-bit raw images with bands along either axis. The refusal tests check
 * the other half of the contract: a null result, the status and text reported, and a source that
 * has no outputs and that the test must still end itself. The constant colour source that supplies
 * the bands is also tested alone, and so is padding on four sides.
 */
#include "raster/geometry/RstAppendMargin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "raster/color/RstGenerateConstantColorRaster.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/pixelops/testing/RunLengthTestLine.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One image format with one pair of margins. The name becomes part of the test's name, so it must
// be unique in the list and hold only letters and digits.
struct MarginCase {
  const char* name;
  uint32_t bits;
  uint32_t samples;
  int32_t encode_type;
  bool stacking;  // height margins, else width margins
  // Lines above, or pixels left of, the image; `after` counts those below or to the right.
  uint32_t before;
  uint32_t after;
};

// One sample takes the reversed gray type at 1 bit and at 8 bits alike. A count other than 1 or 3
// falls through to CMYK, which fits because the cases use only 1, 3 and 4.
RstHeader image_header(const MarginCase& c) {
  const RstColorType* type = c.samples == 1   ? RstColorType::gray_reverse()
                             : c.samples == 3 ? RstColorType::rgb()
                                              : RstColorType::cmyk();
  // 21 pixels end inside a byte (two full bytes and 5 bits), so joining 1-bit bands has to work
  // across byte boundaries.
  const uint32_t width = c.bits == 1 ? 21 : 6;
  return RstHeader(width, 100, c.bits, c.samples, c.encode_type, type);
}

// A run-length image of 100 lines, each with one run {y % 21, y % 21}.
RstTestSource* run_length_source(const RstHeader& h) {
  RstTestSource::Config config;
  config.header = h;
  // 21 pixels hold at most 11 separate runs, (21 + 1) / 2. At 8 bytes a run and 8 bytes more, a
  // line gets 96 bytes.
  config.line_bytes = (h.width + 1) / 2 * 8 + 8;
  // 100 lines over 21 columns put the pixel in each column at least four times, so it also stands
  // at both edges, where it has to merge with a side band.
  for (uint32_t y = 0; y < h.height; ++y) {
    const int32_t x = static_cast<int32_t>(y % h.width);
    config.lines.push_back(run_length_test_line({x, x}));
  }
  return RstTestSource::create(std::move(config));
}

class Margins : public ::testing::TestWithParam<MarginCase> {};

// Each case checks the whole output against lines built here: for the
// run-length form one set pixel per image line and, with colour 1, full runs
// in the bands; for raw forms the source's lines and bands of the colour.
TEST_P(Margins, AddBandsOfTheColour) {
  // The steps are: build the source, add the margins, check the header, read all lines, then
  // compare line by line in the branch for the format.
  const MarginCase& c = GetParam();
  RstTestReportScope reports;
  const RstHeader h = image_header(c);
  // The four bytes differ, so a band with its samples swapped or shifted would not match. An image
  // of fewer samples uses only the leading bytes; a 1-bit image uses just the first, as its bit.
  const uint8_t colour[4] = {c.bits == 1 ? uint8_t{1} : uint8_t{0x5A}, 0x11, 0x22, 0x33};
  const bool rle = c.encode_type == RstEncodeType::kRunLength;
  RstRead* source = rle ? run_length_source(h) : RstTestSource::create(h);
  RstRead* node = c.stacking ? RstAppendMarginHeight::create(source, c.before, c.after, colour)
                             : RstAppendMarginWidth::create(source, c.before, c.after, colour);
  ASSERT_NE(node, nullptr);
  const RstHeader out(*node);
  // Only one dimension grows. RunLengthLeftRight gives 3 + 21 + 4 = 28 pixels by 100 lines,
  // RunLengthBoth 21 pixels by 2 + 100 + 3 = 105 lines.
  const uint32_t width = h.width + (c.stacking ? 0 : c.before + c.after);
  const uint32_t height = h.height + (c.stacking ? c.before + c.after : 0);
  EXPECT_EQ(out.width, width);
  EXPECT_EQ(out.height, height);
  EXPECT_EQ(out.encode_type, h.encode_type);
  const auto lines = rst_test_read_all(node);
  // The loop below indexes `lines` up to `height`, so a wrong count has to stop the test here.
  ASSERT_EQ(lines.size(), height);
  const auto image = RstTestSource::pattern_lines(h);
  for (uint32_t y = 0; y < height; ++y) {
    SCOPED_TRACE(y);
    const bool band = c.stacking && (y < c.before || y >= c.before + h.height);
    // The image line that output line y shows. In a top band the unsigned subtraction wraps, and
    // in a bottom band the result is past the image, so `iy` may be used only where `band` is
    // false.
    const uint32_t iy = c.stacking ? y - c.before : y;
    if (rle) {
      if (band) {
        // Colour 1 makes a band line one run over the full width, {0, 20} for 21 pixels.
        EXPECT_EQ(lines[y], run_length_test_line({0, int32_t(width) - 1}));
      } else if (c.stacking) {
        const int32_t x = static_cast<int32_t>(iy % h.width);
        EXPECT_EQ(lines[y], run_length_test_line({x, x}));
      } else {
        // The image's pixel joins a band when it touches one.
        const int32_t x = static_cast<int32_t>(iy % h.width + c.before);
        std::vector<int32_t> runs;
        // First column of the right band, 3 + 21 = 24 in RunLengthLeftRight.
        const int32_t right = int32_t(c.before + h.width);
        // On an image line whose pixel is in column 0, x is 3 and the left band is 0 to 2, so one
        // run {0, 3} is expected instead of {0, 2} and {3, 3}.
        if (c.before && x == int32_t(c.before)) {
          runs = {0, x};
        } else {
          if (c.before) runs = {0, int32_t(c.before) - 1};
          runs.push_back(x);
          runs.push_back(x);
        }
        if (c.after) {
          // The same merge on the right. With the pixel in the image's last column the last run
          // ends at 23, next to the band at 24, and is stretched to 27. Otherwise the band is a
          // run of its own, {24, 27}.
          if (runs.back() == right - 1) {
            runs.back() = int32_t(width) - 1;
          } else {
            runs.push_back(right);
            runs.push_back(int32_t(width) - 1);
          }
        }
        EXPECT_EQ(lines[y], run_length_test_line(runs));
      }
      continue;
    }
    const uint32_t px = c.samples;
    if (c.bits == 1) {
      // Colour 1 sets every band pixel.
      std::vector<uint8_t> pixels;
      // Appends n pixels of value 1. Lines are built with one byte per pixel first, so that the
      // expected bits don't depend on byte alignment.
      auto set = [&](uint32_t n) { pixels.insert(pixels.end(), n, 1); };
      if (band) {
        set(width);
      } else {
        // The left band of 3 pixels moves the image off its byte boundary, so each image bit lands
        // in another bit position than in the source.
        if (!c.stacking) set(c.before);
        for (uint32_t x = 0; x < h.width; ++x)
          pixels.push_back((image[iy][x / 8] >> (7 - x % 8)) & 1);
        if (!c.stacking) set(c.after);
      }
      // Pack again with the leftmost pixel in the high bit. A line of 3 + 21 + 6 = 30 pixels takes
      // 4 bytes.
      Bytes packed((width + 7) / 8, 0);
      for (uint32_t x = 0; x < width; ++x) {
        if (pixels[x]) packed[x / 8] |= uint8_t(0x80 >> (x % 8));
      }
      // Bits past the width carry no pixels.
      Bytes got = lines[y];
      // Keeps the top width % 8 bits. For 30 pixels 0xFF00 >> 6 is 0x3FC, whose low byte 0xFC
      // keeps 6 bits; for 21 pixels the mask is 0xF8.
      if (width % 8) got.back() &= uint8_t(0xFF00 >> (width % 8));
      EXPECT_EQ(got, packed);
      continue;
    }
    Bytes expected;
    // Appends n whole pixels, each the first `px` bytes of the colour, so the samples of a pixel
    // stay together.
    auto fill = [&](uint32_t n) {
      for (uint32_t i = 0; i < n; ++i) expected.insert(expected.end(), colour, colour + px);
    };
    if (band) {
      fill(width);
    } else {
      if (!c.stacking) fill(c.before);
      expected.insert(expected.end(), image[iy].begin(), image[iy].end());
      if (!c.stacking) fill(c.after);
    }
    EXPECT_EQ(lines[y], expected);
  }
  // Ended before the reports are checked, so a message from building, reading or ending the nodes
  // fails the test.
  node->end();
  EXPECT_TRUE(reports.messages().empty());
}

// A margin of 0 on one side takes the path where only one band is made and joined; the list has
// such cases for both the leading and the trailing side.
INSTANTIATE_TEST_SUITE_P(
    Cases, Margins,
    ::testing::Values(MarginCase{"RunLengthTop5", 1, 1, RstEncodeType::kRunLength, true, 5, 0},
                      MarginCase{"RunLengthBoth", 1, 1, RstEncodeType::kRunLength, true, 2, 3},
                      MarginCase{"RunLengthLeftRight", 1, 1, RstEncodeType::kRunLength, false, 3,
                                 4},
                      MarginCase{"RunLengthRight", 1, 1, RstEncodeType::kRunLength, false, 0, 9},
                      MarginCase{"BilevelTopBottom", 1, 1, RstEncodeType::kRaw, true, 5, 1},
                      MarginCase{"BilevelLeftRight", 1, 1, RstEncodeType::kRaw, false, 3, 6},
                      MarginCase{"GrayBottom", 8, 1, RstEncodeType::kRaw, true, 0, 4},
                      MarginCase{"RgbLeft", 8, 3, RstEncodeType::kRaw, false, 2, 0},
                      MarginCase{"CmykLeftRight", 8, 4, RstEncodeType::kRaw, false, 1, 2},
                      MarginCase{"RgbTopBottom", 8, 3, RstEncodeType::kRaw, true, 7, 7}),
    [](const auto& info) { return std::string(info.param.name); });

// With both margins 0 no node is built, so the same source can be used for both calls, has no
// outputs after them, and is ended once by the test.
TEST(Margins, NoMarginIsTheNodeItself) {
  RstTestReportScope reports;
  const uint8_t colour = 0;
  RstRead* source = RstTestSource::create(RstHeader(8, 4, 8, 1, 0, RstColorType::gray()));
  EXPECT_EQ(RstAppendMarginHeight::create(source, 0, 0, &colour), source);
  EXPECT_EQ(RstAppendMarginWidth::create(source, 0, 0, &colour), source);
  EXPECT_TRUE(source->outputs().empty());
  source->end();
}

// An input that must be refused and the status expected for it.
struct RefusedCase {
  const char* name;
  RstHeader header;
  bool null_colour;
  int code;
};

class MarginRefusal : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(MarginRefusal, LeavesTheNodeWithTheCaller) {
  const RefusedCase& c = GetParam();
  // Both directions share one implementation, which is told the name to report under, so each is
  // checked for its own text.
  for (const bool stacking : {true, false}) {
    SCOPED_TRACE(stacking);
    RstTestReportScope reports;
    const uint8_t colour[4] = {};
    RstTestSource::Config config;
    config.header = c.header;
    config.line_bytes = 64;
    RstRead* source = RstTestSource::create(std::move(config));
    const void* pick = c.null_colour ? nullptr : colour;
    // One margin must be nonzero here: margins of 0 and 0 return the node before its format is
    // looked at.
    RstRead* node = stacking ? RstAppendMarginHeight::create(source, 5, 0, pick)
                             : RstAppendMarginWidth::create(source, 5, 0, pick);
    EXPECT_EQ(node, nullptr);
    EXPECT_TRUE(reports.has_error(
        c.code, stacking ? "RstAppendMarginHeight::create()" : "RstAppendMarginWidth::create()"));
    // An output left on the source would mean that a band or join was still attached after the
    // failure.
    EXPECT_TRUE(source->outputs().empty());
    source->end();
  }
}

// Each case breaks one condition: the depth, the sample count, run-length lines that aren't 1-bit,
// or an encode type that is neither raw nor run-length. NullColour has an acceptable format, so
// that its colour alone causes the refusal.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarginRefusal,
    ::testing::Values(RefusedCase{"Sixteen", RstHeader(8, 4, 16, 1, 0, RstColorType::gray()), false,
                                  RST_STATUS_BAD_LINK},
                      RefusedCase{"TwoSamples", RstHeader(8, 4, 8, 2, 0, RstColorType::gray()),
                                  false, RST_STATUS_BAD_LINK},
                      RefusedCase{"EightBitRunLength",
                                  RstHeader(8, 4, 8, 1, 15, RstColorType::gray()), false,
                                  RST_STATUS_BAD_LINK},
                      RefusedCase{"Coded", RstHeader(8, 4, 1, 1, 3, RstColorType::gray()), false,
                                  RST_STATUS_BAD_LINK},
                      RefusedCase{"NullColour", RstHeader(8, 4, 8, 1, 0, RstColorType::gray()),
                                  true, RST_STATUS_BAD_ARGUMENT}),
    [](const auto& info) { return std::string(info.param.name); });

// Encode type 0 gives packed bits and 15 gives runs, the two forms the 1-bit margin bands rely on.
TEST(ConstantColourSource, ChoosesItsFormByTheEncodeType) {
  RstTestReportScope reports;
  const uint8_t one = 1;
  RstRead* raw = RstGenerateConstantColorRaster::create(
      RstHeader(10, 2, 1, 1, 0, RstColorType::gray_reverse()), &one);
  ASSERT_NE(raw, nullptr);
  const auto lines = rst_test_read_all(raw);
  ASSERT_EQ(lines.size(), 2u);
  for (const Bytes& line : lines) {
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[0], 0xFF);
    // Ten pixels fill one byte and the top two bits of the next; the other six bits carry no
    // pixels and are left unchecked.
    EXPECT_EQ(line[1] & 0xC0, 0xC0);
  }
  raw->end();
  RstRead* runs = RstGenerateConstantColorRaster::create(
      RstHeader(10, 1, 1, 1, 15, RstColorType::gray_reverse()), &one);
  ASSERT_NE(runs, nullptr);
  EXPECT_EQ(rst_test_read_all(runs), std::vector<Bytes>{run_length_test_line({0, 9})});
  runs->end();
  // Run-length lines are made for 1-bit images only, so 8 bits with encode type 15 fail with a
  // report.
  EXPECT_EQ(RstGenerateConstantColorRaster::create(RstHeader(10, 1, 8, 1, 15, RstColorType::gray()),
                                                   &one),
            nullptr);
  EXPECT_TRUE(reports.has_error(
      RST_STATUS_BAD_ARGUMENT, "RstGenerateConstantColorRaster::RstGenerateConstantColorRaster()"));
  // An encode type of 3 gives null without a report. The scope already holds the message from the
  // refusal above, so the count is compared instead of testing for empty.
  const size_t before = reports.messages().size();
  EXPECT_EQ(
      RstGenerateConstantColorRaster::create(RstHeader(10, 1, 1, 1, 3, RstColorType::gray()), &one),
      nullptr);
  EXPECT_EQ(reports.messages().size(), before);
}

// Four-side padding: the side margins first, then the bands above and below
// across the widened lines.
TEST(AppendMargins, PadsFourSidesWithTheFill) {
  struct Case {
    uint32_t top, bottom, left, right;
  };
  // The third case has margins wider than the image, giving 15 + 5 + 15 = 35 pixels by 17 + 4 + 17
  // = 38 lines. In the last one the side step returns the source itself, and the height margin is
  // built directly on it.
  for (const Case& c :
       {Case{2, 1, 3, 0}, Case{0, 4, 0, 2}, Case{17, 17, 15, 15}, Case{1, 0, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.top << " " << c.bottom << " " << c.left << " " << c.right);
    const RstHeader h(5, 4, 8, 1, RstEncodeType::kRaw, RstColorType::gray());
    RstRead* node =
        rst_append_margins(RstTestSource::create(h), c.top, c.bottom, c.left, c.right, 0xC8);
    ASSERT_NE(node, nullptr);
    const auto image = RstTestSource::pattern_lines(h);
    // Start with a canvas full of the fill value and copy the image in at (left, top), so the
    // corners are checked as well.
    std::vector<Bytes> want(c.top + h.height + c.bottom, Bytes(c.left + h.width + c.right, 0xC8));
    for (uint32_t y = 0; y < h.height; ++y) {
      std::copy(image[y].begin(), image[y].end(), want[c.top + y].begin() + c.left);
    }
    const RstHeader out(*node);
    EXPECT_EQ(out.width, c.left + h.width + c.right);
    EXPECT_EQ(out.height, c.top + h.height + c.bottom);
    EXPECT_EQ(rst_test_read_all(node), want);
    node->end();
  }
}

TEST(AppendMargins, NoMarginIsTheNodeItself) {
  RstRead* source =
      RstTestSource::create(RstHeader(5, 4, 8, 1, RstEncodeType::kRaw, RstColorType::gray()));
  // Both steps hand back their input, so the result must be the source and not a node around it.
  EXPECT_EQ(rst_append_margins(source, 0, 0, 0, 0, 255), source);
  source->end();
}

// A refusal by either step leaves the node with the caller, with no margin
// node left hanging on it.
TEST(AppendMargins, RefusalLeavesTheNodeWithTheCaller) {
  struct Case {
    uint32_t top, left;
    const char* text;
  };
  // The text shows which step refused. With left 0 the width step passes the 16-bit node on
  // unchecked and the height step refuses it; with both set the width step comes first and is the
  // one to report.
  for (const Case& c :
       {Case{0, 2, "RstAppendMarginWidth::create()"}, Case{2, 0, "RstAppendMarginHeight::create()"},
        Case{2, 2, "RstAppendMarginWidth::create()"}}) {
    SCOPED_TRACE(c.text);
    RstTestReportScope reports;
    RstRead* source =
        RstTestSource::create(RstHeader(5, 4, 16, 1, RstEncodeType::kRaw, RstColorType::gray()));
    EXPECT_EQ(rst_append_margins(source, c.top, 0, c.left, 0, 255), nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, c.text));
    EXPECT_TRUE(source->outputs().empty());
    source->end();
  }
  RstTestReportScope reports;
  // The null node is caught by the width step, as it runs first.
  EXPECT_EQ(rst_append_margins(nullptr, 1, 1, 1, 1, 255), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstAppendMarginWidth::create()"));
}

}  // namespace
