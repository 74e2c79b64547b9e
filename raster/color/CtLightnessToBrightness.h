// Lightness to brightness, the inverse of CtBrightnessToLightness:
// g(t) = t^3 above 6/29 and (t - 4/29) x 108/841 below, with t = v / max,
// written back as g x max, clipped (the linear branch goes negative below
// 4/29) and rounded by adding 0.5 and truncating. Instances: 8 to 8 and 16 to
// 16 bits.
#pragma once

#include <cstdint>

#include "raster/color/ColorFormula.h"

template <typename In, typename Out>
class CtLightnessToBrightness
    : public CtFormulaTransformer<CtLightnessToBrightness<In, Out>, In, Out> {
 public:
  explicit CtLightnessToBrightness(std::uint32_t channels)
      : CtFormulaTransformer<CtLightnessToBrightness, In, Out>(channels) {}

  double value(double t) const;
  ColorTransformerInverse inverse() const override;
};

// The formula is compiled in one place, without contracted multiply-adds.
extern template class CtFormulaTransformer<CtLightnessToBrightness<UIntNBit<8>, UIntNBit<8>>,
                                           UIntNBit<8>, UIntNBit<8>>;
extern template class CtFormulaTransformer<CtLightnessToBrightness<UIntNBit<16>, UIntNBit<16>>,
                                           UIntNBit<16>, UIntNBit<16>>;
extern template class CtLightnessToBrightness<UIntNBit<8>, UIntNBit<8>>;
extern template class CtLightnessToBrightness<UIntNBit<16>, UIntNBit<16>>;
