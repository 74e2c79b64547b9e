// The matrix transformers: out = A x in (linear) or out = A x in + t (affine)
// per pixel, from a matrix given on normalised samples, the result clipped to
// the output's range and rounded to the nearest sample.
//
// 8-bit to 8-bit instances compute in FixedReal<long int, 12> (coefficients
// truncated to 12 fraction bits, integer products and sums), the others in
// double. The 8-bit shapes 3 to 3, 3 to 1 and 1 to 3 run vectorised 32-bit
// line kernels (MatrixKernels8.h) with the same integers; a matrix whose sums
// could leave 32 bits keeps the 64-bit arithmetic, with the same results. The coefficients are
// scaled to the sample depths once, when the transformer is made, so the kernels work on raw sample
// values. Sums are taken in 64 bits (fixed point) or double and clipped only at the end, so a large
// coefficient never wraps around. The shapes 3 to 3, 3 to 1 and 1 to 3 have kernels whose channel
// loops the compiler unrolls; the generic classes take any M and N. The kernels keep no state, so
// one transformer may serve several threads.
//
// Kinds: CtMatrixLinear, CtReduceMatrixLinear (a linear matrix whose
// coefficients and row sums all lie in [0, 1]; it computes the same) and
// CtMatrixAffine; each in the generic shape and as the ...MToN classes of the
// three fixed shapes.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "raster/color/CtColorTransformer.h"
#include "raster/color/MatrixKernels8.h"
#include "raster/color/RstDoubleMatrix.h"
#include "raster/color/RstFixedMatrix.h"
#include "raster/color/RstFixedReal.h"

// What a coefficient type brings: its matrix record and the accumulator of a
// kernel.
template <typename Coef>
struct CtMatrixCoef;

template <>
struct CtMatrixCoef<double> {
  using Matrix = RstDoubleMatrix;
  using Acc = double;
};

template <>
struct CtMatrixCoef<RstFixed> {
  using Matrix = RstFixedMatrix;
  using Acc = std::int64_t;  // FixedReal values summed without wrap-around
};

template <typename Sample>
inline constexpr std::uint32_t kCtSampleMax = (1u << SampleTraits<Sample>::kBits) - 1;

// Clips an accumulated value to the range of Out.
template <typename Coef, typename Out>
struct Clipper {
  double operator()(double acc) const {
    constexpr double kMax = kCtSampleMax<Out>;
    if (!(acc >= 0.0)) return 0.0;  // NaN included
    if (!(acc <= kMax)) return kMax;
    return acc;
  }
};

template <typename Out>
struct Clipper<RstFixed, Out> {
  std::int64_t operator()(std::int64_t acc) const {
    constexpr std::int64_t kMax = std::int64_t{kCtSampleMax<Out>} << kRstFixedShift;
    return acc < 0 ? 0 : acc > kMax ? kMax : acc;
  }
};

// Rounds a clipped value to the nearest sample, halves upward.
template <typename Coef, typename Out>
struct NearestRounder {
  using value_type = typename SampleTraits<Out>::value_type;
  value_type operator()(double v) const { return static_cast<value_type>(v + 0.5); }
};

template <typename Out>
struct NearestRounder<RstFixed, Out> {
  using value_type = typename SampleTraits<Out>::value_type;
  value_type operator()(std::int64_t v) const {
    return static_cast<value_type>((v + (kRstFixedOne / 2)) >> kRstFixedShift);
  }
};

// g(f(x)).
template <typename F1, typename F2>
struct UnaryFunctionComposer2 {
  template <typename X>
  auto operator()(X x) const {
    return F2()(F1()(x));
  }
};

template <typename Coef, typename Out>
using CtMatrixOutput = UnaryFunctionComposer2<Clipper<Coef, Out>, NearestRounder<Coef, Out>>;

// Makes the transformer of `unscaled` (N x M, or (N + 1) x (M + 1) when its
// affine flag is set) from In to Out samples: the kind by the flag and
// `reduce`, the shape by M and N. Null when memory runs out or the matrix is
// empty.
template <typename In, typename Out, typename Coef>
std::unique_ptr<ColorTransformer> ct_matrix_make(
    const typename CtMatrixCoef<Coef>::Matrix& unscaled, bool reduce);

template <typename In, typename Out, typename Coef, typename F>
class CtMatrix : public CtColorTransformerMToN<In, Out> {
 public:
  using Matrix = typename CtMatrixCoef<Coef>::Matrix;
  using Acc = typename CtMatrixCoef<Coef>::Acc;

  bool valid() const override { return !coef_.empty(); }
  // A, scaled to the sample depths.
  const Matrix& scaled() const { return scaled_; }
  // Whether lines go through a 32-bit line kernel (8-bit fixed point).
  bool narrow() const { return !narrow_.empty(); }

 protected:
  // `linear` is A unscaled (N x M); `offset` the N scaled offsets (empty for
  // a linear matrix).
  CtMatrix(const Matrix& linear, std::vector<Acc> offset)
      : CtColorTransformerMToN<In, Out>(static_cast<std::uint32_t>(linear.cols()),
                                        static_cast<std::uint32_t>(linear.rows())),
        scaled_(linear) {
    if constexpr (std::is_same_v<Coef, double>) {
      scaled_.scale(static_cast<double>(kCtSampleMax<Out>) / kCtSampleMax<In>);
    } else {
      scaled_.scale(kRstFixedOne);  // both sides 8 bits: a product with 1.0
    }
    coef_.assign(scaled_.entries().begin(), scaled_.entries().end());
    offset_ = offset.empty() ? std::vector<Acc>(scaled_.rows(), Acc{}) : std::move(offset);
    if constexpr (kNarrow) make_narrow();
  }

  // 8-bit samples in and out in fixed point with the standard output rule.
  static constexpr bool kNarrow =
      std::is_same_v<Coef, RstFixed> && std::is_same_v<In, UIntNBit<8>> &&
      std::is_same_v<Out, UIntNBit<8>> && std::is_same_v<F, CtMatrixOutput<Coef, Out>>;

  // The coefficients in 32 bits, and the offsets with the rounding half
  // added, for the line kernels of MatrixKernels8.h: an output is the sum
  // shifted down by the fraction bits and clamped to 0 ... 255, the same
  // integer as the sum clipped to [0, 255.0], plus the half, shifted (below 0
  // both give 0, above 255.0 both 255). Left empty for shapes without a line
  // kernel and when a sum could leave 32 bits; the 64-bit kernel runs then.
  void make_narrow() {
    const std::uint64_t m = this->in_channels_;
    const std::uint64_t n = this->out_channels_;
    if (!((m == 3 && (n == 3 || n == 1)) || (m == 1 && n == 3)) || coef_.size() != m * n) return;
    constexpr std::int64_t kHalf = kRstFixedOne / 2;
    constexpr std::int64_t kLimit = std::numeric_limits<std::int32_t>::max();
    for (std::uint64_t i = 0; i < n; ++i) {
      std::int64_t bound = (offset_[i] < 0 ? -offset_[i] : offset_[i]) + kHalf;
      for (std::uint64_t k = 0; k < m; ++k) {
        const Acc a = coef_[i * m + k];
        bound += (a < 0 ? -a : a) * 255;
      }
      if (bound > kLimit) return;
    }
    try {
      narrow_.resize(m * n + n);
    } catch (const std::bad_alloc&) {
      narrow_.clear();
      return;
    }
    for (std::uint64_t i = 0; i < m * n; ++i) narrow_[i] = static_cast<std::int32_t>(coef_[i]);
    for (std::uint64_t i = 0; i < n; ++i)
      narrow_[m * n + i] = static_cast<std::int32_t>(offset_[i] + kHalf);
  }

  // Runs the line kernel when there is one and the runs do not overlap.
  bool run_narrow(const std::uint8_t* in, std::uint8_t* out, unsigned pixels) const {
    const std::uint32_t m = this->in_channels_;
    const std::uint32_t n = this->out_channels_;
    if (narrow_.empty()) return false;
    if (pixels == 0) return true;
    const std::size_t in_bytes = std::size_t{pixels} * m;
    const std::size_t out_bytes = std::size_t{pixels} * n;
    if (!(in + in_bytes <= out || out + out_bytes <= in)) return false;
    const std::int32_t* a = narrow_.data();
    const std::int32_t* t = a + m * n;
    if (m == 3 && n == 3) {
      MatrixKernels8::m3_to_3(a, t, in, out, pixels);
    } else if (m == 3) {
      MatrixKernels8::m3_to_1(a, t, in, out, pixels);
    } else {
      MatrixKernels8::m1_to_3(a, t, in, out, pixels);
    }
    return true;
  }

  // The kernel; M and N are the channel counts when fixed at compile time, 0
  // for counts taken from the object.
  template <std::uint32_t M, std::uint32_t N>
  void run(RstSampleReader<In>& in, RstSampleWriter<Out>& out, unsigned pixels) const {
    if constexpr (kNarrow) {
      std::uint8_t* to = out.data();
      if (run_narrow(in.data(), to, pixels)) {
        in.skip(std::size_t{pixels} * this->in_channels_);
        out = RstSampleWriter<Out>(to + std::size_t{pixels} * this->out_channels_);
        return;
      }
    }
    const F f;
    if constexpr (M != 0 && N != 0) {
      Acc a[M * N];
      Acc t[N];
      for (std::uint32_t i = 0; i < M * N; ++i) a[i] = coef_[i];
      for (std::uint32_t i = 0; i < N; ++i) t[i] = offset_[i];
      for (unsigned p = 0; p < pixels; ++p) {
        Acc x[M];
        for (std::uint32_t k = 0; k < M; ++k) x[k] = static_cast<Acc>(in.get());
        for (std::uint32_t i = 0; i < N; ++i) {
          Acc acc = t[i];
          for (std::uint32_t k = 0; k < M; ++k) acc += a[i * M + k] * x[k];
          out.put(f(acc));
        }
      }
    } else {
      using Value = typename SampleTraits<In>::value_type;
      const std::uint32_t m = this->in_channels_;
      const std::uint32_t n = this->out_channels_;
      const Acc* a = coef_.data();
      const Acc* t = offset_.data();
      for (unsigned p = 0; p < pixels; ++p) {
        const std::uint8_t* px = in.data();
        for (std::uint32_t i = 0; i < n; ++i) {
          Acc acc = t[i];
          for (std::uint32_t k = 0; k < m; ++k) {
            Value v;
            std::memcpy(&v, px + k * sizeof(Value), sizeof v);
            acc += a[i * m + k] * static_cast<Acc>(v);
          }
          out.put(f(acc));
        }
        in.skip(m);
      }
    }
  }

  Matrix scaled_;
  std::vector<Acc> coef_;             // scaled A, row-major, as accumulator values
  std::vector<Acc> offset_;           // scaled t (zeros for a linear matrix)
  std::vector<std::int32_t> narrow_;  // A then t + half in 32 bits, or empty
};

template <typename In, typename Out, typename Coef, typename F>
class CtMatrixLinear : public CtMatrix<In, Out, Coef, F> {
 public:
  using Matrix = typename CtMatrix<In, Out, Coef, F>::Matrix;

  explicit CtMatrixLinear(const Matrix& unscaled)
      : CtMatrix<In, Out, Coef, F>(unscaled, {}), unscaled_(unscaled) {}

  // The caller's matrix, unscaled.
  const Matrix& matrix() const { return unscaled_; }

  // The inverse matrix as a linear transformer from Out to In; status 2 for a
  // matrix without an inverse (not square, determinant 0, or a size other
  // than 3 x 3 and affine 4 x 4), -1 when memory runs out.
  ColorTransformerInverse inverse() const override {
    std::unique_ptr<Matrix> inv = unscaled_.inverse();
    if (!inv) return {nullptr, unscaled_.has_inverse() ? -1 : 2};
    std::unique_ptr<ColorTransformer> t = ct_matrix_make<Out, In, Coef>(*inv, false);
    if (!t) return {nullptr, -1};
    return {std::move(t), 0};
  }
  std::unique_ptr<ColorTransformer> clone() const override {
    return std::unique_ptr<ColorTransformer>(new (std::nothrow) CtMatrixLinear(*this));
  }
  void transform_samples(RstSampleReader<In>& in, RstSampleWriter<Out>& out,
                         unsigned pixels) const override {
    this->template run<0, 0>(in, out, pixels);
  }

 protected:
  Matrix unscaled_;
};

template <typename In, typename Out, typename Coef, typename F>
class CtReduceMatrixLinear : public CtMatrixLinear<In, Out, Coef, F> {
 public:
  using CtMatrixLinear<In, Out, Coef, F>::CtMatrixLinear;
  std::unique_ptr<ColorTransformer> clone() const override {
    return std::unique_ptr<ColorTransformer>(new (std::nothrow) CtReduceMatrixLinear(*this));
  }
};

template <typename In, typename Out, typename Coef, typename F>
class CtMatrixAffine : public CtMatrix<In, Out, Coef, F> {
 public:
  using Base = CtMatrix<In, Out, Coef, F>;
  using Matrix = typename Base::Matrix;
  using Acc = typename Base::Acc;

  // `unscaled` is the full (N + 1) x (M + 1) affine matrix; the caller checks
  // that it has at least two rows and columns. When its linear part cannot
  // be had the transformer has no coefficients: not valid().
  explicit CtMatrixAffine(const Matrix& unscaled)
      : CtMatrixAffine(unscaled, unscaled.linear_part()) {}

  const Matrix& matrix() const { return unscaled_; }
  // t scaled to the output depth.
  const std::vector<Acc>& offset() const { return this->offset_; }

  ColorTransformerInverse inverse() const override {
    std::unique_ptr<Matrix> inv = unscaled_.inverse();
    if (!inv) return {nullptr, unscaled_.has_inverse() ? -1 : 2};
    inv->set_affine(true);
    std::unique_ptr<ColorTransformer> t = ct_matrix_make<Out, In, Coef>(*inv, false);
    if (!t) return {nullptr, -1};
    return {std::move(t), 0};
  }
  std::unique_ptr<ColorTransformer> clone() const override {
    return std::unique_ptr<ColorTransformer>(new (std::nothrow) CtMatrixAffine(*this));
  }
  void transform_samples(RstSampleReader<In>& in, RstSampleWriter<Out>& out,
                         unsigned pixels) const override {
    this->template run<0, 0>(in, out, pixels);
  }

 protected:
  // Entry (i, M) times the output maximum: in double, or the integer product
  // of the FixedReal entry and the maximum.
  static std::vector<Acc> offsets(const Matrix& m) {
    std::vector<Acc> t(m.rows() - 1);
    for (std::uint64_t i = 0; i + 1 < m.rows(); ++i) {
      t[i] = static_cast<Acc>(m.at(i, m.cols() - 1)) * static_cast<Acc>(kCtSampleMax<Out>);
    }
    return t;
  }

  Matrix unscaled_;

 private:
  CtMatrixAffine(const Matrix& unscaled, std::unique_ptr<Matrix> linear)
      : Base(linear ? *linear : Matrix(), linear ? offsets(unscaled) : std::vector<Acc>()),
        unscaled_(unscaled) {}
};

template <typename In, typename Out, std::uint32_t M, std::uint32_t N, typename Coef, typename F>
class CtMatrixLinearMToN : public CtMatrixLinear<In, Out, Coef, F> {
 public:
  using CtMatrixLinear<In, Out, Coef, F>::CtMatrixLinear;
  std::unique_ptr<ColorTransformer> clone() const override {
    return std::unique_ptr<ColorTransformer>(new (std::nothrow) CtMatrixLinearMToN(*this));
  }
  void transform_samples(RstSampleReader<In>& in, RstSampleWriter<Out>& out,
                         unsigned pixels) const override {
    this->template run<M, N>(in, out, pixels);
  }
};

template <typename In, typename Out, std::uint32_t M, std::uint32_t N, typename Coef, typename F>
class CtReduceMatrixLinearMToN : public CtMatrixLinearMToN<In, Out, M, N, Coef, F> {
 public:
  using CtMatrixLinearMToN<In, Out, M, N, Coef, F>::CtMatrixLinearMToN;
  std::unique_ptr<ColorTransformer> clone() const override {
    return std::unique_ptr<ColorTransformer>(new (std::nothrow) CtReduceMatrixLinearMToN(*this));
  }
};

template <typename In, typename Out, std::uint32_t M, std::uint32_t N, typename Coef, typename F>
class CtMatrixAffineMToN : public CtMatrixAffine<In, Out, Coef, F> {
 public:
  using CtMatrixAffine<In, Out, Coef, F>::CtMatrixAffine;
  std::unique_ptr<ColorTransformer> clone() const override {
    return std::unique_ptr<ColorTransformer>(new (std::nothrow) CtMatrixAffineMToN(*this));
  }
  void transform_samples(RstSampleReader<In>& in, RstSampleWriter<Out>& out,
                         unsigned pixels) const override {
    this->template run<M, N>(in, out, pixels);
  }
};

namespace ct_matrix_detail {

template <template <typename, typename, std::uint32_t, std::uint32_t, typename, typename>
          class Shaped,
          template <typename, typename, typename, typename> class Generic, typename In,
          typename Out, typename Coef, typename Matrix>
ColorTransformer* make_shaped(const Matrix& m, std::uint64_t in_ch, std::uint64_t out_ch) {
  using F = CtMatrixOutput<Coef, Out>;
  if (in_ch == 3 && out_ch == 3) return new (std::nothrow) Shaped<In, Out, 3, 3, Coef, F>(m);
  if (in_ch == 3 && out_ch == 1) return new (std::nothrow) Shaped<In, Out, 3, 1, Coef, F>(m);
  if (in_ch == 1 && out_ch == 3) return new (std::nothrow) Shaped<In, Out, 1, 3, Coef, F>(m);
  return new (std::nothrow) Generic<In, Out, Coef, F>(m);
}

}  // namespace ct_matrix_detail

template <typename In, typename Out, typename Coef>
std::unique_ptr<ColorTransformer> ct_matrix_make(
    const typename CtMatrixCoef<Coef>::Matrix& unscaled, bool reduce) {
  using namespace ct_matrix_detail;
  ColorTransformer* t = nullptr;
  if (unscaled.affine()) {
    if (unscaled.rows() < 2 || unscaled.cols() < 2) return nullptr;
    t = make_shaped<CtMatrixAffineMToN, CtMatrixAffine, In, Out, Coef>(
        unscaled, unscaled.cols() - 1, unscaled.rows() - 1);
  } else if (unscaled.empty()) {
    return nullptr;
  } else if (reduce) {
    t = make_shaped<CtReduceMatrixLinearMToN, CtReduceMatrixLinear, In, Out, Coef>(
        unscaled, unscaled.cols(), unscaled.rows());
  } else {
    t = make_shaped<CtMatrixLinearMToN, CtMatrixLinear, In, Out, Coef>(unscaled, unscaled.cols(),
                                                                       unscaled.rows());
  }
  // A transformer whose coefficients could not be had is no transformer.
  std::unique_ptr<ColorTransformer> made(t);
  if (made && !made->valid()) made.reset();
  return made;
}
