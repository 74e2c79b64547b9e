// A small matrix of doubles for colour conversions that are linear or affine
// in the samples: a matrix acts on a column vector (out = M x in), and colour
// matrices work on normalised samples (v / (2^bits - 1)).
//
// Determinant and inverse exist for 3 x 3 matrices and for 4 x 4 matrices in
// affine form (last row (0, 0, 0, 1)), computed from the 3 x 3 block; other
// sizes have none (determinant NaN, inverse null). Sums of products add their
// terms in ascending order of magnitude, so that results do not depend on the
// order in which the terms happen to come.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/color/RstMatrixData.h"

class RstDoubleMatrix : public RstMatrixData<double> {
 public:
  RstDoubleMatrix() = default;
  RstDoubleMatrix(std::uint64_t rows, std::uint64_t cols, const double* values, bool affine) {
    init(rows, cols, values, affine);
  }

  // Multiplies every entry by x.
  RstDoubleMatrix& scale(double x);
  // Square, ones on the diagonal and zeros elsewhere, exactly (NaN is not).
  bool is_identity() const;
  // this := this x other; rows stay, cols become other's; the flag stays.
  // Null, and the matrix unchanged, when other's rows differ from this cols.
  RstDoubleMatrix* multiply(const RstDoubleMatrix& other);
  // Rule of Sarrus over the 3 x 3 matrix or the block of an affine 4 x 4,
  // terms sorted by magnitude; NaN for other sizes.
  double determinant() const;
  // Inverts in place without checking the determinant; false (unchanged) for
  // sizes without an inverse.
  bool invert_in_place();
  // A new matrix holding the inverse, whose cache holds this matrix's entries;
  // taken from this matrix's cache when it has one. Null for sizes without an
  // inverse and for a determinant that is 0 (exactly) or not finite, and when
  // memory runs out.
  std::unique_ptr<RstDoubleMatrix> inverse() const;
  // True when inverse() has a result to give: a cached inverse, or a size with
  // an inverse and a finite determinant other than 0. Tells a matrix without
  // an inverse from a failed allocation.
  bool has_inverse() const;
  // (rows + 1) x (cols + 1): each row followed by 0, then (0, ..., 0, 1);
  // flag false.
  std::unique_ptr<RstDoubleMatrix> to_affine() const;
  // The upper-left (rows - 1) x (cols - 1) block; flag false. Null for a
  // matrix of one row or column.
  std::unique_ptr<RstDoubleMatrix> linear_part() const;

  // The 3 x 3 inverse of `a` (row-major) with determinant `det`, by cofactors.
  static void invert3(const double a[9], double det, double out[9]);
  // The same for an affine 4 x 4 (row-major), the last row taken over.
  static void invert_affine4(const double a[16], double det, double out[16]);
  // The sorted-sum determinant of a 3 x 3 (row-major).
  static double determinant3(const double a[9]);
};

// left x right as a new matrix with the flag of left; null when right's rows
// differ from left's cols.
std::unique_ptr<RstDoubleMatrix> rst_matrix_product(const RstDoubleMatrix& left,
                                                    const RstDoubleMatrix& right);
