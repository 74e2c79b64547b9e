// Keeps a rectangle of an image: a height clip that keeps lines y to
// y + h - 1 and on it a column clip that keeps pixels x to x + w - 1 (raw or
// run-length lines). A rectangle past the right or bottom edge is cut back to
// the image; one that starts beyond it is refused; one that covers the whole
// image makes no node.
#pragma once

#include <cstdint>

#include "raster/core/RstRead.h"

struct RstClip {
  // A null node: -2 "RstClip::create()". N-bit run-length lines of other
  // than 8, 16 or 32 bits: -3 "RstClip::create()", before any stage is
  // built. Otherwise the stages' own checks and reports.
  static RstRead* create(RstRead* node, uint32_t x, uint32_t y, uint32_t w, uint32_t h);
};
