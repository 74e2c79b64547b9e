// The storage that RstDoubleMatrix and RstFixedMatrix share: rows x cols
// entries in row-major order (entry (i, j) at i * cols + j), an optional cache
// of the inverse's entries, and the flag that says the matrix is meant in
// affine form (out = A x in + t, the last column holding t and the last row
// (0, ..., 0, 1)). Only init and the copy set the flag; every change of the
// entries drops the cache.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

// Adds `terms` in ascending order of magnitude (equal magnitudes keep their
// order), so that the small terms of a determinant are not lost against the
// large ones. Sorts in place by insertion: stable, and unlike std::stable_sort
// it needs no temporary buffer for its handful of terms.
template <typename T, std::size_t N>
T rst_sum_by_magnitude(T (&terms)[N]) {
  for (std::size_t i = 1; i < N; ++i) {
    const T t = terms[i];
    std::size_t j = i;
    for (; j > 0 && std::abs(t) < std::abs(terms[j - 1]); --j) terms[j] = terms[j - 1];
    terms[j] = t;
  }
  T sum{};
  for (T t : terms) sum += t;
  return sum;
}

template <typename T>
class RstMatrixData {
 public:
  using value_type = T;
  // Matrices of colour work are 1 x 1 to 4 x 4; larger ones are refused.
  static constexpr std::uint64_t kMaxEntries = 4096;

  RstMatrixData() = default;

  // Sets the flag and the size; the entries come from `values` (row-major)
  // or are zero when it is null. False (and an empty matrix) for an empty or
  // oversized matrix.
  bool init(std::uint64_t rows, std::uint64_t cols, const T* values, bool affine) {
    data_.clear();
    cache_.clear();
    rows_ = cols_ = 0;
    affine_ = affine;
    if (rows == 0 || cols == 0 || rows > kMaxEntries || cols > kMaxEntries ||
        rows * cols > kMaxEntries) {
      return false;
    }
    rows_ = rows;
    cols_ = cols;
    if (values) {
      data_.assign(values, values + rows * cols);
    } else {
      data_.assign(rows * cols, T{});
    }
    return true;
  }
  bool init_zero(std::uint64_t rows, std::uint64_t cols, bool affine) {
    return init(rows, cols, nullptr, affine);
  }
  // Copies the flag, the size, the entries and the inverse cache.
  void copy_from(const RstMatrixData& other) { *this = other; }

  std::uint64_t rows() const { return rows_; }
  std::uint64_t cols() const { return cols_; }
  bool affine() const { return affine_; }
  // The affine flag for a matrix made by to_affine or by hand.
  void set_affine(bool affine) { affine_ = affine; }
  bool empty() const { return data_.empty(); }
  bool square() const { return rows_ == cols_ && rows_ != 0; }

  T at(std::uint64_t i, std::uint64_t j) const { return data_[i * cols_ + j]; }
  // Writable entry; drops the inverse cache.
  T& at(std::uint64_t i, std::uint64_t j) {
    cache_.clear();
    return data_[i * cols_ + j];
  }
  const std::vector<T>& entries() const { return data_; }
  bool has_inverse_cache() const { return !cache_.empty(); }
  const std::vector<T>& inverse_cache() const { return cache_; }

  bool operator==(const RstMatrixData& other) const {
    return rows_ == other.rows_ && cols_ == other.cols_ && affine_ == other.affine_ &&
           data_ == other.data_;
  }

 protected:
  // True for a 4 x 4 matrix whose last row is (0, 0, 0, one): the affine form
  // of a 3 x 3 map, whose determinant and inverse follow from its 3 x 3 block.
  bool affine_4x4(T one) const {
    return rows_ == 4 && cols_ == 4 && at(3, 0) == T{} && at(3, 1) == T{} && at(3, 2) == T{} &&
           at(3, 3) == one;
  }
  bool invertible_shape(T one) const { return (rows_ == 3 && cols_ == 3) || affine_4x4(one); }

  // The inverse of `self` as a new matrix whose cache holds self's entries:
  // from self's cache when it has one, else a copy inverted in place when
  // `invertible` (decided by the caller from shape and determinant), else null.
  template <class M>
  static std::unique_ptr<M> inverse_of(const M& self, bool invertible) {
    std::unique_ptr<M> m;
    if (self.has_inverse_cache()) {
      m.reset(new (std::nothrow) M);
      if (!m || !m->init(self.rows_, self.cols_, self.cache_.data(), self.affine_)) return nullptr;
    } else {
      if (!invertible) return nullptr;
      m.reset(new (std::nothrow) M(self));
      if (!m || !m->invert_in_place()) return nullptr;
    }
    m->cache_ = self.data_;
    return m;
  }

  std::vector<T> data_;
  std::vector<T> cache_;
  std::uint64_t rows_ = 0;
  std::uint64_t cols_ = 0;
  bool affine_ = false;
};
