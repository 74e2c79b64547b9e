// Inverts 1-bit run-length lines (encode type 15) by complementing their runs,
// without expanding them to pixels. The header is the input's.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/pixelops/RstPixelUnaryOperation.h"

class RstPixelNotRLE : public RstPixelUnaryOperation {
 public:
  // Null input: -2; input not 1-bit, 1-sample run-length lines: -3.
  static RstRead* create(RstRead* input);

  unsigned read(void* line) override;

 protected:
  RstPixelNotRLE(RstRead* input, std::uint32_t width);
  ~RstPixelNotRLE() override = default;
  bool initiate() override;

 private:
  std::unique_ptr<std::uint8_t[]> runs_;
  unsigned in_line_bytes_ = 0;
  std::int32_t last_pixel_ = -1;
  std::uint32_t width_;
};
