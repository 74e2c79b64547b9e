/*
 * Checks the matrix transformers against a plain restatement of their arithmetic and against
 * hand-worked numbers. Seeded generators supply matrices and samples; the same double matrix goes
 * to reference() directly and through coef_matrix() to the class under test, and run() collects
 * the output, which must be equal sample for sample. Later tests go through the
 * rst_matrix_transformer makers instead and look at the class chosen, the channel counts, the
 * inverses and the refusals. A generator is passed by reference through a whole test, so adding or
 * reordering draws changes all the data after them.
 */
#include "raster/color/CtMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include "raster/color/ColorTestKit.h"
#include "raster/color/RstColorAttributes.h"
#include "raster/color/RstTransformColorMatrix.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

using U8 = UIntNBit<8>;
using U16 = UIntNBit<16>;
// The 32-bit line kernels are used only with exactly this output functor; another one would switch
// them off and make narrow() false.
template <typename Coef, typename Out>
using F = CtMatrixOutput<Coef, Out>;

// Takes the entries row by row. init() gets only a pointer, so v must hold rows x cols values.
RstDoubleMatrix make(std::uint64_t rows, std::uint64_t cols, std::vector<double> v,
                     bool affine = false) {
  RstDoubleMatrix m;
  // EXPECT rather than ASSERT, because an ASSERT macro returns without a value and so cannot stand
  // in a function that returns one.
  EXPECT_TRUE(m.init(rows, cols, v.data(), affine));
  return m;
}

// Draws from a range with negative values and values above 1, so that sums fall below 0 and above
// the sample maximum and both clips are exercised.
RstDoubleMatrix random_matrix(std::mt19937& rng, std::uint64_t rows, std::uint64_t cols,
                              bool affine) {
  std::uniform_real_distribution<double> d(-0.8, 1.6);
  RstDoubleMatrix m;
  m.init_zero(rows, cols, affine);
  for (std::uint64_t i = 0; i < rows; ++i) {
    for (std::uint64_t j = 0; j < cols; ++j) m.at(i, j) = d(rng);
  }
  if (affine) {
    // An affine matrix ends in the row 0 ... 0 1. The drawn values are overwritten afterwards, so
    // the generator advances by rows x cols draws with or without the flag.
    for (std::uint64_t j = 0; j + 1 < cols; ++j) m.at(rows - 1, j) = 0.0;
    m.at(rows - 1, cols - 1) = 1.0;
  }
  return m;
}

template <typename T>
using Value = typename SampleTraits<T>::value_type;

template <typename In>
std::vector<Value<In>> random_samples(std::mt19937& rng, std::size_t n) {
  std::vector<Value<In>> v(n);
  // The cast keeps the low 8 or 16 bits of each draw, which covers the full sample range evenly.
  for (auto& x : v) x = static_cast<Value<In>>(rng());
  // The ends of the range are the samples most likely to go wrong.
  if (n >= 4) {
    v[0] = 0;
    v[1] = static_cast<Value<In>>(kCtSampleMax<In>);
  }
  return v;
}

template <typename Out>
std::vector<Value<Out>> run(const ColorTransformer& t, const void* in, unsigned pixels) {
  // channels() is the output count, which differs from the input count for shapes such as 3 to 1;
  // sizing by the input count would be too small for 1 to 3.
  std::vector<Value<Out>> out(static_cast<std::size_t>(pixels) * t.channels());
  t.transform(in, out.data(), pixels);
  return out;
}

// Outputs are exactly the rounding rule applied to the caller's matrix.
template <typename In, typename Out>
std::vector<Value<Out>> reference(const RstDoubleMatrix& m, const std::vector<Value<In>>& in,
                                  unsigned pixels) {
  // For an affine matrix the last row is left out and the last column is the offset, so cols is
  // both the number of input channels and the index of the offset column.
  const bool affine = m.affine();
  const std::uint64_t cols = affine ? m.cols() - 1 : m.cols();
  const std::uint64_t rows = affine ? m.rows() - 1 : m.rows();
  constexpr double kMaxOut = kCtSampleMax<Out>;
  std::vector<Value<Out>> out;
  for (unsigned p = 0; p < pixels; ++p) {
    for (std::uint64_t i = 0; i < rows; ++i) {
      if constexpr (std::is_same_v<In, U8> && std::is_same_v<Out, U8>) {
        // Fixed point: coefficients truncated to 12 fraction bits, exact
        // integer sums, clip to 255.0, add a half, shift.
        std::int64_t acc = affine ? std::int64_t{rst_fixed_from_double(m.at(i, cols))} * 255 : 0;
        for (std::uint64_t k = 0; k < cols; ++k)
          acc += std::int64_t{rst_fixed_from_double(m.at(i, k))} * in[p * cols + k];
        // 0xFF000 is 255 x 4096. Clipping comes before the half is added: the largest value is
        // then (0xFF000 + 2048) >> 12 = 255, and the cast to 8 bits cannot wrap.
        acc = std::min<std::int64_t>(std::max<std::int64_t>(acc, 0), 0xFF000);
        out.push_back(static_cast<Value<Out>>((acc + 2048) >> 12));
      } else {
        // Double: the exact value of the scaled sum, clipped, plus a half,
        // truncated.
        const long double scale =
            static_cast<long double>(static_cast<double>(kCtSampleMax<Out>) / kCtSampleMax<In>);
        // The offset and each scaled coefficient are rounded to double first, like the values the
        // transformer holds; only the sum is carried in long double. From 8 to 16 bits the scale
        // is exactly 257, from 16 to 8 it is 1/257 and inexact.
        long double acc = affine ? static_cast<long double>(m.at(i, cols) * kMaxOut) : 0.0L;
        for (std::uint64_t k = 0; k < cols; ++k)
          acc +=
              static_cast<long double>(m.at(i, k) * static_cast<double>(scale)) * in[p * cols + k];
        // Written as a negated comparison so that NaN also becomes 0, the same choice as in
        // Clipper.
        if (!(acc >= 0)) acc = 0;
        if (!(acc <= kMaxOut)) acc = kMaxOut;
        out.push_back(static_cast<Value<Out>>(acc + 0.5L));
      }
    }
  }
  return out;
}

template <typename Coef>
using MatrixOf = typename CtMatrixCoef<Coef>::Matrix;

template <typename Coef>
MatrixOf<Coef> coef_matrix(const RstDoubleMatrix& m) {
  // Fixed-point classes get coefficients that were already converted here, while reference()
  // converts the doubles itself, entry by entry. Both must arrive at the same truncated integers
  // for the outputs to agree.
  if constexpr (std::is_same_v<Coef, double>) {
    return m;
  } else {
    return RstFixedMatrix::from_double(m);
  }
}

// Every fixed shape against the generic class of its kind, and both against
// the rounding rule.
template <typename In, typename Out, typename Coef, std::uint32_t M, std::uint32_t N>
void check_shape(std::mt19937& rng) {
  SCOPED_TRACE(testing::Message() << SampleTraits<In>::kBits << " to " << SampleTraits<Out>::kBits
                                  << ", " << M << " to " << N);
  constexpr unsigned kPixels = 500;
  // One set of samples serves all four matrices of a shape; its first two samples are the ends of
  // the range.
  const std::vector<Value<In>> in = random_samples<In>(rng, kPixels * M);
  for (int n = 0; n < 4; ++n) {
    const RstDoubleMatrix lin = random_matrix(rng, N, M, false);
    const RstDoubleMatrix aff = random_matrix(rng, N + 1, M + 1, true);
    using Fn = F<Coef, Out>;
    const CtMatrixLinearMToN<In, Out, M, N, Coef, Fn> shaped_lin(coef_matrix<Coef>(lin));
    const CtMatrixLinear<In, Out, Coef, Fn> generic_lin(coef_matrix<Coef>(lin));
    // The Reduce classes are built directly from a matrix that may lie outside [0, 1]. Their
    // constructor does not test the range, and they must still give the plain linear result.
    const CtReduceMatrixLinearMToN<In, Out, M, N, Coef, Fn> shaped_red(coef_matrix<Coef>(lin));
    const CtReduceMatrixLinear<In, Out, Coef, Fn> generic_red(coef_matrix<Coef>(lin));
    const CtMatrixAffineMToN<In, Out, M, N, Coef, Fn> shaped_aff(coef_matrix<Coef>(aff));
    const CtMatrixAffine<In, Out, Coef, Fn> generic_aff(coef_matrix<Coef>(aff));
    const auto expect_lin = reference<In, Out>(lin, in, kPixels);
    const auto expect_aff = reference<In, Out>(aff, in, kPixels);
    // For 8 bits in and out the shaped and the generic class both take the line kernel here, as
    // that choice depends on the run-time channel counts and the sums stay small. The other depth
    // pairs compare the fixed-count loop with the run-time-count loop.
    EXPECT_EQ(run<Out>(shaped_lin, in.data(), kPixels), expect_lin);
    EXPECT_EQ(run<Out>(generic_lin, in.data(), kPixels), expect_lin);
    EXPECT_EQ(run<Out>(shaped_red, in.data(), kPixels), expect_lin);
    EXPECT_EQ(run<Out>(generic_red, in.data(), kPixels), expect_lin);
    EXPECT_EQ(run<Out>(shaped_aff, in.data(), kPixels), expect_aff);
    EXPECT_EQ(run<Out>(generic_aff, in.data(), kPixels), expect_aff);
  }
}

template <typename In, typename Out, typename Coef>
void check_depth_pair(std::mt19937& rng) {
  check_shape<In, Out, Coef, 3, 3>(rng);
  check_shape<In, Out, Coef, 3, 1>(rng);
  check_shape<In, Out, Coef, 1, 3>(rng);
}

TEST(CtMatrix, UnrolledShapesEqualGenericClassesAndTheRoundingRule) {
  std::mt19937 rng(11);
  // Only the 8-bit to 8-bit pair computes in fixed point; a pair with a 16-bit side computes in
  // double.
  check_depth_pair<U8, U8, RstFixed>(rng);
  check_depth_pair<U16, U16, double>(rng);
  check_depth_pair<U16, U8, double>(rng);
  check_depth_pair<U8, U16, double>(rng);
}

// Pixels of M samples: every combination of the 8-bit corner values in
// every channel, then random ones.
std::vector<std::uint8_t> corner_and_random_pixels(std::mt19937& rng, unsigned m,
                                                   unsigned random_pixels) {
  static constexpr std::uint8_t kCorners[] = {0, 1, 2, 127, 128, 129, 253, 254, 255};
  constexpr unsigned kCount = sizeof kCorners;
  std::vector<std::uint8_t> v;
  unsigned combinations = 1;
  // 9^m combinations: 729 pixels for three channels, 9 for one.
  for (unsigned k = 0; k < m; ++k) combinations *= kCount;
  for (unsigned c = 0; c < combinations; ++c) {
    // Reads c as a number in base 9 whose lowest digit selects the value of channel 0. For m = 3,
    // c = 14 has the digits 5, 1, 0 and gives the pixel 129, 1, 0.
    unsigned rest = c;
    for (unsigned k = 0; k < m; ++k, rest /= kCount) v.push_back(kCorners[rest % kCount]);
  }
  for (unsigned i = 0; i < random_pixels * m; ++i) v.push_back(static_cast<std::uint8_t>(rng()));
  return v;
}

// The 32-bit line kernels of the 8-bit shapes give exactly the 64-bit
// fixed-point results; a matrix whose sums could leave 32 bits keeps the
// 64-bit kernel; overlapping runs (in place) take the 64-bit kernel too.
template <std::uint32_t M, std::uint32_t N>
void check_line_kernel(std::mt19937& rng) {
  using Fn = F<RstFixed, U8>;
  const std::vector<std::uint8_t> in = corner_and_random_pixels(rng, M, 3000);
  const auto pixels = static_cast<unsigned>(in.size() / M);
  // 7.5 x 4096 is 30720, which still fits a signed 16-bit coefficient.
  std::uniform_real_distribution<double> wide(-7.5, 7.5);
  // 20 x 4096 is 81920, past 16 bits, but three such coefficients and an offset, each times 255,
  // plus the half come to 83,560,448 at most, well inside 32 bits.
  std::uniform_real_distribution<double> wider(-20.0, 20.0);
  for (int n = 0; n < 8; ++n) {
    SCOPED_TRACE(testing::Message() << M << " to " << N << ", matrix " << n);
    RstDoubleMatrix lin = random_matrix(rng, N, M, false);
    RstDoubleMatrix aff = random_matrix(rng, N + 1, M + 1, true);
    // Large coefficients and offsets, far outside 0 ... 255, still 32-bit
    // sums; from matrix 6 on beyond 16-bit coefficients (the AVX2 3 to 3
    // kernel leaves those to the plain one).
    if (n >= 3) {
      auto& d = n >= 6 ? wider : wide;
      for (std::uint32_t i = 0; i < N; ++i) {
        // Column M exists only in the affine matrix, where it is the offset, hence the test before
        // writing to lin. The last row of aff is not reached and stays 0 ... 0 1.
        for (std::uint32_t k = 0; k <= M; ++k) {
          if (k < M) lin.at(i, k) = d(rng);
          aff.at(i, k) = d(rng);
        }
      }
    }
    const CtMatrixLinearMToN<U8, U8, M, N, RstFixed, Fn> shaped_lin(coef_matrix<RstFixed>(lin));
    const CtMatrixAffineMToN<U8, U8, M, N, RstFixed, Fn> shaped_aff(coef_matrix<RstFixed>(aff));
    const CtMatrixAffine<U8, U8, RstFixed, Fn> generic_aff(coef_matrix<RstFixed>(aff));
    // Without these checks a transformer that fell back to the 64-bit loop would still match the
    // reference, and the line kernels would go untested.
    EXPECT_TRUE(shaped_lin.narrow());
    EXPECT_TRUE(shaped_aff.narrow());
    EXPECT_TRUE(generic_aff.narrow());
    const auto expect_lin = reference<U8, U8>(lin, in, pixels);
    const auto expect_aff = reference<U8, U8>(aff, in, pixels);
    EXPECT_EQ(run<U8>(shaped_lin, in.data(), pixels), expect_lin);
    EXPECT_EQ(run<U8>(shaped_aff, in.data(), pixels), expect_aff);
    EXPECT_EQ(run<U8>(generic_aff, in.data(), pixels), expect_aff);
    // Odd run lengths end inside a vector.
    for (unsigned count : {1u, 7u, 33u}) {
      // Each output pixel depends on its own input pixel alone, so a shorter run must equal the
      // start of the full result.
      const std::vector<std::uint8_t> want(expect_aff.begin(), expect_aff.begin() + count * N);
      EXPECT_EQ(run<U8>(shaped_aff, in.data(), count), want) << count << " pixels";
    }
    // In place needs no more outputs than inputs. With 1 to 3, pixel 0 would write bytes 0 to 2
    // over the unread pixels 1 and 2. The fixed-shape loop copies all samples of a pixel before it
    // writes, so 3 to 3 works on the same bytes.
    if constexpr (M >= N) {
      std::vector<std::uint8_t> same(in);
      shaped_aff.transform(same.data(), same.data(), pixels);
      // For 3 to 1 only the first third of the buffer holds results; the rest is left-over input.
      same.resize(std::size_t{pixels} * N);
      EXPECT_EQ(same, expect_aff) << "in place";
    }
  }
  // 3000 x 255 x 4096 leaves 32 bits: the 64-bit kernel, the same rule.
  RstDoubleMatrix huge = random_matrix(rng, N, M, false);
  // 3000 x 4096 x 255 is 3,133,440,000, above the 32-bit limit of 2,147,483,647.
  huge.at(0, 0) = 3000.0;
  // For 3 to 1 this lies in the same row as the 3000, so the two nearly cancel on white. The limit
  // is tested on absolute values, so the row is still kept out of the 32-bit kernel.
  huge.at(N - 1, M - 1) = -3000.0;
  const CtMatrixLinearMToN<U8, U8, M, N, RstFixed, Fn> shaped_huge(coef_matrix<RstFixed>(huge));
  EXPECT_FALSE(shaped_huge.narrow());
  EXPECT_EQ(run<U8>(shaped_huge, in.data(), pixels), (reference<U8, U8>(huge, in, pixels)));
}

TEST(CtMatrix, LineKernelsEqualThe64BitArithmetic) {
  std::mt19937 rng(2480);
  check_line_kernel<3, 3>(rng);
  check_line_kernel<3, 1>(rng);
  check_line_kernel<1, 3>(rng);
}

TEST(CtMatrix, GenericShapesFollowTheRoundingRule) {
  std::mt19937 rng(5);
  struct Shape {
    std::uint64_t m, n;
  };
  // None of these shapes has a class of its own or a line kernel, so the 8-bit case runs the
  // 64-bit loop with run-time counts.
  for (const Shape s : {Shape{4, 4}, Shape{2, 1}, Shape{1, 1}, Shape{5, 2}}) {
    for (bool affine : {false, true}) {
      SCOPED_TRACE(testing::Message() << s.m << " to " << s.n << (affine ? " affine" : ""));
      const RstDoubleMatrix m =
          affine ? random_matrix(rng, s.n + 1, s.m + 1, true) : random_matrix(rng, s.n, s.m, false);
      const auto in8 = random_samples<U8>(rng, 300 * s.m);
      const auto in16 = random_samples<U16>(rng, 300 * s.m);
      // The second attribute is 0 here, yet the channel counts expected below are those of the
      // matrix.
      std::unique_ptr<ColorTransformer> t8 = rst_matrix_transformer(RstColorAttributes(8, 0), m);
      std::unique_ptr<ColorTransformer> t16 = rst_matrix_transformer(RstColorAttributes(16, 0), m);
      std::unique_ptr<ColorTransformer> t16to8 =
          rst_matrix_transformer_to8(RstColorAttributes(16, 0), m);
      ASSERT_TRUE(t8 && t16 && t16to8);
      EXPECT_EQ(t8->in_channels(), static_cast<int>(s.m));
      EXPECT_EQ(t8->channels(), static_cast<int>(s.n));
      EXPECT_EQ(run<U8>(*t8, in8.data(), 300), (reference<U8, U8>(m, in8, 300)));
      EXPECT_EQ(run<U16>(*t16, in16.data(), 300), (reference<U16, U16>(m, in16, 300)));
      EXPECT_EQ(run<U8>(*t16to8, in16.data(), 300), (reference<U16, U8>(m, in16, 300)));
    }
  }
}

TEST(CtMatrix, MakersChooseKindShapeAndDepths) {
  using FF8 = F<RstFixed, U8>;
  using FD8 = F<double, U8>;
  using FD16 = F<double, U16>;
  const RstDoubleMatrix third = make(3, 3, std::vector<double>(9, 1.0 / 3));
  const RstDoubleMatrix grey = make(1, 3, {0.2126, 0.7152, 0.0722});
  const RstDoubleMatrix wide = make(3, 3, {1.5, 0, 0, 0, 1, 0, 0, 0, 1});
  const RstDoubleMatrix negative = make(3, 1, {-0.5, 1, 1});
  // Each coefficient lies in [0, 1] and only the row sum of 1.5 rules out the Reduce kind.
  const RstDoubleMatrix row_sum = make(1, 3, {0.5, 0.5, 0.5});
  const RstDoubleMatrix affine =
      make(4, 4, {1, 0, 0, 0.1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, true);
  // The same sixteen numbers as the affine matrix but without the flag, so this is a linear 4 to 4
  // matrix and gets the generic class.
  const RstDoubleMatrix generic = make(4, 4, {1, 0, 0, 0.1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  struct Case {
    const char* name;
    const RstDoubleMatrix* m;
    int bits;
    bool to8;
    // A reference is enough, since the object typeid refers to lives until the program ends.
    const std::type_info& type;
  };
  const Case cases[] = {
      {"1/3 everywhere", &third, 8, false,
       typeid(CtReduceMatrixLinearMToN<U8, U8, 3, 3, RstFixed, FF8>)},
      {"luminance row", &grey, 8, false,
       typeid(CtReduceMatrixLinearMToN<U8, U8, 3, 1, RstFixed, FF8>)},
      {"luminance row 16 to 8", &grey, 16, true,
       typeid(CtReduceMatrixLinearMToN<U16, U8, 3, 1, double, FD8>)},
      {"8-bit input to 8", &grey, 8, true,
       typeid(CtReduceMatrixLinearMToN<U8, U8, 3, 1, RstFixed, FF8>)},
      {"coefficient 1.5", &wide, 16, false,
       typeid(CtMatrixLinearMToN<U16, U16, 3, 3, double, FD16>)},
      {"negative coefficient", &negative, 16, false,
       typeid(CtMatrixLinearMToN<U16, U16, 1, 3, double, FD16>)},
      {"row sum 1.5", &row_sum, 8, false, typeid(CtMatrixLinearMToN<U8, U8, 3, 1, RstFixed, FF8>)},
      {"affine", &affine, 8, false, typeid(CtMatrixAffineMToN<U8, U8, 3, 3, RstFixed, FF8>)},
      {"4 x 4 linear", &generic, 16, true, typeid(CtMatrixLinear<U16, U8, double, FD8>)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The 3 stays the same for matrices with one or four columns; the expected shape follows the
    // matrix.
    const RstColorAttributes in(c.bits, 3);
    std::unique_ptr<ColorTransformer> t =
        c.to8 ? rst_matrix_transformer_to8(in, *c.m) : rst_matrix_transformer(in, *c.m);
    ASSERT_NE(t, nullptr);
    // typeid of the dereferenced pointer gives the dynamic class, so a base class with equal
    // output would not pass.
    EXPECT_EQ(typeid(*t), c.type);
    std::unique_ptr<ColorTransformer> copy = t->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(typeid(*copy), c.type) << "a clone keeps the most-derived class";
    EXPECT_TRUE(t->valid());
  }
}

TEST(CtMatrix, FixedPointNumbers) {
  const RstColorAttributes rgb8(8, 3);
  // 1/3 is 1365 / 4096; white sums to 3 x 1365 x 255, which rounds to 255.
  std::unique_ptr<ColorTransformer> third =
      rst_matrix_transformer(rgb8, make(3, 3, std::vector<double>(9, 1.0 / 3)));
  ASSERT_NE(third, nullptr);
  // A cast to a reference throws when the class is another one, which fails the test.
  const auto& fixed = dynamic_cast<const CtMatrix<U8, U8, RstFixed, F<RstFixed, U8>>&>(*third);
  EXPECT_EQ(fixed.scaled().at(0, 0), 1365);
  const std::uint8_t white[3] = {255, 255, 255};
  // 3 x 1365 x 255 is 1,044,225; with the half it is 1,046,273, and shifted by 12 bits it gives
  // 255 although the truncated row sums to only 4095/4096.
  EXPECT_EQ(run<U8>(*third, white, 1), (std::vector<std::uint8_t>{255, 255, 255}));

  // 1.5 x 200 is above 0xFF000 and clips to 255.
  std::unique_ptr<ColorTransformer> wide =
      rst_matrix_transformer(rgb8, make(3, 3, {1.5, 0, 0, 0, 1, 0, 0, 0, -1}));
  // 6144 x 200 is 1,228,800 against the limit of 1,044,480. The last channel has the coefficient
  // -1, so its sum is negative and gives 0.
  const std::uint8_t px[3] = {200, 100, 50};
  EXPECT_EQ(run<U8>(*wide, px, 1), (std::vector<std::uint8_t>{255, 100, 0}));

  // t = 0.5 adds 2048 x 255 to every accumulator.
  const RstDoubleMatrix half = make(2, 2, {0.25, 0.5, 0, 1}, true);
  std::unique_ptr<ColorTransformer> shift = rst_matrix_transformer(RstColorAttributes(8, 1), half);
  ASSERT_NE(shift, nullptr);
  const auto& aff = dynamic_cast<const CtMatrixAffine<U8, U8, RstFixed, F<RstFixed, U8>>&>(*shift);
  EXPECT_EQ(aff.offset(), (std::vector<std::int64_t>{2048 * 255}));
  // For 0 the sum is 524,288, exactly 128 x 4096; for 100 it is 626,688, exactly 153 x 4096; for
  // 255 it is 785,408, which is 191.75 and truncates to 191.
  const std::uint8_t g[4] = {0, 1, 100, 255};
  // (1024 x v + 522240 + 2048) >> 12
  EXPECT_EQ(run<U8>(*shift, g, 4), (std::vector<std::uint8_t>{128, 128, 153, 191}));

  // Large coefficients do not wrap around: 2^19 x 255 x 3 is past 32 bits.
  std::unique_ptr<ColorTransformer> huge =
      rst_matrix_transformer(rgb8, make(1, 3, {128.0, 128.0, 128.0}));
  EXPECT_EQ(run<U8>(*huge, white, 1), (std::vector<std::uint8_t>{255}));
  std::unique_ptr<ColorTransformer> huge_negative =
      rst_matrix_transformer(rgb8, make(1, 3, {-128.0, -128.0, -128.0}));
  EXPECT_EQ(run<U8>(*huge_negative, white, 1), (std::vector<std::uint8_t>{0}));
}

TEST(CtMatrix, ClipAndRoundRule) {
  // These functors are the whole output step of a kernel, clip then round, so the rule can be
  // tested without a matrix.
  const F<double, U8> d8;
  const F<double, U16> d16;
  const F<RstFixed, U8> f8;
  const double nan = std::nan("");
  EXPECT_EQ(d8(254.5), 255);
  EXPECT_EQ(d8(254.49), 254);
  EXPECT_EQ(d8(-0.1), 0);
  // NaN fails every ordered comparison and is turned into 0 before the cast; converting it to an
  // integer would be undefined.
  EXPECT_EQ(d8(nan), 0);
  // The clip must come first here too, as a double outside the range of the target type has no
  // defined conversion.
  EXPECT_EQ(d8(1e300), 255);
  EXPECT_EQ(d16(65534.5), 65535);
  EXPECT_EQ(d16(70000.0), 65535);
  EXPECT_EQ(d16(-3.0), 0);
  EXPECT_EQ(f8(-1), 0);
  EXPECT_EQ(f8(0xFF000 + 4096), 255);
  // The halfway point in fixed point: 2047 + 2048 is 4095 and shifts to 0, while 2048 + 2048 is
  // 4096 and shifts to 1.
  EXPECT_EQ(f8(2047), 0);
  EXPECT_EQ(f8(2048), 1);
}

TEST(CtMatrix, SixteenToEightBitsMapsTheTopToTheTop) {
  std::unique_ptr<ColorTransformer> t =
      rst_matrix_transformer_to8(RstColorAttributes(16, 1), make(1, 1, {1.0}));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->in_bits_per_sample(), 16);
  EXPECT_EQ(t->bits_per_sample(), 8);
  // 32896 is 128 x 257, and 257 is 65535 / 255, so it maps to 128.
  const std::uint16_t in[3] = {65535, 0, 32896};
  EXPECT_EQ(run<U8>(*t, in, 3), (std::vector<std::uint8_t>{255, 0, 128}));
}

TEST(CtMatrix, Inverses) {
  const RstColorAttributes rgb8(8, 3);
  const RstColorAttributes rgb16(16, 3);
  // 3 to 1 and 1 to 3: status 2.
  for (const RstDoubleMatrix& m : {make(1, 3, {0.3, 0.6, 0.1}), make(3, 1, {1, 1, 1})}) {
    std::unique_ptr<ColorTransformer> t = rst_matrix_transformer(rgb8, m);
    ASSERT_NE(t, nullptr);
    ColorTransformerInverse inv = t->inverse();
    EXPECT_EQ(inv.status, 2);
    EXPECT_EQ(inv.transformer, nullptr);
  }
  // Singular and unsupported sizes: status 2.
  EXPECT_EQ(rst_matrix_transformer(rgb8, make(3, 3, {1, 2, 3, 2, 4, 6, 0, 0, 1}))->inverse().status,
            2);
  // The identity has an inverse in mathematics, but 2 x 2 is not a size that is inverted, so the
  // status is the same as for a singular matrix.
  EXPECT_EQ(
      rst_matrix_transformer(RstColorAttributes(8, 2), make(2, 2, {1, 0, 0, 1}))->inverse().status,
      2);

  // 16 to 8, 3 to 3, halving: the inverse is an 8 to 16 Linear doubling, up
  // to 65535.
  const RstDoubleMatrix half = make(3, 3, {0.5, 0, 0, 0, 0.5, 0, 0, 0, 0.5});
  std::unique_ptr<ColorTransformer> down = rst_matrix_transformer_to8(rgb16, half);
  ColorTransformerInverse up = down->inverse();
  // ASSERT, because the transformer is dereferenced next and is null for any other status.
  ASSERT_EQ(up.status, 0);
  EXPECT_EQ(typeid(*up.transformer),
            typeid(CtMatrixLinearMToN<U8, U16, 3, 3, double, F<double, U16>>))
      << "a Reduce matrix inverts to a Linear one";
  // The inverse coefficient is 2 x 257 = 514: 128 x 514 is 65,792, just above 65535, and is
  // clipped like 255 x 514.
  const std::uint8_t px[3] = {255, 128, 0};
  EXPECT_EQ(run<U16>(*up.transformer, px, 1), (std::vector<std::uint16_t>{65535, 65535, 0}));

  // Affine 8-bit: the inverse undoes the conversion within one code.
  const RstDoubleMatrix aff =
      make(4, 4, {0.8, 0.1, 0, 0.05, 0, 0.7, 0.1, 0.1, 0.1, 0, 0.6, 0.2, 0, 0, 0, 1}, true);
  std::unique_ptr<ColorTransformer> fwd = rst_matrix_transformer(rgb8, aff);
  ColorTransformerInverse back = fwd->inverse();
  ASSERT_EQ(back.status, 0);
  EXPECT_EQ(typeid(*back.transformer),
            typeid(CtMatrixAffineMToN<U8, U8, 3, 3, RstFixed, F<RstFixed, U8>>));
  std::mt19937 rng(1);
  for (int n = 0; n < 200; ++n) {
    // Colours the forward matrix keeps inside the code range.
    const std::uint8_t in[3] = {static_cast<std::uint8_t>(rng() % 200),
                                static_cast<std::uint8_t>(rng() % 200),
                                static_cast<std::uint8_t>(rng() % 200)};
    // With inputs up to 199 the largest outputs are about 191.9, 184.7 and 190.3 and none is
    // negative, so nothing is clipped; a clipped value could not be recovered.
    const auto mid = run<U8>(*fwd, in, 1);
    const auto out = run<U8>(*back.transformer, mid.data(), 1);
    // Rounding in mid costs up to half a code per channel, and the inverse multiplies it, by 0.56
    // / 0.337 or about 1.66 at most for one coefficient, before the result is rounded again. Exact
    // equality cannot be expected.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], in[i], 2);
  }
}

TEST(CtMatrix, MakersRefuseOtherSamples) {
  const RstDoubleMatrix m = make(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  for (const RstColorAttributes& a : {RstColorAttributes(4, 3), RstColorAttributes(1, 3),
                                      RstColorAttributes(32, 3, 2), RstColorAttributes(32, 3, 3)}) {
    SCOPED_TRACE(a.bits_per_sample());
    // Declared inside the loop so that every attribute set is checked with a scope of its own.
    RstTestReportScope reports;
    EXPECT_EQ(rst_matrix_transformer(a, m), nullptr);
    EXPECT_EQ(rst_matrix_transformer_to8(a, m), nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_NOT_SUPPORTED, "RstTransformColorMatrix::create()"));
  }
  RstTestReportScope reports;
  // The samples are a supported kind here, so the empty matrix alone causes the refusal, and the
  // status is that of a bad argument.
  EXPECT_EQ(rst_matrix_transformer(RstColorAttributes(8, 3), RstDoubleMatrix()), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstTransformColorMatrix::create()"));
}

}  // namespace
