/*
 * Constructs the two writer options, supplies the standard preset, and assigns by the dynamic type
 * of the source: the common part first, then the extended fields if it has them.
 */
#include "raster/jpeg/RstWriteJPEGOption.h"

RstWriteJPEGOption::RstWriteJPEGOption(int x, int y, int quality, uint32_t sampling_code)
    : RstEncodeJPEGOption(quality, sampling_code), x_resolution(x), y_resolution(y) {}

RstWriteJPEGOptionEx::RstWriteJPEGOptionEx(int x, int y, int quality, uint32_t sampling_code)
    : RstWriteJPEGOption(x, y, quality, sampling_code) {}

RstWriteJPEGOptionEx RstWriteJPEGOptionEx::standard() {
  return RstWriteJPEGOptionEx(200, 200, 75, kSampling11);
}

void RstWriteJPEGOptionEx::assign(const RstWriteJPEGOption& option) {
  if (&option == this) return;
  static_cast<RstWriteJPEGOption&>(*this) = option;
  // A plain option leaves these three fields as they were; they are not reset to defaults.
  if (const auto* ex = dynamic_cast<const RstWriteJPEGOptionEx*>(&option)) {
    bit_reverse = ex->bit_reverse;
    direct_conversion = ex->direct_conversion;
    target_color_type = ex->target_color_type;
  }
}
