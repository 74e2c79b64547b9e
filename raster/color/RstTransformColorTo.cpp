/*
 * Joins colour conversion stages into a chain that carries an image from its own colour type to
 * the requested one. create() settles the simple cases, then picks a from_* builder by source
 * type. The builder makes a direct stage, or makes one step with via() and calls create() again on
 * the result, so a longer route is found step by step. The recursion ends because from_rgb()
 * refuses targets it does not know, and its detours through Gray and Lab land on types with a
 * direct stage to the target. The gray and CMYK matrices are shared by the whole process and only
 * read once made.
 */
#include "raster/color/RstTransformColorTo.h"

#include <memory>
#include <new>

#include "raster/color/CtGammaToLstar.h"
#include "raster/color/CtLstarToGamma.h"
#include "raster/color/CtTablizedLUT.h"
#include "raster/color/RstAppendChannelMaxValue.h"
#include "raster/color/RstColorRange.h"
#include "raster/color/RstDoubleMatrix.h"
#include "raster/color/RstExtendChannel.h"
#include "raster/color/RstPrimaries.h"
#include "raster/color/RstReverseGray.h"
#include "raster/color/RstSelectChannel.h"
#include "raster/color/RstTransformColor.h"
#include "raster/color/RstTransformColorByMDLUT.h"
#include "raster/color/RstTransformColorHSL.h"
#include "raster/color/RstTransformColorMDLUTLinear.h"
#include "raster/color/RstTransformColorMatrix.h"
#include "raster/color/RstTransformColorSRGBToITULAB.h"
#include "raster/color/RstTransformColormapTo.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstCreateGuard.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {

// Passed with the errors reported here, also from the helpers and builders, so the caller sees one
// name whichever step of the recursion refused.
constexpr const char* kCreate = "RstTransformColorTo::create()";
// Exponent given to both L* formulas, so that the two tables undo each other up to rounding. Gray
// code 128: (128 / 255)^2.2 = 0.2195, which is L* 53.98, and 255 x 0.5398 = 137.6 gives code 138.
constexpr double kLstarGamma = 2.2;
// Grid resolution of the table from_itu_lab() builds. More points follow the exact conversion more
// closely but make the table larger.
constexpr unsigned kLabGridPoints = 17;

using U8 = UIntNBit<8>;

// Samples normalised to [0, 1]; affine matrices carry a last row 0 ... 0 1.
constexpr double kRgbToYCbCr[16] = {
    0.298819,
    0.586814,
    0.114367,
    0,  //
    -0.1687036278006804,
    -0.33129637219931957,
    0.5,
    0.5,  //
    0.5,
    -0.4184468774824189,
    -0.08155312251758104,
    0.5,  //
    0,
    0,
    0,
    1,  //
};

// R, G, B, max(R, G, B), 1 -> c, m, y, k.
constexpr double kRgbMaxToCmyk[25] = {
    -1, 0,  0,  1,  0,  //
    0,  -1, 0,  1,  0,  //
    0,  0,  -1, 1,  0,  //
    0,  0,  0,  -1, 1,  //
    0,  0,  0,  0,  1,  //
};

// c, m, y, k, 1 -> R = 1 - c - k, G = 1 - m - k, B = 1 - y - k.
constexpr double kCmykToRgb[20] = {
    -1, 0,  0,  -1, 1,  //
    0,  -1, 0,  -1, 1,  //
    0,  0,  -1, -1, 1,  //
    0,  0,  0,  0,  1,  //
};

// A 3 x 1 column: the single gray sample goes to R, G and B with weight 1, so code 77 becomes (77,
// 77, 77).
constexpr double kGrayToRgb[3] = {1, 1, 1};

// The process-wide matrices are made on first use; function-local statics
// are initialised once even when several threads get there first together.

// A process-wide matrix computed by `make` on first use and kept. A `make`
// that runs out of memory gives an empty matrix: it is not kept, and the next
// use tries again, so one failure does not refuse every later conversion.
// (A static whose initialisation ends by an exception is initialised again
// on the next pass.) Each call site's lambda has its own type, hence its own
// kept matrix.
template <class Make>
const RstDoubleMatrix& kept_matrix(Make make) {
  // Static because a reference to it is returned and has to outlive the call.
  static const RstDoubleMatrix kNone;
  try {
    static const RstDoubleMatrix m = [&] {
      RstDoubleMatrix made = make();
      // `make` may signal failure by an empty result instead of an exception. Throwing here leaves
      // `m` uninitialised in both cases; a plain return would store the empty matrix for good.
      if (made.empty()) throw std::bad_alloc();
      return made;
    }();
    return m;
  } catch (const std::bad_alloc&) {
    return kNone;
  }
}

// The luminance row of the sRGB RGB-to-XYZ matrix under D65, about (0.212650,
// 0.715169, 0.072182). Empty when it cannot be made (then every stage that
// uses it is refused).
const RstDoubleMatrix& gray_weights() {
  return kept_matrix([] {
    RstDoubleMatrix row;
    // RGB-to-XYZ is obtained by inverting XYZ-to-RGB. Either step can yield null; `row` then stays
    // empty, which kept_matrix() takes as a failure.
    std::unique_ptr<RstDoubleMatrix> xyz_to_rgb =
        rst_srgb_primaries().xyz_to_rgb(kRstD65White[0], kRstD65White[1], kRstD65White[2]);
    std::unique_ptr<RstDoubleMatrix> rgb_to_xyz = xyz_to_rgb ? xyz_to_rgb->inverse() : nullptr;
    if (rgb_to_xyz) {
      // Row 1, counted from 0 in the order X, Y, Z, is Y. The three weights add up to 1, so a
      // neutral colour keeps its value and white stays at full scale.
      const double w[3] = {rgb_to_xyz->at(1, 0), rgb_to_xyz->at(1, 1), rgb_to_xyz->at(1, 2)};
      row.init(1, 3, w, false);
    }
    return row;
  });
}

const RstDoubleMatrix& gray_to_rgb() {
  static const RstDoubleMatrix m(3, 1, kGrayToRgb, false);
  return m;
}

// Input is the output of RstAppendChannelMaxValue. Red (1, 0, 0) has maximum 1, so c = -1 + 1 = 0,
// m = y = 0 + 1 = 1 and k = -1 + 1 = 0. In general k = 1 - max, and each ink is the maximum minus
// its own channel.
const RstDoubleMatrix& rgb_max_to_cmyk() {
  static const RstDoubleMatrix m(5, 5, kRgbMaxToCmyk, true);
  return m;
}

// Ink sums above full scale give negative values: c = 200 and k = 100 of 255 make R = (255 - 300)
// / 255, which ends as code 0, while G = B = 155.
const RstDoubleMatrix& cmyk_to_rgb() {
  static const RstDoubleMatrix m(4, 5, kCmykToRgb, true);
  return m;
}

// The Gray weights made affine (or, for GrayReverse, negated with offset 1)
// times the CMYK-to-RGB matrix: 2 x 5.
RstDoubleMatrix cmyk_to_gray_matrix(bool reverse) {
  // Folding both steps into one matrix saves the RGB stage in between. Full cyan has R = 0, G = B
  // = 1, so Gray is 0.7152 + 0.0722 = 0.787 and GrayReverse 1 - 0.787 = 0.213, code 54. The result
  // is empty when the weights or the product cannot be made.
  RstDoubleMatrix result;
  const RstDoubleMatrix& w = gray_weights();
  if (w.empty()) return result;
  const double s = reverse ? -1.0 : 1.0;
  const double rows[8] = {
      s * w.at(0, 0), s * w.at(0, 1), s * w.at(0, 2), reverse ? 1.0 : 0.0, 0, 0, 0, 1};
  const RstDoubleMatrix left(2, 4, rows, true);
  // The CMYK-to-RGB matrix acts on the samples first, so it stands on the right. Its affine last
  // row supplies the 1 that the offset column of `left` multiplies.
  std::unique_ptr<RstDoubleMatrix> product = rst_matrix_product(left, cmyk_to_rgb());
  if (product) result = *product;
  return result;
}

const RstDoubleMatrix& cmyk_to_gray() {
  return kept_matrix([] { return cmyk_to_gray_matrix(false); });
}

const RstDoubleMatrix& cmyk_to_gray_reverse() {
  return kept_matrix([] { return cmyk_to_gray_matrix(true); });
}

const RstColorRange& range_or_default(const RstColorRange* range) {
  return range ? *range : rst_default_color_range();
}

// The L* table stages: Gray (gamma 2.2) to L*, or L* to Gray, as an 8-bit
// table.
template <class Formula>
RstRead* lstar_table_stage(RstRead* input, const RstColorType* target) {
  RstCreateGuard guard(input);
  const RstHeader h(*input);
  // The table maps one 8-bit code to one 8-bit code, so other sample layouts are refused before a
  // table is built. The header is that of `input`, which may be an intermediate stage and not the
  // caller's image.
  if (h.sample_format != RstSampleFormat::kUnsigned || h.bits_per_sample != 8 ||
      h.samples_per_pixel != 1) {
    rst_report(RST_STATUS_NOT_SUPPORTED, kCreate);
    return nullptr;
  }
  const Formula formula(1, kLstarGamma);
  std::unique_ptr<CtTablizedLUT<U8, U8>> table = CtTablizedLUT<U8, U8>::make(formula);
  if (!table) {
    rst_report(RST_STATUS_NO_MEMORY, kCreate);
    return nullptr;
  }
  // release() ends the unique_ptr's ownership as the table is handed to the stage.
  return rst_create_end_inner(RstTransformColor::create(input, table.release(), target), guard);
}

// `first` then `rest`: the chain from the node `first` makes over `input`
// to the node `rest` makes over that. The first stage is ended when the rest
// cannot be made, so the input goes back to the caller.
template <class First, class Rest>
RstRead* then(RstRead* input, First first, Rest rest) {
  RstCreateGuard guard(input);
  RstNodeHolder<RstRead> mid(first(input));
  if (!mid) return nullptr;
  // `first` may return its input unchanged. Then there is no new stage to end on failure, and the
  // holder must let go before `rest` runs, or it would end the caller's input.
  if (mid.get() == input) return rst_create_end_inner(rest(mid.release()), guard);
  RstRead* last = rest(mid.get());
  if (!last) return nullptr;
  // Only now does `last` own the chain below it. Releasing earlier would leave the first stage
  // without an owner if `rest` failed; not releasing would end a stage still in use.
  mid.release();
  return rst_create_end(last, guard);
}

// `first`, then the graph from its colour type to the target.
template <class First>
RstRead* via(RstRead* input, First first, const RstColorType* target, const RstColorRange* range) {
  // create() reads the colour type from the new node and picks the next builder by it. `first`
  // must therefore produce a type other than its input's, or the same builder would be chosen
  // again without end.
  return then(input, first,
              [&](RstRead* mid) { return RstTransformColorTo::create(mid, target, range); });
}

RstRead* matrix(RstRead* input, const RstDoubleMatrix& m, const RstColorType* type) {
  return RstTransformColorMatrix::create(input, m, type);
}

}  // namespace

RstRead* RstTransformColorTo::create(RstRead* input, const RstColorType* target) {
  return create(input, target, &rst_default_color_range());
}

RstRead* RstTransformColorTo::create(RstRead* input, const RstColorType* target,
                                     const RstColorRange* range) {
  RstCreateGuard guard(input);
  // Tested before the header is read. A null target must not reach the comparison below, where it
  // would equal the type of an input that has none.
  if (!input || !target || target == RstColorType::unknown()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreate);
    return nullptr;
  }
  const RstHeader h(*input);
  // Colour types are compared by address. This test also comes before the colour map one, so a
  // mapped image whose type already matches is returned as it is.
  if (h.color_type == target) return rst_create_end(input, guard);
  // Pixels of a mapped image are indices, not colours, so they must not reach the builders, which
  // would calculate with them.
  if (h.colormap) {
    return rst_create_end_inner(RstTransformColormapTo::create(input, target, range), guard);
  }
  using Builder = RstRead* (*)(RstRead*, const RstColorType*, const RstColorRange*);
  // A new source type needs a row here and a builder; without the row its images are refused
  // below.
  const struct {
    const RstColorType* source;
    Builder build;
  } kBuilders[] = {
      {RstColorType::gray(), from_gray},       {RstColorType::gray_reverse(), from_gray_reverse},
      {RstColorType::rgb(), from_rgb},         {RstColorType::cmy(), from_cmy},
      {RstColorType::cmyk(), from_cmyk},       {RstColorType::ycbcr(), from_ycbcr},
      {RstColorType::hsl(), from_hsl},         {RstColorType::lab(), from_icc_lab},
      {RstColorType::itu_lab(), from_itu_lab}, {RstColorType::lstar(), from_lstar},
  };
  for (const auto& b : kBuilders) {
    if (b.source == h.color_type) return rst_create_end_inner(b.build(input, target, range), guard);
  }
  rst_report(RST_STATUS_BAD_COLOR_TYPE, kCreate);
  return nullptr;
}

// The hub, and the only builder that refuses a target itself. The others pass unfamiliar targets
// on until they arrive here, so a new target type needs a branch in this function to be reachable
// from them.
RstRead* RstTransformColorTo::from_rgb(RstRead* input, const RstColorType* target,
                                       const RstColorRange* range) {
  RstCreateGuard guard(input);
  RstRead* out = nullptr;
  if (target == RstColorType::ycbcr()) {
    out = matrix(input, RstDoubleMatrix(4, 4, kRgbToYCbCr, true), target);
  } else if (target == RstColorType::hsl()) {
    out = RstTransformColorRGBToHSL::create(input, target);
  } else if (target == RstColorType::gray()) {
    out = matrix(input, gray_weights(), target);
  } else if (target == RstColorType::gray_reverse()) {
    out = via(
        input, [](RstRead* in) { return matrix(in, gray_weights(), RstColorType::gray()); }, target,
        range);
  } else if (target == RstColorType::cmy()) {
    out = RstReverseRGB::create(input, target);
  } else if (target == RstColorType::cmyk()) {
    // The four-channel node is created with the CMYK type although it still holds R, G, B and
    // their maximum. Hence then() and not via(): create() would see the target type and stop
    // before the matrix.
    out = then(
        input, [&](RstRead* in) { return RstAppendChannelMaxValue::create(in, target); },
        [&](RstRead* in) { return matrix(in, rgb_max_to_cmyk(), target); });
  } else if (target == RstColorType::itu_lab()) {
    // ITU Lab codes depend on the caller's range. The Lab branches use the fixed CIE range instead
    // and ignore `range`.
    out = RstTransformColorSRGBToITULAB::create(input, &range_or_default(range), kRstD50White,
                                                target);
  } else if (target == RstColorType::lab()) {
    out = RstTransformColorSRGBToITULAB::create(input, &rst_cie_lab_color_range(), kRstD50White,
                                                target);
  } else if (target == RstColorType::lstar()) {
    // Passes through Lab, from which from_icc_lab() then keeps only channel 0.
    out = via(
        input,
        [](RstRead* in) {
          return RstTransformColorSRGBToITULAB::create(in, &rst_cie_lab_color_range(), kRstD50White,
                                                       RstColorType::lab());
        },
        target, range);
  } else {
    rst_report(RST_STATUS_BAD_COLOR_TYPE, kCreate);
    return nullptr;
  }
  return rst_create_end_inner(out, guard);
}

// CMYK is made from black ink alone: Gray 0 reverses to 255 and becomes (0, 0, 0, 255). The route
// through RGB would give the same black but needs more stages.
RstRead* RstTransformColorTo::from_gray(RstRead* input, const RstColorType* target,
                                        const RstColorRange* range) {
  RstCreateGuard guard(input);
  RstRead* out = nullptr;
  if (target == RstColorType::rgb()) {
    out = matrix(input, gray_to_rgb(), target);
  } else if (target == RstColorType::gray_reverse()) {
    out = RstReverseGray::create(input, target);
  } else if (target == RstColorType::cmyk()) {
    out = via(
        input, [](RstRead* in) { return RstReverseGray::create(in, RstColorType::gray_reverse()); },
        target, range);
  } else if (target == RstColorType::lstar()) {
    out = lstar_table_stage<CtGammaToLstar<U8, U8>>(input, target);
  } else {
    out = via(
        input, [](RstRead* in) { return matrix(in, gray_to_rgb(), RstColorType::rgb()); }, target,
        range);
  }
  return rst_create_end_inner(out, guard);
}

RstRead* RstTransformColorTo::from_gray_reverse(RstRead* input, const RstColorType* target,
                                                const RstColorRange* range) {
  RstCreateGuard guard(input);
  RstRead* out = nullptr;
  if (target == RstColorType::gray()) {
    out = RstReverseGray::create(input, target);
  } else if (target == RstColorType::cmyk()) {
    // Places the sample in channel 3 of 4 and leaves the others at 0: 77 becomes (0, 0, 0, 77).
    // GrayReverse already counts darkness, as black ink does, so no arithmetic is needed.
    out = RstExtendChannel::create(input, 3, 4, target);
  } else {
    out = via(
        input, [](RstRead* in) { return RstReverseGray::create(in, RstColorType::gray()); }, target,
        range);
  }
  return rst_create_end_inner(out, guard);
}

RstRead* RstTransformColorTo::from_ycbcr(RstRead* input, const RstColorType* target,
                                         const RstColorRange* range) {
  const auto to_rgb = [](RstRead* in) -> RstRead* {
    // Inverting the forward matrix keeps the two directions consistent: a change to kRgbToYCbCr
    // carries over to this one.
    std::unique_ptr<RstDoubleMatrix> inverse = RstDoubleMatrix(4, 4, kRgbToYCbCr, true).inverse();
    if (!inverse) {
      rst_report(RST_STATUS_BAD_ARGUMENT, kCreate);
      return nullptr;
    }
    return matrix(in, *inverse, RstColorType::rgb());
  };
  RstCreateGuard guard(input);
  RstRead* out = nullptr;
  if (target == RstColorType::rgb()) {
    out = to_rgb(input);
  } else if (target == RstColorType::gray()) {
    // Y is already a weighted sum of R, G and B, so channel 0 is taken as Gray without a trip
    // through RGB. GrayReverse does not use this shortcut and goes by RGB.
    out = RstSelectChannel::create(input, 0u, target);
  } else {
    out = via(input, to_rgb, target, range);
  }
  return rst_create_end_inner(out, guard);
}

RstRead* RstTransformColorTo::from_hsl(RstRead* input, const RstColorType* target,
                                       const RstColorRange* range) {
  const auto to_rgb = [](RstRead* in) {
    return RstTransformColorHSLToRGB::create(in, RstColorType::rgb());
  };
  RstCreateGuard guard(input);
  RstRead* out = target == RstColorType::rgb() ? to_rgb(input) : via(input, to_rgb, target, range);
  return rst_create_end_inner(out, guard);
}

RstRead* RstTransformColorTo::from_cmy(RstRead* input, const RstColorType* target,
                                       const RstColorRange* range) {
  // Complementing undoes itself, so the stage that makes CMY from RGB also turns it back: 10
  // becomes 245, and 245 becomes 10.
  const auto to_rgb = [](RstRead* in) { return RstReverseRGB::create(in, RstColorType::rgb()); };
  RstCreateGuard guard(input);
  RstRead* out = target == RstColorType::rgb() ? to_rgb(input) : via(input, to_rgb, target, range);
  return rst_create_end_inner(out, guard);
}

// Both gray targets have a combined matrix and need a single stage; the rest start with the RGB
// matrix.
RstRead* RstTransformColorTo::from_cmyk(RstRead* input, const RstColorType* target,
                                        const RstColorRange* range) {
  const auto to_rgb = [](RstRead* in) { return matrix(in, cmyk_to_rgb(), RstColorType::rgb()); };
  RstCreateGuard guard(input);
  RstRead* out = nullptr;
  if (target == RstColorType::rgb()) {
    out = to_rgb(input);
  } else if (target == RstColorType::gray()) {
    out = matrix(input, cmyk_to_gray(), target);
  } else if (target == RstColorType::gray_reverse()) {
    out = matrix(input, cmyk_to_gray_reverse(), target);
  } else {
    out = via(input, to_rgb, target, range);
  }
  return rst_create_end_inner(out, guard);
}

RstRead* RstTransformColorTo::from_icc_lab(RstRead* input, const RstColorType* target,
                                           const RstColorRange* range) {
  const auto to_rgb = [](RstRead* in) {
    return RstTransformColorITULABToSRGB::create(in, &rst_cie_lab_color_range(), kRstD50White,
                                                 RstColorType::rgb());
  };
  RstCreateGuard guard(input);
  RstRead* out = nullptr;
  if (target == RstColorType::rgb()) {
    out = to_rgb(input);
  } else if (target == RstColorType::lstar()) {
    // Channel 0 holds L in the same 8-bit scale as an L* image, so code 99 stays 99 and the a and
    // b channels are dropped.
    out = RstSelectChannel::create(input, 0u, target);
  } else {
    out = via(input, to_rgb, target, range);
  }
  return rst_create_end_inner(out, guard);
}

RstRead* RstTransformColorTo::from_itu_lab(RstRead* input, const RstColorType* target,
                                           const RstColorRange* range) {
  // Lives on the stack and is captured by reference below. That holds because via() runs `to_rgb`
  // before this function returns; the lambda must not be stored for later.
  const RstLabToSRGBConversion conversion{range_or_default(range),
                                          {kRstD50White[0], kRstD50White[1], kRstD50White[2]},
                                          RstColorType::rgb()};
  const auto to_rgb = [&](RstRead* in) {
    return RstTransformColorByMDLUT<RstLabToSRGBConversion, RstTransformColorMDLUTLinear>::create(
        in, conversion, kLabGridPoints);
  };
  RstCreateGuard guard(input);
  RstRead* out = target == RstColorType::rgb() ? to_rgb(input) : via(input, to_rgb, target, range);
  return rst_create_end_inner(out, guard);
}

// Gray is the only exit. L* to CMYK, for instance, becomes the table stage, the gray reversal and
// the channel extension.
RstRead* RstTransformColorTo::from_lstar(RstRead* input, const RstColorType* target,
                                         const RstColorRange* range) {
  const auto to_gray = [](RstRead* in) {
    return lstar_table_stage<CtLstarToGamma<U8, U8>>(in, RstColorType::gray());
  };
  RstCreateGuard guard(input);
  RstRead* out =
      target == RstColorType::gray() ? to_gray(input) : via(input, to_gray, target, range);
  return rst_create_end_inner(out, guard);
}
