/*
 * Implements products, determinants and inverses for small matrices of doubles. Both invertible
 * shapes end in the same 3 x 3 routines: an affine 4 x 4 passes its upper-left block to them and
 * gets its translation handled separately. The cache holds the entries of a known inverse, so the
 * operations here that change the entries in place also clear it.
 */
#include "raster/color/RstDoubleMatrix.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

double RstDoubleMatrix::determinant3(const double a[9]) {
  double terms[6] = {
      (a[0] * a[4]) * a[8],    (a[1] * a[5]) * a[6],    (a[2] * a[3]) * a[7],
      -((a[0] * a[5]) * a[7]), -((a[1] * a[3]) * a[8]), -((a[2] * a[4]) * a[6]),
  };
  return rst_sum_by_magnitude(terms);
}

// The cofactors are written already transposed, so out must not overlap a, whose entries are read
// until the end. The divisor is not checked: a det of 0 gives infinities or NaN. For the diagonal
// 2, 3, 4 with det 24, out[0] is 12 / 24 = 0.5.
void RstDoubleMatrix::invert3(const double a[9], double det, double out[9]) {
  out[0] = (a[4] * a[8] - a[5] * a[7]) / det;
  out[1] = (a[2] * a[7] - a[1] * a[8]) / det;
  out[2] = (a[1] * a[5] - a[2] * a[4]) / det;
  out[3] = (a[5] * a[6] - a[3] * a[8]) / det;
  out[4] = (a[0] * a[8] - a[2] * a[6]) / det;
  out[5] = (a[2] * a[3] - a[0] * a[5]) / det;
  out[6] = (a[3] * a[7] - a[4] * a[6]) / det;
  out[7] = (a[1] * a[6] - a[0] * a[7]) / det;
  out[8] = (a[0] * a[4] - a[1] * a[3]) / det;
}

void RstDoubleMatrix::invert_affine4(const double a[16], double det, double out[16]) {
  const double block[9] = {a[0], a[1], a[2], a[4], a[5], a[6], a[8], a[9], a[10]};
  double inv[9];
  invert3(block, det, inv);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out[i * 4 + j] = inv[i * 3 + j];
    // Undoing out = B x in + t gives in = B^-1 x out - B^-1 x t, so the new translation is the old
    // one sent through the inverted block and negated. With B = 2 x identity and t = 1 it is -0.5.
    out[i * 4 + 3] = -(inv[i * 3] * a[3] + inv[i * 3 + 1] * a[7] + inv[i * 3 + 2] * a[11]);
  }
  for (int j = 0; j < 4; ++j) out[12 + j] = a[12 + j];
}

RstDoubleMatrix& RstDoubleMatrix::scale(double x) {
  for (double& v : data_) v *= x;
  cache_.clear();
  return *this;
}

bool RstDoubleMatrix::is_identity() const {
  if (!square()) return false;
  for (std::uint64_t i = 0; i < rows_; ++i) {
    for (std::uint64_t j = 0; j < cols_; ++j) {
      if (at(i, j) != (i == j ? 1.0 : 0.0)) return false;
    }
  }
  return true;
}

RstDoubleMatrix* RstDoubleMatrix::multiply(const RstDoubleMatrix& other) {
  if (empty() || other.rows_ != cols_) return nullptr;
  const std::uint64_t k = cols_;
  const std::uint64_t c = other.cols_;
  // Results are collected apart from data_, because later columns of a row still need its old
  // entries; this also allows other to be this matrix.
  std::vector<double> result(rows_ * c);
  std::vector<double> terms(k);
  for (std::uint64_t i = 0; i < rows_; ++i) {
    for (std::uint64_t j = 0; j < c; ++j) {
      for (std::uint64_t m = 0; m < k; ++m) terms[m] = other.at(m, j) * at(i, m);
      std::sort(terms.begin(), terms.end(),
                [](double a, double b) { return std::fabs(a) < std::fabs(b); });
      double sum = 0.0;
      for (double t : terms) sum += t;
      result[i * c + j] = sum;
    }
  }
  data_ = std::move(result);
  cols_ = c;
  cache_.clear();
  return this;
}

double RstDoubleMatrix::determinant() const {
  // Past this check the matrix is 3 x 3 or 4 x 4, so the block indices below exist.
  if (!invertible_shape(1.0)) return std::numeric_limits<double>::quiet_NaN();
  if (rows_ == 3) return determinant3(data_.data());
  const double block[9] = {at(0, 0), at(0, 1), at(0, 2), at(1, 0), at(1, 1),
                           at(1, 2), at(2, 0), at(2, 1), at(2, 2)};
  return determinant3(block);
}

bool RstDoubleMatrix::invert_in_place() {
  if (!invertible_shape(1.0)) return false;
  const double det = determinant();
  std::vector<double> out(data_.size());
  if (rows_ == 3) {
    invert3(data_.data(), det, out.data());
  } else {
    invert_affine4(data_.data(), det, out.data());
  }
  data_ = std::move(out);
  cache_.clear();
  return true;
}

bool RstDoubleMatrix::has_inverse() const {
  if (has_inverse_cache()) return true;
  const double det = determinant();
  // The test for finiteness is needed beside the one for 0, since NaN also compares unequal to 0.
  return invertible_shape(1.0) && det != 0.0 && std::isfinite(det);
}

std::unique_ptr<RstDoubleMatrix> RstDoubleMatrix::inverse() const {
  return inverse_of(*this, has_inverse());
}

std::unique_ptr<RstDoubleMatrix> RstDoubleMatrix::to_affine() const {
  if (empty()) return nullptr;
  std::unique_ptr<RstDoubleMatrix> m(new (std::nothrow) RstDoubleMatrix);
  if (!m || !m->init_zero(rows_ + 1, cols_ + 1, false)) return nullptr;
  for (std::uint64_t i = 0; i < rows_; ++i) {
    for (std::uint64_t j = 0; j < cols_; ++j) m->at(i, j) = at(i, j);
  }
  // init_zero has left the rest of the new row and column at 0, so the corner is all that remains
  // to set.
  m->at(rows_, cols_) = 1.0;
  return m;
}

std::unique_ptr<RstDoubleMatrix> RstDoubleMatrix::linear_part() const {
  // Sizes are unsigned; this keeps the subtractions below from reaching 0 or wrapping.
  if (rows_ < 2 || cols_ < 2) return nullptr;
  std::unique_ptr<RstDoubleMatrix> m(new (std::nothrow) RstDoubleMatrix);
  if (!m || !m->init_zero(rows_ - 1, cols_ - 1, false)) return nullptr;
  for (std::uint64_t i = 0; i + 1 < rows_; ++i) {
    for (std::uint64_t j = 0; j + 1 < cols_; ++j) m->at(i, j) = at(i, j);
  }
  return m;
}

std::unique_ptr<RstDoubleMatrix> rst_matrix_product(const RstDoubleMatrix& left,
                                                    const RstDoubleMatrix& right) {
  // Works on a copy, so left keeps its entries and its flag carries over. Null stands for a failed
  // allocation as well as for unequal shapes; a caller that has compared the shapes beforehand can
  // take it as lack of memory.
  std::unique_ptr<RstDoubleMatrix> m(new (std::nothrow) RstDoubleMatrix(left));
  if (!m || !m->multiply(right)) return nullptr;
  return m;
}
