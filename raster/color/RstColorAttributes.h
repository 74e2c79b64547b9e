// The sample attributes a link carries, read from a node's output header:
// bits per sample, channels (samples per pixel) and sample format.
#pragma once

#include "raster/color/ColorOutputAttributes.h"

class RstRoot;

class RstColorAttributes : public ColorOutputAttributes {
 public:
  explicit RstColorAttributes(RstRoot& node);
  // Attributes given by value (format 0: unsigned integer).
  RstColorAttributes(int bits, int channels, int format = 0)
      : bits_(bits), channels_(channels), format_(format) {}

  int bits_per_sample() const override { return bits_; }
  int channels() const override { return channels_; }
  int sample_format() const override { return format_; }

 private:
  int bits_;
  int channels_;
  int format_;
};
