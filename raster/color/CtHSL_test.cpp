/*
 * Checks the integer HSL conversions at two levels. The CtHSL tests call the transformers
 * directly: fixed colours pin down the rounding, and round trips over the whole 8-bit cube and a
 * large 16-bit sample bound the loss. The RstTransformColorHSL tests go through the create()
 * functions of the image stages, chaining both directions on a small image and checking which
 * inputs are refused and under which code.
 */
#include "raster/color/CtHSL.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "raster/color/ColorTestKit.h"
#include "raster/color/RstTransformColorHSL.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstStatus.h"

namespace {

using U8 = UIntNBit<8>;
using U16 = UIntNBit<16>;

struct Row {
  std::uint16_t in[3];
  std::uint16_t out[3];
};

// Runs one pixel at the sample width of T and widens the result, so that 8-bit and 16-bit
// expectations can share one vector type.
template <typename T>
std::vector<std::uint16_t> convert(const ColorTransformer& t, const std::uint16_t (&px)[3]) {
  using V = typename SampleTraits<T>::value_type;
  V in[3] = {static_cast<V>(px[0]), static_cast<V>(px[1]), static_cast<V>(px[2])};
  V out[3] = {};
  t.transform(in, out, 1);
  return {out[0], out[1], out[2]};
}

TEST(CtHSL, KnownColours) {
  const CtRGBToHSL<U8, U8> to8;
  const CtHSLToRGB<U8, U8> from8;
  const CtRGBToHSL<U16, U16> to16;
  // The last row covers the hue wrap: (255, 0, 1) rounds to 256 and must come out as 0. Yellow,
  // cyan and magenta cover ties for the largest channel.
  const Row to_hsl8[] = {
      {{255, 0, 0}, {0, 255, 128}},     {{0, 255, 0}, {85, 255, 128}},
      {{0, 0, 255}, {171, 255, 128}},   {{255, 255, 0}, {43, 255, 128}},
      {{0, 255, 255}, {128, 255, 128}}, {{255, 0, 255}, {213, 255, 128}},
      {{77, 77, 77}, {0, 0, 77}},       {{255, 255, 255}, {0, 0, 255}},
      {{0, 0, 0}, {0, 0, 0}},           {{255, 0, 1}, {0, 255, 128}},
  };
  for (const Row& r : to_hsl8) {
    SCOPED_TRACE(testing::Message() << r.in[0] << " " << r.in[1] << " " << r.in[2]);
    EXPECT_EQ(convert<U8>(to8, r.in), std::vector<std::uint16_t>(r.out, r.out + 3));
  }
  // Lightness 128 and 127 lie on either side of the branch in convert(). Full saturation therefore
  // gives a lowest channel of 1 in one case and a highest of 254 in the other.
  const Row to_rgb8[] = {
      {{0, 255, 128}, {255, 1, 1}},
      {{0, 255, 127}, {254, 0, 0}},
  };
  for (const Row& r : to_rgb8) {
    EXPECT_EQ(convert<U8>(from8, r.in), std::vector<std::uint16_t>(r.out, r.out + 3));
  }
  // With saturation 0 the hue must have no effect, so each lightness is tried with 16 hues from 0
  // to 255.
  for (std::uint16_t h = 0; h < 256; h += 17) {
    for (std::uint16_t l : {0, 1, 128, 255}) {
      EXPECT_EQ(convert<U8>(from8, {h, 0, l}), (std::vector<std::uint16_t>{l, l, l}));
    }
  }
  EXPECT_EQ(convert<U16>(to16, {65535, 65535, 65535})[2], 65535);
  EXPECT_EQ(convert<U16>(to16, {65535, 0, 0}), (std::vector<std::uint16_t>{0, 65535, 32768}));
}

TEST(CtHSL, EveryEightBitColourReturnsWithinFour) {
  const CtRGBToHSL<U8, U8> to;
  ColorTransformerInverse back = to.inverse();
  ASSERT_EQ(back.status, 0);
  ASSERT_NE(back.transformer, nullptr);
  // One line per (r, g): 256 pixels of b.
  std::vector<std::uint8_t> rgb(256 * 3);
  std::vector<std::uint8_t> hsl(256 * 3);
  std::vector<std::uint8_t> out(256 * 3);
  int worst = 0;
  for (int r = 0; r < 256; ++r) {
    for (int g = 0; g < 256; ++g) {
      for (int b = 0; b < 256; ++b) {
        rgb[b * 3] = static_cast<std::uint8_t>(r);
        rgb[b * 3 + 1] = static_cast<std::uint8_t>(g);
        rgb[b * 3 + 2] = static_cast<std::uint8_t>(b);
      }
      to.transform(rgb.data(), hsl.data(), 256);
      back.transformer->transform(hsl.data(), out.data(), 256);
      // The samples are promoted to int before the subtraction, so a result below its original
      // gives a negative difference and not a wrapped one.
      for (int i = 0; i < 256 * 3; ++i) worst = std::max(worst, std::abs(out[i] - rgb[i]));
    }
  }
  // The trip is not exact: pure red already returns as (255, 1, 1), because its lightness of 127.5
  // is stored as 128.
  EXPECT_LE(worst, 4);
}

TEST(CtHSL, SixteenBitSampleReturnsWithinFour) {
  const CtRGBToHSL<U16, U16> to;
  const CtHSLToRGB<U16, U16> from;
  // A fixed seed gives the same pixels on each run, so a failure can be repeated.
  std::mt19937 rng(2024);
  constexpr int kPixels = 1 << 18;
  std::vector<std::uint16_t> rgb(kPixels * 3);
  for (auto& v : rgb) v = static_cast<std::uint16_t>(rng());
  // Grey, saturated and near-black pixels among them.
  rgb[0] = rgb[1] = rgb[2] = 40000;
  // The first of these has a hue that rounds up to a full turn and wraps to 0; the second has a
  // channel sum of only 2, where rounding weighs most.
  rgb[3] = 65535, rgb[4] = 0, rgb[5] = 1;
  rgb[6] = 1, rgb[7] = 0, rgb[8] = 2;
  std::vector<std::uint16_t> hsl(rgb.size());
  std::vector<std::uint16_t> out(rgb.size());
  to.transform(rgb.data(), hsl.data(), kPixels);
  from.transform(hsl.data(), out.data(), kPixels);
  int worst = 0;
  for (std::size_t i = 0; i < rgb.size(); ++i) worst = std::max(worst, std::abs(out[i] - rgb[i]));
  EXPECT_LE(worst, 4);
}

TEST(RstTransformColorHSL, StagesConvertThreeChannelImages) {
  RstRead* src = color_test_source(color_test_header(2, 1, 8, 3, RstColorType::rgb()),
                                   {{255, 0, 0, 0, 255, 255}});
  RstRead* hsl = RstTransformColorRGBToHSL::create(src, RstColorType::hsl());
  ASSERT_NE(hsl, nullptr);
  EXPECT_EQ(RstHeader(*hsl).color_type, RstColorType::hsl());
  // The HSL stage is the input of this one, so the drained line has been through both conversions.
  RstRead* rgb = RstTransformColorHSLToRGB::create(hsl, RstColorType::rgb());
  ASSERT_NE(rgb, nullptr);
  // Cyan goes to (128, 255, 128) and back to (1, 255, 255): the lower
  // channel of lightness 128 is 1.
  EXPECT_EQ(color_test_drain(rgb), (Lines{{255, 1, 1, 1, 255, 255}}));
}

TEST(RstTransformColorHSL, OtherInputsAreRefused) {
  struct Case {
    std::uint32_t bits, samples;
    int code;
    const char* suffix;
  };
  // The refusal depends on which check fails first: a channel count other than 3 is reported by
  // create(), while three channels of an unsupported depth get as far as
  // create_color_transformer().
  const Case cases[] = {
      {8, 4, RST_STATUS_BAD_LINK, "create()"},
      {8, 1, RST_STATUS_BAD_LINK, "create()"},
      {4, 3, RST_STATUS_NOT_SUPPORTED, "create_color_transformer()"},
      {1, 3, RST_STATUS_NOT_SUPPORTED, "create_color_transformer()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.samples << " samples");
    const RstHeader h = color_test_header(4, 1, c.bits, c.samples, RstColorType::rgb());
    color_test_expect_refused(
        h, [](RstRead* in) { return RstTransformColorRGBToHSL::create(in, nullptr); }, c.code,
        std::string("RstTransformColorRGBToHSL::") + c.suffix);
    color_test_expect_refused(
        h, [](RstRead* in) { return RstTransformColorHSLToRGB::create(in, nullptr); }, c.code,
        std::string("RstTransformColorHSLToRGB::") + c.suffix);
  }
}

}  // namespace
