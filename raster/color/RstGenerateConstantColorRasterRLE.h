// Source of a 1-bit image of one colour as run-length lines (encode type 15):
// the raw constant-colour source behind the run-length encoder.
#pragma once

#include <cstdint>

#include "raster/core/RstHeader.h"
#include "raster/core/RstRead.h"

class RstGenerateConstantColorRasterRLE {
 public:
  // A header that is not 1-bit, 1-sample integer run-length lines without
  // colour map: -2. Any non-zero colour gives set pixels. When the encoder
  // cannot be made (it reports why), the source is ended and null returned:
  // raw lines are never handed out where run-length lines were asked for.
  static RstRead* create(const RstHeader& header, std::uint8_t colour);
};
