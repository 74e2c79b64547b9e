// Quadratic width scalers of 8-bit raw lines of 1, 3 or 4 samples: target
// pixel i of n samples the source at x = (i + 1/2) x W / n - 1/2 and takes
// the quadratic through the centres of the nearest source pixel and its two
// neighbours (three taps, the edge pixels repeated beyond the line), in
// 12-bit fixed point, each sample rounded to the nearest level and clamped
// to 0 to 255. A negative width mirrors the line.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/geometry/RstScaleWidth.h"

class RstScaleWidth2D : public RstScaleWidth {
 public:
  // Null input or width 0: -2 "RstScaleWidth2D::create()". Raw 8-bit lines
  // without a colour map of 1, 3 or 4 samples go to RstScaleWidth2D8, 2D24
  // or 2D32; any other form: -3 with the same text.
  static RstRead* create(RstRead* input, int width);

  // The three weights, in 1/4096, of the nearest pixel's left neighbour,
  // itself and its right neighbour for the fraction t = m / 4096 (m 0 to
  // 4095) of the position x + 3/2: the Lagrange weights at the offset t -
  // 1/2 from the nearest centre. With s = 2m: w0 = <(s - 4096)(s - 12288)> /
  // 8, w1 = -(<(s - 12288)(s + 4096)> / 4), w2 = <(s + 4096)(s - 4096)> / 8,
  // <> the 12-bit product, the divisions truncating. Every quadratic scaler
  // of the library takes its weights from here.
  static void weights(int32_t m, int32_t w[3]);

  // Four entries per target pixel, as RstScaleWidthCC::make_table, for a
  // line buffer that starts one pixel before the first source pixel: the
  // byte offset of the nearest pixel's left neighbour times 4096, then the
  // three weights. -1 or -2 "RstScaleWidth2D::make_table()" as there.
  static bool make_table(int source_width, int width, int pixel_bytes, std::vector<int32_t>& table);

 protected:
  RstScaleWidth2D(RstRead* input, int32_t width, uint32_t pixel_bytes);
  ~RstScaleWidth2D() override = default;
  // Allocates the padded line (-1 "RstScaleWidth2D::RstScaleWidth2D()") and
  // builds the table, so that no node is left without them.
  bool initiate() override;
  // One line of pixels of N bytes.
  template <uint32_t N>
  unsigned interpolate(void* line);

 private:
  std::unique_ptr<uint8_t[]> line_;  // edge pixel, input line, edge pixel
  std::vector<int32_t> table_;
  int32_t width_;
  uint32_t pixel_bytes_;
};

// The per-depth creates, in this order: null input or width 0: -2 with the
// class's own text ("RstScaleWidth2D8::create()" ...); bits other than 8,
// another number of samples, coded lines or (2D8 only) a colour map: -3; the
// source width: the input; a source or target width of 524,288 or more: -2;
// then the new node.
class RstScaleWidth2D8 : public RstScaleWidth2D {
 public:
  static RstRead* create(RstRead* input, int width);
  unsigned read(void* line) override { return interpolate<1>(line); }

 protected:
  RstScaleWidth2D8(RstRead* input, int32_t width) : RstScaleWidth2D(input, width, 1) {}
};

class RstScaleWidth2D24 : public RstScaleWidth2D {
 public:
  static RstRead* create(RstRead* input, int width);
  unsigned read(void* line) override { return interpolate<3>(line); }

 protected:
  RstScaleWidth2D24(RstRead* input, int32_t width) : RstScaleWidth2D(input, width, 3) {}
};

class RstScaleWidth2D32 : public RstScaleWidth2D {
 public:
  static RstRead* create(RstRead* input, int width);
  unsigned read(void* line) override { return interpolate<4>(line); }

 protected:
  RstScaleWidth2D32(RstRead* input, int32_t width) : RstScaleWidth2D(input, width, 4) {}
};
