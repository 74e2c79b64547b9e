// The text-stroke extractor for pages on coloured backgrounds: both
// polarities. The page goes to gray; a mean over a window that grows with
// the resolution gives a light mask (gray above the mean) and a dark mask
// (gray below it), and RstQuabeStrip finishes each horizontal strip: it
// cleans both masks against the gray strip and keeps one of them, or lets
// RstRemoveBackground decide per component.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/core/RstRead.h"
#include "raster/segment/RstQuabeParam.h"

class RstQuabeCore {
 public:
  // `input`: 8-bit integer raw lines that RstTransformColorTo can turn into
  // gray. `param` (read only): strip_height S, overlap O, dpi (400 and above
  // first takes the mean of each pixel, its left and right neighbours and
  // the three below), window, the two thresholds and what RstQuabeStrip
  // reads. `last_strip`: the number of strips minus 1; 0 gives one strip,
  // the whole page. Returns last_strip + 1 run-length 1-bit masks (encode
  // type 15), top first, strips of S rows every S - O rows; further strips
  // a cut gives are ended. A null input or param: -2
  // "RstQuabeCore::create()"; another input, an image without rows or
  // columns, or fewer strips than last_strip + 1: -3. A failing stage
  // reports itself. On failure the list is empty and the input stays with
  // the caller.
  static std::vector<RstRead*> create(RstRead* input, const RstQuabeParam* param,
                                      uint32_t last_strip);

  RstQuabeCore() = delete;
};

class RstQuabeStrip {
 public:
  // One strip's final mask from its gray strip (8 bits, 1 sample, integer
  // raw lines, no colour map, a gray colour type) and its light and dark
  // masks (1 bit, 1 sample, integer raw lines, no colour map, a gray colour
  // type), all of one size. Both masks are cleaned by RstRemoveDependency;
  // when both keep components RstRemoveBackground merges them by
  // `merge_mode`, else merge_mode 1, or 2 with light components, keeps the
  // light mask and 0, or 2 without light components, the dark one. The
  // result has run-length lines (encode type 15) and owns the three inputs.
  // A null node or param, or another merge_mode when at most one mask kept
  // components: -2 "RstQuabeStrip::create()"; other inputs: -3.
  static RstRead* create(RstRead* gray, RstRead* light, RstRead* dark, const RstQuabeParam* param);

  RstQuabeStrip() = delete;
};
