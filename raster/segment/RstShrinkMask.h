// Shrinks the horizontal runs of a widened mask (0 clear, 255 set) by two
// pixels at each end without deleting any run: a run of 1, 2, 3 or 4 pixels
// keeps one pixel (its first, second, second and third), a run of L >= 5
// pixels keeps pixels 2 to L - 3. Each line is treated on its own; values
// other than 0 and 255 pass through, and make a set pixel whose rule reads
// them stay set. The foreground layer takes its block means over the shrunk
// mask, so that the anti-aliased edges of strokes do not tint them.
#pragma once

#include "raster/filters/RstFilter.h"

class RstShrinkMask : public RstFilter<1> {
 public:
  // Null input: -2 "RstShrinkMask::create()"; other than 8 bits, 1 integer
  // sample, raw lines without colour map: -3.
  static RstRead* create(RstRead* input);

  unsigned read(void* line) override;

 protected:
  template <class Node>
  friend RstRead* rst_create_mask_stage(RstRead* input, const char* text);
  explicit RstShrinkMask(RstRead* input);
  ~RstShrinkMask() override = default;
};
