// Bilevel width reductions of raw 1-bit lines: a target pixel covers a span
// of source pixels (boundaries rounded half up, built once into a table) and
// is set when any of them is set (OR, which keeps thin black lines) or only
// when all of them are (AND, which keeps thin white lines). Enlargements go
// to the nearest-neighbour scaler. A negative width mirrors the line.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/geometry/RstScaleWidth.h"

// What the OR and AND width scalers share: the boundary table, the line
// buffer and the requested width.
class RstScaleWidthSpan : public RstScaleWidth {
 protected:
  RstScaleWidthSpan(RstRead* input, int32_t width, const char* initiate_text)
      : RstScaleWidth(input, width), width_(width), initiate_text_(initiate_text) {}
  ~RstScaleWidthSpan() override = default;
  // Allocates the line buffer and the table of |width| + 1 boundaries and
  // fills it; -1 with the class's initiate text when they cannot be had.
  bool initiate() override;
  // Reads one input line and writes target bit i as the span's verdict:
  // `look_for` 1 sets a bit whose span holds a 1 (OR), 0 clears a bit whose
  // span holds a 0 (AND). The output line bytes, or 0 for a short input line.
  unsigned scale(void* line, uint8_t look_for);

 private:
  std::unique_ptr<int32_t[]> bounds_;
  std::unique_ptr<uint8_t[]> line_;
  int32_t width_;
  const char* initiate_text_;
};

class RstScaleWidthOR : public RstScaleWidthSpan {
 public:
  // In this order: null input or width 0: -2 "RstScaleWidthOR::create()";
  // width equal to the source width: the input; not raw 1 bit x 1 sample:
  // -3; a source or target size outside 1 to 524,287: -2; |width| above the
  // source width: RstScaleWidthNN::create; otherwise the new node.
  static RstRead* create(RstRead* input, int width);
  unsigned read(void* line) override { return scale(line, 1); }

 protected:
  RstScaleWidthOR(RstRead* input, int32_t width)
      : RstScaleWidthSpan(input, width, "RstScaleWidthOR::initiate()") {}
};

class RstScaleWidthAND : public RstScaleWidthSpan {
 public:
  // As RstScaleWidthOR::create with "RstScaleWidthAND::create()".
  static RstRead* create(RstRead* input, int width);
  unsigned read(void* line) override { return scale(line, 0); }

 protected:
  RstScaleWidthAND(RstRead* input, int32_t width)
      : RstScaleWidthSpan(input, width, "RstScaleWidthAND::initiate()") {}
};
