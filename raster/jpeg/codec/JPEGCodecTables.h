// Constant tables of the procedural JPEG codec, shared read-only by every
// decoder: the zigzag order (ITU-T T.81 Figure A.6, kZigzag of the JPEG
// quantisation table), the scale factors of the scaled inverse DCT and the
// range-limit table that level-shifts and clamps transform outputs.
#pragma once

#include <array>
#include <cstdint>

#include "raster/codec/RstJPEGQTable.h"

// S[8u + v] = 16384 x a(u) x a(v) rounded, a(0) = 1 and a(k) = sqrt(2) x
// cos(k x pi / 16): the scale factors of the Arai-Agui-Nakajima DCT.
inline constexpr std::array<int32_t, 64> kJPEGAanScale = {
    16384, 22725, 21407, 19266, 16384, 12873, 8867,  4520,  22725, 31521, 29692, 26722, 22725,
    17855, 12299, 6270,  21407, 29692, 27969, 25172, 21407, 16819, 11585, 5906,  19266, 26722,
    25172, 22654, 19266, 15137, 10426, 5315,  16384, 22725, 21407, 19266, 16384, 12873, 8867,
    4520,  12873, 17855, 16819, 15137, 12873, 10114, 6967,  3552,  8867,  12299, 11585, 10426,
    8867,  6967,  4799,  2446,  4520,  6270,  5906,  5315,  4520,  3552,  2446,  1247,
};

// Range limit: entry kJPEGRangeLimitZero + v gives the sample for the
// transform output v (-640 to 1407): v + 128 for -128 to 127, 255 for 128 to
// 639, 0 otherwise (outputs far above the range come from wrapped negative
// values and are black, as are far negative ones).
inline constexpr int kJPEGRangeLimitZero = 640;
inline constexpr int kJPEGRangeLimitSize = 2048;
inline constexpr std::array<uint8_t, kJPEGRangeLimitSize> kJPEGRangeLimit = [] {
  std::array<uint8_t, kJPEGRangeLimitSize> t{};
  for (int i = 0; i < kJPEGRangeLimitSize; ++i) {
    const int v = i - kJPEGRangeLimitZero;
    t[i] = static_cast<uint8_t>(v < -128 ? 0 : v < 128 ? v + 128 : v < 640 ? 255 : 0);
  }
  return t;
}();

// The sample for transform output v; values outside the table give 0 without
// reading it.
inline uint8_t jpeg_range_limit(int64_t v) {
  const uint64_t i = static_cast<uint64_t>(v + kJPEGRangeLimitZero);
  return i < kJPEGRangeLimitSize ? kJPEGRangeLimit[i] : 0;
}
