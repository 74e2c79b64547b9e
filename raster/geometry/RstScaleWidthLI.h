// Linear-interpolation width scalers of 8-bit raw lines of 1, 3 or 4
// samples. Target pixel i of n samples the source at x = (i + 1/2) x W / n
// - 1/2 (between pixel centres) and blends the two source pixels around x
// with 12-bit weights, rounding half up. The line is read after a margin of
// one pixel on each side that repeats the edge pixels, so the ends need no
// test. A negative width mirrors the line.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/geometry/RstScaleWidth.h"

class RstScaleWidthLI : public RstScaleWidth {
 public:
  // Null input or width 0: -2 "RstScaleWidthLI::create()". Raw 8-bit lines
  // without a colour map of 1, 3 or 4 samples go to RstScaleWidthLI8, LI24
  // or LI32; any other form: -3 with the same text.
  static RstRead* create(RstRead* input, int width);

  // One entry per target pixel of a scaling from `source_width` to `width`
  // (negative: mirrored) at `pixel_bytes` bytes per pixel: the byte offset
  // of the left tap in the line buffer (which starts one pixel before the
  // first source pixel) in the upper bits (entry >> 12) and the weight of
  // the right tap in 1/4096 in the low 12 bits. False after -1
  // "RstScaleWidthLI::make_table()" when the table cannot be sized, or -2
  // with the same text for sizes outside the fixed-point range (a source or
  // target width of 524,288 or more, or offsets beyond 2^20 bytes).
  static bool make_table(int source_width, int width, unsigned pixel_bytes,
                         std::vector<uint32_t>& table);

 protected:
  RstScaleWidthLI(RstRead* input, int32_t width, uint32_t pixel_bytes);
  ~RstScaleWidthLI() override = default;
  // Allocates the line buffer (-1 "RstScaleWidthLI::initiate()") and builds
  // the table.
  bool initiate() override;
  // One line of pixels of N bytes.
  template <uint32_t N>
  unsigned interpolate(void* line);

 private:
  std::unique_ptr<uint8_t[]> line_;  // margin, input line, margin
  std::vector<uint32_t> table_;
  int32_t width_;
  uint32_t pixel_bytes_;
};

// The per-depth creates, in this order: null input or width 0: -2 with the
// class's own text ("RstScaleWidthLI8::create()" ...); the source width: the
// input; bits other than 8, another number of samples, coded lines or (LI8
// only) a colour map: -3; a source or target width of 524,288 or more: -2;
// then the new node.
class RstScaleWidthLI8 : public RstScaleWidthLI {
 public:
  static RstRead* create(RstRead* input, int width);
  unsigned read(void* line) override { return interpolate<1>(line); }

 protected:
  RstScaleWidthLI8(RstRead* input, int32_t width) : RstScaleWidthLI(input, width, 1) {}
};

class RstScaleWidthLI24 : public RstScaleWidthLI {
 public:
  static RstRead* create(RstRead* input, int width);
  unsigned read(void* line) override { return interpolate<3>(line); }

 protected:
  RstScaleWidthLI24(RstRead* input, int32_t width) : RstScaleWidthLI(input, width, 3) {}
};

class RstScaleWidthLI32 : public RstScaleWidthLI {
 public:
  static RstRead* create(RstRead* input, int width);
  unsigned read(void* line) override { return interpolate<4>(line); }

 protected:
  RstScaleWidthLI32(RstRead* input, int32_t width) : RstScaleWidthLI(input, width, 4) {}
};
