// Gamma: out = (v / in_max)^exponent x out_max, clipped to the output range (not
// a number gives 0) and rounded by adding 0.5 and truncating. Instances:
// 16 to 16, 16 to 8 and 8 to 16 bits. The factories tabulate it before use
// (CtTablizedLUT), so the power function runs once per input code.
#pragma once

#include <cstdint>

#include "raster/color/ColorFormula.h"

template <typename In, typename Out>
class CtGamma : public CtFormulaTransformer<CtGamma<In, Out>, In, Out> {
 public:
  CtGamma(std::uint32_t channels, double exponent)
      : CtFormulaTransformer<CtGamma, In, Out>(channels), exponent_(exponent) {}

  double exponent() const { return exponent_; }
  // a^exponent.
  double value(double a) const;

  // The gamma of 1 / exponent with the sample types swapped.
  ColorTransformerInverse inverse() const override;

 private:
  double exponent_;
};

// The formula is compiled in one place, without contracted multiply-adds.
extern template class CtFormulaTransformer<CtGamma<UIntNBit<16>, UIntNBit<16>>, UIntNBit<16>,
                                           UIntNBit<16>>;
extern template class CtFormulaTransformer<CtGamma<UIntNBit<16>, UIntNBit<8>>, UIntNBit<16>,
                                           UIntNBit<8>>;
extern template class CtFormulaTransformer<CtGamma<UIntNBit<8>, UIntNBit<16>>, UIntNBit<8>,
                                           UIntNBit<16>>;
extern template class CtGamma<UIntNBit<16>, UIntNBit<16>>;
extern template class CtGamma<UIntNBit<16>, UIntNBit<8>>;
extern template class CtGamma<UIntNBit<8>, UIntNBit<16>>;
