// The window of a neighbourhood filter: for output pixel (x, y) it covers
// the input pixels (x - origin_x + i, y - origin_y + j) for 0 <= i < width
// and 0 <= j < height. Plain record, shared by the filters and the dither
// stages of the colour library.
#pragma once

#include <cstdint>

struct RstFilterWindow {
  uint32_t width = 0;     // pixels
  uint32_t height = 0;    // rows
  uint32_t origin_x = 0;  // column of the output pixel in the window
  uint32_t origin_y = 0;  // row of the output pixel in the window

  // At least one pixel wide and high, the origin inside.
  bool valid() const { return width >= 1 && height >= 1 && origin_x < width && origin_y < height; }
};
