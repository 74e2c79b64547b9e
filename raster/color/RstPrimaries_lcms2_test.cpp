// The colorimetry and the matrix stage checked against lcms2: a linear RGB
// profile of the sRGB primaries with the D50 white (so that lcms2 adapts
// nothing) holds in its colorant tags the RGB to XYZ matrix that the inverse
// of RstPrimaries::xyz_to_rgb gives, and lcms2 converting RGB to a linear
// grey profile computes the luminance row of that matrix.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "raster/color/ColorTestKit.h"
#include "raster/color/RstPrimaries.h"
#include "raster/color/RstTransformColorMatrix.h"
#include "raster/core/RstColorType.h"

namespace {

// Both profiles share the D50 white and a linear curve, so a conversion between them comes down to
// the matrix alone. The struct owns the two handles and closes those that were created.
struct Lcms2 {
  cmsHPROFILE rgb = nullptr;
  cmsHPROFILE gray = nullptr;
  Lcms2() {
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    // One curve serves all three channels and is therefore freed once.
    cmsToneCurve* curves[3] = {linear, linear, linear};
    rgb = cmsCreateRGBProfile(cmsD50_xyY(), &primaries, curves);
    gray = cmsCreateGrayProfile(cmsD50_xyY(), linear);
    cmsFreeToneCurve(linear);
  }
  ~Lcms2() {
    if (rgb) cmsCloseProfile(rgb);
    if (gray) cmsCloseProfile(gray);
  }
};

// Uses the library's own D50 numbers, so that a difference from the profile can't come from a
// differently rounded white. Null when either the matrix or its inverse can't be made.
std::unique_ptr<RstDoubleMatrix> rgb_to_xyz_d50() {
  const cmsCIEXYZ* d50 = cmsD50_XYZ();
  std::unique_ptr<RstDoubleMatrix> m = rst_srgb_primaries().xyz_to_rgb(d50->X, d50->Y, d50->Z);
  return m ? m->inverse() : nullptr;
}

TEST(RstPrimariesLcms2, RgbToXyzEqualsTheProfileColorants) {
  Lcms2 lcms;
  ASSERT_NE(lcms.rgb, nullptr);
  std::unique_ptr<RstDoubleMatrix> m = rgb_to_xyz_d50();
  ASSERT_NE(m, nullptr);
  const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                   cmsSigBlueColorantTag};
  // Column c of the matrix is the XYZ of pure red, green or blue, which is what the colorant tag
  // of that channel holds.
  for (int c = 0; c < 3; ++c) {
    const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(lcms.rgb, tags[c]));
    ASSERT_NE(xyz, nullptr);
    SCOPED_TRACE(c);
    // The profile holds s15.16 numbers: 1.5e-5 apart.
    EXPECT_NEAR(m->at(0, c), xyz->X, 5e-5);
    EXPECT_NEAR(m->at(1, c), xyz->Y, 5e-5);
    EXPECT_NEAR(m->at(2, c), xyz->Z, 5e-5);
  }
}

// T must be the sample type of both lcms2 formats and have the given number of bits; the tolerance
// is in output codes.
template <typename T>
void compare_grey(cmsUInt32Number in_format, cmsUInt32Number out_format, std::uint32_t bits,
                  int tolerance) {
  Lcms2 lcms;
  cmsHTRANSFORM transform = cmsCreateTransform(lcms.rgb, in_format, lcms.gray, out_format,
                                               INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
  ASSERT_NE(transform, nullptr);
  std::unique_ptr<RstDoubleMatrix> m = rgb_to_xyz_d50();
  RstDoubleMatrix luminance;
  ASSERT_TRUE(luminance.init_zero(1, 3, false));
  // Row 1 of RGB to XYZ is Y, so this 1 x 3 matrix yields linear grey directly.
  for (int c = 0; c < 3; ++c) luminance.at(0, c) = m->at(1, c);

  constexpr std::uint32_t kWidth = 4096;
  // Seeding with the depth keeps the random pixels the same from run to run.
  std::mt19937 rng(bits);
  std::vector<T> rgb(kWidth * 3);
  for (T& v : rgb) v = static_cast<T>(rng());
  // The corners of the cube and the greys.
  for (std::uint32_t i = 0; i < 8; ++i) {
    // The bits of i switch the channels on: pixel 0 is black, pixel 1 pure red and pixel 7 white.
    // The complement of zero is cast back to T because it is computed as an int.
    for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = (i >> c) & 1 ? static_cast<T>(~T{0}) : T{0};
  }
  std::vector<T> expected(kWidth);
  cmsDoTransform(transform, rgb.data(), expected.data(), kWidth);
  cmsDeleteTransform(transform);

  std::vector<std::uint8_t> line(rgb.size() * sizeof(T));
  // The line is copied as bytes, so 16-bit samples reach the pipeline in the machine's own byte
  // order.
  std::memcpy(line.data(), rgb.data(), line.size());
  RstRead* src =
      color_test_source(color_test_header(kWidth, 1, bits, 3, RstColorType::rgb()), {line});
  RstRead* node = RstTransformColorMatrix::create(src, luminance, RstColorType::gray());
  ASSERT_NE(node, nullptr);
  const Lines out = color_test_drain(node);
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(out[0].size(), kWidth * sizeof(T));
  std::vector<T> got(kWidth);
  std::memcpy(got.data(), out[0].data(), out[0].size());
  int worst = 0;
  for (std::uint32_t x = 0; x < kWidth; ++x) {
    worst = std::max(worst, std::abs(static_cast<int>(got[x]) - static_cast<int>(expected[x])));
  }
  EXPECT_LE(worst, tolerance);
  // White and black get no tolerance. The Y of the white is 1, so the three weights add up to 1
  // and full RGB must reach the full grey code.
  EXPECT_EQ(got[7], expected[7]) << "white";
  EXPECT_EQ(got[0], 0);
}

TEST(RstPrimariesLcms2, RgbToGreyMatchesLcms2At8Bits) {
  compare_grey<std::uint8_t>(TYPE_RGB_8, TYPE_GRAY_8, 8, 1);
}

TEST(RstPrimariesLcms2, RgbToGreyMatchesLcms2At16Bits) {
  // Two codes out of 65535 is a much tighter bound than the one code out of 255 allowed at 8 bits.
  compare_grey<std::uint16_t>(TYPE_RGB_16, TYPE_GRAY_16, 16, 2);
}

}  // namespace
