// The matrix stage: runs a matrix transformer (CtMatrix.h) over every line of
// its input, out = A x in or A x in + t on normalised samples, at the input's
// depth. Also the two makers of a matrix transformer alone, for chains of
// transformers.
#pragma once

#include <memory>

#include "raster/color/RstDoubleMatrix.h"
#include "raster/color/RstTransformColor.h"

class ColorOutputAttributes;

class RstTransformColorMatrix : public RstTransformColor {
 public:
  // `matrix` is N x M, or (N + 1) x (M + 1) with the affine flag, M the
  // input's samples per pixel; the stage copies what it needs. A null colour
  // type keeps the input's. The input itself when the matrix is exactly the
  // identity. Null input, or samples per pixel other than M: -2; 1 bit per
  // sample or fewer: -3; other than 8 or 16-bit integer samples: -50; all
  // "RstTransformColorMatrix::create()".
  static RstRead* create(RstRead* input, const RstDoubleMatrix& matrix,
                         const RstColorType* color_type);

 protected:
  friend class RstTransformColor;
  using RstTransformColor::RstTransformColor;
  ~RstTransformColorMatrix() override = default;
};

// A matrix transformer for input samples described by `attributes`, with
// output of the same depth (8 to 8 in fixed point, 16 to 16 in double). The
// kind: Affine for an affine matrix, Reduce when every coefficient and row
// sum lies in [0, 1], else Linear. Null after -50 for samples other than 8 or
// 16-bit integers, -2 for an empty matrix, -1 when memory runs out.
std::unique_ptr<ColorTransformer> rst_matrix_transformer(const ColorOutputAttributes& attributes,
                                                         const RstDoubleMatrix& matrix);
// The same with 8-bit output: 8 to 8 or 16 to 8.
std::unique_ptr<ColorTransformer> rst_matrix_transformer_to8(
    const ColorOutputAttributes& attributes, const RstDoubleMatrix& matrix);
