// Quadratic width scalers of 8-bit raw lines of 1, 3 or 4 samples: target
// pixel i of n samples the source at x = (i + 1/2) x W / n - 1/2 and takes
// the quadratic through the centres of the nearest source pixel and its two
// neighbours (three taps, the edge pixels repeated beyond the line), in
// 12-bit fixed point, each sample rounded to the nearest level and clamped
// to 0 to 255. A negative width mirrors the line.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/geometry/RstScaleTaps.h"

class RstScaleWidth2D : public RstScaleWidthTaps<RstScaleWidth2D> {
 public:
  static constexpr int kTaps = 3;
  static constexpr uint32_t kLead = 1;
  static constexpr const char* kInitiateText = "RstScaleWidth2D::RstScaleWidth2D()";

  // Null input or width 0: -2 "RstScaleWidth2D::create()". Raw 8-bit lines
  // without a colour map of 1, 3 or 4 samples go to RstScaleWidth2D8, 2D24
  // or 2D32; any other form: -3 with the same text.
  static RstRead* create(RstRead* input, int width);

  // The three weights, in 1/4096, of the nearest pixel's left neighbour,
  // itself and its right neighbour for the fraction t = m / 4096 (m 0 to
  // 4095) of the position x + 3/2: the Lagrange weights at the offset t -
  // 1/2 from the nearest centre. With s = 2m: w0 = <(s - 4096)(s - 12288)> /
  // 8, w1 = -(<(s - 12288)(s + 4096)> / 4), w2 = <(s + 4096)(s - 4096)> / 8,
  // <> the 12-bit product, the divisions truncating. Every quadratic scaler
  // of the library takes its weights from here.
  static void weights(int32_t m, int32_t w[3]);

  // Four entries per target pixel, as RstScaleWidthCC::make_table, for a
  // line buffer that starts one pixel before the first source pixel: the
  // byte offset of the nearest pixel's left neighbour times 4096, then the
  // three weights. -1 or -2 "RstScaleWidth2D::make_table()" as there.
  static bool make_table(int source_width, int width, int pixel_bytes, std::vector<int32_t>& table);

  // "RstScaleWidth2D8::create()", "RstScaleWidth2D24::create()",
  // "RstScaleWidth2D32::create()" for 1, 3 and 4 bytes per pixel.
  static const char* member_text(uint32_t pixel_bytes);

 protected:
  using RstScaleWidthTaps::RstScaleWidthTaps;
  ~RstScaleWidth2D() override = default;
};

// The members for 1, 3 and 4 samples (RstScaleWidthMember).
using RstScaleWidth2D8 = RstScaleWidthMember<RstScaleWidth2D, 1>;
using RstScaleWidth2D24 = RstScaleWidthMember<RstScaleWidth2D, 3>;
using RstScaleWidth2D32 = RstScaleWidthMember<RstScaleWidth2D, 4>;
