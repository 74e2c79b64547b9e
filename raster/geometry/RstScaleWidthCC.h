// The four-tap cubic-convolution table that the cubic width scalers share.
// Cubic convolution with parameter a = -1: W(s) = |s|^3 - 2|s|^2 + 1 for
// |s| < 1 and -|s|^3 + 5|s|^2 - 8|s| + 4 for 1 <= |s| < 2, in 12-bit fixed
// point. Target pixel i of n samples the source at x = (i + 1/2) x W / n -
// 1/2; its taps are the source pixels floor(x) - 1 to floor(x) + 2.
#pragma once

#include <cstdint>
#include <vector>

class RstScaleWidthCC {
 public:
  // The four weights, in 1/4096, of the taps at the distances 1 + t, t, 1 -
  // t and 2 - t for the fraction t = m / 4096 (m 0 to 4095). They add up to
  // 4096 to 4098 and stay within 2/4096 of the exact kernel.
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
};
