/*
 * Turns HSL pixels back into RGB as a pipeline stage: create checks the input, asks
 * create_color_transformer for a formula matching its sample depth, and hands both to make_stage
 * with the guard.
 */
#include "raster/color/RstTransformColorHSLToRGB.h"

#include <utility>

#include "raster/color/CtHSL.h"
#include "raster/color/RstColorAttributes.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

std::unique_ptr<ColorTransformer> RstTransformColorHSLToRGB::create_color_transformer(
    const ColorOutputAttributes& in) {
  constexpr const char* kText = "RstTransformColorHSLToRGB::create_color_transformer()";
  ColorTransformer* t = nullptr;
  if (in.sample_format() == 0 && in.bits_per_sample() == 8) {
    t = new (std::nothrow) CtHSLToRGB<UIntNBit<8>, UIntNBit<8>>;
  } else if (in.sample_format() == 0 && in.bits_per_sample() == 16) {
    t = new (std::nothrow) CtHSLToRGB<UIntNBit<16>, UIntNBit<16>>;
  } else {
    rst_report(RST_STATUS_NOT_SUPPORTED, kText);
    return nullptr;
  }
  // A failed nothrow allocation leaves t null, and the empty pointer returned below tells the
  // caller; both failure paths have reported by then.
  if (!t) rst_report(RST_STATUS_NO_MEMORY, kText);
  return std::unique_ptr<ColorTransformer>(t);
}

RstRead* RstTransformColorHSLToRGB::create(RstRead* input, const RstColorType* color_type) {
  constexpr const char* kText = "RstTransformColorHSLToRGB::create()";
  RstCreateGuard guard(input);
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  // The header is read from *input, so this test has to follow the null check.
  if (RstHeader(*input).samples_per_pixel != 3) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  std::unique_ptr<ColorTransformer> t = create_color_transformer(RstColorAttributes(*input));
  if (!t) return nullptr;
  return make_stage<RstTransformColorHSLToRGB>(input, std::move(t), color_type, guard);
}
