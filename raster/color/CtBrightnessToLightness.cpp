/*
 * Evaluates the CIE lightness curve for one normalised sample and builds the opposite transformer,
 * with the template instances the header declares extern being generated here.
 */
#include "raster/color/CtBrightnessToLightness.h"

#include <cmath>

#include "raster/color/CtLightnessToBrightness.h"

namespace {
constexpr double kLinearBelow = 0.008856451679035631;  // (6/29)^3
constexpr double kSlope = 7.787037037037037;           // 841/108
constexpr double kOffset = 0.13793103448275862;        // 4/29
constexpr double kCubeRoot = 0.3333333333333333;
}  // namespace

template <typename In, typename Out>
double CtBrightnessToLightness<In, Out>::value(double t) const {
  // Both branches meet at 6/29, so the curve has no step. In 8 bits, code 2 (0.0078) takes the
  // line and gives 0.199, code 51; code 3 takes the cube root and gives 58.
  return t > kLinearBelow ? std::pow(t, kCubeRoot) : t * kSlope + kOffset;
}

template <typename In, typename Out>
ColorTransformerInverse CtBrightnessToLightness<In, Out>::inverse() const {
  return this->template make_inverse<CtLightnessToBrightness<Out, In>>(this->channels_);
}

template class CtFormulaTransformer<CtBrightnessToLightness<UIntNBit<8>, UIntNBit<8>>, UIntNBit<8>,
                                    UIntNBit<8>>;
template class CtFormulaTransformer<CtBrightnessToLightness<UIntNBit<16>, UIntNBit<16>>,
                                    UIntNBit<16>, UIntNBit<16>>;
template class CtBrightnessToLightness<UIntNBit<8>, UIntNBit<8>>;
template class CtBrightnessToLightness<UIntNBit<16>, UIntNBit<16>>;
