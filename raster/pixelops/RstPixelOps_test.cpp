// The one-input pixel stages of this folder over the core's test kit.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "raster/core/RstColorType.h"
#include "raster/core/RstColormap.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSink.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/pixelops/RstConvertBits4To8NoRangeConversion.h"
#include "raster/pixelops/RstMerge8bitPlanes.h"
#include "raster/pixelops/RstPixelNotRLE.h"
#include "raster/pixelops/RstReinterpret.h"
#include "raster/pixelops/RstUnpackPixel16To24.h"
#include "raster/pixelops/RstWidenSamplesTo8.h"
#include "raster/pixelops/testing/PixelTestLines.h"
#include "raster/pixelops/testing/RunLengthTestLine.h"

namespace {

// The width is 10, so pixel 9 ends the line. The gaps of 0..2 and 5..6 are 3..4 and 7..9; an empty
// row turns into the full run 0..9 and the full row into none.
TEST(RstPixelNotRLE, ComplementsEachLineAndKeepsTheHeader) {
  const RstHeader h(10, 4, 1, 1, RstEncodeType::kRunLength, RstColorType::gray_reverse());
  RstRead* node = RstPixelNotRLE::create(
      pixel_test_source(h, {run_length_test_line({}), run_length_test_line({0, 9}),
                            run_length_test_line({0, 2, 5, 6}), run_length_test_line({9, 9})}));
  ASSERT_NE(nullptr, node);
  const RstHeader out(*node);
  EXPECT_EQ(RstEncodeType::kRunLength, out.encode_type);
  EXPECT_EQ(RstColorType::gray_reverse(), out.color_type);
  // Every second pixel set gives the most runs, 5 for width 10, and the terminator takes a further
  // 8 bytes.
  EXPECT_GE(node->line_bytes(), 8u * (5 + 1)) << "room for the most runs of the width";
  EXPECT_EQ((Lines{run_length_test_line({0, 9}), run_length_test_line({}),
                   run_length_test_line({3, 4, 7, 9}), run_length_test_line({0, 8})}),
            pixel_test_drain(node));
}

TEST(RstPixelNotRLE, RefusesOtherLines) {
  const RstHeader raw(10, 1, 1, 1, RstEncodeType::kRaw, RstColorType::gray());
  const RstHeader eight(10, 1, 8, 1, RstEncodeType::kRunLength, RstColorType::gray());
  // One header misses the encode type and the other the depth. The report scope is new for each,
  // so an error from the first cannot satisfy the check of the second.
  for (const RstHeader& h : {raw, eight}) {
    RstTestReportScope reports;
    RstRead* src = pixel_test_source(h, {});
    EXPECT_EQ(nullptr, RstPixelNotRLE::create(src));
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstPixelNotRLE::create()"));
    src->end();
  }
  RstTestReportScope reports;
  EXPECT_EQ(nullptr, RstPixelNotRLE::create(nullptr));
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstPixelNotRLE::create()"));
}

// The cases every re-interpretation, depth and plane stage must meet, as one
// table: each case makes its sources, runs one create over them and expects
// either lines, its first source back, or one refusal.
struct LayoutCase {
  const char* name;
  // One source node is made per entry, in this order; the planes of a merge depend on it.
  std::vector<std::pair<RstHeader, Lines>> sources;
  std::function<RstRead*(const std::vector<RstRead*>&)> create;
  Lines want;              // the lines when accepted
  int code = 0;            // the refusal, 0 when accepted
  const char* text = "";   // its text
  // Such a case checks the pointer alone; no lines are read.
  bool same_node = false;  // the create hands back its first source
};

RstRead* reinterpret_as(const std::vector<RstRead*>& in, const RstHeader& h) {
  return RstReinterpret::create(in[0], h);
}

// Each 5-bit field moves to the top of its byte and the low three bits stay 0: 31 becomes 31 * 8 =
// 248, not 255, and 1 becomes 8.
RstRead* unpack_555(const std::vector<RstRead*>& in) {
  return RstUnpackPixel16To24::create(in[0], 0x7C00, 0x03E0, 0x001F);
}

// Masks need not be 5 bits wide or distinct: with 0xFF00, 0x00FF, 0x00FF the word 0x7FFF gives
// 0x7F, 0xFF, 0xFF. Three one-bit masks on bit 0 and three empty masks are refused.
RstRead* unpack_with(const std::vector<RstRead*>& in, std::uint16_t r, std::uint16_t g,
                     std::uint16_t b) {
  return RstUnpackPixel16To24::create(in[0], r, g, b);
}

// Samples are interleaved by pixel: planes 1 2, 3 4 and 5 6 become 1 3 5 2 4 6.
RstRead* merge_rgb(const std::vector<RstRead*>& in) {
  return RstMerge8bitPlanes::create(in, RstColorType::rgb());
}

std::vector<LayoutCase> layout_cases() {
  using std::placeholders::_1;
  const RstHeader bits100(100, 2, 1, 1, RstEncodeType::kRaw, RstColorType::gray());
  // 100 bits take (100 + 7) / 8 = 13 bytes, so a line can be read as 13 samples of 8 bits but not
  // as 4 * 3 = 12.
  const Lines bits100_lines = {std::vector<std::uint8_t>(13, 7), std::vector<std::uint8_t>(13, 9)};
  // Two pixels of 16 bits: a word per pixel, low byte first.
  const RstHeader words(2, 1, 5, 3, RstEncodeType::kRaw, RstColorType::rgb());
  // The bytes FF 7F form the word 0x7FFF, and 21 04 form 0x0421, which has a 1 in each 5-bit
  // field.
  const Lines word_line = {{0xFF, 0x7F, 0x21, 0x04}};
  // Three 4-bit samples fill 12 bits, so the second byte's low half is not a sample.
  const RstHeader nibbles(1, 1, 4, 3, RstEncodeType::kRaw, RstColorType::rgb());
  const RstHeader plane(2, 1, 8, 1, RstEncodeType::kRaw, RstColorType::gray());
  const RstHeader taller(2, 2, 8, 1, RstEncodeType::kRaw, RstColorType::gray());
  const char* unpack = "RstUnpackPixel16To24::create";
  const char* merge = "RstMerge8bitPlanes::create()";
  // In the wrapping case (13 + 2^29) * 8 bits is 2^32 + 104, which cut to 32 bits is 104 bits or
  // 13 bytes. The refusal shows that the size is not compared after such a cut.
  return {
      {"100 1-bit pixels as 13 of 8 bits",
       {{bits100, bits100_lines}},
       std::bind(reinterpret_as, _1,
                 RstHeader(13, 2, 8, 1, RstEncodeType::kRaw, RstColorType::gray())),
       bits100_lines},
      {"100 1-bit pixels as 4 of 3 x 8 bits",
       {{bits100, bits100_lines}},
       std::bind(reinterpret_as, _1,
                 RstHeader(4, 2, 8, 3, RstEncodeType::kRaw, RstColorType::rgb())),
       {},
       RST_STATUS_BAD_ARGUMENT,
       "RstReinterpret::create()"},
      {"a width whose line size wraps 32 bits to 13 bytes",
       {{bits100, bits100_lines}},
       std::bind(reinterpret_as, _1,
                 RstHeader(13 + (1u << 29), 2, 8, 1, RstEncodeType::kRaw, RstColorType::gray())),
       {},
       RST_STATUS_BAD_ARGUMENT,
       "RstReinterpret::create()"},
      {"100 1-bit pixels at another height",
       {{bits100, bits100_lines}},
       std::bind(reinterpret_as, _1,
                 RstHeader(13, 3, 8, 1, RstEncodeType::kRaw, RstColorType::gray())),
       {},
       RST_STATUS_BAD_ARGUMENT,
       "RstReinterpret::create()"},
      {"words 0x7FFF and 0x0421 by 5-5-5 masks",
       {{words, word_line}},
       unpack_555,
       {{248, 248, 248, 8, 8, 8}}},
      {"masks 0xFF00 0x00FF 0x00FF",
       {{words, word_line}},
       std::bind(unpack_with, _1, 0xFF00, 0x00FF, 0x00FF),
       {{0x7F, 0xFF, 0xFF, 0x04, 0x21, 0x21}}},
      {"masks 1 1 1",
       {{words, word_line}},
       std::bind(unpack_with, _1, 1, 1, 1),
       {},
       RST_STATUS_BAD_ARGUMENT,
       unpack},
      {"masks 0 0 0",
       {{words, word_line}},
       std::bind(unpack_with, _1, 0, 0, 0),
       {},
       RST_STATUS_BAD_ARGUMENT,
       unpack},
      {"4-bit bytes 0x12 0x30",
       {{nibbles, {{0x12, 0x30}}}},
       [](const std::vector<RstRead*>& in) {
         return RstConvertBits4To8NoRangeConversion::create(in[0]);
       },
       {{1, 2, 3}}},
      {"three planes",
       {{plane, {{1, 2}}}, {plane, {{3, 4}}}, {plane, {{5, 6}}}},
       merge_rgb,
       {{1, 3, 5, 2, 4, 6}}},
      {"one plane", {{plane, {{1, 2}}}}, merge_rgb, {}, 0, "", true},
      {"planes of different heights",
       {{plane, {{1, 2}}}, {taller, {{3, 4}, {5, 6}}}},
       merge_rgb,
       {},
       RST_STATUS_BAD_LINK,
       merge},
  };
}

TEST(RstLineLayoutStages, EveryCaseOfTheTable) {
  for (const LayoutCase& c : layout_cases()) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    std::vector<RstRead*> inputs;
    for (const auto& [h, lines] : c.sources) inputs.push_back(pixel_test_source(h, lines));
    RstRead* node = c.create(inputs);
    // A refusal has to be reported exactly once and must leave every input without outputs, as the
    // test still ends them itself.
    if (c.code != 0) {
      EXPECT_EQ(nullptr, node);
      EXPECT_TRUE(reports.has_error(c.code, c.text));
      EXPECT_EQ(1u, reports.errors().size());
      for (RstRead* in : inputs) {
        EXPECT_TRUE(in->outputs().empty()) << "the inputs stay with the caller";
        in->end();
      }
      continue;
    }
    ASSERT_NE(nullptr, node);
    EXPECT_TRUE(reports.errors().empty());
    // Node and first input are one object here, so a single end() is enough.
    if (c.same_node) {
      EXPECT_EQ(inputs[0], node);
      node->end();
      continue;
    }
    // The announced size must match exactly, without spare bytes.
    EXPECT_EQ(c.want.front().size(), node->line_bytes());
    EXPECT_EQ(c.want, pixel_test_drain(node));
  }
}

TEST(RstConvertBits4To8NoRangeConversion, WidensNibblesHighFirst) {
  // Sixteen entries of 3 samples, one for each value of a 4-bit pixel. The zeros do not matter,
  // since only the identity of the map is checked.
  const std::uint8_t map[16 * 3] = {};
  RstHeader h(3, 1, 4, 1, RstEncodeType::kRaw, RstColorType::rgb());
  h.colormap = CountedPointer<RstColormap>(new RstColormap(8, 3, 16, map));
  struct Case {
    std::uint32_t width, samples;
    std::vector<std::uint8_t> in, want;
  };
  // Values are kept, not stretched: 0xF becomes 15. In the last case three pixels use three half
  // bytes, so the E of 0x5E is dropped.
  const Case cases[] = {
      {1, 3, {0x12, 0x30}, {1, 2, 3}},
      {4, 1, {0xAB, 0xCD}, {10, 11, 12, 13}},
      {3, 1, {0xF0, 0x5E}, {15, 0, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width * 10 + c.samples);
    h.width = c.width;
    h.samples_per_pixel = c.samples;
    RstRead* node = RstConvertBits4To8NoRangeConversion::create(pixel_test_source(h, {c.in}));
    ASSERT_NE(nullptr, node);
    const RstHeader out(*node);
    EXPECT_EQ(8u, out.bits_per_sample);
    // The same colormap object is handed on, which works because the sample values are unchanged
    // as palette indexes.
    EXPECT_EQ(h.colormap.get(), out.colormap.get());
    EXPECT_EQ(c.want.size(), node->line_bytes());
    EXPECT_EQ((Lines{c.want}), pixel_test_drain(node));
  }
}

TEST(RstConvertBits4To8NoRangeConversion, RefusesOtherDepths) {
  RstTestReportScope reports;
  RstRead* src =
      pixel_test_source(RstHeader(3, 1, 8, 1, RstEncodeType::kRaw, RstColorType::gray()), {});
  EXPECT_EQ(nullptr, RstConvertBits4To8NoRangeConversion::create(src));
  EXPECT_TRUE(
      reports.has_error(RST_STATUS_BAD_LINK, "RstConvertBits4To8NoRangeConversion::create()"));
  src->end();
}

// 2-bit and 4-bit samples, high bits first, kept at their values for a
// palette or stretched to 0 .. 255 for grey; a line's last byte may hold
// fewer samples than it can.
TEST(RstWidenSamplesTo8, KeepsOrStretchesEveryDepth) {
  struct Case {
    unsigned bits;
    std::uint32_t width;
    bool stretch;
    std::vector<std::uint8_t> in, want;
  };
  // Stretched values are the samples times 255 / 15 = 17 for 4 bits and 255 / 3 = 85 for 2 bits,
  // so 9 gives 153 and 2 gives 170. In the last case 0x70 holds 1, 3 and two unused slots, as six
  // samples fill only a byte and a half.
  const Case cases[] = {
      {4, 4, false, {0xAB, 0xCD}, {10, 11, 12, 13}},
      {4, 3, true, {0xF0, 0x9E}, {255, 0, 153}},
      {4, 2, true, {0x18}, {17, 136}},
      {2, 4, false, {0x1B}, {0, 1, 2, 3}},
      {2, 4, true, {0x1B}, {0, 85, 170, 255}},
      {2, 6, true, {0xE4, 0x70}, {255, 170, 85, 0, 85, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits, width " + std::to_string(c.width) +
                 (c.stretch ? ", stretched" : ", kept"));
    const RstHeader h(c.width, 1, c.bits, 1, RstEncodeType::kRaw, RstColorType::gray());
    RstRead* node = RstWidenSamplesTo8::create(pixel_test_source(h, {c.in}), c.stretch);
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(8u, RstHeader(*node).bits_per_sample);
    EXPECT_EQ(c.want.size(), node->line_bytes());
    EXPECT_EQ((Lines{c.want}), pixel_test_drain(node));
  }
  RstTestReportScope reports;
  // Depths on either side of 2 and 4 bits are refused, and the source stays with the test to be
  // ended.
  for (const unsigned bits : {1u, 8u}) {
    RstRead* src =
        pixel_test_source(RstHeader(3, 1, bits, 1, RstEncodeType::kRaw, RstColorType::gray()), {});
    EXPECT_EQ(nullptr, RstWidenSamplesTo8::create(src, true));
    src->end();
  }
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstWidenSamplesTo8::create()"));
}

}  // namespace
