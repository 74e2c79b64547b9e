// Zero-order height scalers: every target line is one source line passed on
// unchanged (nearest-line sampling). A line is an opaque block of the bytes
// the input returned, so raw lines and run-length lines (encode types 15 and
// 16) pass alike. With `anchor_top` the sampled line is the one under the top
// edge of the target line's span, else the one under its middle.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/geometry/RstScaleHeight.h"

class RstScaleHeight0D : public RstScaleHeight {
 public:
  // Null input or height 0: -2 "RstScaleHeight0D::create()"; an encode type
  // other than 0, 15 or 16: -3; a height equal to the source height: the
  // input; a source or target height outside 1 to 524,287: -2; a larger
  // height: RstScaleHeight0DE::create, a smaller one RstScaleHeight0DR.
  static RstRead* create(RstRead* input, uint32_t height, int anchor_top);

  // Moves over n target lines without touching the input (the next read
  // catches up with one input skip); stops at the target height and returns
  // the lines passed.
  unsigned skip(unsigned n) override;

 protected:
  RstScaleHeight0D(RstRead* input, uint32_t height, int anchor_top);
  ~RstScaleHeight0D() override = default;
  // step := H x 4096 / h; position := 0 anchored at the top, else step / 2.
  void prime_window() override;
  // Skips the input forward to the source line under the position; false
  // when it cannot get there.
  bool skip_to_position();

 private:
  int32_t anchor_top_;
};

// Enlargement: a source line that the next target line repeats is kept in
// the held line.
class RstScaleHeight0DE : public RstScaleHeight0D {
 public:
  // Null input or height 0: -2 "RstScaleHeight0DE::create()"; a source
  // height not below the height: -2; an encode type other than 0, 15 or 16:
  // -3; sizes outside 1 to 524,287: -2; then the new node.
  static RstRead* create(RstRead* input, uint32_t height, int anchor_top);
  unsigned read(void* line) override;

 protected:
  using RstScaleHeight0D::RstScaleHeight0D;
  // Allocates the held line: -1 "RstScaleHeight0DE::initiate()".
  bool initiate() override;

 private:
  std::unique_ptr<uint8_t[]> held_;
  uint32_t held_length_ = 0;
};

// Reduction: the input skips the lines between two wanted ones, and each
// wanted line is read straight into the caller's line.
class RstScaleHeight0DR : public RstScaleHeight0D {
 public:
  // As RstScaleHeight0DE::create with "RstScaleHeight0DR::create()" and a
  // source height not above the height as the -2 case.
  static RstRead* create(RstRead* input, uint32_t height, int anchor_top);
  unsigned read(void* line) override;

 protected:
  using RstScaleHeight0D::RstScaleHeight0D;
};

// Nearest-neighbour height scaling: RstScaleHeight0D::create with the sampled
// line centred in each target line's span.
RstRead* rst_scale_height_nn(RstRead* input, uint32_t height);
