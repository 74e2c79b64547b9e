/*
 * Gives height scalers their header and their rewind, in which the input is reset before the
 * counters and the window. The first prime_window call is left to subclass constructors, since a
 * virtual call from this base constructor would not reach them.
 */
#include "raster/geometry/RstScaleHeight.h"

#include "raster/core/RstHeader.h"

RstScaleHeight::RstScaleHeight(RstRead* input, uint32_t target_height)
    : RstProcess(input),
      source_height_(RstHeader(*input).height),
      target_height_(target_height),
      line_bytes_(input->line_bytes()) {}

void RstScaleHeight::header(RstHeader& header) {
  link()->header(header);
  header.height = target_height_;
}

void RstScaleHeight::reset() {
  link()->reset();
  lines_read_ = 0;
  lines_delivered_ = 0;
  prime_window();
}
