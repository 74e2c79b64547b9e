// Margins: bands of one colour added above and below an image
// (RstAppendMarginHeight) or before and after each of its lines
// (RstAppendMarginWidth), stacked or set beside it by the joins.
//
// Both take 1-bit 1-sample images (raw or run-length lines) and 8-bit raw
// images of 1, 3 or 4 samples; the colour is one pixel value in the image's
// format (see RstGenerateConstantColorRaster). A null node or colour: -2,
// null. Margins of 0 and 0 return the node itself. Any other image: -3. On
// failure the node stays with the caller.
#pragma once

#include <cstdint>

#include "raster/core/RstRead.h"

class RstAppendMarginHeight {
 public:
  static RstRead* create(RstRead* node, uint32_t top, uint32_t bottom, const void* colour);
};

class RstAppendMarginWidth {
 public:
  static RstRead* create(RstRead* node, uint32_t left, uint32_t right, const void* colour);
};

// Pads an image on four sides with one fill value: RstAppendMarginWidth
// (left, right) and then RstAppendMarginHeight (top, bottom) over it, for the
// formats those take (the fill is one byte, a value of an 8-bit sample or
// the bit of a 1-bit image). Failures are theirs; the node then stays with
// the caller. Margins of all 0 return the node itself.
RstRead* rst_append_margins(RstRead* node, uint32_t top, uint32_t bottom, uint32_t left,
                            uint32_t right, uint8_t fill);
