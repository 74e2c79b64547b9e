// Colouring of 1-bit planes into 8-bit indexed images with a two-entry map.
#include "raster/color/RstColorizeTo8C.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "raster/color/ColorTestKit.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstStatus.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The entries of a map, one vector each.
std::vector<Bytes> entries_of(const RstColormap& map) {
  // Nested vectors let one comparison cover the number of entries, the number of channels and the
  // values.
  std::vector<Bytes> entries;
  for (std::uint32_t e = 0; e < map.entries(); ++e) {
    Bytes entry;
    for (std::uint32_t c = 0; c < map.channels(); ++c)
      entry.push_back(static_cast<std::uint8_t>(map.value(e, c)));
    entries.push_back(entry);
  }
  return entries;
}

const Bytes kWhite = {255, 255, 255};
const Bytes kRed = {255, 0, 0};
const Bytes kBlack = {0, 0, 0};

// Runs the same ten pixels through each case. The indexes must come out the same each time,
// because input type, target type and colours affect the map alone.
TEST(RstColorizeTo8C, IndexesAndMapOfEveryCase) {
  struct Case {
    const char* name;
    const RstColorType* input;
    const RstColorType* target;
    const Bytes* color0;
    const Bytes* color1;
    // Expected map: the colour of the 0 bits first, then that of the 1 bits.
    std::vector<Bytes> map;
  };
  const Bytes cmyk_red = {0, 255, 255, 0, 99};  // a fifth value is not used
  // Null colours exercise the polarity rule: a gray input makes 0 bits black, while gray reverse
  // or no type makes them white. Black and white are expressed in the target type, so black is {0,
  // 0, 0} in RGB, {255, 255, 255} in CMY and {0, 0, 0, 255} in CMYK. A case with one null colour
  // shows that each default is chosen on its own.
  const Case cases[] = {
      {"gray reverse, white and red",
       RstColorType::gray_reverse(),
       RstColorType::rgb(),
       &kWhite,
       &kRed,
       {kWhite, kRed}},
      {"gray, defaults",
       RstColorType::gray(),
       RstColorType::rgb(),
       nullptr,
       nullptr,
       {kBlack, kWhite}},
      {"gray reverse, defaults",
       RstColorType::gray_reverse(),
       RstColorType::rgb(),
       nullptr,
       nullptr,
       {kWhite, kBlack}},
      {"no colour type, defaults",
       nullptr,
       RstColorType::rgb(),
       nullptr,
       nullptr,
       {kWhite, kBlack}},
      {"gray reverse, default 0 and red",
       RstColorType::gray_reverse(),
       RstColorType::rgb(),
       nullptr,
       &kRed,
       {kWhite, kRed}},
      {"CMYK, defaults",
       RstColorType::gray_reverse(),
       RstColorType::cmyk(),
       nullptr,
       nullptr,
       {{0, 0, 0, 0}, {0, 0, 0, 255}}},
      {"CMYK, red",
       RstColorType::gray_reverse(),
       RstColorType::cmyk(),
       nullptr,
       &cmyk_red,
       {{0, 0, 0, 0}, {0, 255, 255, 0}}},
      {"CMY, defaults",
       RstColorType::gray(),
       RstColorType::cmy(),
       nullptr,
       nullptr,
       {{255, 255, 255}, {0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    // 0xA5 is 10100101 and the top two bits of 0x40 are 01, which together make the ten pixels
    // expected at the end of the loop.
    RstRead* node = RstColorizeTo8C::create(
        color_test_source(color_test_header(10, 1, 1, 1, c.input), {{0xA5, 0x40}}), c.target,
        c.color0, c.color1);
    ASSERT_NE(nullptr, node);
    EXPECT_TRUE(reports.errors().empty());
    const RstHeader out(*node);
    EXPECT_EQ(8u, out.bits_per_sample);
    EXPECT_EQ(1u, out.samples_per_pixel);
    // The node reports the target type although its samples are indexes; the type describes the
    // map's entries.
    EXPECT_EQ(c.target, out.color_type);
    ASSERT_TRUE(out.colormap);
    EXPECT_EQ(8u, out.colormap->bits());
    EXPECT_EQ(c.map, entries_of(*out.colormap));
    // Two separate header queries must yield the same map object, not equal copies.
    EXPECT_EQ(out.colormap.get(), RstHeader(*node).colormap.get()) << "one map, shared";
    EXPECT_EQ((Lines{{1, 0, 1, 0, 0, 1, 0, 1, 0, 1}}), color_test_drain(node));
  }
}

// Covers widths that end inside a byte, on a byte boundary and before the first byte is full. Two
// equal lines check that the second read expands as the first did.
TEST(RstColorizeTo8C, WholeBytesAndRemainingPixels) {
  struct Case {
    std::uint32_t width;
    Bytes in, want;
  };
  // With width 10, 0x0F 0x3F gives 00001111 and then 00; the six set bits left in 0x3F must not
  // reach the output.
  const Case cases[] = {
      {10, {0xF0, 0xC0}, {1, 1, 1, 1, 0, 0, 0, 0, 1, 1}},
      {10, {0x0F, 0x3F}, {0, 0, 0, 0, 1, 1, 1, 1, 0, 0}},  // pad bits are not pixels
      {16, {0x81, 0x7E}, {1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 0}},
      {3, {0xA0}, {1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    RstRead* node = RstColorizeTo8C::create(
        color_test_source(color_test_header(c.width, 2, 1, 1, RstColorType::gray_reverse()),
                          {c.in, c.in}),
        RstColorType::rgb(), &kWhite, &kRed);
    ASSERT_NE(nullptr, node);
    // One output byte per pixel, so the line size equals the width and not the input's packed
    // size.
    EXPECT_EQ(c.width, node->line_bytes());
    EXPECT_EQ((Lines{c.want, c.want}), color_test_drain(node));
  }
}

// Each case breaks one condition of create() and expects its status code: a bad target or colour
// is a bad argument, an unsuitable input is a bad link.
TEST(RstColorizeTo8C, RefusesTypesInputsAndShortColours) {
  const Bytes two = {255, 0};
  const Bytes three = {255, 0, 0};
  // Acceptable in bit depth, samples and width, so the encoding alone causes the refusal.
  RstHeader coded = color_test_header(8, 1, 1, 1, RstColorType::gray());
  coded.encode_type = RstEncodeType::kPackBits;
  // A plane that create() accepts, which leaves the target or the colours as the cause in the
  // cases that use it.
  const RstHeader plane = color_test_header(8, 1, 1, 1, RstColorType::gray_reverse());
  struct Case {
    const char* name;
    RstHeader input;
    const RstColorType* target;
    const Bytes* color0;
    const Bytes* color1;
    int code;
  };
  // The short colours are tried on either side, because the two sizes are checked separately.
  // Three values are enough for RGB but not for CMYK, whose map has four channels.
  const Case cases[] = {
      {"gray target", plane, RstColorType::gray(), nullptr, nullptr, RST_STATUS_BAD_ARGUMENT},
      {"gray reverse target", plane, RstColorType::gray_reverse(), nullptr, nullptr,
       RST_STATUS_BAD_ARGUMENT},
      {"L* target", plane, RstColorType::lstar(), nullptr, nullptr, RST_STATUS_BAD_ARGUMENT},
      {"no colour space", plane, RstColorType::unknown(), nullptr, nullptr,
       RST_STATUS_BAD_ARGUMENT},
      {"no target", plane, nullptr, nullptr, nullptr, RST_STATUS_BAD_ARGUMENT},
      {"8-bit input", color_test_header(8, 1, 8, 1, RstColorType::gray()), RstColorType::rgb(),
       nullptr, nullptr, RST_STATUS_BAD_LINK},
      {"1 bit x 3 samples", color_test_header(8, 1, 1, 3, RstColorType::rgb()), RstColorType::rgb(),
       nullptr, nullptr, RST_STATUS_BAD_LINK},
      {"coded input", coded, RstColorType::rgb(), nullptr, nullptr, RST_STATUS_BAD_LINK},
      {"a colour for 0 of two values", plane, RstColorType::rgb(), &two, &three,
       RST_STATUS_BAD_ARGUMENT},
      {"a colour for 1 of two values", plane, RstColorType::rgb(), &three, &two,
       RST_STATUS_BAD_ARGUMENT},
      {"three values for CMYK", plane, RstColorType::cmyk(), nullptr, &three,
       RST_STATUS_BAD_ARGUMENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    color_test_expect_refused(
        c.input,
        [&](RstRead* src) { return RstColorizeTo8C::create(src, c.target, c.color0, c.color1); },
        c.code, "RstColorizeTo8C::create()");
  }
  // A null node has no header to build a source from, so it is tested apart from the table.
  RstTestReportScope reports;
  EXPECT_EQ(nullptr, RstColorizeTo8C::create(nullptr, RstColorType::rgb(), nullptr, nullptr));
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstColorizeTo8C::create()"));
}

// The caller may change or free its colour vectors once create() has returned.
TEST(RstColorizeTo8C, ColoursAreCopiedDuringCreate) {
  Bytes red = kRed;
  RstRead* node = RstColorizeTo8C::create(
      color_test_source(color_test_header(8, 1, 1, 1, RstColorType::gray_reverse()), {{0x80}}),
      RstColorType::rgb(), nullptr, &red);
  ASSERT_NE(nullptr, node);
  // If the node had kept a pointer to the vector, entry 1 of the map would now read {1, 2, 3}.
  red.assign({1, 2, 3});
  EXPECT_EQ((std::vector<Bytes>{kWhite, kRed}), entries_of(*RstHeader(*node).colormap));
  node->end();
}

// Twelve pixels need two bytes per line, but the second line delivers one. The node's read then
// returns 0, which ends the image.
TEST(RstColorizeTo8C, AShortInputLineEndsTheImage) {
  RstRead* node = RstColorizeTo8C::create(
      color_test_source(color_test_header(12, 3, 1, 1, RstColorType::gray_reverse()),
                        {{0xFF, 0xF0}, {0x00}, {0xFF, 0xF0}}),
      RstColorType::rgb(), nullptr, nullptr);
  ASSERT_NE(nullptr, node);
  // One line of twelve ones, from 0xFF 0xF0; the complete third line is not reached.
  EXPECT_EQ((Lines{Bytes(12, 1)}), color_test_drain(node));
}

}  // namespace
