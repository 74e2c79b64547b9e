// The colour transformers when memory runs out: each failed allocation fails
// the create with its report, frees what was made (the leak check watches)
// and leaves the input with the caller; a create that succeeds delivers
// every line.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/color/CtMatrix.h"
#include "raster/color/RstColorAttributes.h"
#include "raster/color/RstColorRange.h"
#include "raster/color/RstDoubleMatrix.h"
#include "raster/color/RstTransformColorMatrix.h"
#include "raster/color/RstTransformColorSRGBToITULAB.h"
#include "raster/color/RstTransformColorTo.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestAllocationFailure.h"
#include "raster/core/testing/RstTestSource.h"

namespace {

RstTestSource* lab_page() {
  return RstTestSource::create(RstHeader(7, 5, 8, 3, RstEncodeType::kRaw, RstColorType::lab()));
}

RstTestSource* rgb_page() {
  return RstTestSource::create(RstHeader(7, 5, 8, 3, RstEncodeType::kRaw, RstColorType::rgb()));
}

RstTestSource* cmyk_page() {
  return RstTestSource::create(RstHeader(7, 5, 8, 4, RstEncodeType::kRaw, RstColorType::cmyk()));
}

RstTestSource* rgb16_page() {
  return RstTestSource::create(RstHeader(7, 5, 16, 3, RstEncodeType::kRaw, RstColorType::rgb()));
}

// An affine 3 to 3 and an affine 3 to 1 matrix (offsets in the last column).
const double kAffine33[16] = {0.5, 0.25, 0, 0.1, 0, 1, 0, 0, 0.2, 0.2, 0.2, 0.3, 0, 0, 0, 1};
const double kAffine31[8] = {0.3, 0.3, 0.3, 0.05, 0, 0, 0, 1};

// The grey weights and the CMYK-to-grey rows are computed once for the
// process. These tests must be the first of the program to convert to grey:
// a first computation that runs out of memory must not leave the weights
// empty for good, or the last pass of the loop (no failure) is refused.
TEST(RstTransformColorAllocation, GreyConversionsRecoverFromAFailedFirstUse) {
  const struct {
    const char* name;
    RstTestSource* (*page)();
    const RstColorType* target;
  } cases[] = {
      {"RGB to grey", rgb_page, RstColorType::gray()},
      {"CMYK to reversed grey", cmyk_page, RstColorType::gray_reverse()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rst_test_fail_each_allocation([&] { return std::vector<RstTestSource*>{c.page()}; },
                                  [&](const std::vector<RstTestSource*>& in) {
                                    return RstTransformColorTo::create(in[0], c.target);
                                  },
                                  1);
  }
}

TEST(RstTransformColorAllocation, LabToSRGBFailsCleanlyAtEveryAllocation) {
  // The inverse of the forward list: gamma tables, affine matrices and the
  // lightness formula.
  rst_test_fail_each_allocation([] { return std::vector<RstTestSource*>{lab_page()}; },
                                [](const std::vector<RstTestSource*>& in) {
                                  return RstTransformColorITULABToSRGB::create(
                                      in[0], &rst_cie_lab_color_range(), kRstD50White,
                                      RstColorType::rgb());
                                },
                                5);
}

TEST(RstTransformColorAllocation, AffineMatrixFailsCleanlyAtEveryAllocation) {
  struct Case {
    const char* name;
    RstDoubleMatrix matrix;
    bool wide;  // 16-bit input (double coefficients), else 8-bit (fixed point)
  };
  const Case cases[] = {
      {"3 to 3, fixed", RstDoubleMatrix(4, 4, kAffine33, true), false},
      {"3 to 3, double", RstDoubleMatrix(4, 4, kAffine33, true), true},
      {"3 to 1, fixed", RstDoubleMatrix(2, 4, kAffine31, true), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rst_test_fail_each_allocation(
        [&] { return std::vector<RstTestSource*>{c.wide ? rgb16_page() : lab_page()}; },
        [&](const std::vector<RstTestSource*>& in) {
          return RstTransformColorMatrix::create(in[0], c.matrix, nullptr);
        },
        1);
  }
}

TEST(RstTransformColorAllocation, AffineTransformerWithoutItsLinearPartIsNotMade) {
  // The first nothrow allocation is the transformer, the second the linear
  // part of the matrix.
  const RstDoubleMatrix m(4, 4, kAffine33, true);
  rst_test_allocation::fail_nth_nothrow(2);
  std::unique_ptr<ColorTransformer> t = ct_matrix_make<UIntNBit<16>, UIntNBit<8>, double>(m, false);
  EXPECT_TRUE(rst_test_allocation::nothrow_failure_fired());
  rst_test_allocation::fail_nth_nothrow(0);
  EXPECT_EQ(t, nullptr);
  t = ct_matrix_make<UIntNBit<16>, UIntNBit<8>, double>(m, false);
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->valid());
}

}  // namespace

namespace {

TEST(RstTransformColorAllocation, InverseThatCannotBeAllocatedIsNotTakenForSingular) {
  // Out of memory while making the inverse gives -1; a singular matrix gives
  // 2 whatever the memory. Fixed point (8-bit) and double (16-bit)
  // coefficients, linear and affine.
  const double linear[9] = {0.5, 0.25, 0, 0, 1, 0, 0.2, 0.2, 0.2};
  const double singular[9] = {1, 2, 3, 2, 4, 6, 0, 0, 1};
  struct Case {
    const char* name;
    RstDoubleMatrix matrix;
    bool wide;
    int expected;
  };
  const Case cases[] = {
      {"linear, fixed", RstDoubleMatrix(3, 3, linear, false), false, -1},
      {"linear, double", RstDoubleMatrix(3, 3, linear, false), true, -1},
      {"affine, fixed", RstDoubleMatrix(4, 4, kAffine33, true), false, -1},
      {"affine, double", RstDoubleMatrix(4, 4, kAffine33, true), true, -1},
      {"singular, fixed", RstDoubleMatrix(3, 3, singular, false), false, 2},
      {"singular, double", RstDoubleMatrix(3, 3, singular, false), true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ColorTransformer> t =
        rst_matrix_transformer(RstColorAttributes(c.wide ? 16 : 8, 3), c.matrix);
    ASSERT_TRUE(t);
    rst_test_allocation::fail_nth_nothrow(1);
    ColorTransformerInverse inv = t->inverse();
    rst_test_allocation::fail_nth_nothrow(0);
    EXPECT_EQ(inv.transformer, nullptr);
    EXPECT_EQ(inv.status, c.expected);
    // With memory, an invertible matrix gives its inverse.
    inv = t->inverse();
    EXPECT_EQ(inv.status, c.expected == 2 ? 2 : 0);
  }
}

}  // namespace
