// Widens 4-bit samples to one byte each, keeping the values 0 .. 15, so that
// the indexes of a palette image stay valid for the same colour map. Any number
// of samples per pixel; colour map and colour type are kept.
#pragma once

#include "raster/pixelops/RstWidenSamplesTo8.h"

class RstConvertBits4To8NoRangeConversion : public RstWidenSamplesTo8 {
 public:
  // Null input: -2; not 4-bit integer raw lines: -3.
  static RstRead* create(RstRead* input);

 protected:
  explicit RstConvertBits4To8NoRangeConversion(RstRead* input) : RstWidenSamplesTo8(input, false) {}
  ~RstConvertBits4To8NoRangeConversion() override = default;
};
