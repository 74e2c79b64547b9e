// Line kernels of the 8-bit fixed-point matrix transformers (CtMatrix.h) for
// the shapes 3 to 3, 3 to 1 and 1 to 3:
//   out(i) = clamp((t(i) + sum over k of a(i, k) x in(k)) >> 12, 0, 255)
// with a row-major, t already holding the offset and the rounding half. The
// caller makes sure that no sum leaves 32 bits and that `in` and `out` do not
// overlap. The kernels are built for AVX2 beside the baseline.
#pragma once

#include <cstdint>

struct MatrixKernels8 {
  static void m3_to_3(const std::int32_t a[9], const std::int32_t t[3], const std::uint8_t* in,
                      std::uint8_t* out, unsigned pixels);
  static void m3_to_1(const std::int32_t a[3], const std::int32_t t[1], const std::uint8_t* in,
                      std::uint8_t* out, unsigned pixels);
  static void m1_to_3(const std::int32_t a[3], const std::int32_t t[3], const std::uint8_t* in,
                      std::uint8_t* out, unsigned pixels);
};
