/*
 * Raises a normalised sample to a fixed power, and inverts that by swapping the sample types and
 * taking the reciprocal exponent.
 */
#include "raster/color/CtGamma.h"

#include <cmath>

template <typename In, typename Out>
double CtGamma<In, Out>::value(double a) const {
  return std::pow(a, exponent_);
}

template <typename In, typename Out>
ColorTransformerInverse CtGamma<In, Out>::inverse() const {
  // With exponent 2, 0.5 becomes 0.25, and the inverse's exponent 0.5 brings it back; a 16 to
  // 8-bit gamma gets an 8 to 16-bit inverse.
  return this->template make_inverse<CtGamma<Out, In>>(this->channels_, 1.0 / exponent_);
}

template class CtFormulaTransformer<CtGamma<UIntNBit<16>, UIntNBit<16>>, UIntNBit<16>,
                                    UIntNBit<16>>;
template class CtFormulaTransformer<CtGamma<UIntNBit<16>, UIntNBit<8>>, UIntNBit<16>, UIntNBit<8>>;
template class CtFormulaTransformer<CtGamma<UIntNBit<8>, UIntNBit<16>>, UIntNBit<8>, UIntNBit<16>>;
template class CtGamma<UIntNBit<16>, UIntNBit<16>>;
template class CtGamma<UIntNBit<16>, UIntNBit<8>>;
template class CtGamma<UIntNBit<8>, UIntNBit<16>>;
