// Box filter: every sample of an 8-bit image of 1, 3 or 4 channels becomes
// the mean of the samples of its channel in a window around it, rounded to
// nearest (halves up). Margins hold a fill pixel, or repeat the edge pixels
// without one. Running column sums make a row cost one subtraction and one
// addition per column, plus a running row total per output sample.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/filters/RstFilter.h"

class RstAverageFilter {
 public:
  // Null input, or a window of no pixels, with its origin outside or of
  // more than 2^32 / 256 pixels: -2 "RstAverageFilter::create()"; a colour
  // map or other than 8 bits per sample: -3; samples per pixel 1, 3 or 4
  // choose the filter, other counts: -50. `fill` is one pixel (N bytes) or
  // null.
  static RstRead* create(RstRead* input, const RstFilterWindow& window, const uint8_t* fill);

  RstAverageFilter() = delete;
};

template <uint32_t N>
class RstAverageFilterN : public RstFilter<N> {
 public:
  // The checks of RstAverageFilter::create with the text
  // "RstAverageFilterN::create()"; a 1 x 1 window returns the input itself;
  // other than raw 8-bit lines of N samples without a colour map: -3.
  static RstRead* create(RstRead* input, const RstFilterWindow& window, const uint8_t* fill);

  unsigned read(void* line) override;
  // Moves the window and its sums without computing the rows skipped.
  unsigned skip(unsigned n) override;

  // Adds bytes first .. first + count - 1 of window row `row` into the
  // column sums of the same indices (cut to the row).
  void add_line(unsigned row, unsigned first, unsigned count);

 protected:
  RstAverageFilterN(RstRead* input, const RstFilterWindow& window, const uint8_t* fill)
      : RstFilter<N>(input, window, fill), window_(window) {}
  ~RstAverageFilterN() override = default;
  // The column sums; -1 "RstAverageFilterN::initiate()".
  bool initiate() override;

  // Brings the window and the column sums to the next output row; false at
  // the end of the image or on a failed input read.
  bool step();

  std::unique_ptr<uint32_t[]> sums_;
  uint32_t sum_count_ = 0;  // (window width + image width - 1) x N
  RstFilterWindow window_;
};

extern template class RstAverageFilterN<1>;
extern template class RstAverageFilterN<3>;
extern template class RstAverageFilterN<4>;
