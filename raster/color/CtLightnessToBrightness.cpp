/*
 * Takes a normalised lightness back to linear brightness, by a cube or a straight line, and names
 * CtBrightnessToLightness with swapped sample types as its inverse.
 */
#include "raster/color/CtLightnessToBrightness.h"

#include "raster/color/CtBrightnessToLightness.h"

namespace {
constexpr double kCubeAbove = 0.20689655172413793;  // 6/29
constexpr double kOffset = 0.13793103448275862;     // 4/29
constexpr double kSlope = 0.12841854934601665;      // 108/841
}  // namespace

template <typename In, typename Out>
double CtLightnessToBrightness<In, Out>::value(double t) const {
  // At 6/29 both branches equal 216/24389, so they join without a step. In 8 bits, code 51 is 0.2
  // and takes the line: 0.00797 x 255 = 2.03, giving code 2.
  return t > kCubeAbove ? t * t * t : (t - kOffset) * kSlope;
}

template <typename In, typename Out>
ColorTransformerInverse CtLightnessToBrightness<In, Out>::inverse() const {
  return this->template make_inverse<CtBrightnessToLightness<Out, In>>(this->channels_);
}

template class CtFormulaTransformer<CtLightnessToBrightness<UIntNBit<8>, UIntNBit<8>>, UIntNBit<8>,
                                    UIntNBit<8>>;
template class CtFormulaTransformer<CtLightnessToBrightness<UIntNBit<16>, UIntNBit<16>>,
                                    UIntNBit<16>, UIntNBit<16>>;
template class CtLightnessToBrightness<UIntNBit<8>, UIntNBit<8>>;
template class CtLightnessToBrightness<UIntNBit<16>, UIntNBit<16>>;
