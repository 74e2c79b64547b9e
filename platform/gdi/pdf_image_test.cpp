/*
 * Checks that the quick routes from image samples to blue, green, red bytes agree, byte for byte,
 * with slower reference routes. A shared table of cases is turned into colour maps, and a
 * generator supplies repeatable samples for them. The first test compares a row coloured by
 * RowColours with the map asked pixel by pixel. The second compares reading straight into colour
 * rows with reading the samples and colouring them afterwards, for whole and cut-short streams,
 * and ends with an image over the size limit.
 */
#include "platform/gdi/pdf_image.h"

#include <GfxState.h>
#include <Object.h>  // and Array.h, which it must come before
#include <Stream.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::gdi::RowColours;

struct MapCase {
  const char* name;
  int space;  // 1 grey, 3 RGB, 4 CMYK
  int bits;
  std::vector<double> decode;  // empty: the default
};

std::unique_ptr<GfxImageColorMap> make_map(const MapCase& c) {
  GfxColorSpace* space = c.space == 1   ? static_cast<GfxColorSpace*>(new GfxDeviceGrayColorSpace)
                         : c.space == 3 ? static_cast<GfxColorSpace*>(new GfxDeviceRGBColorSpace)
                                        : static_cast<GfxColorSpace*>(new GfxDeviceCMYKColorSpace);
  Object decode(objNull);
  if (!c.decode.empty()) {
    auto* array = new Array(nullptr);
    for (double v : c.decode) array->add(Object(v));
    decode = Object(array);
  }
  // The map takes ownership of the colour space, so nothing here deletes it.
  auto map = std::make_unique<GfxImageColorMap>(c.bits, &decode, space);
  return map->isOk() ? std::move(map) : nullptr;
}

// Pixels holding every sample value in every component, then a seeded mix.
std::vector<BYTE> samples_of(int comps, int bits, int pixels) {
  std::vector<BYTE> s(std::size_t(pixels) * comps);
  const int values = 1 << bits;
  std::uint32_t seed = 12345;
  for (int p = 0; p < pixels; ++p) {
    for (int k = 0; k < comps; ++k) {
      seed = seed * 1103515245u + 12345u;
      // The first 1 << bits pixels count through the values, shifted by 37 a component so that the
      // components differ: at 4 bits, pixel 0 of an RGB image holds 0, 5, 10. Later pixels use the
      // seed's upper half, as the low bits of such a generator repeat quickly.
      s[std::size_t(p) * comps + k] =
          BYTE(p < values ? (p + 37 * k) % values : int(seed >> 16) % values);
    }
  }
  return s;
}

// Blue, green, red bytes as the colour map gives them for each pixel.
std::vector<BYTE> by_the_map(GfxImageColorMap* map, const std::vector<BYTE>& samples, int pixels) {
  std::vector<BYTE> out(std::size_t(pixels) * 3);
  const int comps = map->getNumPixelComps();
  for (int p = 0; p < pixels; ++p) {
    GfxRGB rgb;
    map->getRGB(samples.data() + std::size_t(p) * comps, &rgb);
    out[3 * p] = colToByte(rgb.b);
    out[3 * p + 1] = colToByte(rgb.g);
    out[3 * p + 2] = colToByte(rgb.r);
  }
  return out;
}

// Decode pairs are low and high per component: in the 4-bit RGB case green is inverted (sample 15
// gives 0) and blue runs from 0.2 to 0.8.
const MapCase kMaps[] = {
    {"grey 1 bit", 1, 1, {}},
    {"grey 2 bits", 1, 2, {}},
    {"grey 4 bits", 1, 4, {}},
    {"grey 8 bits", 1, 8, {}},
    {"grey 8 bits inverted", 1, 8, {1, 0}},
    {"RGB 8 bits", 3, 8, {}},
    {"RGB 4 bits with a decode", 3, 4, {0, 1, 1, 0, 0.2, 0.8}},
    {"CMYK 8 bits (each pixel through the map)", 4, 8, {}},
};

TEST(RowColours, GiveTheColourMapsOwnBytesForEverySample) {
  // Must be at least 256, or an 8-bit case would not reach every sample value.
  constexpr int kPixels = 600;
  for (const MapCase& c : kMaps) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<GfxImageColorMap> map = make_map(c);
    ASSERT_NE(map, nullptr);
    const std::vector<BYTE> samples = samples_of(map->getNumPixelComps(), c.bits, kPixels);
    // The 0xAB fill lets a byte that row() leaves unwritten show up as a difference.
    std::vector<BYTE> got(std::size_t(kPixels) * 3, 0xAB);
    RowColours(map.get()).row(samples.data(), kPixels, got.data());
    EXPECT_EQ(got, by_the_map(map.get(), samples, kPixels));
  }
}

// An 8-bit image's rows read straight into colour rows equal its samples
// read and coloured; a stream cut short leaves rows of samples of 0 in both.
TEST(ReadColourRows, EqualsTheSamplesReadThenColoured) {
  constexpr int kWidth = 37, kHeight = 23;
  for (const MapCase& c : kMaps) {
    // samples_of gives one byte a sample, which is a valid stream only at 8 bits; narrower samples
    // would have to be packed.
    if (c.bits != 8) continue;
    for (bool cut : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (cut ? ", cut short" : ""));
      std::unique_ptr<GfxImageColorMap> map = make_map(c);
      ASSERT_NE(map, nullptr);
      const int comps = map->getNumPixelComps();
      const std::vector<BYTE> data = samples_of(comps, 8, kWidth * kHeight);
      // A third of the data ends inside a row: for grey, 851 / 3 = 283 bytes, which is 7 rows of
      // 37 and 24 samples more.
      const std::string bytes(data.begin(),
                              data.begin() + std::ptrdiff_t(cut ? data.size() / 3 : data.size()));
      // Five spare bytes a row make a reader that ignores row_bytes misplace its second row.
      const std::uint64_t row_bytes = kWidth * 3 + 5;
      std::vector<BYTE> want(row_bytes * kHeight, 0), got(row_bytes * kHeight, 0);
      {
        MemStream str(bytes.data(), 0, Goffset(bytes.size()), Object(objNull));
        std::vector<BYTE> samples;
        ASSERT_TRUE(platform::gdi::read_samples(&str, kWidth, kHeight, comps, 8, &samples));
        platform::gdi::colour_rows(samples, kWidth, kHeight, map.get(), row_bytes, want.data());
      }
      {
        MemStream str(bytes.data(), 0, Goffset(bytes.size()), Object(objNull));
        ASSERT_TRUE(platform::gdi::read_colour_rows(&str, kWidth, kHeight, map.get(), row_bytes,
                                                    got.data()));
      }
      EXPECT_EQ(got, want);
    }
  }
  // Too large an image is refused before anything is written.
  std::unique_ptr<GfxImageColorMap> grey = make_map(kMaps[3]);
  MemStream none("", 0, 0, Object(objNull));
  BYTE untouched = 7;
  // 2^15 x 2^15 grey pixels are 2^30 bytes, over the limit of 2^28; the one-byte output suffices
  // only because the refusal comes first.
  EXPECT_FALSE(platform::gdi::read_colour_rows(&none, 1 << 15, 1 << 15, grey.get(), 3, &untouched));
  EXPECT_EQ(untouched, 7);
}

}  // namespace
