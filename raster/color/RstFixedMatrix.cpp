/*
 * Scales matrices and takes determinants in 12-bit fixed point, but inverts them through a double
 * matrix and converts back. inverse asks has_inverse first, then lets the shared storage class
 * reuse cached entries or invert a copy. Methods that write data_ directly clear the inverse cache
 * themselves, since they bypass the writable at that would do it.
 */
#include "raster/color/RstFixedMatrix.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

RstFixedMatrix RstFixedMatrix::from_double(const RstDoubleMatrix& m) {
  RstFixedMatrix f;
  if (!f.init_zero(m.rows(), m.cols(), m.affine())) return f;
  for (std::size_t i = 0; i < f.data_.size(); ++i)
    f.data_[i] = rst_fixed_from_double(m.entries()[i]);
  return f;
}

RstDoubleMatrix RstFixedMatrix::to_double() const {
  RstDoubleMatrix d;
  if (!d.init_zero(rows_, cols_, affine_)) return d;
  for (std::uint64_t i = 0; i < rows_; ++i) {
    for (std::uint64_t j = 0; j < cols_; ++j) d.at(i, j) = rst_fixed_to_double(at(i, j));
  }
  return d;
}

RstFixedMatrix& RstFixedMatrix::scale(std::int32_t f) {
  for (std::int32_t& v : data_) v = rst_fixed_product(v, f);
  cache_.clear();
  return *this;
}

std::int32_t RstFixedMatrix::determinant() const {
  if (!invertible_shape(kRstFixedOne)) return 0;
  // For the affine 4 x 4 form the last row is (0, 0, 0, 1), so the upper-left 3 x 3 block gives
  // the whole determinant.
  const auto a = [this](int i, int j) { return at(static_cast<std::uint64_t>(i), j); };
  // Terms are widened to 64 bits before they are negated and summed, so a clipped -2^31 can be
  // negated and the six terms cannot overflow.
  const auto p = [](std::int32_t x, std::int32_t y, std::int32_t z) {
    return std::int64_t{rst_fixed_product(rst_fixed_product(x, y), z)};
  };
  std::int64_t terms[6] = {
      p(a(0, 0), a(1, 1), a(2, 2)),  p(a(0, 1), a(1, 2), a(2, 0)),  p(a(0, 2), a(1, 0), a(2, 1)),
      -p(a(0, 0), a(1, 2), a(2, 1)), -p(a(0, 1), a(1, 0), a(2, 2)), -p(a(0, 2), a(1, 1), a(2, 0)),
  };
  return rst_fixed_clip(rst_sum_by_magnitude(terms));
}

bool RstFixedMatrix::invert_in_place() {
  // Working on a copy leaves the entries and the cache untouched when the inversion fails.
  RstDoubleMatrix d = to_double();
  if (!d.invert_in_place()) return false;
  for (std::size_t i = 0; i < data_.size(); ++i) data_[i] = rst_fixed_from_double(d.entries()[i]);
  cache_.clear();
  return true;
}

bool RstFixedMatrix::has_inverse() const {
  if (has_inverse_cache()) return true;
  // Entries so small that their double determinant vanishes have no inverse
  // either.
  const double det = to_double().determinant();
  // Rounding in the products can make the fixed determinant 0: a diagonal of 128 (1/32) gives 128
  // * 128 >> 12 = 4, then 4 * 128 >> 12 = 0, though the exact value is 1/32768.
  return invertible_shape(kRstFixedOne) && determinant() != 0 && det != 0.0 && std::isfinite(det);
}

std::unique_ptr<RstFixedMatrix> RstFixedMatrix::inverse() const {
  return inverse_of(*this, has_inverse());
}

std::unique_ptr<RstFixedMatrix> RstFixedMatrix::linear_part() const {
  if (rows_ < 2 || cols_ < 2) return nullptr;
  std::unique_ptr<RstFixedMatrix> m(new (std::nothrow) RstFixedMatrix);
  if (!m || !m->init_zero(rows_ - 1, cols_ - 1, false)) return nullptr;
  for (std::uint64_t i = 0; i + 1 < rows_; ++i) {
    for (std::uint64_t j = 0; j + 1 < cols_; ++j) m->at(i, j) = at(i, j);
  }
  return m;
}
