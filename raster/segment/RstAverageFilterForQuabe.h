// The box mean of the stroke extractor: every pixel of an 8-bit one-channel
// image becomes the mean of the part of its window that lies inside the
// image, rounded half up ((s + n / 2) / n over the n pixels inside). Pixels
// outside the image never count, so the mean does not fade or repeat at the
// edges. Column sums over the window's rows inside the image and a running
// sum along the row make the work per pixel constant whatever the window.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/filters/RstAverageFilter.h"

class RstAverageFilterForQuabe : public RstAverageFilterN<1> {
 public:
  // The window of pixel (x, y) covers columns x - width / 2 .. and rows
  // y - height / 2 .., whatever the window's origin says. A null input, a
  // window of no pixels, or one whose sums could pass 32 bits (width x
  // height x 255 of 2^32 or more): -2 "RstAverageFilterForQuabe::create()".
  // A 1 x 1 window returns the input itself, whatever its format. Otherwise
  // other than raw 8-bit one-sample integer lines without a colour map: -3.
  static RstRead* create(RstRead* input, const RstFilterWindow& window);

  unsigned read(void* line) override;
  // Moves the window and its sums without computing the rows skipped.
  unsigned skip(unsigned n) override;

 protected:
  RstAverageFilterForQuabe(RstRead* input, const RstFilterWindow& window);
  ~RstAverageFilterForQuabe() override = default;

 private:
  // Brings the column sums to the next output row; false at the end of the
  // image or when the ring buffer cannot take the next input line.
  bool step_sums();

  uint32_t hw_;  // window width / 2
  uint32_t hh_;  // window height / 2
};
