// A per-pixel colour conversion: turns a run of pixels of one sample layout into
// a run of another, describes both layouts, copies itself and, where the
// mathematics allow, makes its own inverse. The output side is described by the
// ColorOutputAttributes base, the input side by the in_ operations.
#pragma once

#include <memory>

#include "raster/color/Cloneable.h"
#include "raster/color/ColorOutputAttributes.h"

class ColorTransformer;

// The result of ColorTransformer::inverse: status 0 with a new transformer owned
// by the caller, or a non-zero status (2, 3: no inverse) and no transformer.
struct ColorTransformerInverse {
  std::unique_ptr<ColorTransformer> transformer;
  int status = 0;
};

class ColorTransformer : public ColorOutputAttributes, public Cloneable<ColorTransformer> {
 public:
  virtual int in_bits_per_sample() const = 0;
  virtual int in_channels() const = 0;
  virtual int in_sample_format() const = 0;
  virtual ColorTransformerInverse inverse() const = 0;
  // Converts `pixels` pixels from the run at `in` to the run at `out`; the two
  // runs never overlap.
  virtual void transform(const void* in, void* out, unsigned pixels) const = 0;
  virtual bool valid() const = 0;

  // Bits of one pixel on each side.
  long long in_bits_per_pixel() const {
    return static_cast<long long>(in_channels()) * in_bits_per_sample();
  }
  long long out_bits_per_pixel() const {
    return static_cast<long long>(channels()) * bits_per_sample();
  }
};
