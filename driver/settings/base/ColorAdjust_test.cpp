/*
 * Checks the matrix entries against factors worked out by hand, then the pixel results of chosen
 * matrices, and last the grey conversion. The matrix tests build through ColorAdjustBuildMatrix
 * and feed the result to ColorAdjustApply, so an error in either shows up in the pixels.
 */
#include "driver/settings/base/ColorAdjust.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Cuts toward zero just as the library does, which lets the entries be compared exactly instead of
// within a tolerance.
LONG Fixed(double v) { return static_cast<LONG>(v * 65536.0); }

TEST(ColorAdjust, MatrixFactorsFromTheSettings) {
  struct Case {
    SHORT brightness, saturation, contrast;
    double k, s, offset;
  };
  // Expected k is 1 + contrast * 0.003; s is 1 + saturation * 0.01 upward but 0.005 downward;
  // contrast 100 alone gives the offset (1 - 1.3) * 255 = -76.5.
  const Case cases[] = {
      {0, 0, 0, 1.0, 1.0, 0.0},
      {0, -100, 0, 1.0, 0.5, 0.0},
      {0, 100, 0, 1.0, 2.0, 0.0},
      {0, 0, 100, 1.3, 1.0, -76.5},
      {40, 0, 100, 1.3, 1.0, -56.5},              // offset -76.5 plus half the brightness
      {-300, 300, -300, 0.7, 2.0, -50.0 + 76.5},  // clamped to -100, 100, -100
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.brightness << " " << c.saturation << " " << c.contrast);
    ColorAdjustMatrix m{};
    ASSERT_EQ(ColorAdjustBuildMatrix(&m, c.brightness, c.saturation, c.contrast), 0);
    EXPECT_EQ(m.m[0], Fixed(0.3 * c.k + 0.7 * c.s));
    EXPECT_EQ(m.m[1], Fixed(0.59 * c.k - 0.59 * c.s));
    EXPECT_EQ(m.m[4], Fixed(0.59 * c.k + 0.41 * c.s));
    EXPECT_EQ(m.m[8], Fixed(0.11 * c.k + 0.89 * c.s));
    // Brightness and contrast shift the three channels alike.
    for (int i = 9; i < 12; ++i) EXPECT_EQ(m.m[i], Fixed(c.offset)) << i;
  }
  EXPECT_EQ(ColorAdjustBuildMatrix(nullptr, 0, 0, 0), -1);
}

TEST(ColorAdjust, IdentityAndNullMatrixKeepPixels) {
  std::vector<BYTE> pixels;
  // Blue rises, green falls and red climbs at half speed, so blue and green each take all 256
  // values and a swapped channel would show.
  for (int v = 0; v < 256; ++v) {
    pixels.insert(pixels.end(),
                  {static_cast<BYTE>(v), static_cast<BYTE>(255 - v), static_cast<BYTE>(v / 2)});
  }
  ColorAdjustMatrix identity{};
  ASSERT_EQ(ColorAdjustBuildMatrix(&identity, 0, 0, 0), 0);
  std::vector<BYTE> out(pixels.size());
  ColorAdjustApply(&identity, pixels.data(), out.data(), 256);
  EXPECT_EQ(out, pixels);
  // Cleared so that the null-matrix copy cannot pass on the bytes left by the call before.
  std::fill(out.begin(), out.end(), 0);
  ColorAdjustApply(nullptr, pixels.data(), out.data(), 256);
  EXPECT_EQ(out, pixels);
  ColorAdjustApply(&identity, nullptr, out.data(), 256);  // nothing happens
  // These two calls just have to return; nothing is compared afterwards.
  ColorAdjustApply(&identity, pixels.data(), nullptr, 256);
}

TEST(ColorAdjust, BrightnessAndContrastClampTheChannels) {
  ColorAdjustMatrix bright{};
  ASSERT_EQ(ColorAdjustBuildMatrix(&bright, 100, 0, 0), 0);  // offset +50
  // With +50 the bytes become 60, 178 and 300, the last held at 255; with -50 the first would be
  // -40 and is held at 0.
  const BYTE in[] = {10, 128, 250};
  BYTE out[3];
  ColorAdjustApply(&bright, in, out, 1);
  EXPECT_EQ(out[0], 60);
  EXPECT_EQ(out[1], 178);
  EXPECT_EQ(out[2], 255);
  ColorAdjustMatrix dark{};
  ASSERT_EQ(ColorAdjustBuildMatrix(&dark, -100, 0, 0), 0);  // offset -50
  ColorAdjustApply(&dark, in, out, 1);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 78);
  EXPECT_EQ(out[2], 200);
  ColorAdjustMatrix grey{};
  ASSERT_EQ(ColorAdjustBuildMatrix(&grey, 0, -100, 0), 0);  // half saturation
  const BYTE blue[] = {255, 0, 0};
  ColorAdjustApply(&grey, blue, out, 1);
  // Blue keeps 0.11 + 0.89 / 2 of itself; red and green get 0.11 / 2 of it.
  EXPECT_NEAR(out[0], 141, 1);
  // Red and green each get 0.055 * 255, about 14; the tolerance of 1 absorbs the cut fractions.
  EXPECT_NEAR(out[1], 14, 1);
  EXPECT_NEAR(out[2], 14, 1);
}

TEST(ColorAdjust, GreyConversion) {
  struct Case {
    BYTE b, g, r, grey;
  };
  // The near-white case takes the weighted path: (509 * 85 + 255 * 86) >> 8 = 254. The last one
  // gives (4 * 85 + 2 * 86) >> 8 = 2.
  const Case cases[] = {
      {10, 10, 10, 10},     {0, 255, 0, 85},      {255, 0, 0, 84}, {0, 0, 255, 84},
      {255, 255, 255, 255}, {255, 255, 254, 254}, {1, 2, 3, 2},
  };
  std::vector<BYTE> pixels;
  for (const Case& c : cases) pixels.insert(pixels.end(), {c.b, c.g, c.r});
  // The filler 0xEE matches no expected grey, so a byte that was not written is noticed.
  std::vector<BYTE> grey(std::size(cases), 0xEE);
  ConvertRgbToGray(pixels.data(), grey.data(), static_cast<WORD>(std::size(cases)), 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(grey[i], cases[i].grey) << i;
  ConvertRgbToGray(pixels.data(), grey.data(), 0, 5);  // no pixels, no writes
  ConvertRgbToGray(nullptr, grey.data(), 1, 1);
}

}  // namespace
