// Keeps a run of adjacent channels of every pixel (the Y of YCbCr as gray, the
// L of Lab as L*, one plane of a multi-channel image).
#pragma once

#include <memory>

#include "raster/color/RstTransformColor.h"

class ColorOutputAttributes;

class RstSelectChannel : public RstTransformColor {
 public:
  // Keeps channels first .. first + count - 1. Null input: -2; the whole pixel
  // from 0: the input itself (its colour type unchanged); a run that is not
  // inside the pixel or is empty: -2; samples other than integer 1, 8 or 16
  // bits: -50. A null colour type keeps the input's.
  static RstRead* create(RstRead* input, unsigned first, unsigned count,
                         const RstColorType* color_type);
  // The same with count 1.
  static RstRead* create(RstRead* input, unsigned channel, const RstColorType* color_type);

  // The transformer for samples with the attributes `in`, or null after -50.
  static std::unique_ptr<ColorTransformer> make(const ColorOutputAttributes& in, unsigned first,
                                                unsigned count);

 protected:
  friend class RstTransformColor;
  using RstTransformColor::RstTransformColor;
  ~RstSelectChannel() override = default;
};
