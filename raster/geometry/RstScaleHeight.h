// Base of every height scaler: a node that turns the sequence of input lines
// into the target number of lines. It counts the lines it has read and
// delivered, and keeps the step (source lines per target line) and the
// source position of the current target line in 12-bit fixed point; a
// subclass's prime_window sets them up at construction and on every reset.
#pragma once

#include <cstdint>

#include "raster/core/RstProcess.h"

class RstScaleHeight : public RstProcess {
 public:
  // The input's header with the height replaced by the target height.
  void header(RstHeader& header) override;
  // Resets the input, zeroes both counters and calls prime_window.
  void reset() override;
  // The input's line bytes: the width does not change.
  unsigned line_bytes() override { return line_bytes_; }

 protected:
  RstScaleHeight(RstRead* input, uint32_t target_height);
  ~RstScaleHeight() override = default;

  // Recomputes step, position and any line window from scratch.
  virtual void prime_window() = 0;

  // Counts one more line delivered; false when that passes the target height.
  bool deliver() { return ++lines_delivered_ <= target_height_; }

  uint32_t lines_read_ = 0;
  uint32_t lines_delivered_ = 0;
  uint32_t step_ = 0;     // source lines per target line, 12 fraction bits
  int32_t position_ = 0;  // source position of the current target line
  uint32_t source_height_ = 0;
  uint32_t target_height_ = 0;
  uint32_t line_bytes_ = 0;
};
