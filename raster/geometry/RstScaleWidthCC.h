// Cubic-convolution width scalers of 8-bit raw lines of 1, 3 or 4 samples,
// and the four-tap table they and the mask-guided cubic scaler share. Cubic
// convolution with parameter a = -1: W(s) = |s|^3 - 2|s|^2 + 1 for |s| < 1
// and -|s|^3 + 5|s|^2 - 8|s| + 4 for 1 <= |s| < 2, in 12-bit fixed point.
// Target pixel i of n samples the source at x = (i + 1/2) x W / n - 1/2;
// its taps are the source pixels floor(x) - 1 to floor(x) + 2, the edge
// pixels repeated beyond the line. Each sample is rounded to the nearest
// level and clamped to 0 to 255 (the kernel overshoots at sharp steps). A
// negative width mirrors the line.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/geometry/RstScaleTaps.h"

class RstScaleWidthCC : public RstScaleWidthTaps<RstScaleWidthCC> {
 public:
  static constexpr int kTaps = 4;
  static constexpr uint32_t kLead = 2;
  static constexpr const char* kInitiateText = "RstScaleWidthCC::initiate()";

  // Null input or width 0: -2 "RstScaleWidthCC::create()". Raw 8-bit lines
  // without a colour map of 1, 3 or 4 samples go to RstScaleWidthCC8, CC24
  // or CC32; any other form: -3 with the same text.
  static RstRead* create(RstRead* input, int width);

  // The four weights, in 1/4096, of the taps at the distances 1 + t, t, 1 -
  // t and 2 - t for the fraction t = m / 4096 (m 0 to 4095). They add up to
  // 4096 to 4098 and stay within 2/4096 of the exact kernel. Every cubic
  // scaler of the library takes its weights from here.
  static void weights(int32_t m, int32_t w[4]);

  // Five entries per target pixel of a scaling from `source_width` to
  // `width` (negative: mirrored) at `pixel_bytes` bytes per pixel: the byte
  // offset of the first tap times 4096, counted in a line buffer that starts
  // two pixels before the first source pixel, then the four weights. A
  // width of 0 gives the empty table. False after -1
  // "RstScaleWidthCC::make_table()" when the table cannot be sized, or -2
  // with the same text for sizes outside the fixed-point range (a source or
  // target width of 524,288 or more, or offsets that do not fit 2^31).
  static bool make_table(int source_width, int width, int pixel_bytes, std::vector<int32_t>& table);

  // "RstScaleWidthCC8::create()", "RstScaleWidthCC24::create()",
  // "RstScaleWidthCC32::create()" for 1, 3 and 4 bytes per pixel.
  static const char* member_text(uint32_t pixel_bytes);

 protected:
  using RstScaleWidthTaps::RstScaleWidthTaps;
  ~RstScaleWidthCC() override = default;
};

// The members for 1, 3 and 4 samples (RstScaleWidthMember).
using RstScaleWidthCC8 = RstScaleWidthMember<RstScaleWidthCC, 1>;
using RstScaleWidthCC24 = RstScaleWidthMember<RstScaleWidthCC, 3>;
using RstScaleWidthCC32 = RstScaleWidthMember<RstScaleWidthCC, 4>;
