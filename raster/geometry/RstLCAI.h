// LCAI enlargement of bilevel images: successive 2x doublings of the 8-bit
// grey form by the LCAI stages (an optional pre-correction, the doubling,
// and smoothing passes), a linear resize to the exact size and a threshold
// back to 1 bit.
#pragma once

#include <cstdint>

#include "raster/core/RstRead.h"

struct RstLCAIOption {
  int pass_count;     // LCCA smoothing passes after the doubling
  int repair0_level;  // 0: no pre-correction, else its level 1 to 4
  float strength;     // LCCA strength of the first pass
};

class RstLCAI {
 public:
  // Most smoothing passes one doubling takes (each is a stage of the chain).
  static constexpr int kMaxPasses = 64;

  // One doubling of an 8-bit grey image (1 sample, unsigned, raw, no colour
  // map; else -3 "RstLCAI::create()"): the pre-correction of the option's
  // level, the 2x doubling (an image under 32 x 32 is padded with white
  // first and clipped back after), then the option's passes, their strength
  // lowered by 0.1 after each, never below 0. A null input or option, or a
  // pass count below 0 or above kMaxPasses: -2 with the same text. The
  // output is twice the input's width and height.
  static RstRead* create(RstRead* input, const RstLCAIOption* option);
};

class RstScaleRIELCAI {
 public:
  // A null input or option: -2 "RstScaleRIELCAI::create()"; unless 1 bit,
  // 1 sample, unsigned, raw and with a colour type: -3; the source size:
  // the input. Otherwise: inverted first when the option has passes and the
  // image is gray (0 = black), so that LCAI sees black as 255; a negative
  // width mirrors; the 0/255 grey form is doubled until the larger of the
  // two scale factors is reached without passing it (the caller's option in
  // the first doubling, plain doublings with a 127 threshold between after
  // it; one plain doubling when no direction grows), resized linearly to the
  // exact size and thresholded at 127. Doublings that would take a size to
  // 524,288 or more: -2.
  static RstRead* create(RstRead* input, int width, uint32_t height, const RstLCAIOption* option);
};
