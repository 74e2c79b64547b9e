// The strokes of text at one scale: the gray image (high values are
// strokes) is reduced by an integer factor with the area mean, the stroke
// pattern matcher runs over the reduced image with one of the two coded
// kernels, the found strokes are thickened by a 5 x 5 dilation and the
// result is scaled back to the input's size by nearest neighbour. The
// output is 8 bits, 0 or 255, of the input's width and height.
#pragma once

#include <cstdint>

#include "raster/core/RstRead.h"

class RstExtractLine {
 public:
  // `scale`: the reduction factor, cut to the image's width and height where
  // the image is smaller; `kernel_type` 1 (5 x 5) or 2 (7 x 7);
  // `reverse_text` selects the background byte of the matcher's margins
  // (255 when set, else 0). A null input, scale 0 or another kernel type: -2
  // "RstExtractLine::create()"; other than raw 8-bit one-sample integer
  // lines without a colour map: -3. A stage that fails reports itself.
  static RstRead* create(RstRead* input, uint32_t scale, int kernel_type, bool reverse_text);

  RstExtractLine() = delete;
};
