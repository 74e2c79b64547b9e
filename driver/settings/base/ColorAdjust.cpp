/*
 * Turns three settings into a fixed-point matrix with offsets, then runs pixels through it in
 * integer arithmetic. Matrix rows and offsets run red, green, blue while pixels lie blue, green,
 * red, so the pixel loop swaps the order on reading and on writing. The grey conversion stands
 * apart and needs no matrix.
 */
#include "driver/settings/base/ColorAdjust.h"

#include <cstdint>
#include <cstring>

namespace {

int Clamp100(SHORT v) { return v < -100 ? -100 : (v > 100 ? 100 : v); }

LONG Fixed(double v) { return static_cast<LONG>(v * 65536.0); }  // cut toward zero

BYTE Clamp255(std::int64_t v) { return static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

int ColorAdjustBuildMatrix(ColorAdjustMatrix* matrix, SHORT brightness, SHORT saturation,
                           SHORT contrast) {
  if (matrix == nullptr) return -1;
  const double b = Clamp100(brightness), sp = Clamp100(saturation), cp = Clamp100(contrast);
  const double k = 1.0 + cp * 0.003;
  const double s = sp >= 0 ? 1.0 + sp * 0.01 : 1.0 + sp * 0.005;
  // The part with k holds white in place: 255 * k + (1 - k) * 255 = 255, so contrast moves dark
  // values most.
  const double offset = b * 0.5 + (1.0 - k) * 255.0;
  const double luma[3] = {0.3, 0.59, 0.11};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      // K times the luma row plus S times (identity minus the luma row).
      const double identity = row == column ? 1.0 : 0.0;
      // The luma weights add up to 1, so each row sums to k and a grey pixel stays grey at any
      // saturation.
      matrix->m[row * 3 + column] = Fixed(k * luma[column] + s * (identity - luma[column]));
    }
    matrix->m[9 + row] = Fixed(offset);
  }
  return 0;
}

void ColorAdjustApply(const ColorAdjustMatrix* matrix, const BYTE* source, BYTE* destination,
                      std::size_t count) {
  if (source == nullptr || destination == nullptr) return;
  if (matrix == nullptr) {
    std::memmove(destination, source, count * 3);
    return;
  }
  for (std::size_t i = 0; i < count; ++i, source += 3, destination += 3) {
    // Input red, green, blue widened to 16 bits.
    const std::int64_t in[3] = {source[2] * 257, source[1] * 257, source[0] * 257};
    BYTE out[3];
    for (int row = 0; row < 3; ++row) {
      std::int64_t sum = 0;
      for (int column = 0; column < 3; ++column) {
        // The shift leaves 14 fraction bits and the factor 257 brings about 8 more, hence the
        // later shift by 22: 128 at weight 1.0 gives 32896 * 16384 >> 22 = 128.
        sum += static_cast<std::int64_t>(matrix->m[row * 3 + column] >> 2) * in[column];
      }
      out[row] = Clamp255((sum >> 22) + (matrix->m[9 + row] >> 16));
    }
    // Written after all three sums are done, so source and destination may be the same buffer.
    destination[0] = out[2];
    destination[1] = out[1];
    destination[2] = out[0];
  }
}

void ConvertRgbToGray(const BYTE* source, BYTE* destination, WORD width, WORD height) {
  if (source == nullptr || destination == nullptr) return;
  const std::size_t pixels = std::size_t{width} * height;
  for (std::size_t i = 0; i < pixels; ++i, source += 3) {
    const unsigned blue = source[0], green = source[1], red = source[2];
    // The weights add up to 256; pure green gives 255 * 86 >> 8 = 85.
    destination[i] = blue == green && green == red
                         ? static_cast<BYTE>(blue)
                         : static_cast<BYTE>(((blue + red) * 85 + green * 86) >> 8);
  }
}
