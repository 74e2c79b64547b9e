// The foreground layer of a mixed raster content page: the page's size and
// format, one colour per block, taken from the page under the mask (see
// RstGenerateForeFromMask). The mask is widened to 8 bits once and read
// through a tee of five lines by both of its stages: RstShrinkMask (the
// pixels the block means are taken over) and RstMoveMid (the gap middles).
#pragma once

#include <cstdint>

#include "raster/core/RstRead.h"

class RstMakeFore {
 public:
  // `page`: 8 bits, 3 integer samples, raw lines without colour map, an
  // L*a*b* or YCbCr colour type. `mask`: 1 bit, 1 integer sample, raw lines
  // without colour map, the page's size. `fore_block_type` picks the block:
  // 1 -> 8 x 8, 8 -> 32 x 32, any other -> 16 x 16. A null page or mask: -2
  // "RstMakeFore::create()"; headers other than these: -3; no memory for the
  // stage list: -1.
  static RstRead* create(RstRead* page, RstRead* mask, int32_t fore_block_type);

  RstMakeFore() = delete;
};
