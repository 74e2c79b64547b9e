// Colour helpers shared by the foreground and background layer generators:
// the mean of a colour sum in fixed point with 12 fraction bits, and the white
// of a page's colour type, which fills what no colour reaches.
#pragma once

#include <cstdint>

#include "raster/core/RstColorType.h"

// (sum x 4096 / count + 2048) / 4096, both divisions rounding down, for a
// count above 0. sum x 4096 / count is formed as (sum / count) x 4096 +
// (sum mod count) x 4096 / count, which is the same number without the
// product overflowing for any count below 2^52.
inline uint8_t rst_layer_mean(uint64_t sum, uint64_t count) {
  const uint64_t scaled = sum / count * 4096 + sum % count * 4096 / count;
  const uint64_t mean = (scaled + 2048) / 4096;
  return static_cast<uint8_t>(mean > 255 ? 255 : mean);
}

// The white of `type` in `samples` bytes: 255 for a grey page and 0 for a
// grey-reverse one; (255, 128, 96) for ITU L*a*b* (whose b* is offset by 96),
// (255, 128, 128) for CIE L*a*b* and YCbCr; 0 in every sample for anything
// else.
inline void rst_layer_white(const RstColorType* type, uint32_t samples, uint8_t* white) {
  for (uint32_t i = 0; i < samples; ++i) white[i] = 0;
  if (samples == 1 && type) {
    if (type->is_gray()) white[0] = 255;
    return;
  }
  if (samples != 3 || !type || !(type->is_lab() || type->is_ycbcr())) return;
  white[0] = 255;
  white[1] = 128;
  white[2] = type == RstColorType::itu_lab() ? 96 : 128;
}
