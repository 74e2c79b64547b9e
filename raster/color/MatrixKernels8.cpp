#include "raster/color/MatrixKernels8.h"

#include <cstddef>

#include "raster/core/RstCpuClones.h"

namespace {

// One pixel of M samples to N: the coefficients and offsets are copied into
// locals so that the compiler keeps them in registers and vectorises the
// pixel loop (the interleaved samples are regrouped by shuffles).
template <unsigned M, unsigned N>
[[gnu::always_inline]] inline void run(const std::int32_t* a_in, const std::int32_t* t_in,
                                       const std::uint8_t* __restrict in,
                                       std::uint8_t* __restrict out, unsigned pixels) {
  std::int32_t a[M * N];
  std::int32_t t[N];
  for (unsigned i = 0; i < M * N; ++i) a[i] = a_in[i];
  for (unsigned i = 0; i < N; ++i) t[i] = t_in[i];
  const std::size_t count = pixels;
  for (std::size_t p = 0; p < count; ++p) {
    std::int32_t x[M];
    for (unsigned k = 0; k < M; ++k) x[k] = in[p * M + k];
    for (unsigned i = 0; i < N; ++i) {
      std::int32_t s = t[i];
      for (unsigned k = 0; k < M; ++k) s += a[i * M + k] * x[k];
      s >>= 12;
      out[p * N + i] = static_cast<std::uint8_t>(s < 0 ? 0 : s > 255 ? 255 : s);
    }
  }
}

}  // namespace

RST_AVX2_CLONES void MatrixKernels8::m3_to_3(const std::int32_t a[9], const std::int32_t t[3],
                                             const std::uint8_t* in, std::uint8_t* out,
                                             unsigned pixels) {
  run<3, 3>(a, t, in, out, pixels);
}

RST_AVX2_CLONES void MatrixKernels8::m3_to_1(const std::int32_t a[3], const std::int32_t t[1],
                                             const std::uint8_t* in, std::uint8_t* out,
                                             unsigned pixels) {
  run<3, 1>(a, t, in, out, pixels);
}

RST_AVX2_CLONES void MatrixKernels8::m1_to_3(const std::int32_t a[3], const std::int32_t t[3],
                                             const std::uint8_t* in, std::uint8_t* out,
                                             unsigned pixels) {
  run<1, 3>(a, t, in, out, pixels);
}
