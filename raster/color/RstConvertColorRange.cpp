/*
 * Builds one matrix that undoes the input range and applies the output range, then lets the matrix
 * stage do the pixel work. The matrices are checked and combined first, the input is looked at
 * afterwards, and the product is cut down when the image has fewer channels than the ranges
 * describe.
 */
#include "raster/color/RstConvertColorRange.h"

#include <memory>

#include "raster/color/RstTransformColorMatrix.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

RstRead* RstConvertColorRange::create(RstRead* input, const RstDoubleMatrix& in_matrix,
                                      const RstDoubleMatrix& out_matrix,
                                      const RstColorType* color_type) {
  RstCreateGuard guard(input);
  if (!in_matrix.square() || !out_matrix.square() || in_matrix.rows() != out_matrix.rows()) {
    rst_report(RST_STATUS_BAD_ARGUMENT,
               "RstConvertColorRange::create()\nInput and output channels must be same.");
    return nullptr;
  }
  std::unique_ptr<RstDoubleMatrix> inverse = in_matrix.inverse();
  if (!inverse) {
    rst_report(RST_STATUS_BAD_ARGUMENT,
               "RstConvertColorRange::create()\nInput matrix must be inversible.");
    return nullptr;
  }
  std::unique_ptr<RstDoubleMatrix> p = rst_matrix_product(out_matrix, *inverse);
  inverse.reset();
  if (!p) {
    rst_report(RST_STATUS_NO_MEMORY, "RstConvertColorRange::create()");
    return nullptr;
  }
  // Tested after the matrices, so a bad matrix is the error reported when both are wrong.
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstConvertColorRange::create()");
    return nullptr;
  }
  const std::uint64_t ch = RstHeader(*input).samples_per_pixel;
  // Size the product needs for this image, with one extra row and column in affine form. One
  // channel and a 4 x 4 affine product give b = 2, which is below 4 and selects the reduced
  // matrix.
  const std::uint64_t b = p->affine() ? ch + 1 : ch;
  RstRead* result = nullptr;
  if (b >= p->rows()) {
    result = RstTransformColorMatrix::create(input, *p, color_type);
  } else {
    // Fewer channels than the ranges: keep the first ch rows and columns and,
    // in affine form, their translation.
    RstDoubleMatrix r;
    r.init_zero(b, b, p->affine());
    for (std::uint64_t i = 0; i < ch; ++i) {
      for (std::uint64_t j = 0; j < ch; ++j) r.at(i, j) = p->at(i, j);
      // The translation moves from the last column of the product to that of the smaller matrix:
      // for one channel, p(0, 3) becomes r(0, 1).
      if (p->affine()) r.at(i, ch) = p->at(i, p->cols() - 1);
    }
    result = RstTransformColorMatrix::create(input, r, color_type);
  }
  if (result) guard.commit();
  return result;
}
