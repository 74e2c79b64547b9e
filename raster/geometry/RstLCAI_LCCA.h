// Contrast pass after the LCAI enlargement over 8-bit grey images: every 2 x 2
// block of high contrast is replaced by a least-squares fit of its values to
// the quadrant sums of its 4 x 4 surroundings, and the fitted values are
// pushed apart by a cubic curve whose weight is the strength. Every output
// pixel is the mean of what its four 2 x 2 blocks give it; blocks whose
// surroundings leave the image give the pixel's own value, so the first and
// last lines and columns come out unchanged.
//
// Holds four input lines and two lines of float sums; reads each input line
// once and produces one output line per read.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/core/RstProcess.h"

class RstLCAI_LCCA : public RstProcess {
 public:
  // Null node or a strength that is not at most 2.0 (NaN included): -2
  // "RstLCAI_LCCA::create()"; anything but 8 bits x 1 sample unsigned raw
  // lines without colour map: -3 with the same text. An image narrower or
  // lower than 4 pixels is returned itself (the pass needs four lines and four
  // columns); otherwise the pass node.
  static RstRead* create(RstRead* node, float strength);

  void header(RstHeader& header) override { link()->header(header); }
  unsigned read(void* line) override;
  // The input's reset; reading starts again at line 0.
  void reset() override;

 protected:
  RstLCAI_LCCA(RstRead* input, float strength);
  ~RstLCAI_LCCA() override = default;
  bool initiate() override;

 private:
  // Points the window and the sums back at the start of their blocks.
  void reset_windows();
  // Reads one input line into `row`; false on a short read.
  bool fill(uint8_t* row);
  // Adds the fitted values of the blocks between lines 1 and 2 of the window
  // into the sums of line 1 (acc_a_) and sets those of line 2 (acc_b_).
  void block_pass();

  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t produced_ = 0;
  unsigned in_bytes_ = 0;  // bytes of one input buffer, at least width_
  std::unique_ptr<uint8_t[]> rows_;
  uint8_t* row_[4] = {};  // the window, lines L0 to L3
  std::unique_ptr<float[]> sums_;
  float* acc_a_ = nullptr;  // the line being finished
  float* acc_b_ = nullptr;  // the next line
  float strength_;
};
