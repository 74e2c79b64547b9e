/*
 * Builds the stages that convert pixels between RGB and HSL, in both directions, from two shared
 * templates. A stage's create goes to create_stage, which checks the input and calls back into the
 * stage's own create_color_transformer; that goes to make, which picks the formula class for the
 * sample depth. The finished transformer, the input and the guard then pass to make_stage.
 */
#include "raster/color/RstTransformColorHSL.h"

#include <string>
#include <utility>

#include "raster/color/CtHSL.h"
#include "raster/color/RstColorAttributes.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

namespace {

// Ct is the formula template, instantiated with the same type for input and output, so the depth
// is kept.
template <template <typename, typename> class Ct>
std::unique_ptr<ColorTransformer> make(const ColorOutputAttributes& in, const std::string& stage) {
  const std::string text = stage + "::create_color_transformer()";
  ColorTransformer* t = nullptr;
  if (in.sample_format() == 0 && in.bits_per_sample() == 8) {
    t = new (std::nothrow) Ct<UIntNBit<8>, UIntNBit<8>>;
  } else if (in.sample_format() == 0 && in.bits_per_sample() == 16) {
    t = new (std::nothrow) Ct<UIntNBit<16>, UIntNBit<16>>;
  } else {
    rst_report(RST_STATUS_NOT_SUPPORTED, text);
    return nullptr;
  }
  if (!t) rst_report(RST_STATUS_NO_MEMORY, text);
  return std::unique_ptr<ColorTransformer>(t);
}

template <class Stage>
RstRead* create_stage(RstRead* input, const RstColorType* color_type, const std::string& stage) {
  const std::string text = stage + "::create()";
  // The guard is set up ahead of the first check so that every return below passes through it.
  RstCreateGuard guard(input);
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  if (RstHeader(*input).samples_per_pixel != 3) {
    rst_report(RST_STATUS_BAD_LINK, text);
    return nullptr;
  }
  std::unique_ptr<ColorTransformer> t = Stage::create_color_transformer(RstColorAttributes(*input));
  // make has reported the reason, so a second report here would be a duplicate.
  if (!t) return nullptr;
  return RstTransformColor::make_stage<Stage>(input, std::move(t), color_type, guard);
}

constexpr const char* kToHSL = "RstTransformColorRGBToHSL";
constexpr const char* kToRGB = "RstTransformColorHSLToRGB";

}  // namespace

std::unique_ptr<ColorTransformer> RstTransformColorRGBToHSL::create_color_transformer(
    const ColorOutputAttributes& in) {
  return make<CtRGBToHSL>(in, kToHSL);
}

RstRead* RstTransformColorRGBToHSL::create(RstRead* input, const RstColorType* color_type) {
  return create_stage<RstTransformColorRGBToHSL>(input, color_type, kToHSL);
}

std::unique_ptr<ColorTransformer> RstTransformColorHSLToRGB::create_color_transformer(
    const ColorOutputAttributes& in) {
  return make<CtHSLToRGB>(in, kToRGB);
}

RstRead* RstTransformColorHSLToRGB::create(RstRead* input, const RstColorType* color_type) {
  return create_stage<RstTransformColorHSLToRGB>(input, color_type, kToRGB);
}
