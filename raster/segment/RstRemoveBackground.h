// Decides, for the components of one strip's cleaned light and dark stroke
// masks, which of the two is the background: the masks are united and
// closed, the closed union is labelled, and a component that holds pixels
// of both masks loses the part whose mean gray lies further from the mean
// gray of the ring around the component. The result is the light mask
// cleaned (mode 1), the dark one (mode 0) or their union (mode 2), as
// run-length lines (encode type 15).
#pragma once

#include <cstdint>

#include "raster/core/RstRead.h"

class RstRemoveBackground {
 public:
  // `gray`: 8 bits, 1 sample, raw integer lines without a colour map;
  // `light`, `dark`: 1 bit, 1 sample, integer, no colour map, raw or
  // run-length lines (encode type 15, used as they are), all three of one
  // size. `closing`: the dilation and erosion size of the union. A null
  // node, closing 0 or a mode other than 0, 1, 2: -2
  // "RstRemoveBackground::create()"; other inputs: -3; a rectangle list that
  // cannot be copied: -1. A failing stage reports itself. The three inputs
  // belong to the result after success.
  static RstRead* create(RstRead* gray, RstRead* light, RstRead* dark, uint32_t closing,
                         uint32_t mode);

  RstRemoveBackground() = delete;
};
