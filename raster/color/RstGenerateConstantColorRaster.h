// Source of an image of one colour in the format of a header: raw lines for
// encode type 0, 1-bit run-length lines for encode type 15.
#pragma once

#include "raster/core/RstHeader.h"
#include "raster/core/RstRead.h"

class RstGenerateConstantColorRaster {
 public:
  // `colour` is one pixel value (one byte per sample up to 8 bits; for
  // run-length lines its first byte, any non-zero value setting the pixels).
  // Run-length lines of other than 1 bit and 1 sample, or a null colour for
  // them: -2, null. Raw lines are checked by the raw source. Any other encode
  // type: null without a report.
  static RstRead* create(const RstHeader& header, const void* colour);
};
