/*
 * Turns gamma-encoded grey into CIE lightness, with the constants that depend on gamma worked out
 * once in the constructor so that value() needs a single power per sample.
 */
#include "raster/color/CtGammaToLstar.h"

#include <cmath>

#include "raster/color/CtLstarToGamma.h"

template <typename In, typename Out>
CtGammaToLstar<In, Out>::CtGammaToLstar(std::uint32_t channels, double gamma)
    : CtFormulaTransformer<CtGammaToLstar, In, Out>(channels),
      gamma_(gamma),
      third_(gamma / 3),
      threshold_(std::pow(6.0 / 29.0, 3 / gamma)) {}

template <typename In, typename Out>
double CtGammaToLstar<In, Out>::value(double a) const {
  // The branches join at 0.08: with gamma 3 the threshold is 6/29, where both (6 - 4) / 25 and 216
  // / 2700 give it.
  return a > threshold_ ? (std::pow(a, third_) * 29 - 4) / 25 : std::pow(a, gamma_) * 24389 / 2700;
}

template <typename In, typename Out>
ColorTransformerInverse CtGammaToLstar<In, Out>::inverse() const {
  return this->template make_inverse<CtLstarToGamma<Out, In>>(this->channels_, gamma_);
}

template class CtFormulaTransformer<CtGammaToLstar<UIntNBit<8>, UIntNBit<8>>, UIntNBit<8>,
                                    UIntNBit<8>>;
template class CtGammaToLstar<UIntNBit<8>, UIntNBit<8>>;
