// The bounding rectangle and pixel count of one label of a label image. A
// rectangle table holds one entry per label and entry 0 for the background;
// bounds are inclusive pixel coordinates. An entry not yet counted is
// {width, 0, height, 0, 0}; an entry of all zeros marks a removed label.
#pragma once

#include <cstdint>

struct RstLabelRect {
  uint32_t x0;    // leftmost column of the label
  uint32_t x1;    // rightmost column
  uint32_t y0;    // topmost row
  uint32_t y1;    // bottom row
  uint32_t area;  // pixels of the label

  // The entry before counting, for an image of `width` x `height`.
  static constexpr RstLabelRect initial(uint32_t width, uint32_t height) {
    return RstLabelRect{width, 0, height, 0, 0};
  }

  // Takes the pixels first .. last of row y into the rectangle.
  void add_run(uint32_t first, uint32_t last, uint32_t y) {
    if (first < x0) x0 = first;
    if (last > x1) x1 = last;
    if (y < y0) y0 = y;
    if (y > y1) y1 = y;
    area += last - first + 1;
  }

  bool removed() const { return x0 == 0 && x1 == 0 && y0 == 0 && y1 == 0 && area == 0; }

  friend bool operator==(const RstLabelRect&, const RstLabelRect&) = default;
};
