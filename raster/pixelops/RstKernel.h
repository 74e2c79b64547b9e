// A convolution kernel: a filter window with width x height signed weights,
// row by row (window row j, column i at index j x width + i), 4096 standing
// for 1.0 (12 fraction bits). The weights are owned; copies are made with
// set() from another kernel's fields and weights.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/pixelops/RstFilterWindow.h"

struct RstKernel : RstFilterWindow {
  RstKernel() = default;
  RstKernel(const RstKernel&) = delete;
  RstKernel& operator=(const RstKernel&) = delete;
  RstKernel(RstKernel&&) = default;
  RstKernel& operator=(RstKernel&&) = default;

  // Null weights, a width or height of 0, or an origin outside the window:
  // -2 "RstKernel::set()" and the kernel unchanged. Then the fields are
  // stored and the weights copied; a failed allocation reports -1
  // "RstKernel::set()" and leaves the kernel with the new size and no
  // weights. True when the kernel holds its weights.
  bool set(uint32_t width, uint32_t height, uint32_t origin_x, uint32_t origin_y,
           const int32_t* weights);
  // The same from another kernel.
  bool set(const RstKernel& other) {
    return set(other.width, other.height, other.origin_x, other.origin_y, other.weights.get());
  }

  // Weights present, window valid, and no sum over 8-bit samples that can
  // leave signed 32 bits after rounding: sum of |weight| x 255 + 2048
  // below 2^31.
  bool usable() const;

  std::unique_ptr<int32_t[]> weights;
};
