/*
 * Evaluates the L* to gray curve with exponents worked out once in the constructor, and
 * instantiates it for the one pair of sample types the header declares extern.
 */
#include "raster/color/CtLstarToGamma.h"

#include <cmath>

#include "raster/color/CtGammaToLstar.h"

template <typename In, typename Out>
CtLstarToGamma<In, Out>::CtLstarToGamma(std::uint32_t channels, double gamma)
    : CtFormulaTransformer<CtLstarToGamma, In, Out>(channels),
      gamma_(gamma),
      inverse_gamma_(1 / gamma),
      cube_(3 / gamma),
      threshold_(0.08) {}

template <typename In, typename Out>
double CtLstarToGamma<In, Out>::value(double a) const {
  // Both branches meet at the threshold: 0.08 x 25/29 + 4/29 is 6/29, and 0.08 x 2700/24389 is
  // (6/29)^3, so the curve has no jump there.
  return a > threshold_ ? std::pow(a * 25 / 29 + 4.0 / 29, cube_)
                        : std::pow(a * 2700 / 24389, inverse_gamma_);
}

template <typename In, typename Out>
ColorTransformerInverse CtLstarToGamma<In, Out>::inverse() const {
  return this->template make_inverse<CtGammaToLstar<Out, In>>(this->channels_, gamma_);
}

template class CtFormulaTransformer<CtLstarToGamma<UIntNBit<8>, UIntNBit<8>>, UIntNBit<8>,
                                    UIntNBit<8>>;
template class CtLstarToGamma<UIntNBit<8>, UIntNBit<8>>;
