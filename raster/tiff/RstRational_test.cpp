/*
 * Checks the rational conversion in both directions: exact results for values with a short binary
 * form, a tolerance for the others, and the zero-denominator and signed readings.
 */
#include "raster/tiff/RstRational.h"

#include <gtest/gtest.h>

namespace {

struct RationalCase {
  double x;
  uint32_t numerator;
  uint32_t denominator;
};

// The last three rows take the early exits: -1.5 is below the range, 3000000000.4 is at least 2^31
// and gets rounded, and 1e12 is clamped.
TEST(RstRationalTest, FromDoubleGivesReducedBinaryFractions) {
  const RationalCase cases[] = {
      {0.0, 0, 1},
      {0.5, 1, 2},
      {0.75, 3, 4},
      {1.5, 3, 2},
      {2.5, 5, 2},
      {72.0, 72, 1},
      {200.0, 200, 1},
      {300.0, 300, 1},
      {4294967295.0, 4294967295u, 1},
      // 0.3 x 2^31 truncated is even: the gcd halves it once.
      {0.3, 322122547u, 1u << 30},
      {100.25, 401, 4},
      // A power-of-two integer part: 4 needs three bits, so 2^29 is the scale.
      {4.5, 9, 2},
      // Out of the range the binary form serves: kept to what fits.
      {-1.5, 0, 1},
      {3000000000.4, 3000000000u, 1},
      {1e12, 4294967295u, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    RstRational r;
    rst_rational_from_double(r, c.x);
    EXPECT_EQ(r.numerator, c.numerator);
    EXPECT_EQ(r.denominator, c.denominator);
  }
}

// Truncation loses less than one unit of the denominator. For 65535.9 the denominator starts at
// 2^15, so the error is below 3.1e-5, well within the allowed 6.6e-4.
TEST(RstRationalTest, FromDoubleIsCloseForNonBinaryFractions) {
  for (double x : {0.1, 0.3, 1.7, 11.811, 118.11, 1000.001, 65535.9}) {
    SCOPED_TRACE(x);
    RstRational r;
    rst_rational_from_double(r, x);
    EXPECT_NEAR(r.to_double(), x, x * 1e-8 + 1e-9);
    EXPECT_EQ(r.denominator & (r.denominator - 1), 0u) << "power of two";
    EXPECT_TRUE(r.numerator % 2 == 1 || r.denominator == 1) << "reduced";
  }
}

TEST(RstRationalTest, DefaultIsZeroOverOne) {
  const RstRational r;
  EXPECT_EQ(r.numerator, 0u);
  EXPECT_EQ(r.denominator, 1u);
  EXPECT_EQ(RstRational{}.to_double(), 0.0);
  EXPECT_EQ((RstRational{5, 0}.to_double()), 0.0);
}

// The words hold the bit patterns of negative numbers, so -1 over -2 must come out as 0.5.
TEST(RstRationalTest, SignedReadingOfSRational) {
  const RstRational minus85{static_cast<uint32_t>(-85), 1};
  EXPECT_EQ(minus85.to_double_signed(), -85.0);
  const RstRational half{static_cast<uint32_t>(-1), static_cast<uint32_t>(-2)};
  EXPECT_EQ(half.to_double_signed(), 0.5);
}

}  // namespace
