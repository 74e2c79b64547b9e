// The cubic-convolution member of reference-guided scaling: usable taps
// have reference 0. Each output pixel gathers 4 x 4 image taps (the column
// table of RstScaleWidthCC::make_table, the cubic weights of
// RstScaleWidthCC::weights across and down) and the 4 x 4 reference taps at
// the same places. When some but not all of the sixteen reference taps are
// 0, the usable tap with the smallest product of its horizontal and vertical
// distances (rows top to bottom, columns left to right, a later tap winning
// only when strictly smaller) lends its value to every unusable tap. The
// value is the sum over rows of (row sum x vertical weight) as 12-bit
// products, rounded and clamped to 0 to 255. Four lines of each input are
// held; lines beyond the image are copies of its first or last line.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/geometry/RstScaleMaskRef.h"

class RstScaleMaskRefCC : public RstScaleMaskRefBasic {
 public:
  // Scales `image` to width x height under the guidance of `reference`.
  // Null image or reference, or a zero width or height: -2
  // "RstScaleMaskRefCC::create()"; -3 with the same text unless the image
  // is raw 8 bits of 1, 3 or 4 samples and the reference raw 8 bits of 1
  // sample, neither with a colour map, and the reference has the image's
  // width and height; then the member for the number of samples.
  static RstRead* create(RstRead* image, RstRead* reference, uint32_t width, uint32_t height);
  // "RstScaleMaskRefCC8::create()", "RstScaleMaskRefCC24::create()",
  // "RstScaleMaskRefCC32::create()" for 1, 3 and 4 samples.
  static const char* member_text(uint32_t samples);
  // Five entries per target column of a scaling from `source_width` to
  // `width`: the offset, times 4096, of the first reference tap in a
  // reference line padded with two copied bytes on each side, then the four
  // tap distances f + 4096, f, 4096 - f and 8192 - f of the fraction f of
  // the position. False after -1 "RstScaleMaskRefCC::make_distance_table()"
  // when the table cannot be sized, or -2 with the same text for sizes out
  // of range.
  static bool make_distance_table(int source_width, int width, std::vector<int32_t>& table);

 protected:
  RstScaleMaskRefCC(RstRead* image, RstRead* reference, uint32_t width, uint32_t height);
  ~RstScaleMaskRefCC() override = default;
  // Allocates the window (four lines of each input, the column and distance tables; -1
  // "RstScaleMaskRefCC::initiate()" or the table makers' reports) and primes the window.
  bool initiate() override;
  // One output line of pixels of N bytes; 0 after the last line or when an
  // input line comes back short. The members' read.
  template <uint32_t N>
  unsigned scale(void* line);

 private:
  std::vector<int32_t> columns_;    // RstScaleWidthCC::make_table
  std::vector<int32_t> distances_;  // make_distance_table
};

// The members for 1, 3 and 4 samples.
using RstScaleMaskRefCC8 = RstScaleMaskRefMember<RstScaleMaskRefCC, 1>;
using RstScaleMaskRefCC24 = RstScaleMaskRefMember<RstScaleMaskRefCC, 3>;
using RstScaleMaskRefCC32 = RstScaleMaskRefMember<RstScaleMaskRefCC, 4>;
