// The background layer of a mixed raster content page: the page with the
// pixels under the mask replaced by colours of the background around them,
// so that the text does not show in it. Two modes:
//   0 smoothed: the mask is grown (RstExpandMask) and every pixel under the
//     grown mask takes the mean of the clear pixels of its 5 x 5 window
//     (RstGenerateBackFromMask); the page must be ITU L*a*b*;
//   1 block: the mask is dilated by one pixel and the page treated in blocks
//     of 16 x 16 (RstGenerateBlockBackFromMask); the page may be grey,
//     grey-reverse, ITU L*a*b* or YCbCr.
// The mask may come as raw or run-length lines; it is widened to 8 bits.
#pragma once

#include <cstdint>

#include "raster/core/RstRead.h"

class RstMakeBack {
 public:
  // `page`: 8 bits, integer samples, raw lines without colour map. `mask`:
  // 1 bit, 1 integer sample, raw or run-length lines, without colour map, of
  // the page's size. A null page or mask, or a mode other than 0 and 1: -2
  // "RstMakeBack::create()"; a mask or page header not as the mode needs:
  // -3.
  static RstRead* create(RstRead* page, RstRead* mask, int32_t back_mode);

  RstMakeBack() = delete;
};
