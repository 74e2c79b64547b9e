// The text-stroke extractor for pages on white: one 1-bit stroke mask per
// horizontal strip of an 8-bit gray page. A local-contrast mask (a pixel
// against the mean of its 121 x 121 window) is ANDed with the OR of seven
// stroke detections at different scales (RstExtractLine), and each strip of
// the result is cleaned by RstRemoveDependency against the gray strip.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/core/RstRead.h"

class RstQuabeForKORIB {
 public:
  // `input`: 8 bits, 1 sample, integer raw lines without a colour map, high
  // values dark (with `reverse_text` false) or low values dark (true).
  // `strip_height`: rows per strip, 0 or above the height meaning the whole
  // height. Returns the strips' raw 1-bit masks, top first; they own the
  // input. A null input: -1 "RstQuabeForKORIB::create()"; another input, or
  // an image without rows or columns: -3; a tee, the height list or a strip
  // list not made: -1. A failing stage reports itself. On failure the list
  // is empty and the input stays with the caller.
  static std::vector<RstRead*> create(RstRead* input, uint32_t strip_height, bool reverse_text);

  RstQuabeForKORIB() = delete;
};
