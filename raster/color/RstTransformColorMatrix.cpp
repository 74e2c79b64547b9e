/*
 * Builds matrix transformers for 8- and 16-bit integer samples and wraps one in a stage. The
 * stage's create checks the matrix against the input, returns the input for an exact identity, and
 * otherwise relies on the same local make as the two free functions. That function picks the
 * arithmetic from the depth and the kind from the coefficients.
 */
#include "raster/color/RstTransformColorMatrix.h"

#include <utility>

#include "raster/color/CtMatrix.h"
#include "raster/color/RstColorAttributes.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

namespace {
constexpr const char* kCreate = "RstTransformColorMatrix::create()";

using U8 = UIntNBit<8>;
using U16 = UIntNBit<16>;

// Every coefficient in [0, 1] and every row sum (from 0.0 in column order) in
// [0, 1].
bool reduces(const RstDoubleMatrix& m) {
  for (std::uint64_t i = 0; i < m.rows(); ++i) {
    double sum = 0.0;
    for (std::uint64_t j = 0; j < m.cols(); ++j) {
      const double c = m.at(i, j);
      // Written as a negated range test so that a NaN, which fails every comparison, is rejected
      // too.
      if (!(c >= 0.0 && c <= 1.0)) return false;
      sum += c;
    }
    // Coefficients in range aren't enough: 0.6 and 0.6 pass one by one but sum to 1.2.
    if (!(sum >= 0.0 && sum <= 1.0)) return false;
  }
  return true;
}

std::unique_ptr<ColorTransformer> make(const ColorOutputAttributes& attributes,
                                       const RstDoubleMatrix& matrix, bool to8) {
  const int bits = attributes.bits_per_sample();
  if (attributes.sample_format() != 0 || (bits != 8 && bits != 16)) {
    rst_report(RST_STATUS_NOT_SUPPORTED, kCreate);
    return nullptr;
  }
  // An affine matrix spends one row and one column on the translation, so below 2 x 2 no channel
  // is left.
  if (matrix.empty() || (matrix.affine() && (matrix.rows() < 2 || matrix.cols() < 2))) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreate);
    return nullptr;
  }
  const bool reduce = !matrix.affine() && reduces(matrix);
  std::unique_ptr<ColorTransformer> t;
  // 8-bit input gives 8-bit output in any case, so to8 matters only for 16 bits.
  if (bits == 8) {
    t = ct_matrix_make<U8, U8, RstFixed>(RstFixedMatrix::from_double(matrix), reduce);
  } else if (to8) {
    t = ct_matrix_make<U16, U8, double>(matrix, reduce);
  } else {
    t = ct_matrix_make<U16, U16, double>(matrix, reduce);
  }
  if (!t) rst_report(RST_STATUS_NO_MEMORY, kCreate);
  return t;
}

}  // namespace

std::unique_ptr<ColorTransformer> rst_matrix_transformer(const ColorOutputAttributes& attributes,
                                                         const RstDoubleMatrix& matrix) {
  return make(attributes, matrix, false);
}

std::unique_ptr<ColorTransformer> rst_matrix_transformer_to8(
    const ColorOutputAttributes& attributes, const RstDoubleMatrix& matrix) {
  return make(attributes, matrix, true);
}

RstRead* RstTransformColorMatrix::create(RstRead* input, const RstDoubleMatrix& matrix,
                                         const RstColorType* color_type) {
  RstCreateGuard guard(input);
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreate);
    return nullptr;
  }
  const RstHeader h(*input);
  const std::uint64_t m = matrix.affine() ? matrix.cols() - 1 : matrix.cols();
  if (matrix.empty() || h.samples_per_pixel != m) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreate);
    return nullptr;
  }
  if (h.bits_per_sample <= 1) {
    rst_report(RST_STATUS_BAD_LINK, kCreate);
    return nullptr;
  }
  // Comes before the depth check in make, so an identity passes a 4-bit input through where
  // another matrix gets -50.
  if (matrix.is_identity()) return rst_create_end(input, guard);
  std::unique_ptr<ColorTransformer> t = make(RstColorAttributes(*input), matrix, false);
  // make has already reported the reason.
  if (!t) return nullptr;
  return make_stage<RstTransformColorMatrix>(input, std::move(t), color_type, guard);
}
