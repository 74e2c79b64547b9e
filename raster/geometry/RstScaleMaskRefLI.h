// The bilinear member of reference-guided scaling: usable taps have
// reference 255. Each output pixel takes the 2 x 2 taps top-left,
// top-right, bottom-left, bottom-right (the column tables of
// RstScaleWidthLI::make_table) and their reference values. None or all four
// usable: the taps as they are. One: every tap takes its value. Two or
// three: every unusable tap takes the value of the usable tap of the
// smallest bilinear weight, ties going to the first in that order. Above
// the centre of the first image line and below that of the last, the
// bottom window line alone makes the output line (vertical weight 1). Two
// lines of each input are held.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/geometry/RstScaleMaskRef.h"

class RstScaleMaskRefLI : public RstScaleMaskRefBasic {
 public:
  // Scales `image` to width x height under the guidance of `reference`.
  // Null image or reference, or a zero width or height: -2
  // "RstScaleMaskRefLI::create()"; -3 with the same text unless the image
  // is raw 8 bits of 1, 3 or 4 samples and the reference raw 8 bits of 1
  // sample, neither with a colour map, and the reference has the image's
  // width and height; then the member for the number of samples.
  static RstRead* create(RstRead* image, RstRead* reference, uint32_t width, uint32_t height);
  // "RstScaleMaskRefLI8::create()", "RstScaleMaskRefLI24::create()",
  // "RstScaleMaskRefLI32::create()" for 1, 3 and 4 samples.
  static const char* member_text(uint32_t samples);

 protected:
  RstScaleMaskRefLI(RstRead* image, RstRead* reference, uint32_t width, uint32_t height);
  ~RstScaleMaskRefLI() override = default;
  // Allocates the window (two lines of each input, the column tables; -1
  // "RstScaleMaskRefLI::initiate()" or the table maker's reports) and primes the window.
  bool initiate() override;
  // One output line of pixels of N bytes; 0 after the last line or when an
  // input line comes back short. The members' read.
  template <uint32_t N>
  unsigned scale(void* line);

 private:
  std::vector<uint32_t> image_columns_;  // RstScaleWidthLI::make_table, samples
  std::vector<uint32_t>
      reference_columns_;  // the same for one sample (empty for one-sample images)
};

// The members for 1, 3 and 4 samples.
using RstScaleMaskRefLI8 = RstScaleMaskRefMember<RstScaleMaskRefLI, 1>;
using RstScaleMaskRefLI24 = RstScaleMaskRefMember<RstScaleMaskRefLI, 3>;
using RstScaleMaskRefLI32 = RstScaleMaskRefMember<RstScaleMaskRefLI, 4>;
