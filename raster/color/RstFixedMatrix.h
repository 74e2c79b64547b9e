// The fixed-point twin of RstDoubleMatrix: entries are FixedReal<long int, 12>
// values (x * 4096 in 32 bits). Products are FixedReal products, sums are
// integer sums taken in 64 bits and clipped to 32 bits. The inverse is computed
// in double from the entries and truncated back to 12 fraction bits; it exists
// when the FixedReal determinant is not 0, for the shapes of RstDoubleMatrix.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/color/RstDoubleMatrix.h"
#include "raster/color/RstFixedReal.h"
#include "raster/color/RstMatrixData.h"

class RstFixedMatrix : public RstMatrixData<std::int32_t> {
 public:
  RstFixedMatrix() = default;

  // Every entry truncated toward zero from x * 4096.
  static RstFixedMatrix from_double(const RstDoubleMatrix& m);
  // Every entry as v / 4096.
  RstDoubleMatrix to_double() const;

  // Multiplies every entry by the FixedReal factor f.
  RstFixedMatrix& scale(std::int32_t f);
  // The FixedReal determinant; 0 for sizes without one.
  std::int32_t determinant() const;
  bool invert_in_place();
  // Null for sizes without an inverse, a determinant of 0 and when memory
  // runs out; has_inverse() tells the cases apart.
  std::unique_ptr<RstFixedMatrix> inverse() const;
  bool has_inverse() const;
  std::unique_ptr<RstFixedMatrix> linear_part() const;
};
