// Places the input's channels at a position inside a wider pixel and fills the
// other channels with 0 (GrayReverse to CMYK as K).
#pragma once

#include <memory>

#include "raster/color/RstTransformColor.h"

class ColorOutputAttributes;

class RstExtendChannel : public RstTransformColor {
 public:
  // Output pixels of `channels` samples with the input's at `position`. Null
  // input: -2; the same pixel from 0: the input itself; an input that does not
  // fit inside the wider pixel: -2; samples without a transformer: -50. A null
  // colour type keeps the input's.
  static RstRead* create(RstRead* input, unsigned position, unsigned channels,
                         const RstColorType* color_type);

  // The transformer for samples with the attributes `in`, or null after -50:
  // integer 1, 8 or 16 bits, 32-bit fixed point, 32- or 64-bit floating point.
  static std::unique_ptr<ColorTransformer> make(const ColorOutputAttributes& in, unsigned position,
                                                unsigned channels);

 protected:
  friend class RstTransformColor;
  using RstTransformColor::RstTransformColor;
  ~RstExtendChannel() override = default;
};
