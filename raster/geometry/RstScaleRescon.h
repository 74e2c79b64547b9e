// Resolution conversion of 1-bit and 8-bit grey images by small whole
// ratios where it can: the ratio of source to target size in lowest terms
// (or a close small ratio), enlargement by repetition, reduction by area
// averaging, and projection for the remainder. Bilevel images pass through
// 8-bit grey and are error-diffused back to 1 bit, except that a pure whole
// enlargement keeps them bilevel throughout.
#pragma once

#include <cstdint>

#include "raster/core/RstRead.h"

// The ratio of a conversion from `source` to `target` (both non-zero and
// different): q : p is target : source in lowest terms, or for a reduction
// whose terms pass 11 the nearest of 8:7, 5:4, 4:3, 3:2, 2:1 and 4:1 (as
// source : target). Returns 1 for a whole enlargement by q (p = 1, q at most
// 11), 2 for any other enlargement, 3 for a reduction.
int rst_rescon_ratio(uint32_t source, uint32_t target, uint32_t* q, uint32_t* p);

class RstScaleRescon {
 public:
  // A null input, width 0 or height 0: -2 "RstScaleRescon::create()"; a
  // colour map, bits other than 1 or 8, samples other than 1 or coded lines:
  // -3; sizes of 524,288 or more: -2. A negative width mirrors first. Each
  // direction that changes, width first: a whole enlargement repeats; any
  // other enlargement widens to 8 bits and projects; a reduction repeats by
  // q, widens, averages by p and projects to the exact size. A 1-bit image
  // ends with Floyd-Steinberg error diffusion, which passes 1-bit lines on.
  static RstRead* create(RstRead* input, int width, uint32_t height);
};
