#include "raster/color/MatrixKernels8.h"

#include <array>
#include <cstddef>

#include "raster/core/RstCpuClones.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// One pixel of M samples to N: the coefficients and offsets are copied into
// locals so that the compiler keeps them in registers and vectorises the
// pixel loop (the interleaved samples are regrouped by shuffles).
template <unsigned M, unsigned N>
[[gnu::always_inline]] inline void run(const std::int32_t* a_in, const std::int32_t* t_in,
                                       const std::uint8_t* __restrict in,
                                       std::uint8_t* __restrict out, std::size_t pixels) {
  std::int32_t a[M * N];
  std::int32_t t[N];
  for (unsigned i = 0; i < M * N; ++i) a[i] = a_in[i];
  for (unsigned i = 0; i < N; ++i) t[i] = t_in[i];
  for (std::size_t p = 0; p < pixels; ++p) {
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

RST_AVX2_CLONES void m3_to_3_plain(const std::int32_t a[9], const std::int32_t t[3],
                                   const std::uint8_t* in, std::uint8_t* out, std::size_t pixels) {
  run<3, 3>(a, t, in, out, pixels);
}

#if defined(__x86_64__)

// Byte shuffles between 16 interleaved 3-sample pixels (three 16-byte
// vectors) and three planes of 16 samples. kSplit[v][c][d]: the byte of
// vector v that is sample c of pixel d (-128: none); kJoin[v][c][d]: the
// pixel whose sample c is byte d of output vector v (-128: none).
using Shuffle = std::array<std::array<std::array<signed char, 16>, 3>, 3>;
constexpr Shuffle kSplit = [] {
  Shuffle m{};
  for (int v = 0; v < 3; ++v)
    for (int c = 0; c < 3; ++c)
      for (int d = 0; d < 16; ++d) {
        const int from = d * 3 + c - 16 * v;
        m[v][c][d] = static_cast<signed char>(from >= 0 && from < 16 ? from : -128);
      }
  return m;
}();
constexpr Shuffle kJoin = [] {
  Shuffle m{};
  for (int v = 0; v < 3; ++v)
    for (int c = 0; c < 3; ++c)
      for (int d = 0; d < 16; ++d) {
        const int at = 16 * v + d;
        m[v][c][d] = static_cast<signed char>(at % 3 == c ? at / 3 : -128);
      }
  return m;
}();

// Whether every coefficient fits 16 bits: a pair of products of 8-bit
// samples then sums exactly in 32 bits.
bool coefficients_fit16(const std::int32_t a[9]) {
  for (int i = 0; i < 9; ++i) {
    if (a[i] < -32768 || a[i] > 32767) return false;
  }
  return true;
}

// 3 to 3 on 32 pixels at a time, 16 in each 128-bit lane: the planes split
// by byte shuffles; each output the product sum of the (R, G) pair plus that
// of the (B, 0) pair (vpmaddwd) plus t, shifted; the saturating packs clamp
// to 0 ... 255 as the scalar rule does and put the pixels back in order; the
// planes joined again by shuffles. The pixels left over go through the plain
// kernel.
__attribute__((target("avx2"))) void m3_to_3_avx2(const std::int32_t a[9], const std::int32_t t[3],
                                                  const std::uint8_t* in, std::uint8_t* out,
                                                  std::size_t pixels) {
  __m256i split[3][3];
  __m256i join[3][3];
  for (int v = 0; v < 3; ++v) {
    for (int c = 0; c < 3; ++c) {
      split[v][c] = _mm256_broadcastsi128_si256(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSplit[v][c].data())));
      join[v][c] = _mm256_broadcastsi128_si256(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(kJoin[v][c].data())));
    }
  }
  __m256i pair_rg[3];
  __m256i pair_b[3];
  __m256i offset[3];
  for (int i = 0; i < 3; ++i) {
    const std::uint32_t r = static_cast<std::uint32_t>(a[i * 3]) & 0xFFFFu;
    const std::uint32_t g = static_cast<std::uint32_t>(a[i * 3 + 1]) << 16;
    const std::uint32_t b = static_cast<std::uint32_t>(a[i * 3 + 2]) & 0xFFFFu;
    pair_rg[i] = _mm256_set1_epi32(static_cast<int>(g | r));
    pair_b[i] = _mm256_set1_epi32(static_cast<int>(b));
    offset[i] = _mm256_set1_epi32(t[i]);
  }
  const __m256i zero = _mm256_setzero_si256();
  const auto load = [](const std::uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  };
  std::size_t p = 0;
  for (; p + 32 <= pixels; p += 32) {
    const std::uint8_t* from = in + 3 * p;
    __m256i w[3];
    for (int v = 0; v < 3; ++v) {
      w[v] = _mm256_inserti128_si256(_mm256_castsi128_si256(load(from + 16 * v)),
                                     load(from + 48 + 16 * v), 1);
    }
    __m256i plane[3];
    for (int c = 0; c < 3; ++c) {
      plane[c] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(w[0], split[0][c]),
                                                 _mm256_shuffle_epi8(w[1], split[1][c])),
                                 _mm256_shuffle_epi8(w[2], split[2][c]));
    }
    // Per lane: the low words are pixels 0-7, the high ones 8-15; within
    // each, the pairs unpacked low are pixels 0-3, high 4-7.
    __m256i words[2][3];
    for (int h = 0; h < 2; ++h) {
      const __m256i r =
          h == 0 ? _mm256_unpacklo_epi8(plane[0], zero) : _mm256_unpackhi_epi8(plane[0], zero);
      const __m256i g =
          h == 0 ? _mm256_unpacklo_epi8(plane[1], zero) : _mm256_unpackhi_epi8(plane[1], zero);
      const __m256i b =
          h == 0 ? _mm256_unpacklo_epi8(plane[2], zero) : _mm256_unpackhi_epi8(plane[2], zero);
      const __m256i rg_lo = _mm256_unpacklo_epi16(r, g);
      const __m256i rg_hi = _mm256_unpackhi_epi16(r, g);
      const __m256i b_lo = _mm256_unpacklo_epi16(b, zero);
      const __m256i b_hi = _mm256_unpackhi_epi16(b, zero);
      for (int i = 0; i < 3; ++i) {
        __m256i lo = _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(rg_lo, pair_rg[i]),
                                                       _mm256_madd_epi16(b_lo, pair_b[i])),
                                      offset[i]);
        __m256i hi = _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(rg_hi, pair_rg[i]),
                                                       _mm256_madd_epi16(b_hi, pair_b[i])),
                                      offset[i]);
        lo = _mm256_srai_epi32(lo, 12);
        hi = _mm256_srai_epi32(hi, 12);
        words[h][i] = _mm256_packs_epi32(lo, hi);
      }
    }
    __m256i result[3];
    for (int i = 0; i < 3; ++i) result[i] = _mm256_packus_epi16(words[0][i], words[1][i]);
    std::uint8_t* to = out + 3 * p;
    for (int v = 0; v < 3; ++v) {
      const __m256i bytes =
          _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(result[0], join[v][0]),
                                          _mm256_shuffle_epi8(result[1], join[v][1])),
                          _mm256_shuffle_epi8(result[2], join[v][2]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16 * v), _mm256_castsi256_si128(bytes));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 48 + 16 * v),
                       _mm256_extracti128_si256(bytes, 1));
    }
  }
  m3_to_3_plain(a, t, in + 3 * p, out + 3 * p, pixels - p);
}

#endif

RST_AVX2_CLONES void m3_to_1_cloned(const std::int32_t a[3], const std::int32_t t[1],
                                    const std::uint8_t* in, std::uint8_t* out, unsigned pixels) {
  run<3, 1>(a, t, in, out, pixels);
}

RST_AVX2_CLONES void m1_to_3_cloned(const std::int32_t a[3], const std::int32_t t[3],
                                    const std::uint8_t* in, std::uint8_t* out, unsigned pixels) {
  run<1, 3>(a, t, in, out, pixels);
}

}  // namespace

void MatrixKernels8::m3_to_3(const std::int32_t a[9], const std::int32_t t[3],
                             const std::uint8_t* in, std::uint8_t* out, unsigned pixels) {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2 && coefficients_fit16(a)) {
    m3_to_3_avx2(a, t, in, out, pixels);
    return;
  }
#endif
  m3_to_3_plain(a, t, in, out, pixels);
}

void MatrixKernels8::m3_to_1(const std::int32_t a[3], const std::int32_t t[1],
                             const std::uint8_t* in, std::uint8_t* out, unsigned pixels) {
  m3_to_1_cloned(a, t, in, out, pixels);
}

void MatrixKernels8::m1_to_3(const std::int32_t a[3], const std::int32_t t[3],
                             const std::uint8_t* in, std::uint8_t* out, unsigned pixels) {
  m1_to_3_cloned(a, t, in, out, pixels);
}
