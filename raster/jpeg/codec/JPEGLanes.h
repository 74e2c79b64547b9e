// What the JPEG codec's AVX2 paths share: whether the processor runs them,
// and the 8 x 8 transpose of 32-bit lanes that turns rows into columns
// between the two passes of a separable transform.
#pragma once

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// True when the processor has AVX2. Read on first use: it may be asked during
// static initialisation, before the processor model is read for other
// constructors.
inline bool jpeg_have_avx2() {
#if defined(__x86_64__)
  static const bool have = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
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
