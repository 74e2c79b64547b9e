// Appends to every pixel one channel holding the largest of its samples (RGB
// to RGB + max, the first step of RGB to CMYK).
#pragma once

#include <memory>

#include "raster/color/RstTransformColor.h"

class ColorOutputAttributes;

class RstAppendChannelMaxValue : public RstTransformColor {
 public:
  // Null input or an input of no channels: -2 "RstAppendChannelMaxValue::create()";
  // samples other than integer 1, 8 or 16 bits or 32-bit fixed point: -50. A
  // null colour type keeps the input's.
  static RstRead* create(RstRead* input, const RstColorType* color_type);

  // The transformer for samples with the attributes `in`, or null after -50.
  static std::unique_ptr<ColorTransformer> make(const ColorOutputAttributes& in);

 protected:
  friend class RstTransformColor;
  using RstTransformColor::RstTransformColor;
  ~RstAppendChannelMaxValue() override = default;
};
