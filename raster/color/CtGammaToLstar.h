// Gray encoded with gamma g to CIE lightness L* on the 0 .. 255 scale: the
// luminance is a^g (a = v / 255), and L* / 100 is (29 Y^(1/3) - 4) / 25 above
// (6/29)^3, 24389 / 2700 Y below; the result is clipped and rounded by adding
// 0.5 and truncating. Only the 8-bit to 8-bit instance exists; it is tabulated
// before use. Its inverse is CtLstarToGamma of the same gamma.
#pragma once

#include <cstdint>

#include "raster/color/ColorFormula.h"

template <typename In, typename Out>
class CtGammaToLstar : public CtFormulaTransformer<CtGammaToLstar<In, Out>, In, Out> {
 public:
  CtGammaToLstar(std::uint32_t channels, double gamma);

  double gamma() const { return gamma_; }
  double value(double a) const;
  ColorTransformerInverse inverse() const override;

 private:
  double gamma_;      // g
  double third_;      // g / 3: a^(g/3) is the cube root of the luminance
  double threshold_;  // (6/29)^(3/g): where the luminance reaches (6/29)^3
};

// The formula is compiled in one place, without contracted multiply-adds.
extern template class CtFormulaTransformer<CtGammaToLstar<UIntNBit<8>, UIntNBit<8>>, UIntNBit<8>,
                                           UIntNBit<8>>;
extern template class CtGammaToLstar<UIntNBit<8>, UIntNBit<8>>;
