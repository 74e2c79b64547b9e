// Maker of the gamma step of the colour pipelines: a table of CtGamma over
// every input code. 8-bit samples widen to 16 bits (8 to 16-bit table);
// 16-bit samples stay 16 bits. The table's inverse is the table of the gamma
// of 1 / exponent with the depths swapped.
#pragma once

#include <memory>

#include "raster/color/ColorTransformer.h"

class RstTransformColorGamma {
 public:
  // A new transformer for samples described by `in` (a node's attributes or
  // the transformer the new one follows), owned by the caller; null after
  // -50 "RstTransformColorGamma::create()" for samples other than 8-bit or
  // 16-bit integers, -2 for no channels, -1 when memory runs out.
  static std::unique_ptr<ColorTransformer> create(const ColorOutputAttributes& in, double exponent);

  RstTransformColorGamma() = delete;
};
