/*
 * Checks the colour conversion entry point from three sides: the sample values it produces, the
 * stage classes it links together, and who owns the input after success or failure. Value tests
 * push one line of pixels through convert(), while chain tests build over a source without lines
 * and only inspect the nodes. After a successful create the tests release the chain through its
 * last node; after a refusal the source is still theirs to end.
 */
#include "raster/color/RstTransformColorTo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "raster/color/ColorTestKit.h"
#include "raster/color/RstAppendChannelMaxValue.h"
#include "raster/color/RstExtendChannel.h"
#include "raster/color/RstReverseGray.h"
#include "raster/color/RstSelectChannel.h"
#include "raster/color/RstTransformColorHSL.h"
#include "raster/color/RstTransformColorMatrix.h"
#include "raster/color/RstTransformColorSRGBToITULAB.h"
#include "raster/color/RstTransformColormapTo.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// Has to match the name the implementation reports, since refusals are checked by code and by this
// text.
const char* const kCreate = "RstTransformColorTo::create()";

// Takes the samples per pixel from `type`, which must not be null. Tests that need a missing type
// or a colour map call color_test_header() directly.
RstHeader header_of(const RstColorType* type, std::uint32_t width = 1, std::uint32_t bits = 8) {
  return color_test_header(width, 1, bits, static_cast<std::uint32_t>(type->channels()), type);
}

// The one line that converting `pixels` of `source` to `target` gives.
Bytes convert(const RstColorType* source, const Bytes& pixels, const RstColorType* target) {
  const auto channels = static_cast<std::uint32_t>(source->channels());
  // Whole pixels only: four CMYK bytes give width 1, and leftover bytes would be lost in the
  // division.
  const auto width = static_cast<std::uint32_t>(pixels.size() / channels);
  RstRead* src = color_test_source(header_of(source, width), {pixels});
  RstRead* node = RstTransformColorTo::create(src, target);
  // A failed create leaves the source here, so it must be ended. ADD_FAILURE is used because the
  // ASSERT macros need a function returning void; the empty result then fails the caller's size
  // check.
  if (!node) {
    src->end();
    ADD_FAILURE() << "no chain";
    return {};
  }
  EXPECT_EQ(target, RstHeader(*node).color_type);
  Lines lines = color_test_drain(node);
  return lines.empty() ? Bytes() : lines[0];
}

struct ValueCase {
  const char* name;
  const RstColorType* source;
  Bytes pixel;
  const RstColorType* target;
  Bytes expected;
  // Largest allowed difference per sample, in 8-bit codes; 0 asks for an exact match.
  int tolerance;
};

// Neutral colours show the code offsets: b is 96 in ITU Lab but 128 in CIE Lab, so mixing up the
// two ranges fails here. Cyan to GrayReverse is the red weight alone, 0.2127 x 255 = 54.2. Gray
// 128 and RGB grey 128 both reach lightness 138 by different routes, one through a table and one
// through Lab.
TEST(RstTransformColorTo, ConvertsTheReferenceColours) {
  const RstColorType* rgb = RstColorType::rgb();
  const ValueCase cases[] = {
      {"white to ITU Lab", rgb, {255, 255, 255}, RstColorType::itu_lab(), {255, 128, 96}, 0},
      {"white to CIE Lab", rgb, {255, 255, 255}, RstColorType::lab(), {255, 128, 128}, 0},
      {"black to ITU Lab", rgb, {0, 0, 0}, RstColorType::itu_lab(), {0, 128, 96}, 0},
      {"black to CIE Lab", rgb, {0, 0, 0}, RstColorType::lab(), {0, 128, 128}, 0},
      // L* 53.98: code 255 x 53.98 / 100 = 137.6.
      {"grey 128 to ITU Lab", rgb, {128, 128, 128}, RstColorType::itu_lab(), {138, 128, 96}, 0},
      // L* 53.8, a* 82.2, b* 68.1 under D50.
      {"red to ITU Lab", rgb, {255, 0, 0}, RstColorType::itu_lab(), {137, 251, 183}, 1},
      {"white to GrayReverse", rgb, {255, 255, 255}, RstColorType::gray_reverse(), {0}, 0},
      {"black to GrayReverse", rgb, {0, 0, 0}, RstColorType::gray_reverse(), {255}, 0},
      {"white to Gray", rgb, {255, 255, 255}, RstColorType::gray(), {255}, 0},
      {"Gray 0 to CMYK", RstColorType::gray(), {0}, RstColorType::cmyk(), {0, 0, 0, 255}, 0},
      {"red to CMYK", rgb, {255, 0, 0}, RstColorType::cmyk(), {0, 255, 255, 0}, 0},
      {"black to CMYK", rgb, {0, 0, 0}, RstColorType::cmyk(), {0, 0, 0, 255}, 0},
      {"CMYK 0 to RGB", RstColorType::cmyk(), {0, 0, 0, 0}, rgb, {255, 255, 255}, 0},
      {"cyan plus black over full scale",
       RstColorType::cmyk(),
       {200, 0, 0, 100},
       rgb,
       {0, 155, 155},
       0},
      {"CMYK black to Gray", RstColorType::cmyk(), {0, 0, 0, 255}, RstColorType::gray(), {0}, 0},
      {"CMYK cyan to GrayReverse",
       RstColorType::cmyk(),
       {255, 0, 0, 0},
       RstColorType::gray_reverse(),
       {54},
       1},
      {"GrayReverse to CMYK",
       RstColorType::gray_reverse(),
       {77},
       RstColorType::cmyk(),
       {0, 0, 0, 77},
       0},
      {"Gray to RGB", RstColorType::gray(), {77}, rgb, {77, 77, 77}, 0},
      {"CMY to RGB", RstColorType::cmy(), {0, 255, 10}, rgb, {255, 0, 245}, 0},
      {"YCbCr to Gray keeps Y", RstColorType::ycbcr(), {90, 3, 250}, RstColorType::gray(), {90}, 0},
      {"YCbCr neutral to RGB", RstColorType::ycbcr(), {100, 128, 128}, rgb, {100, 100, 100}, 1},
      {"RGB grey to YCbCr", rgb, {100, 100, 100}, RstColorType::ycbcr(), {100, 128, 128}, 1},
      {"L* of white to Gray", RstColorType::lstar(), {255}, RstColorType::gray(), {255}, 0},
      {"Gray 128 to L*", RstColorType::gray(), {128}, RstColorType::lstar(), {138}, 0},
      {"Lab L to L*", RstColorType::lab(), {99, 1, 250}, RstColorType::lstar(), {99}, 0},
      {"RGB white to L*", rgb, {255, 255, 255}, RstColorType::lstar(), {255}, 0},
      {"CIE Lab white to RGB", RstColorType::lab(), {255, 128, 128}, rgb, {255, 255, 255}, 0},
      {"ITU Lab white to RGB", RstColorType::itu_lab(), {255, 128, 96}, rgb, {255, 255, 255}, 0},
      {"ITU Lab black to RGB", RstColorType::itu_lab(), {0, 128, 96}, rgb, {0, 0, 0}, 0},
      {"HSL grey to Gray", RstColorType::hsl(), {0, 0, 128}, RstColorType::gray(), {128}, 1},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes got = convert(c.source, c.pixel, c.target);
    // Fatal, because the loop below indexes `expected` by the size of `got`. It leaves the whole
    // test, so later cases do not run after a size mismatch.
    ASSERT_EQ(c.expected.size(), got.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      // Widening to int keeps the difference signed and makes the message print numbers instead of
      // characters.
      EXPECT_LE(std::abs(int{got[i]} - int{c.expected[i]}), c.tolerance)
          << "sample " << i << ": " << int{got[i]} << ", expected " << int{c.expected[i]};
    }
  }
}

// The classes of the stages from the first one over the source to `last`.
std::vector<std::type_index> stage_classes(RstRead* last, RstRead* source) {
  std::vector<std::type_index> classes;
  // link() leads from the last stage back towards the source, so inserting at the front restores
  // processing order. The source itself is left out, and a null link ends the walk if the source
  // is not met.
  for (RstRoot* node = last; node && node != source; node = node->link()) {
    // typeid on the dereferenced pointer gives the class of the actual object, not RstRoot.
    classes.insert(classes.begin(), std::type_index(typeid(*node)));
  }
  return classes;
}

struct ChainCase {
  const char* name;
  const RstColorType* source;
  const RstColorType* target;
  // In processing order, with the stage next to the source first.
  std::vector<std::type_index> stages;
};

// Pins the route and not just the result, as different routes can give nearly the same colours.
// YCbCr to GrayReverse, for example, must take two matrices and a reversal. One request may link
// several nodes: CIE Lab to RGB yields three plain stages before the class that names the
// conversion.
TEST(RstTransformColorTo, BuildsTheChainOfEachPair) {
  const std::type_index matrix = typeid(RstTransformColorMatrix);
  // The class of the L* table stages, and of the helper stages that the exact Lab conversions put
  // in front of their own.
  const std::type_index plain = typeid(RstTransformColor);
  const ChainCase cases[] = {
      {"CMY to HSL",
       RstColorType::cmy(),
       RstColorType::hsl(),
       {typeid(RstReverseRGB), typeid(RstTransformColorRGBToHSL)}},
      {"GrayReverse to HSL",
       RstColorType::gray_reverse(),
       RstColorType::hsl(),
       {typeid(RstReverseGray), matrix, typeid(RstTransformColorRGBToHSL)}},
      {"L* to CMYK",
       RstColorType::lstar(),
       RstColorType::cmyk(),
       {plain, typeid(RstReverseGray), typeid(RstExtendChannel)}},
      {"RGB to L*",
       RstColorType::rgb(),
       RstColorType::lstar(),
       {plain, plain, plain, typeid(RstTransformColorSRGBToITULAB), typeid(RstSelectChannel)}},
      {"YCbCr to GrayReverse",
       RstColorType::ycbcr(),
       RstColorType::gray_reverse(),
       {matrix, matrix, typeid(RstReverseGray)}},
      {"HSL to Gray",
       RstColorType::hsl(),
       RstColorType::gray(),
       {typeid(RstTransformColorHSLToRGB), matrix}},
      {"RGB to GrayReverse",
       RstColorType::rgb(),
       RstColorType::gray_reverse(),
       {matrix, typeid(RstReverseGray)}},
      {"RGB to CMYK",
       RstColorType::rgb(),
       RstColorType::cmyk(),
       {typeid(RstAppendChannelMaxValue), matrix}},
      {"Gray to CMYK",
       RstColorType::gray(),
       RstColorType::cmyk(),
       {typeid(RstReverseGray), typeid(RstExtendChannel)}},
      {"CIE Lab to RGB",
       RstColorType::lab(),
       RstColorType::rgb(),
       {plain, plain, plain, typeid(RstTransformColorITULABToSRGB)}},
      {"CMYK to GrayReverse", RstColorType::cmyk(), RstColorType::gray_reverse(), {matrix}},
  };
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.name);
    // No lines are supplied because nothing is read; only the links between the nodes matter.
    RstRead* src = color_test_source(header_of(c.source, 4), {});
    RstRead* node = RstTransformColorTo::create(src, c.target);
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(c.target, RstHeader(*node).color_type);
    const std::vector<std::type_index> got = stage_classes(node, src);
    EXPECT_EQ(c.stages.size(), got.size());
    // A wrong count is reported above without leaving the test, so the loop stops at the shorter
    // list and node->end() is still reached.
    for (std::size_t i = 0; i < std::min(got.size(), c.stages.size()); ++i) {
      EXPECT_EQ(c.stages[i], got[i]) << "stage " << i << " is " << got[i].name();
    }
    node->end();
  }
}

TEST(RstTransformColorTo, ItuLabToRgbInterpolatesInATable) {
  RstRead* src = color_test_source(header_of(RstColorType::itu_lab(), 4), {});
  RstRead* node = RstTransformColorTo::create(src, RstColorType::rgb());
  ASSERT_NE(nullptr, node);
  // One stage over the source: the table stage, not the exact chain.
  EXPECT_EQ(src, node->link());
  // CIE Lab to RGB ends in this exact class; ITU Lab must not, since it takes the interpolating
  // table.
  EXPECT_EQ(nullptr, dynamic_cast<RstTransformColorITULABToSRGB*>(node));
  const RstHeader h(*node);
  EXPECT_EQ(RstColorType::rgb(), h.color_type);
  EXPECT_EQ(3u, h.samples_per_pixel);
  node->end();
}

// No stage may be added when there is nothing to convert. Source and result are then the same
// object, so it is ended once.
TEST(RstTransformColorTo, ATargetEqualToTheSourceReturnsTheInput) {
  for (const RstColorType* type :
       {RstColorType::rgb(), RstColorType::gray(), RstColorType::cmyk(), RstColorType::itu_lab()}) {
    RstRead* src = color_test_source(header_of(type), {});
    EXPECT_EQ(src, RstTransformColorTo::create(src, type));
    EXPECT_TRUE(src->outputs().empty());
    src->end();
  }
}

// The L* tables take 8-bit samples only, while the matrix stage also handles 16 bits, so the same
// source type is refused for one target and accepted for another.
TEST(RstTransformColorTo, SixteenBitGray) {
  {
    SCOPED_TRACE("to L*: refused");
    color_test_expect_refused(
        header_of(RstColorType::gray(), 2, 16),
        [](RstRead* src) { return RstTransformColorTo::create(src, RstColorType::lstar()); },
        RST_STATUS_NOT_SUPPORTED, kCreate);
  }
  SCOPED_TRACE("to RGB: the matrix stage");
  RstRead* src =
      color_test_source(header_of(RstColorType::gray(), 2, 16), {{0x34, 0x12, 0xFF, 0xFF}});
  RstRead* node = RstTransformColorTo::create(src, RstColorType::rgb());
  ASSERT_NE(nullptr, node);
  EXPECT_NE(nullptr, dynamic_cast<RstTransformColorMatrix*>(node));
  EXPECT_EQ(16u, RstHeader(*node).bits_per_sample);
  // Each two-byte sample appears three times, byte order kept: 34 12 becomes 34 12 34 12 34 12.
  // Full scale must stay FF FF, with no loss to 8 bits on the way.
  EXPECT_EQ((Lines{{0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}),
            color_test_drain(node));
}

TEST(RstTransformColorTo, AColourMappedInputHasItsMapConverted) {
  // Two entries of three 8-bit channels, red and white, which is why six bytes are copied.
  auto* map = new RstColormap(8, 3, 2);
  const std::uint8_t entries[6] = {255, 0, 0, 255, 255, 255};
  std::copy(entries, entries + 6, map->data());
  // One sample per pixel despite the RGB type: the type describes the map's colours, and the
  // pixels 1, 0, 1 are indices into it.
  RstRead* src =
      color_test_source(color_test_header(3, 1, 8, 1, RstColorType::rgb(), map), {{1, 0, 1}});
  RstRead* node = RstTransformColorTo::create(src, RstColorType::cmyk());
  ASSERT_NE(nullptr, node);
  EXPECT_NE(nullptr, dynamic_cast<RstTransformColormapTo*>(node));
  const RstHeader h(*node);
  ASSERT_TRUE(h.colormap);
  EXPECT_EQ(RstColorType::cmyk(), h.color_type);
  EXPECT_EQ(4u, h.colormap->channels());
  // Two entries of four channels: red becomes (0, 255, 255, 0) and white becomes no ink.
  EXPECT_EQ((Bytes{0, 255, 255, 0, 0, 0, 0, 0}),
            Bytes(h.colormap->data(), h.colormap->data() + h.colormap->size()));
  // The indices pass through unchanged, which shows that only the map was converted.
  EXPECT_EQ((Lines{{1, 0, 1}}), color_test_drain(node));
}

// Bad targets are caught before the source type is looked at and give the argument code; a source
// type that is unknown or null finds no builder and gives the colour type code.
TEST(RstTransformColorTo, RefusedRequests) {
  struct Case {
    const char* name;
    const RstColorType* source;
    const RstColorType* target;
    int code;
  };
  const Case cases[] = {
      {"null target", RstColorType::rgb(), nullptr, RST_STATUS_BAD_ARGUMENT},
      {"unknown target", RstColorType::rgb(), RstColorType::unknown(), RST_STATUS_BAD_ARGUMENT},
      {"unknown source", RstColorType::unknown(), RstColorType::rgb(), RST_STATUS_BAD_COLOR_TYPE},
      {"no source type", nullptr, RstColorType::rgb(), RST_STATUS_BAD_COLOR_TYPE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built without header_of(), which would dereference the null source type; three samples per
    // pixel are therefore fixed here.
    color_test_expect_refused(
        color_test_header(1, 1, 8, 3, c.source),
        [&](RstRead* src) { return RstTransformColorTo::create(src, c.target); }, c.code, kCreate);
  }
  // A null input leaves no source to hand to the shared check, so the report is captured directly.
  RstTestReportScope reports;
  EXPECT_EQ(nullptr, RstTransformColorTo::create(nullptr, RstColorType::rgb()));
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, kCreate));
}

TEST(RstTransformColorTo, AFailureDeepInAChainLeavesTheInputWithTheCaller) {
  // GrayReverse -> Gray is made, then Gray -> L* refuses 16-bit samples.
  RstTestReportScope reports;
  RstTestLog log;
  // 16 bits suit the reversal but not the table, so the failure comes only after one stage already
  // hangs on the source.
  RstRead* src =
      color_test_source(color_test_header(2, 1, 16, 1, RstColorType::gray_reverse()), {}, &log);
  EXPECT_EQ(nullptr, RstTransformColorTo::create(src, RstColorType::lstar()));
  EXPECT_TRUE(reports.has_error(RST_STATUS_NOT_SUPPORTED, kCreate));
  EXPECT_TRUE(src->outputs().empty()) << "the stages made on the way are gone";
  // The source must survive the failed call and go exactly once, when the test ends it; a second
  // deletion would add another entry to the log.
  EXPECT_TRUE(log.deleted().empty());
  src->end();
  EXPECT_EQ(std::vector<std::string>{"source"}, log.deleted());
}

}  // namespace
