// Two-direction scaling of 1-bit run-length images: one run-length width
// scaler and one height scaler of the same kind (OR, AND or nearest
// neighbour), chained by the order rule (a height reduction runs first).
#pragma once

#include <cstdint>

#include "raster/core/RstRead.h"

// Each create: null input, width 0 or height 0: -2 with its own text
// ("RstScaleRLEOR::create()" ...). It checks no format itself: the scalers
// it chains take only 1 bit x 1 sample run-length lines (-3 otherwise),
// return their input for an unchanged size and mirror a negative width.
class RstScaleRLEOR {
 public:
  static RstRead* create(RstRead* input, int width, uint32_t height);
};

class RstScaleRLEAND {
 public:
  static RstRead* create(RstRead* input, int width, uint32_t height);
};

class RstScaleRLENN {
 public:
  static RstRead* create(RstRead* input, int width, uint32_t height);
};
