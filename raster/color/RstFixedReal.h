// Arithmetic of FixedReal<long int, 12>: a signed 32-bit value holding
// x * 4096. Conversions truncate toward zero; a product is the exact product
// shifted right by 12 bits (rounding toward minus infinity). Results that do
// not fit 32 bits are clipped to the 32-bit range instead of wrapping, and a
// NaN converts to 0.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "raster/color/ColorSampleTypes.h"

using RstFixed = FixedReal<long int, 12>;

inline constexpr int kRstFixedShift = 12;
inline constexpr std::int32_t kRstFixedOne = 1 << kRstFixedShift;

// Clips a wide integer into the 32-bit range.
constexpr std::int32_t rst_fixed_clip(std::int64_t v) {
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

inline std::int32_t rst_fixed_from_double(double x) {
  const double scaled = std::trunc(x * kRstFixedOne);
  if (!(scaled == scaled)) return 0;
  if (scaled >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (scaled <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(scaled);
}

constexpr double rst_fixed_to_double(std::int32_t v) {
  return static_cast<double>(v) / kRstFixedOne;
}

// floor(a * b / 4096), exact: the 64-bit product shifted arithmetically.
constexpr std::int32_t rst_fixed_product(std::int32_t a, std::int32_t b) {
  const std::int64_t p = static_cast<std::int64_t>(a) * b;
  return rst_fixed_clip(p >> kRstFixedShift);
}
