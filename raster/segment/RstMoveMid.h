// Marks the middle of the gap before each run of a widened mask (0 clear,
// 255 set): for a run starting at pixel x after g clear pixels, pixel
// x - g / 2 becomes 255 and every other pixel 0. Pixel 0 is never counted in
// a gap, and a run starting at pixel 0 gets no mark. The foreground layer
// switches, at a marked block, from the colour on its left to the colour on
// its right.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/core/RstProcess.h"

class RstMoveMid : public RstProcess {
 public:
  // Null input: -2 "RstMoveMid::create()"; other than 8 bits, 1 integer
  // sample, raw lines without colour map: -3.
  static RstRead* create(RstRead* input);

  void header(RstHeader& header) override { link()->header(header); }
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override { return link()->skip(n); }
  void reset() override { link()->reset(); }
  unsigned line_bytes() override { return line_bytes_; }

 protected:
  template <class Node>
  friend RstRead* rst_create_mask_stage(RstRead* input, const char* text);
  explicit RstMoveMid(RstRead* input) : RstProcess(input), line_bytes_(input->line_bytes()) {}
  ~RstMoveMid() override = default;
  // The input line; -1 "RstMoveMid::initiate()" when it cannot be had.
  bool initiate() override;

 private:
  uint32_t line_bytes_;
  std::unique_ptr<uint8_t[]> input_line_;
};
