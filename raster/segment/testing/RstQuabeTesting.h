// Test kit of the stroke extractors: the parameter record as the page
// segmentation fills it for a resolution (whole-page strips unless a test
// sets them).
#pragma once

#include <cstdint>

#include "raster/segment/RstQuabeParam.h"

inline RstQuabeParam rst_quabe_param_for(uint32_t dpi, uint32_t merge_mode = 2) {
  RstQuabeParam p{};
  p.strip_height = 0;
  p.overlap = 0;
  p.dpi = dpi;
  p.dark_threshold = 30;
  p.gray_tolerance = 30;
  p.surround_percent = 10;
  p.merge_mode = merge_mode;
  p.closing_size = 1;
  p.window = dpi * 15 / 40 + 1;
  p.min_size = (3 * dpi + 200) / 400;
  p.light_threshold = 20;
  return p;
}
