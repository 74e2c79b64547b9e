// Dilation and erosion of the set pixels of a 1-bit image by n pixels in
// every direction (a (2n + 1)-square). Raw lines are composed from existing
// stages: a one-line tee whose readers are ORed (dilation) or ANDed
// (erosion) at x = +-1 .. +-n, then a (2n + 1)-line tee whose readers are
// combined at y = +-1 .. +-n. Pixels outside the image neither set nor clear
// anything, so the raw erosion never eats in from the border. Run-length
// lines go to RstExpansionFilter1RLE / RstShrinkFilter1RLE.
#pragma once

#include "raster/core/RstRead.h"

class RstExpansionFilter1 {
 public:
  // Null input or n of 0: -2 "RstExpansionFilter1::create()"; other than
  // 1 bit, 1 sample, sample format 0, raw or run-length lines: -3. A tee
  // that cannot be made: -1.
  static RstRead* create(RstRead* input, unsigned n);

  RstExpansionFilter1() = delete;
};

class RstShrinkFilter1 {
 public:
  // As RstExpansionFilter1::create, reporting "RstShrinkFilter1::create()".
  static RstRead* create(RstRead* input, unsigned n);

  RstShrinkFilter1() = delete;
};
