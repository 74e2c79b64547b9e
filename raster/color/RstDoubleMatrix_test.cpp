/*
 * Tests the double matrix together with its fixed-point counterpart, the default colour range and
 * a buffer release helper. Results that are copied or taken from a cache are compared exactly,
 * while results that are computed again get a tolerance. Random matrices come from generators with
 * fixed seeds, and the shape tests also confirm that a refused operation leaves its matrix
 * unchanged.
 */
#include "raster/color/RstDoubleMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "raster/color/RstColorRange.h"
#include "raster/color/RstFixedMatrix.h"
#include "raster/color/RstFixedReal.h"
#include "raster/color/RstOwnedBuffer.h"

namespace {

// v must hold at least rows x cols values, as init receives a bare pointer without a length.
// EXPECT is used because the ASSERT macros cannot appear in a function that returns a value.
RstDoubleMatrix make(std::uint64_t rows, std::uint64_t cols, std::vector<double> v,
                     bool affine = false) {
  RstDoubleMatrix m;
  EXPECT_TRUE(m.init(rows, cols, v.data(), affine));
  return m;
}

// Overwrites the last row with 0, 0, 0, 1 so that the random matrix has affine form. The generator
// is taken by reference, so successive calls continue its sequence and give different matrices.
RstDoubleMatrix random_affine(std::mt19937& rng) {
  std::uniform_real_distribution<double> d(-2.0, 2.0);
  std::vector<double> v(16);
  for (double& x : v) x = d(rng);
  v[12] = v[13] = v[14] = 0.0;
  v[15] = 1.0;
  return make(4, 4, v, true);
}

TEST(RstDoubleMatrix, DefaultITULabRangeMatrix) {
  const RstDoubleMatrix m = rst_default_color_range().matrix();
  // Each diagonal entry is 100 over the width of the range, and the last column is the code of
  // zero as a fraction of 255. A neutral a* of 0 is therefore encoded as 128 / 255, which is code
  // 128 in 8 bits.
  const RstDoubleMatrix expected = make(4, 4,
                                        {100.0 / 100, 0, 0, 0,            //
                                         0, 100.0 / 170, 0, 128.0 / 255,  //
                                         0, 0, 100.0 / 200, 96.0 / 255,   //
                                         0, 0, 0, 1},
                                        true);
  EXPECT_EQ(m, expected);
  EXPECT_TRUE(m.affine());
}

TEST(RstDoubleMatrix, RangeOfWidthZeroHasNoInverse) {
  RstColorRange r = rst_default_color_range();
  r.channel[1].range = 0;
  const RstDoubleMatrix m = r.matrix();
  // Finite entries come first: an infinity multiplied by a zero would make the determinant NaN
  // instead of the exact 0 expected next.
  for (double v : m.entries()) EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ(m.determinant(), 0.0);
  EXPECT_EQ(m.inverse(), nullptr);
}

TEST(RstDoubleMatrix, AffineDeterminantIsThatOfTheBlockAndInverseKeepsTheLastRow) {
  std::mt19937 rng(7);
  for (int n = 0; n < 50; ++n) {
    SCOPED_TRACE(n);
    const RstDoubleMatrix a = random_affine(rng);
    const RstDoubleMatrix block = make(3, 3,
                                       {a.at(0, 0), a.at(0, 1), a.at(0, 2), a.at(1, 0), a.at(1, 1),
                                        a.at(1, 2), a.at(2, 0), a.at(2, 1), a.at(2, 2)});
    // Exact equality is justified, because the 4 x 4 path copies these same nine values and runs
    // the same routine on them.
    EXPECT_EQ(a.determinant(), block.determinant());
    std::unique_ptr<RstDoubleMatrix> inv = a.inverse();
    ASSERT_NE(inv, nullptr);
    EXPECT_TRUE(inv->affine());
    for (int j = 0; j < 4; ++j) EXPECT_EQ(inv->at(3, j), a.at(3, j));
    // a x a^-1 is the identity up to rounding.
    std::unique_ptr<RstDoubleMatrix> p = rst_matrix_product(a, *inv);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) EXPECT_NEAR(p->at(i, j), i == j ? 1.0 : 0.0, 1e-9);
    }
  }
}

// Covers both sides of the cache: inverting an inverse must return the first matrix bit for bit,
// which a second computation could not promise, and changing the entries must force a new
// computation.
TEST(RstDoubleMatrix, InverseOfAnInverseComesFromTheCacheUntilTheEntriesChange) {
  const RstDoubleMatrix a = make(3, 3, {0.3, 0.1, 0.7, 0.2, 0.9, 0.1, 0.05, 0.3, 0.4});
  std::unique_ptr<RstDoubleMatrix> inv = a.inverse();
  ASSERT_NE(inv, nullptr);
  EXPECT_FALSE(a.has_inverse_cache()) << "the matrix itself is left as it was";
  ASSERT_TRUE(inv->has_inverse_cache());
  std::unique_ptr<RstDoubleMatrix> back = inv->inverse();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->entries(), a.entries()) << "exactly the first matrix";
  EXPECT_EQ(back->inverse_cache(), inv->entries());

  // Computed again after scale: 2a has the inverse a^-1 / 2, not the cache.
  RstDoubleMatrix scaled(*inv);
  scaled.scale(2.0);
  EXPECT_FALSE(scaled.has_inverse_cache());
  std::unique_ptr<RstDoubleMatrix> again = scaled.inverse();
  ASSERT_NE(again, nullptr);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(again->entries()[i], a.entries()[i] / 2, 1e-12);

  RstDoubleMatrix multiplied(*inv);
  // Multiplying by twice the identity changes the entries just as scale(2.0) does, but through the
  // other operation that has to drop the cache.
  const RstDoubleMatrix twice = make(3, 3, {2, 0, 0, 0, 2, 0, 0, 0, 2});
  ASSERT_NE(multiplied.multiply(twice), nullptr);
  EXPECT_FALSE(multiplied.has_inverse_cache());
}

TEST(RstDoubleMatrix, OnlyThreeByThreeAndAffineFourByFourHaveAnInverse) {
  struct Case {
    const char* name;
    RstDoubleMatrix m;
    bool inverts;
  };
  // The tiny case has determinant 1e-300, still a nonzero double, so it must invert: the test is
  // against exact 0, not a tolerance. In the determinant 0 case the second row is twice the first,
  // and the terms 4 and -4 cancel exactly.
  const std::vector<Case> cases = {
      {"3 x 3", make(3, 3, {2, 0, 0, 0, 3, 0, 0, 0, 4}), true},
      {"tiny determinant", make(3, 3, {1e-100, 0, 0, 0, 1e-100, 0, 0, 0, 1e-100}), true},
      {"determinant 0", make(3, 3, {1, 2, 3, 2, 4, 6, 0, 0, 1}), false},
      {"affine 4 x 4 without the flag",
       make(4, 4, {2, 0, 0, 1, 0, 2, 0, 1, 0, 0, 2, 1, 0, 0, 0, 1}), true},
      {"4 x 4 whose last row is not affine",
       make(4, 4, {2, 0, 0, 1, 0, 2, 0, 1, 0, 0, 2, 1, 1, 0, 0, 1}, true), false},
      {"1 x 1", make(1, 1, {2}), false},
      {"2 x 2", make(2, 2, {2, 0, 0, 2}, true), false},
      {"5 x 5", make(5, 5, std::vector<double>(25, 1.0)), false},
      {"3 x 4", make(3, 4, std::vector<double>(12, 1.0)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.m.inverse() != nullptr, c.inverts);
    RstDoubleMatrix copy(c.m);
    // False for the singular 3 x 3 alone, which has an invertible size but no inverse.
    const bool shaped = std::string(c.name) != "determinant 0";
    // invert_in_place looks at the shape and not at the determinant, so it returns true for the
    // singular case even though inverse() gives null.
    EXPECT_EQ(copy.invert_in_place(), c.inverts || !shaped);
    if (!c.inverts && shaped) {
      EXPECT_TRUE(std::isnan(c.m.determinant()));
      EXPECT_EQ(copy, c.m) << "left unchanged";
    }
  }
}

TEST(RstDoubleMatrix, ProductShapesAndSortedSums) {
  std::mt19937 rng(3);
  const RstDoubleMatrix a = random_affine(rng);
  RstDoubleMatrix b = a;
  ASSERT_NE(b.multiply(random_affine(rng)), nullptr);
  EXPECT_EQ(b.rows(), 4u);
  EXPECT_EQ(b.cols(), 4u);
  EXPECT_TRUE(b.affine());

  RstDoubleMatrix c = make(3, 4, std::vector<double>(12, 0.5));
  ASSERT_NE(c.multiply(make(4, 1, {1, 2, 3, 4})), nullptr);
  EXPECT_EQ(c.rows(), 3u);
  EXPECT_EQ(c.cols(), 1u);
  // The last row is four times 0.5, so the entry is 0.5 x (1 + 2 + 3 + 4) = 5.
  EXPECT_EQ(c.at(2, 0), 5.0);

  RstDoubleMatrix mismatch = make(3, 4, std::vector<double>(12, 0.5));
  // Kept to show that the refused product below alters neither the entries nor the shape.
  const RstDoubleMatrix before = mismatch;
  EXPECT_EQ(mismatch.multiply(make(3, 1, {1, 2, 3})), nullptr);
  EXPECT_EQ(mismatch, before);
  EXPECT_EQ(rst_matrix_product(before, make(3, 1, {1, 2, 3})), nullptr);

  // The terms are added smallest first: 1 vanishes into 1e16 and the sum is
  // 0, whatever order the columns had.
  for (const std::vector<double>& row :
       {std::vector<double>{1e16, -1e16, 1}, std::vector<double>{1, 1e16, -1e16}}) {
    // Added from left to right, the first row would give 1 and the second 0; sorting by magnitude
    // makes both 0.
    RstDoubleMatrix r = make(1, 3, row);
    ASSERT_NE(r.multiply(make(3, 1, {1, 1, 1})), nullptr);
    EXPECT_EQ(r.at(0, 0), 0.0);
  }
}

TEST(RstDoubleMatrix, IdentityIsExact) {
  EXPECT_TRUE(make(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}).is_identity());
  EXPECT_TRUE(make(4, 4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, true).is_identity());
  EXPECT_FALSE(make(3, 3, {1.0000000001, 0, 0, 0, 1, 0, 0, 0, 1}).is_identity());
  EXPECT_FALSE(make(3, 4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}).is_identity());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The diagonal is right here, so the NaN beside it has to cause the refusal; NaN differs from 0
  // in a comparison.
  EXPECT_FALSE(make(2, 2, {1, nan, 0, 1}).is_identity());
}

TEST(RstDoubleMatrix, AffineFormAndLinearPart) {
  const RstDoubleMatrix a = make(2, 3, {1, 2, 3, 4, 5, 6});
  std::unique_ptr<RstDoubleMatrix> f = a.to_affine();
  ASSERT_NE(f, nullptr);
  // Every row gains a trailing 0 and a row 0, 0, 0, 1 follows, so 2 x 3 becomes 3 x 4; linear_part
  // then strips both again and must give back the start matrix.
  EXPECT_EQ(*f, make(3, 4, {1, 2, 3, 0, 4, 5, 6, 0, 0, 0, 0, 1}));
  EXPECT_FALSE(f->affine());
  std::unique_ptr<RstDoubleMatrix> l = f->linear_part();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(*l, a);
  // With a single row nothing would be left after removing the last one.
  EXPECT_EQ(make(1, 3, {1, 2, 3}).linear_part(), nullptr);
  RstDoubleMatrix empty;
  EXPECT_FALSE(empty.init(0, 3, nullptr, false));
  // This asks for 2^40 entries; it must be refused on size before the null value pointer matters.
  EXPECT_FALSE(empty.init(1u << 20, 1u << 20, nullptr, false)) << "oversized";
  EXPECT_TRUE(empty.empty());
}

TEST(RstFixedReal, ConversionsAndProducts) {
  struct Case {
    double x;
    std::int32_t raw;
  };
  // One is 4096 in this format: 1.5 becomes 6144, and a third, 1365.33, becomes 1365 with the same
  // magnitude for either sign. Values beyond the 32-bit range stop at its ends, and NaN becomes 0.
  for (const Case& c : {Case{1.0 / 3, 1365}, Case{-1.0 / 3, -1365}, Case{1.5, 6144},
                        Case{255.0, 0xFF000}, Case{1e12, INT32_MAX}, Case{-1e12, INT32_MIN},
                        Case{std::numeric_limits<double>::quiet_NaN(), 0}}) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(rst_fixed_from_double(c.x), c.raw);
  }
  EXPECT_EQ(rst_fixed_to_double(2048), 0.5);
  EXPECT_EQ(rst_fixed_product(6144, 8192), 12288);  // 1.5 x 2
  // The raw product -1 is shifted down by 12 bits, which rounds towards minus infinity and stays
  // -1, where truncation would give 0.
  EXPECT_EQ(rst_fixed_product(-1, 1), -1) << "floor, not truncation";
  EXPECT_EQ(rst_fixed_product(INT32_MAX, INT32_MAX), INT32_MAX) << "clipped, not wrapped";
}

TEST(RstFixedMatrix, DeterminantAndInverseInFixedPoint) {
  // These entries and their reciprocals are exact in fixed point: the determinant is 2 x 4 x 0.5 =
  // 4, and the inverse 0.5, 0.25, 2 is stored as 2048, 1024, 8192.
  RstDoubleMatrix d = make(3, 3, {2, 0, 0, 0, 4, 0, 0, 0, 0.5});
  const RstFixedMatrix f = RstFixedMatrix::from_double(d);
  EXPECT_EQ(f.determinant(), 4 * kRstFixedOne);
  std::unique_ptr<RstFixedMatrix> inv = f.inverse();
  ASSERT_NE(inv, nullptr);
  EXPECT_EQ(inv->entries(), (std::vector<std::int32_t>{2048, 0, 0, 0, 1024, 0, 0, 0, 8192}));
  std::unique_ptr<RstFixedMatrix> back = inv->inverse();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->entries(), f.entries()) << "from the cache";

  // 0.01 is 40 / 4096; 40 x 40 >> 12 is 0, so the fixed determinant is 0
  // although the double one of the same entries is not.
  const RstFixedMatrix small =
      RstFixedMatrix::from_double(make(3, 3, {0.01, 0, 0, 0, 0.01, 0, 0, 0, 0.01}));
  EXPECT_EQ(small.determinant(), 0);
  EXPECT_NE(small.to_double().determinant(), 0.0);
  EXPECT_EQ(small.inverse(), nullptr);

  RstFixedMatrix two = f;
  two.scale(2 * kRstFixedOne);
  // The factor is itself a fixed-point number, so doubling turns 0.5 into exactly one.
  EXPECT_EQ(two.at(2, 2), kRstFixedOne);
  EXPECT_EQ(RstFixedMatrix::from_double(make(2, 2, {1, 0, 0, 1})).inverse(), nullptr);
}

TEST(RstOwnedBuffer, FreesAndClearsTheHolder) {
  auto* raw = new std::uint8_t[16];
  // The helper changes the caller's own pointer to null, which is what makes the second call below
  // harmless.
  rst_free_owned_buffer(raw);
  EXPECT_EQ(raw, nullptr);
  rst_free_owned_buffer(raw);  // a second release does nothing
  // The same helper also accepts a unique_ptr, which must end up empty so that its destructor does
  // not free the array again.
  std::unique_ptr<int[]> owned(new int[4]);
  rst_free_owned_buffer(owned);
  EXPECT_EQ(owned, nullptr);
}

}  // namespace
