// The encoder's forward DCT and quantiser written out step by step in plain
// 32-bit arithmetic, apart from the library's code (which works in 16-bit
// products and vector lanes): the reference the tests hold every build and
// every encoded stream to.
#pragma once

#include <array>
#include <cstdint>

namespace jpeg_written_steps {

// The 8-point transform: x[0], x[step], ... x[7 step] in, out[0],
// out[step], ... out[7 step] out, rounded to whole values.
inline void fdct_1d(const int32_t* x, int32_t* out, int step) {
  const int32_t s07 = x[0] + x[7 * step], s34 = x[3 * step] + x[4 * step];
  const int32_t s16 = x[step] + x[6 * step], s25 = x[2 * step] + x[5 * step];
  const int32_t d34 = x[3 * step] - x[4 * step], d25 = x[2 * step] - x[5 * step];
  const int32_t e = s34 + s07, f = s25 + s16, g = (s07 - s34) * 554, h = s16 - s25;
  const int32_t p = (x[0] - x[7 * step]) * 522, r = (x[step] - x[6 * step]) * 615;
  const int32_t P = d34 * 2624 + p, R = d25 * 921 + r;
  const int32_t u = (r - d25 * 921 + 512) >> 10;
  const int32_t t = ((p - d34 * 2624 + 512) >> 10) * 554;
  out[0] = ((f + e) * 724 + 1024) >> 11;
  out[4 * step] = ((e - f) * 724 + 1024) >> 11;
  const int32_t w = ((g - h * 1337 + 512) >> 10) * 724;
  const int32_t m = ((P - R + 512) >> 10) * 724;
  const int32_t n = ((t - u * 1337 + 512) >> 10) * 724;
  const int32_t c = n + u * 1337 + t;
  out[step] = (c + R + 1024 + P) >> 11;
  out[3 * step] = (c + 1024 + m) >> 11;
  out[2 * step] = (w + h * 1337 + 1024 + g) >> 11;
  out[5 * step] = (n + 1024 + m) >> 11;
  out[6 * step] = (w + 1024) >> 11;
  out[7 * step] = (n + 1024) >> 11;
}

// The forward DCT of one block of level-shifted samples (natural order):
// the rows, then the columns of the row results.
inline std::array<int32_t, 64> fdct(const std::array<int32_t, 64>& x) {
  std::array<int32_t, 64> rows, out;
  for (int y = 0; y < 8; ++y) fdct_1d(&x[8 * y], &rows[8 * y], 1);
  for (int u = 0; u < 8; ++u) fdct_1d(&rows[u], &out[u], 8);
  return out;
}

// sign(v) x ((|v| + (Q >> 1)) / Q), by division.
inline int32_t quantise(int32_t v, int32_t q) {
  const int32_t a = v < 0 ? -v : v;
  const int32_t quotient = (a + (q >> 1)) / q;
  return v < 0 ? -quotient : quotient;
}

}  // namespace jpeg_written_steps
