// Recodes an image from one colour range to another by one matrix stage: each
// code is decoded by the input range into L*/100, a*/100, b*/100 and encoded
// again by the output range (out = out_matrix x in_matrix^-1 x in on
// normalised samples). There is no node of this name; it groups the maker.
#pragma once

#include "raster/color/RstDoubleMatrix.h"

class RstColorType;
class RstRead;

class RstConvertColorRange {
 public:
  // `in_matrix` and `out_matrix` are normally RstColorRange::matrix of the
  // input's range and of the wanted one; they stay the caller's. A null colour
  // type keeps the input's. Returns the matrix stage, the input itself when
  // the conversion is the identity, or null: matrices not square or of
  // different sizes, -2 "...Input and output channels must be same."; an
  // in_matrix without an inverse (a range of width 0 among them), -2
  // "...Input matrix must be inversible."; failures of the stage are reported
  // by RstTransformColorMatrix::create. The input stays with the caller on
  // failure. A one-channel (L*) input keeps the L* row and its translation.
  static RstRead* create(RstRead* input, const RstDoubleMatrix& in_matrix,
                         const RstDoubleMatrix& out_matrix, const RstColorType* color_type);

  RstConvertColorRange() = delete;
};
