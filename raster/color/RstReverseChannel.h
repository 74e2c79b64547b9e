// Reverses the order of the channels of every pixel (the blue-first pixels of
// Sun raster and device-independent bitmaps to RGB). 8-bit three-channel input
// goes to the in-place RstReverseChannel3UInt8; other inputs get a stage
// holding a CtReverseChannel.
#pragma once

#include <memory>

#include "raster/color/RstTransformColor.h"

class ColorOutputAttributes;

class RstReverseChannel : public RstTransformColor {
 public:
  // Null input or an input of no channels: -2 "RstReverseChannel::create()";
  // one channel: the input itself; samples other than 8-bit or 16-bit
  // integers, 32-bit fixed point or 32-bit or 64-bit floating point: -50. A
  // null colour type keeps the input's.
  static RstRead* create(RstRead* input, const RstColorType* color_type);

  // The transformer for samples with the attributes `in`, or null after -50.
  static std::unique_ptr<ColorTransformer> make(const ColorOutputAttributes& in);

 protected:
  friend class RstTransformColor;
  using RstTransformColor::RstTransformColor;
  ~RstReverseChannel() override = default;
};
