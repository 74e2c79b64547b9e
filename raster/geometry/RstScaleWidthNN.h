// Nearest-neighbour width scalers: every target pixel copies the source pixel
// under its centre, looked up in a position table built once. Variants for
// raw lines of 1 bit x 1 sample (bit indices), and of 8 bits x 1, 3 or 4
// samples (byte offsets); a colour map passes unchanged. A negative width
// mirrors the line.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/geometry/RstScaleWidth.h"

class RstScaleWidthNN : public RstScaleWidth {
 public:
  // Null input or width 0: -2 "RstScaleWidthNN::create()". Raw 1 bit x 1
  // sample goes to RstScaleWidthNN1, raw 8 bits x 1, 3 or 4 samples to
  // RstScaleWidthNN8, NN24 or NN32; any other form: -3 with the same text.
  static RstRead* create(RstRead* input, int width);

 protected:
  // `pixel_bytes` is 0 for 1-bit lines (the table holds bit indices), else
  // the bytes of one pixel (the table holds byte offsets).
  RstScaleWidthNN(RstRead* input, int32_t width, uint32_t pixel_bytes);
  ~RstScaleWidthNN() override = default;
  // Allocates the line buffer and the position table and fills the table;
  // -1 "RstScaleWidthNN::initiate()" when they cannot be had.
  bool initiate() override;
  // Reads the next input line into the line buffer; false unless it is a
  // whole line.
  bool read_input() { return link()->read(line_.get()) == input_line_bytes_; }

  std::unique_ptr<uint32_t[]> positions_;
  std::unique_ptr<uint8_t[]> line_;

 private:
  int32_t width_;
  uint32_t pixel_bytes_;
};

// The per-depth creates, in this order: null input or width 0: -2 with the
// class's own text ("RstScaleWidthNN1::create()" ...); width equal to the
// source width: the input itself; another form than the class takes: -3;
// a source or target size outside the fixed-point range (1 to 524,287, so
// INT32_MIN too): -2; then the new node.
class RstScaleWidthNN1 : public RstScaleWidthNN {
 public:
  static RstRead* create(RstRead* input, int width);
  unsigned read(void* line) override;

 protected:
  RstScaleWidthNN1(RstRead* input, int32_t width) : RstScaleWidthNN(input, width, 0) {}
};

class RstScaleWidthNN8 : public RstScaleWidthNN {
 public:
  static RstRead* create(RstRead* input, int width);
  unsigned read(void* line) override;

 protected:
  RstScaleWidthNN8(RstRead* input, int32_t width) : RstScaleWidthNN(input, width, 1) {}
};

class RstScaleWidthNN24 : public RstScaleWidthNN {
 public:
  static RstRead* create(RstRead* input, int width);
  unsigned read(void* line) override;

 protected:
  RstScaleWidthNN24(RstRead* input, int32_t width) : RstScaleWidthNN(input, width, 3) {}
};

class RstScaleWidthNN32 : public RstScaleWidthNN {
 public:
  static RstRead* create(RstRead* input, int width);
  unsigned read(void* line) override;

 protected:
  RstScaleWidthNN32(RstRead* input, int32_t width) : RstScaleWidthNN(input, width, 4) {}
};
