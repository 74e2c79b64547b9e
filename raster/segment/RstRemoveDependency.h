// Cleans a mask of candidate strokes component by component, using the gray
// image beside it: a component whose mean gray is common in the ring of
// pixels around it depends on its surroundings and goes. The full form also
// drops components too small to be strokes, and large ones unless they are
// elongated, or sparse and shaped like a frame (judge_frame on their column
// and row profiles).
#pragma once

#include <cstdint>

#include "raster/core/RstRead.h"
#include "raster/segment/RstProjectionDistribution.h"
#include "raster/segment/RstQuabeParam.h"

class RstRemoveDependency {
 public:
  // `gray`: 8 bits, 1 sample, raw integer lines without a colour map;
  // `mask`: 1 bit, 1 sample, raw integer lines without a colour map, gray's
  // size. The reduced form (`with_param` false) uses a band of +-20 grays
  // and 10 %; the full form takes `param`'s gray_tolerance (its low byte),
  // surround_percent, min_size and dpi (the large size) and sets `*kept` to
  // 1 when a component survived, else 0. The result: the surviving
  // components as a raw 1-bit mask of colour type gray_reverse; both inputs
  // belong to it. Null gray or mask, or the full form without param or
  // kept: -2 "RstRemoveDependency::create()"; other inputs: -3. A failing
  // stage reports itself.
  static RstRead* create(RstRead* gray, RstRead* mask, bool with_param, const RstQuabeParam* param,
                         uint8_t* kept);

  // The frame test on a component's profiles: true when long lines (a
  // sliding window over the profile whose sum exceeds `percent` % of the
  // other side's length; the window is tan(angle) x that length wide) run
  // along both left and right and along top or bottom, or along one of left
  // and right and both top and bottom.
  static bool judge_frame(const RstProjectionData& data, uint32_t percent, double angle);

  RstRemoveDependency() = delete;
};
