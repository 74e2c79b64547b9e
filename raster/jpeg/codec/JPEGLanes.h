// What the JPEG codec's lane paths share: whether the processor runs the
// AVX2 ones, the 8 x 8 transpose of 32-bit lanes that turns rows into
// columns between the two passes of a separable transform, and the SSE2
// split and interleave of three channels that processors without AVX2 use.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// True when the processor has AVX2 and KRT_JPEG_NO_AVX2 is not set in the
// environment; the variable makes every AVX2 path take its SSE2 fallback on
// any processor, so that the fallbacks' tests run everywhere. Read on first
// use: it may be asked during static initialisation, before the processor
// model is read for other constructors.
inline bool jpeg_have_avx2() {
#if defined(__x86_64__)
  static const bool have = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0 && std::getenv("KRT_JPEG_NO_AVX2") == nullptr;
  }();
  return have;
#else
  return false;
#endif
}

#if defined(__x86_64__)
// Helpers of the AVX2 paths, inlined into their callers.
#define KRT_JPEG_AVX2 __attribute__((target("avx2"), always_inline)) inline

// An 8 x 8 transpose of 32-bit lanes: lane j of m[i] goes to lane i of m[j].
KRT_JPEG_AVX2 void jpeg_transpose_lanes(__m256i* m) {
  const __m256i a0 = _mm256_unpacklo_epi32(m[0], m[1]), a1 = _mm256_unpackhi_epi32(m[0], m[1]);
  const __m256i a2 = _mm256_unpacklo_epi32(m[2], m[3]), a3 = _mm256_unpackhi_epi32(m[2], m[3]);
  const __m256i a4 = _mm256_unpacklo_epi32(m[4], m[5]), a5 = _mm256_unpackhi_epi32(m[4], m[5]);
  const __m256i a6 = _mm256_unpacklo_epi32(m[6], m[7]), a7 = _mm256_unpackhi_epi32(m[6], m[7]);
  const __m256i b0 = _mm256_unpacklo_epi64(a0, a2), b1 = _mm256_unpackhi_epi64(a0, a2);
  const __m256i b2 = _mm256_unpacklo_epi64(a1, a3), b3 = _mm256_unpackhi_epi64(a1, a3);
  const __m256i b4 = _mm256_unpacklo_epi64(a4, a6), b5 = _mm256_unpackhi_epi64(a4, a6);
  const __m256i b6 = _mm256_unpacklo_epi64(a5, a7), b7 = _mm256_unpackhi_epi64(a5, a7);
  // The low halves joined by inserts, which need no shuffle unit.
  m[0] = _mm256_inserti128_si256(b0, _mm256_castsi256_si128(b4), 1);
  m[1] = _mm256_inserti128_si256(b1, _mm256_castsi256_si128(b5), 1);
  m[2] = _mm256_inserti128_si256(b2, _mm256_castsi256_si128(b6), 1);
  m[3] = _mm256_inserti128_si256(b3, _mm256_castsi256_si128(b7), 1);
  m[4] = _mm256_permute2x128_si256(b0, b4, 0x31);
  m[5] = _mm256_permute2x128_si256(b1, b5, 0x31);
  m[6] = _mm256_permute2x128_si256(b2, b6, 0x31);
  m[7] = _mm256_permute2x128_si256(b3, b7, 0x31);
}
#endif

#if defined(__x86_64__)
// SSE2 only (no byte shuffle): the three channels of 16 pixels, 48 bytes of
// interleaved samples at `in`, to ch[0..2]. Each round interleaves the bytes
// of the first and second halves of the three vectors, which moves every
// sample one step towards its channel; after four rounds the samples are
// sorted.
inline void jpeg_split3_sse2(const uint8_t* in, __m128i* ch) {
  __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
  __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32));
  for (int round = 0; round < 4; ++round) {
    const __m128i a2 = _mm_unpacklo_epi8(a, _mm_unpackhi_epi64(b, b));
    const __m128i b2 = _mm_unpacklo_epi8(_mm_unpackhi_epi64(a, a), c);
    const __m128i c2 = _mm_unpacklo_epi8(b, _mm_unpackhi_epi64(c, c));
    a = a2;
    b = b2;
    c = c2;
  }
  ch[0] = a;
  ch[1] = b;
  ch[2] = c;
}

// SSE2 only: 16 samples of each of a, b and c interleaved to 48 bytes at
// `out`. The samples are widened to one 32-bit word a pixel (a, b, c, 0),
// each 64-bit half of four pixels closes its gap, and the 12-byte groups
// are joined by byte shifts.
inline void jpeg_interleave3_sse2(__m128i a, __m128i b, __m128i c, uint8_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i ab_lo = _mm_unpacklo_epi8(a, b), ab_hi = _mm_unpackhi_epi8(a, b);
  const __m128i c_lo = _mm_unpacklo_epi8(c, zero), c_hi = _mm_unpackhi_epi8(c, zero);
  const __m128i px[4] = {_mm_unpacklo_epi16(ab_lo, c_lo), _mm_unpackhi_epi16(ab_lo, c_lo),
                         _mm_unpacklo_epi16(ab_hi, c_hi), _mm_unpackhi_epi16(ab_hi, c_hi)};
  const __m128i first = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
  const __m128i low64 = _mm_set_epi32(0, 0, -1, -1);
  __m128i g[4];  // 12 bytes each: four pixels
  for (int i = 0; i < 4; ++i) {
    // In each 64-bit half: pixel 0's three bytes, then pixel 1's.
    const __m128i six = _mm_or_si128(_mm_and_si128(px[i], first),
                                     _mm_srli_epi64(_mm_andnot_si128(first, px[i]), 8));
    g[i] = _mm_or_si128(_mm_and_si128(six, low64), _mm_srli_si128(_mm_andnot_si128(low64, six), 2));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(g[0], _mm_slli_si128(g[1], 12)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16),
                   _mm_or_si128(_mm_srli_si128(g[1], 4), _mm_slli_si128(g[2], 8)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32),
                   _mm_or_si128(_mm_srli_si128(g[2], 8), _mm_slli_si128(g[3], 4)));
}
#endif

#if defined(__x86_64__)
// The SSE2 form of a row of eight 32-bit lanes: two 128-bit halves.
struct Row2 {
  __m128i lo, hi;  // lanes 0-3 and 4-7
};

inline Row2 add2(Row2 a, Row2 b) { return {_mm_add_epi32(a.lo, b.lo), _mm_add_epi32(a.hi, b.hi)}; }
inline Row2 sub2(Row2 a, Row2 b) { return {_mm_sub_epi32(a.lo, b.lo), _mm_sub_epi32(a.hi, b.hi)}; }

// A 4 x 4 transpose of 32-bit lanes.
inline void jpeg_transpose4_sse2(__m128i& a, __m128i& b, __m128i& c, __m128i& d) {
  const __m128i t0 = _mm_unpacklo_epi32(a, b), t1 = _mm_unpackhi_epi32(a, b);
  const __m128i t2 = _mm_unpacklo_epi32(c, d), t3 = _mm_unpackhi_epi32(c, d);
  a = _mm_unpacklo_epi64(t0, t2);
  b = _mm_unpackhi_epi64(t0, t2);
  c = _mm_unpacklo_epi64(t1, t3);
  d = _mm_unpackhi_epi64(t1, t3);
}

// jpeg_transpose_lanes() on halves: four 4 x 4 transposes, the off-diagonal
// quarters swapped.
inline void jpeg_transpose_sse2(Row2* m) {
  jpeg_transpose4_sse2(m[0].lo, m[1].lo, m[2].lo, m[3].lo);
  jpeg_transpose4_sse2(m[4].hi, m[5].hi, m[6].hi, m[7].hi);
  jpeg_transpose4_sse2(m[0].hi, m[1].hi, m[2].hi, m[3].hi);
  jpeg_transpose4_sse2(m[4].lo, m[5].lo, m[6].lo, m[7].lo);
  for (int i = 0; i < 4; ++i) std::swap(m[i].hi, m[4 + i].lo);
}
#endif
