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

#include "raster/geometry/RstLCAIFourLinePass.h"

class RstLCAI_LCCA : public RstLCAIFourLinePass {
 public:
  // Null node or a strength that is not at most 2.0 (NaN included): -2
  // "RstLCAI_LCCA::create()"; anything but 8 bits x 1 sample unsigned raw
  // lines without colour map: -3 with the same text. An image narrower or
  // lower than 4 pixels is returned itself; otherwise the pass node.
  static RstRead* create(RstRead* node, float strength);

 protected:
  RstLCAI_LCCA(RstRead* input, float strength) : RstLCAIFourLinePass(input), strength_(strength) {}
  ~RstLCAI_LCCA() override = default;
  bool initiate() override;

  void start() override;
  void step(bool moved) override;
  void finish(bool second_last) override;
  void emit(uint8_t* line) override;
  void rewind() override;

 private:
  // Adds the fitted values of the blocks between L1 and L2 into the sums of
  // L1's line (acc_a_) and sets those of L2's line (acc_b_).
  void block_pass();

  std::unique_ptr<float[]> sums_;
  float* acc_a_ = nullptr;  // the line being finished
  float* acc_b_ = nullptr;  // the next line
  float strength_;
};
