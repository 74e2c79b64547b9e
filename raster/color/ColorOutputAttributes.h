// Describes one side of a colour conversion: bits per sample, channels per pixel
// and sample format (0 unsigned integer, 2 fixed point, 3 floating point).
#pragma once

class ColorOutputAttributes {
 public:
  virtual ~ColorOutputAttributes() = default;
  virtual int bits_per_sample() const = 0;
  virtual int channels() const = 0;
  virtual int sample_format() const = 0;
};
