// The stage that maps every sample through a caller's per-channel table.
#pragma once

#include <memory>

#include "raster/color/RstTransformColor.h"

class ColorOutputAttributes;

class RstTransformColorLUT : public RstTransformColor {
 public:
  // `table` holds one entry per input code and channel, channel-major (the
  // codes of channel 0, then those of channel 1, ...), each entry of the
  // input's sample width: channels x 256 bytes for 8-bit input, channels x
  // 65536 16-bit words for 16-bit input; exactly that much is read. The output
  // keeps the input's depth and channels; a null colour type keeps the
  // input's. Null input or table, or input bits 0: -2; a sample format other
  // than integer: -3; depths other than 8 and 16 bits: -50.
  static RstRead* create(RstRead* input, const void* table, const RstColorType* color_type);

  // The table maker: a CtLUT from the input's depth (8 or 16) to `out_bits` (8
  // or 16) over `in`'s channels, its table read as `in`'s channels x E entries
  // of `out_bits` each. Null after -50 for other depths or sample formats, -1
  // when memory runs out.
  static std::unique_ptr<ColorTransformer> make(const void* table, const ColorOutputAttributes& in,
                                                int out_bits);

 protected:
  friend class RstTransformColor;
  using RstTransformColor::RstTransformColor;
  ~RstTransformColorLUT() override = default;
};
