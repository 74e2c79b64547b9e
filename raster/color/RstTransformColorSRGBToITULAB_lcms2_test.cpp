// The sRGB to Lab chain checked against lcms2, converting RGB of pure gamma
// 2.2 to Lab under D50 in two ways:
// - from a profile of the sRGB primaries and the D65 white, which lcms2
//   adapts to D50 with Bradford. The chain adapts in its own cone space:
//   neutrals agree, saturated colours move, blues most (the blue primary by
//   about 13 delta E*ab, most of it in a*);
// - from a D50 profile whose primaries are the chain's own adapted ones:
//   every step but the adaptation is lcms2's, and every colour agrees to
//   the chain's 8-bit code steps.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "raster/color/ColorTestKit.h"
#include "raster/color/RstColorRange.h"
#include "raster/color/RstDoubleMatrix.h"
#include "raster/color/RstPrimaries.h"
#include "raster/color/RstTransformColorSRGBToITULAB.h"
#include "raster/color/RstTransformColorTo.h"
#include "raster/color/RstWhitePointAdaptation.h"
#include "raster/core/RstColorType.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Lab {
  double l, a, b;
};

double delta_e(const Lab& x, const Lab& y) {
  return std::sqrt((x.l - y.l) * (x.l - y.l) + (x.a - y.a) * (x.a - y.a) +
                   (x.b - y.b) * (x.b - y.b));
}

// The chain's linear sRGB to XYZ under D50: the sRGB primaries under D65,
// adapted to D50 in the chain's cone space.
std::unique_ptr<RstDoubleMatrix> adapted_rgb_to_xyz() {
  std::unique_ptr<RstDoubleMatrix> xyz_to_rgb =
      rst_srgb_primaries().xyz_to_rgb(kRstD65White[0], kRstD65White[1], kRstD65White[2]);
  std::unique_ptr<RstDoubleMatrix> m = xyz_to_rgb ? xyz_to_rgb->inverse() : nullptr;
  const RstWhitePointAdaptation adaptation(
      RstWhiteBlackPoint(kRstD65White[0], kRstD65White[1], kRstD65White[2]),
      RstWhiteBlackPoint(kRstD50White[0], kRstD50White[1], kRstD50White[2]),
      rst_adaptation_primaries());
  std::unique_ptr<RstDoubleMatrix> a = adaptation.matrix();
  return m && a ? rst_matrix_product(*a, *m) : nullptr;
}

enum class Adaptation { kBradford, kChains };

// lcms2's Lab of every pixel of `rgb`.
std::vector<Lab> lcms2_lab(const Bytes& rgb, Adaptation adaptation) {
  cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  const cmsCIEXYZ d65_xyz = {kRstD65White[0], kRstD65White[1], kRstD65White[2]};
  const cmsCIEXYZ d50_xyz = {kRstD50White[0], kRstD50White[1], kRstD50White[2]};
  cmsCIExyY white;
  cmsXYZ2xyY(&white, adaptation == Adaptation::kBradford ? &d65_xyz : &d50_xyz);
  if (adaptation == Adaptation::kChains) {
    std::unique_ptr<RstDoubleMatrix> m = adapted_rgb_to_xyz();
    if (!m) {
      ADD_FAILURE() << "no adapted matrix";
      return {};
    }
    cmsCIExyY* p[3] = {&primaries.Red, &primaries.Green, &primaries.Blue};
    for (int c = 0; c < 3; ++c) {
      const cmsCIEXYZ column = {m->at(0, c), m->at(1, c), m->at(2, c)};
      cmsXYZ2xyY(p[c], &column);
    }
  }
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  cmsHPROFILE srgb = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsFreeToneCurve(gamma);
  cmsHTRANSFORM t = srgb && lab ? cmsCreateTransform(srgb, TYPE_RGB_8, lab, TYPE_Lab_DBL,
                                                     INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE)
                                : nullptr;
  if (srgb) cmsCloseProfile(srgb);
  if (lab) cmsCloseProfile(lab);
  std::vector<Lab> out(rgb.size() / 3);
  if (!t) {
    ADD_FAILURE() << "lcms2 transform not made";
    return out;
  }
  std::vector<cmsCIELab> values(out.size());
  cmsDoTransform(t, rgb.data(), values.data(), static_cast<cmsUInt32Number>(out.size()));
  cmsDeleteTransform(t);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = {values[i].L, values[i].a, values[i].b};
  return out;
}

// The chain's CIE Lab of every pixel of `rgb`, decoded from its codes.
std::vector<Lab> our_lab(const Bytes& rgb) {
  const auto width = static_cast<std::uint32_t>(rgb.size() / 3);
  RstRead* src = color_test_source(color_test_header(width, 1, 8, 3, RstColorType::rgb()), {rgb});
  RstRead* node = RstTransformColorTo::create(src, RstColorType::lab());
  std::vector<Lab> out;
  if (!node) {
    src->end();
    ADD_FAILURE() << "no chain";
    return out;
  }
  const Lines lines = color_test_drain(node);
  if (lines.size() != 1 || lines[0].size() != rgb.size()) {
    ADD_FAILURE() << "no line";
    return out;
  }
  const RstColorRange& range = rst_cie_lab_color_range();
  for (std::size_t i = 0; i < lines[0].size(); i += 3) {
    out.push_back({range.value_of(0, lines[0][i]), range.value_of(1, lines[0][i + 1]),
                   range.value_of(2, lines[0][i + 2])});
  }
  return out;
}

Bytes srgb_grid(int step) {
  Bytes rgb;
  for (int r = 0; r < 256; r += step)
    for (int g = 0; g < 256; g += step)
      for (int b = 0; b < 256; b += step)
        rgb.insert(rgb.end(), {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)});
  return rgb;
}

struct Difference {
  double worst = 0;
  double mean = 0;
};

Difference compare(const Bytes& rgb, const std::vector<Lab>& ours, const std::vector<Lab>& theirs,
                   double bound) {
  Difference d;
  EXPECT_EQ(ours.size(), theirs.size());
  if (ours.empty() || ours.size() != theirs.size()) return d;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    const double e = delta_e(ours[i], theirs[i]);
    EXPECT_LE(e, bound) << "RGB " << int{rgb[3 * i]} << ", " << int{rgb[3 * i + 1]} << ", "
                        << int{rgb[3 * i + 2]} << ": ours " << ours[i].l << ", " << ours[i].a
                        << ", " << ours[i].b << "; lcms2 " << theirs[i].l << ", " << theirs[i].a
                        << ", " << theirs[i].b;
    d.worst = std::max(d.worst, e);
    d.mean += e;
  }
  d.mean /= static_cast<double>(ours.size());
  return d;
}

TEST(RstTransformColorSRGBToITULABLcms2, EveryColourAgreesWithTheSameAdaptation) {
  // 8-bit codes: L* steps of 0.39, a* and b* steps of 1.
  const Bytes rgb = srgb_grid(15);  // 0, 15, ..., 255 on each axis
  const Difference d = compare(rgb, our_lab(rgb), lcms2_lab(rgb, Adaptation::kChains), 1.0);
  std::printf("delta E*ab against lcms2 with the same adaptation: worst %.3f, mean %.3f\n", d.worst,
              d.mean);
}

TEST(RstTransformColorSRGBToITULABLcms2, BradfordMovesSaturatedColoursOnly) {
  const Bytes rgb = srgb_grid(15);
  // Measured: worst 15.8 (a saturated blue), mean 2.83.
  const Difference d = compare(rgb, our_lab(rgb), lcms2_lab(rgb, Adaptation::kBradford), 16.5);
  EXPECT_LE(d.mean, 3.0);
  std::printf("delta E*ab against lcms2 with Bradford: worst %.3f, mean %.3f\n", d.worst, d.mean);
  // Red within 3, green and yellow within 5 (measured 2.3, 4.7 and 4.1).
  const Bytes red = {255, 0, 0};
  compare(red, our_lab(red), lcms2_lab(red, Adaptation::kBradford), 3.0);
  const Bytes green_yellow = {0, 255, 0, 255, 255, 0};
  compare(green_yellow, our_lab(green_yellow), lcms2_lab(green_yellow, Adaptation::kBradford), 5.0);
}

TEST(RstTransformColorSRGBToITULABLcms2, NeutralsWithinOneDeltaE) {
  Bytes rgb;
  for (int v = 0; v < 256; ++v) {
    rgb.insert(rgb.end(), {std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)});
  }
  compare(rgb, our_lab(rgb), lcms2_lab(rgb, Adaptation::kBradford), 1.0);
}

TEST(RstTransformColorSRGBToITULABLcms2, SwappedChannelsAreCaught) {
  // The comparison must see a fault: red and blue exchanged before the
  // chain put most colours far from lcms2's.
  const Bytes rgb = srgb_grid(51);
  Bytes bgr = rgb;
  for (std::size_t i = 0; i < bgr.size(); i += 3) std::swap(bgr[i], bgr[i + 2]);
  const std::vector<Lab> ours = our_lab(bgr);
  const std::vector<Lab> theirs = lcms2_lab(rgb, Adaptation::kChains);
  ASSERT_EQ(ours.size(), theirs.size());
  std::size_t far = 0;
  for (std::size_t i = 0; i < ours.size(); ++i) far += delta_e(ours[i], theirs[i]) > 3.0;
  EXPECT_GT(far, ours.size() / 2);
}

}  // namespace
