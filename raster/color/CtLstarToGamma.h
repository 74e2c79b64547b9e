// CIE lightness L* on the 0 .. 255 scale to gray encoded with gamma g, the
// inverse of CtGammaToLstar: with a = v / 255 (L* / 100), the gray is
// (25/29 a + 4/29)^(3/g) above 0.08 and (2700/24389 a)^(1/g) below, clipped
// and rounded by adding 0.5 and truncating. Only the 8-bit to 8-bit instance
// exists; it is tabulated before use.
#pragma once

#include <cstdint>

#include "raster/color/ColorFormula.h"

template <typename In, typename Out>
class CtLstarToGamma : public CtFormulaTransformer<CtLstarToGamma<In, Out>, In, Out> {
 public:
  CtLstarToGamma(std::uint32_t channels, double gamma);

  double gamma() const { return gamma_; }
  double value(double a) const;
  ColorTransformerInverse inverse() const override;

 private:
  double gamma_;          // g, kept for the inverse
  double inverse_gamma_;  // 1 / g
  double cube_;           // 3 / g
  double threshold_;      // 0.08: L* 8, where the luminance is (6/29)^3
};

// The formula is compiled in one place, without contracted multiply-adds.
extern template class CtFormulaTransformer<CtLstarToGamma<UIntNBit<8>, UIntNBit<8>>, UIntNBit<8>,
                                           UIntNBit<8>>;
extern template class CtLstarToGamma<UIntNBit<8>, UIntNBit<8>>;
