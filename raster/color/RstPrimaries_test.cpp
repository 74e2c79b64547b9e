/*
 * Checks the colorimetry from the primaries up to whole transformer chains. Matrices are compared
 * with tabulated entries and then applied to the white and black points they must map exactly.
 * Degenerate primaries and whites must give a null matrix and a report. The last tests build
 * chains of gamma, matrix and lightness stages and run colours through them and back through the
 * inverse list.
 */
#include "raster/color/RstPrimaries.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/color/ColorTestKit.h"
#include "raster/color/ColorTransformerList.h"
#include "raster/color/CtLUT.h"
#include "raster/color/RstColorAttributes.h"
#include "raster/color/RstTransformColorGamma.h"
#include "raster/color/RstTransformColorLightness.h"
#include "raster/color/RstTransformColorMatrix.h"
#include "raster/color/RstWhitePointAdaptation.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

// Both whites are XYZ values scaled to Y = 1.
constexpr double kD65[3] = {0.95045, 1.0, 1.08892};
constexpr double kD50[3] = {0.9642, 1.0, 0.8249};

using Rows = std::vector<std::vector<double>>;

// The size assertions come before the entries are read, so a matrix of the wrong shape isn't
// indexed out of range. A failed assertion leaves only this helper; the calling test goes on.
void expect_rows(const RstDoubleMatrix& m, const Rows& rows, double tolerance) {
  ASSERT_EQ(m.rows(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(m.cols(), rows[i].size());
    for (std::size_t j = 0; j < rows[i].size(); ++j) {
      SCOPED_TRACE(testing::Message() << "entry " << i << ", " << j);
      EXPECT_NEAR(m.at(i, j), rows[i][j], tolerance);
    }
  }
}

// Applies a linear or an affine matrix to one XYZ or RGB triple. A fourth column is the
// translation and is added as it stands; a fourth row isn't used, as the result has three values.
std::vector<double> apply(const RstDoubleMatrix& m, const double (&v)[3]) {
  std::vector<double> out(3);
  for (int i = 0; i < 3; ++i) {
    out[i] = m.at(i, 0) * v[0] + m.at(i, 1) * v[1] + m.at(i, 2) * v[2];
    if (m.cols() == 4) out[i] += m.at(i, 3);
  }
  return out;
}

TEST(RstPrimaries, SrgbMatrixAndItsInverse) {
  std::unique_ptr<RstDoubleMatrix> m = rst_srgb_primaries().xyz_to_rgb(kD65[0], kD65[1], kD65[2]);
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->affine());
  expect_rows(*m,
              {{3.240810, -1.537307, -0.498586},
               {-0.969244, 1.875967, 0.041555},
               {0.055638, -0.204007, 1.057126}},
              5e-7);
  // The mapping of the white is held to 1e-12 because it follows from the construction, whereas
  // the table entries are rounded to six decimals and get 5e-7.
  for (double v : apply(*m, kD65)) EXPECT_NEAR(v, 1.0, 1e-12) << "the white maps to (1, 1, 1)";
  std::unique_ptr<RstDoubleMatrix> rgb_to_xyz = m->inverse();
  ASSERT_NE(rgb_to_xyz, nullptr);
  // Each row adds up to one coordinate of the white: the first gives 0.412411 + 0.357584 +
  // 0.180454 = 0.950449, the X of D65.
  expect_rows(*rgb_to_xyz,
              {{0.412411, 0.357584, 0.180454},
               {0.212650, 0.715169, 0.072182},
               {0.019332, 0.119195, 0.950393}},
              5e-7);
  std::unique_ptr<RstDoubleMatrix> free_form =
      rst_primaries_matrix(kD65[0], kD65[1], kD65[2], rst_srgb_primaries());
  ASSERT_NE(free_form, nullptr);
  // Exact equality is right here, since the member function calls the free one with the same
  // numbers.
  EXPECT_EQ(*free_form, *m);
}

TEST(RstPrimaries, ConstantsHoldTheirChromaticities) {
  const RstPrimaries& s = rst_srgb_primaries();
  EXPECT_EQ((std::vector<double>{s.xr, s.yr, s.xg, s.yg, s.xb, s.yb}),
            (std::vector<double>{0.64, 0.33, 0.30, 0.60, 0.15, 0.06}));
  const RstPrimaries& a = rst_adaptation_primaries();
  EXPECT_EQ((std::vector<double>{a.xr, a.yr, a.xg, a.yg, a.xb, a.yb}),
            (std::vector<double>{0.7465, 0.2535, -5.9428, 6.914, 0.1748, 0.0044}));
  // Repeated calls return the same object, so a caller may hold on to the reference.
  EXPECT_EQ(&a, &rst_adaptation_primaries());
}

TEST(RstPrimaries, DegeneratePrimariesAndWhitesAreRefused) {
  struct Case {
    const char* name;
    RstPrimaries primaries;
    double white[3];
  };
  // For the collinear points the area may come out as a tiny rounding remainder instead of zero,
  // which is why the code compares it with 1e-12. The white (1, -1, 0) has non-zero coordinates
  // but a zero sum, so it has no chromaticity.
  const Case cases[] = {
      {"one primary three times", {0.3, 0.3, 0.3, 0.3, 0.3, 0.3}, {0.95, 1.0, 1.09}},
      {"collinear primaries", {0.1, 0.1, 0.2, 0.2, 0.3, 0.3}, {0.95, 1.0, 1.09}},
      {"white of zero sum", rst_srgb_primaries(), {1.0, -1.0, 0.0}},
      {"black white", rst_srgb_primaries(), {0.0, 0.0, 0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    EXPECT_EQ(c.primaries.xyz_to_rgb(c.white[0], c.white[1], c.white[2]), nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstPrimaries::xyz_to_rgb()"));
  }
}

// Without black points the adaptation is purely linear, so a 3 x 3 matrix is enough.
TEST(RstWhitePointAdaptation, D65ToD50) {
  const RstWhitePointAdaptation a(RstWhiteBlackPoint(kD65[0], kD65[1], kD65[2]),
                                  RstWhiteBlackPoint(kD50[0], kD50[1], kD50[2]),
                                  rst_adaptation_primaries());
  std::unique_ptr<RstDoubleMatrix> m = a.matrix();
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->affine());
  expect_rows(*m,
              {{1.028218, 0.050102, -0.058014},
               {0.019715, 0.987177, -0.005432},
               {-0.000233, 0.000687, 0.757112}},
              5e-7);
  const std::vector<double> w = apply(*m, kD65);
  // The source white must land on the destination white much more closely than the rounded table
  // above can show.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(w[i], kD50[i], 1e-12);
}

// A linear matrix keeps zero at zero. Moving a source black of (0.01, 0.012, 0.009) onto zero
// while the white still reaches D50 needs a translation as well, hence the 4 x 4 matrix.
TEST(RstWhitePointAdaptation, BlackPointsGiveAnAffineMatrix) {
  const double black_src[3] = {0.01, 0.012, 0.009};
  const double black_dst[3] = {0.0, 0.0, 0.0};
  const RstWhitePointAdaptation a(RstWhiteBlackPoint(kD65, black_src),
                                  RstWhiteBlackPoint(kD50, black_dst), rst_adaptation_primaries());
  std::unique_ptr<RstDoubleMatrix> m = a.matrix();
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->rows(), 4u);
  ASSERT_EQ(m->cols(), 4u);
  EXPECT_TRUE(m->affine());
  // The bottom row must be 0, 0, 0, 1, which is what makes the matrix affine and lets apply()
  // ignore it.
  EXPECT_EQ(m->at(3, 3), 1.0);
  const std::vector<double> b = apply(*m, black_src);
  const std::vector<double> w = apply(*m, kD65);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(b[i], black_dst[i], 1e-12) << "source black onto destination black";
    EXPECT_NEAR(w[i], kD50[i], 1e-12) << "source white onto destination white";
    EXPECT_EQ(m->at(3, i), 0.0);
  }
}

TEST(RstWhitePointAdaptation, SingularAdaptationsAreRefused) {
  {
    RstTestReportScope reports;
    // Primaries on one line have no XYZ to RGB matrix, so there is no space to adapt in.
    const RstWhitePointAdaptation a(RstWhiteBlackPoint(kD65[0], kD65[1], kD65[2]),
                                    RstWhiteBlackPoint(kD50[0], kD50[1], kD50[2]),
                                    RstPrimaries(0.1, 0.1, 0.2, 0.2, 0.3, 0.3));
    EXPECT_EQ(a.matrix(), nullptr);
    EXPECT_EQ(reports.last_error(), RST_STATUS_BAD_ARGUMENT);
  }
  {
    // A destination white equal to its black leaves nothing to map onto.
    RstTestReportScope reports;
    const RstWhitePointAdaptation a(RstWhiteBlackPoint(kD65[0], kD65[1], kD65[2]),
                                    RstWhiteBlackPoint(kD50, kD50), rst_adaptation_primaries());
    EXPECT_EQ(a.matrix(), nullptr);
    EXPECT_EQ(reports.last_error(), RST_STATUS_BAD_ARGUMENT);
  }
}

TEST(ColorTransformerList, InverseListsTheInversesInReverseOrder) {
  const RstColorAttributes rgb8(8, 3);
  ColorTransformerList list;
  // The list takes raw pointers, so the result is released into it. A failed creation would arrive
  // as null, hence the check on back() before the next stage dereferences it.
  list.push_back(RstTransformColorGamma::create(rgb8, 2.2).release());
  ASSERT_NE(list.back(), nullptr);
  std::unique_ptr<RstDoubleMatrix> m = rst_srgb_primaries().xyz_to_rgb(kD65[0], kD65[1], kD65[2]);
  std::unique_ptr<RstDoubleMatrix> to_xyz = m->inverse();
  to_xyz->scale(1 / 1.1);  // Z of white is 1.089: keep every result inside the codes
  // The stage before supplies the attributes for the next one, which keeps depth and channels
  // matching along the chain.
  list.push_back(rst_matrix_transformer(*list.back(), *to_xyz).release());
  ASSERT_NE(list.back(), nullptr);
  list.push_back(RstTransformColorLightness::create(*list.back(), false).release());
  ASSERT_NE(list.back(), nullptr);

  // Starts at a value that isn't the expected one, so the 0 below must have been written by
  // inverse().
  int status = -9;
  const ColorTransformerList inverse = list.inverse(&status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(inverse.size(), 3u);
  // (lightness inverse, matrix inverse, gamma inverse): 16 to 16, 16 to 16,
  // 16 to 8 bits.
  EXPECT_EQ(inverse[0]->in_bits_per_sample(), 16);
  EXPECT_EQ(inverse[1]->in_channels(), 3);
  EXPECT_EQ(inverse[2]->bits_per_sample(), 8);

  // Through the chain and back: the colours of a coarse grid return within
  // two codes. (Near black the inverse gamma is steep: 16-bit code 1 is
  // already 8-bit code 2, so the grid starts at 30.)
  for (int r = 30; r < 256; r += 15) {
    for (int g = 30; g < 256; g += 15) {
      for (int b = 30; b < 256; b += 15) {
        std::vector<std::uint8_t> in = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                        static_cast<std::uint8_t>(b)};
        // Only the two ends of the chain are 8-bit. Everything between is 16-bit, so two buffers
        // take turns as input and output.
        std::vector<std::uint16_t> a(3);
        std::vector<std::uint16_t> c(3);
        list[0]->transform(in.data(), a.data(), 1);
        list[1]->transform(a.data(), c.data(), 1);
        list[2]->transform(c.data(), a.data(), 1);
        // The inverse list is run from front to back: its first entry undoes the lightness stage,
        // the last one of the forward chain.
        inverse[0]->transform(a.data(), c.data(), 1);
        inverse[1]->transform(c.data(), a.data(), 1);
        std::vector<std::uint8_t> out(3);
        inverse[2]->transform(a.data(), out.data(), 1);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], in[i], 2) << r << " " << g << " " << b;
      }
    }
  }
}

TEST(ColorTransformerList, APlainTableInTheMiddleStopsTheInverse) {
  const RstColorAttributes rgb8(8, 3);
  ColorTransformerList list;
  list.push_back(RstTransformColorGamma::create(rgb8, 2.2).release());
  // This stage stands between two that can be inverted, so a list of only the invertible ones
  // would be wrong. The expected result is an empty list, not a partial one.
  list.push_back(new CtLUT<UIntNBit<16>, UIntNBit<16>>(3, nullptr));
  list.push_back(RstTransformColorLightness::create(*list.back(), false).release());
  int status = 0;
  EXPECT_TRUE(list.inverse(&status).empty());
  EXPECT_EQ(status, 3);
  // An empty list also has an empty inverse, but with status 0. A caller therefore needs the
  // status to tell this from a failure, and the call must overwrite the 3 left by the one before.
  EXPECT_TRUE(ColorTransformerList().inverse(&status).empty());
  EXPECT_EQ(status, 0);
}

}  // namespace
