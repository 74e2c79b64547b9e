// The two-direction entry points of scaling: each builds one width scaler and
// one height scaler of one method, a height reduction before the width
// scaler and anything else after it (so the width scaler sees the fewer
// lines). Each inner create returns its input when its direction keeps its
// size, so a request that changes one direction builds one node, and the
// source size returns the input itself. A negative width mirrors.
#pragma once

#include <cstdint>

#include "raster/core/RstRead.h"

// Nearest neighbour. Null input, width 0 or height 0: -2
// "RstScaleNN::create()"; raw lines: RstScaleWidthNN and rst_scale_height_nn;
// 1-bit run-length lines: RstScaleRLENN; any other encode type: -3.
class RstScaleNN {
 public:
  static RstRead* create(RstRead* input, int width, uint32_t height);
};

// Linear interpolation: RstScaleWidthLI and RstScaleHeightLI (-2
// "RstScaleLI::create()"; the inner creates check the format).
class RstScaleLI {
 public:
  static RstRead* create(RstRead* input, int width, uint32_t height);
};

// Cubic convolution: RstScaleWidthCC and RstScaleHeightCC; quadratic:
// RstScaleWidth2D and RstScaleHeight2D. A null input, width 0, or a height
// of 0 or below: -2 "RstScaleCC::create()" / "RstScale2D::create()"; the
// inner creates check the format and the fixed-point range.
class RstScaleCC {
 public:
  static RstRead* create(RstRead* input, int width, int height);
};

class RstScale2D {
 public:
  static RstRead* create(RstRead* input, int width, int height);
};

// Projection (area mean): RstScaleWidthPP and RstScaleHeightPP (-2
// "RstScalePP::create()"; the inner creates check the format).
class RstScalePP {
 public:
  static RstRead* create(RstRead* input, int width, uint32_t height);
};

// Bilevel reduction keeping 1-bits: raw lines through RstScaleWidthOR and
// RstScaleHeightOR, 1-bit run-length lines through RstScaleRLEOR; -2
// "RstScaleOR::create()", -3 for another encode type.
class RstScaleOR {
 public:
  static RstRead* create(RstRead* input, int width, uint32_t height);
};

// As RstScaleOR, keeping 0-bits, with "RstScaleAND::create()".
class RstScaleAND {
 public:
  static RstRead* create(RstRead* input, int width, uint32_t height);
};

// Integer-ratio area mean: RstScaleHeightIAR with the height factor on the
// input, then RstScaleWidthIAR with the width factor. A null input or a
// factor of 0 or below: -2 "RstScaleIAR::create()"; factors 1 and 1 give
// the input.
class RstScaleIAR {
 public:
  static RstRead* create(RstRead* input, int width_factor, int height_factor);
};
