// Brightness to lightness: the CIE L*a*b* function f of a linear value,
// f(t) = t^(1/3) above (6/29)^3 and 841/108 t + 4/29 below, with t = v / max,
// written back on the sample scale (f x max, clipped, rounded by adding 0.5 and
// truncating). Instances: 8 to 8 and 16 to 16 bits. Its inverse is
// CtLightnessToBrightness; the factory tabulates it before use.
#pragma once

#include <cstdint>

#include "raster/color/ColorFormula.h"

template <typename In, typename Out>
class CtBrightnessToLightness
    : public CtFormulaTransformer<CtBrightnessToLightness<In, Out>, In, Out> {
 public:
  explicit CtBrightnessToLightness(std::uint32_t channels)
      : CtFormulaTransformer<CtBrightnessToLightness, In, Out>(channels) {}

  double value(double t) const;
  ColorTransformerInverse inverse() const override;
};

// The formula is compiled in one place, without contracted multiply-adds.
extern template class CtFormulaTransformer<CtBrightnessToLightness<UIntNBit<8>, UIntNBit<8>>,
                                           UIntNBit<8>, UIntNBit<8>>;
extern template class CtFormulaTransformer<CtBrightnessToLightness<UIntNBit<16>, UIntNBit<16>>,
                                           UIntNBit<16>, UIntNBit<16>>;
extern template class CtBrightnessToLightness<UIntNBit<8>, UIntNBit<8>>;
extern template class CtBrightnessToLightness<UIntNBit<16>, UIntNBit<16>>;
