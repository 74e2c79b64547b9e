/*
 * Builds the colour steps from sRGB to Lab as one list of four transformers and turns that list
 * into pipeline stages. The steps are defined once, in make_transformers: the forward create()
 * uses the list as it is and the backward create() inverts it, so a change to a step changes both
 * directions. Two matrices are multiplied out first, one for everything between gamma and
 * lightness, one for everything after lightness. Null arguments and unsuitable headers are refused
 * before a transformer is made.
 */
#include "raster/color/RstTransformColorSRGBToITULAB.h"

#include <memory>

#include "raster/color/RstColorAttributes.h"
#include "raster/color/RstDoubleMatrix.h"
#include "raster/color/RstPrimaries.h"
#include "raster/color/RstTransformColorGamma.h"
#include "raster/color/RstTransformColorLightness.h"
#include "raster/color/RstTransformColorMatrix.h"
#include "raster/color/RstWhitePointAdaptation.h"
#include "raster/core/RstCreateGuard.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {

// Texts given to rst_report; the tests compare the two create() texts word for word, so rewording
// them breaks those checks.
constexpr const char* kForward = "RstTransformColorSRGBToITULAB::create()";
constexpr const char* kBackward = "RstTransformColorITULABToSRGB::create()";
constexpr const char* kMake = "RstTransformColorSRGBToITULAB::make_transformers()";

// A plain power curve, not the piecewise sRGB one: code 128 becomes (128 / 255)^2.2, about 0.22 in
// linear light.
constexpr double kGamma = 2.2;

// (p, q, r, 1) -> (L*, a*, b*) / 100, with p, q, r the lightness function of
// X / Xn, Y / Yn and Z / Zn.
constexpr double kLabMatrix[16] = {
    0, 1.16, 0,  -0.16,  //
    5, -5,   0,  0,      //
    0, 2,    -2, 0,      //
    0, 0,    0,  1,      //
};

// diag(1 / Xn, 1 / Yn, 1 / Zn) x A x M: linear sRGB to XYZ under D65 (M),
// adapted to the white (A), divided by the white.
std::unique_ptr<RstDoubleMatrix> relative_xyz_matrix(const double white[3]) {
  std::unique_ptr<RstDoubleMatrix> xyz_to_rgb =
      rst_srgb_primaries().xyz_to_rgb(kRstD65White[0], kRstD65White[1], kRstD65White[2]);
  if (!xyz_to_rgb) return nullptr;
  std::unique_ptr<RstDoubleMatrix> m = xyz_to_rgb->inverse();
  const RstWhitePointAdaptation adaptation(
      RstWhiteBlackPoint(kRstD65White[0], kRstD65White[1], kRstD65White[2]),
      RstWhiteBlackPoint(white[0], white[1], white[2]), rst_adaptation_primaries());
  std::unique_ptr<RstDoubleMatrix> a = adaptation.matrix();
  if (!m || !a) return nullptr;
  const double scale[9] = {1.0 / white[0], 0, 0, 0, 1.0 / white[1], 0, 0, 0, 1.0 / white[2]};
  const RstDoubleMatrix divide(3, 3, scale, false);
  std::unique_ptr<RstDoubleMatrix> am = rst_matrix_product(*a, *m);
  // The rightmost factor acts first. For white, linear (1, 1, 1) becomes the D65 white, then
  // `white`, then (1, 1, 1) again, which is what brings neutrals to a* = b* = 0 later on.
  return am ? rst_matrix_product(divide, *am) : nullptr;
}

bool three_channels(RstRead* input, const char* text) {
  if (RstHeader(*input).samples_per_pixel != 3) {
    rst_report(RST_STATUS_NOT_SUPPORTED, text);
    return false;
  }
  return true;
}

}  // namespace

ColorTransformerList RstTransformColorSRGBToITULAB::make_transformers(
    const ColorOutputAttributes& input, const RstColorRange& range, const double white[3]) {
  std::unique_ptr<RstDoubleMatrix> t = relative_xyz_matrix(white);
  const RstDoubleMatrix lab(4, 4, kLabMatrix, true);
  // Lab first, then the encoding of the range, folded into one affine step, so that values are not
  // rounded between the two. White, with p = q = r = 1, enters the range as (1.16 - 0.16, 0, 0) =
  // (1, 0, 0).
  std::unique_ptr<RstDoubleMatrix> s = rst_matrix_product(range.matrix(), lab);
  if (!t || !s) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kMake);
    return ColorTransformerList();
  }
  // Each later maker takes the transformer before it, so the order of creation is the order of the
  // chain. The unique_ptrs free the steps already made when a later one fails.
  std::unique_ptr<ColorTransformer> gamma = RstTransformColorGamma::create(input, kGamma);
  if (!gamma) return ColorTransformerList();
  std::unique_ptr<ColorTransformer> to_xyz = rst_matrix_transformer(*gamma, *t);
  if (!to_xyz) return ColorTransformerList();
  std::unique_ptr<ColorTransformer> lightness = RstTransformColorLightness::create(*to_xyz, false);
  if (!lightness) return ColorTransformerList();
  std::unique_ptr<ColorTransformer> to_codes = rst_matrix_transformer_to8(*lightness, *s);
  if (!to_codes) return ColorTransformerList();
  ColorTransformerList list;
  // Ownership is given up only when all four exist, so a caller sees a full list or an empty one.
  list.push_back(gamma.release());
  list.push_back(to_xyz.release());
  list.push_back(lightness.release());
  list.push_back(to_codes.release());
  return list;
}

RstRead* RstTransformColorSRGBToITULAB::create(RstRead* input, const RstColorRange* range,
                                               const double white[3],
                                               const RstColorType* color_type) {
  RstCreateGuard guard(input);
  if (!input || !white) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kForward);
    return nullptr;
  }
  if (!three_channels(input, kForward)) return nullptr;
  const ColorTransformerList list = make_transformers(
      RstColorAttributes(*input), range ? *range : rst_default_color_range(), white);
  if (list.empty()) return nullptr;
  return rst_create_end_inner(
      create_from_list<RstTransformColorSRGBToITULAB>(input, list, color_type, kForward), guard);
}

RstRead* RstTransformColorITULABToSRGB::create(RstRead* input, const RstColorRange* range,
                                               const double white[3],
                                               const RstColorType* color_type) {
  RstCreateGuard guard(input);
  if (!input || !white) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kBackward);
    return nullptr;
  }
  const RstHeader h(*input);
  if (h.samples_per_pixel != 3 || h.bits_per_sample != 8 ||
      h.sample_format != RstSampleFormat::kUnsigned) {
    rst_report(RST_STATUS_NOT_SUPPORTED, kBackward);
    return nullptr;
  }
  // The list is described by the Lab input although its first step reads sRGB: both sides have
  // three 8-bit channels, so the inverse ends in 8-bit sRGB.
  const ColorTransformerList forward = RstTransformColorSRGBToITULAB::make_transformers(
      RstColorAttributes(*input), range ? *range : rst_default_color_range(), white);
  if (forward.empty()) return nullptr;
  // An inverse that cannot be made leaves the list empty: the stage then has
  // no transformer and its initiation reports the failure.
  const ColorTransformerList backward = forward.inverse(nullptr);
  return rst_create_end_inner(
      create_from_list<RstTransformColorITULABToSRGB>(input, backward, color_type, kBackward),
      guard);
}
