/*
 * Fixes a width scaler's line sizes at construction and reports the input's header with the new
 * width.
 */
#include "raster/geometry/RstScaleWidth.h"

#include "raster/core/RstHeader.h"

RstScaleWidth::RstScaleWidth(RstRead* input, int64_t width) : RstProcess(input) {
  const RstHeader h(*input);
  source_width_ = h.width;
  // In 64 bits even the most negative int can be negated.
  target_width_ = static_cast<uint32_t>(width < 0 ? -width : width);
  input_line_bytes_ = input->line_bytes();
  RstHeader out = h;
  out.width = target_width_;
  output_line_bytes_ = static_cast<uint32_t>(out.raw_line_bytes());
}

void RstScaleWidth::header(RstHeader& header) {
  link()->header(header);
  header.width = target_width_;
}
