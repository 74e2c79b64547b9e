#include "raster/jpeg/codec/JPEGForwardPath.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "raster/codec/TamselObject.h"
#include "raster/core/RstCpuClones.h"
#include "raster/jpeg/codec/JPEGCodecContext.h"
#include "raster/jpeg/codec/JPEGEncoder.h"
#include "raster/jpeg/codec/JPEGEntropyEncode.h"
#include "raster/jpeg/codec/JPEGLanes.h"

namespace {

// --- Line input -------------------------------------------------------------

// Repeats the sample before `from` up to `to`.
inline void replicate_edge(uint8_t* row, uint32_t from, uint32_t to) {
  if (from == 0 || from >= to) return;
  std::memset(row + from, row[from - 1], to - from);
}

void line_input_one(JPEGCodecContext* c, const uint8_t* line) {
  JPEGComponentPlane& p = c->planes[0];
  std::memcpy(p.cursor, line, c->width);
  replicate_edge(p.cursor, c->width, p.padded_width);
  p.cursor += p.stride;
}

#if defined(__x86_64__)
// Asks for the input 4 KiB ahead of where the loops below read it: the
// lines come straight from memory, once, and the processor's own
// prefetching alone leaves the conversion waiting for them. One request
// covers 64 bytes; the loops read 48 or 96 a step.
inline void prefetch_ahead(const uint8_t* line) {
  _mm_prefetch(reinterpret_cast<const char*>(line) + 4096, _MM_HINT_T0);
}

// Byte shuffles that split 48 bytes of interleaved samples into 16 of
// each channel: kSplit[3 * chunk + channel] picks, from input chunk 0, 1 or
// 2, the bytes of the channel that lie in it; other bytes are zeroed (0x80).
constexpr auto kSplit = [] {
  struct Masks {
    uint8_t m[9][16];
  } t{};
  for (int chunk = 0; chunk < 3; ++chunk) {
    for (int channel = 0; channel < 3; ++channel) {
      for (int i = 0; i < 16; ++i) {
        const int at = 3 * i + channel;
        t.m[3 * chunk + channel][i] = at / 16 == chunk ? static_cast<uint8_t>(at % 16) : 0x80;
      }
    }
  }
  return t;
}();

// The three channels of 16 pixels (48 bytes at `line`) in ch[0..2].
KRT_JPEG_AVX2 void split_lanes(const uint8_t* line, const __m128i* m, __m128i* ch) {
  const __m128i in0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line));
  const __m128i in1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 16));
  const __m128i in2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 32));
  for (int k = 0; k < 3; ++k) {
    ch[k] = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(in0, m[k]), _mm_shuffle_epi8(in1, m[3 + k])),
                         _mm_shuffle_epi8(in2, m[6 + k]));
  }
}

KRT_JPEG_AVX2 void split_masks(__m128i* m) {
  for (int i = 0; i < 9; ++i) {
    m[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSplit.m[i]));
  }
}

// The split of line_input_three() 16 pixels at a time; returns the pixels
// done (a multiple of 16 not above w).
__attribute__((target("avx2"))) uint32_t split_avx2(const uint8_t* line, uint32_t w, uint8_t* a,
                                                    uint8_t* b, uint8_t* d) {
  __m128i m[9];
  split_masks(m);
  uint32_t x = 0;
  for (; x + 16 <= w; x += 16, line += 48) {
    prefetch_ahead(line);
    __m128i ch[3];
    split_lanes(line, m, ch);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(a + x), ch[0]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(b + x), ch[1]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), ch[2]);
  }
  return x;
}

// The split of line_input_three() in SSE2.
uint32_t split_sse2(const uint8_t* line, uint32_t w, uint8_t* a, uint8_t* b, uint8_t* d) {
  uint32_t x = 0;
  for (; x + 16 <= w; x += 16, line += 48) {
    prefetch_ahead(line);
    __m128i ch[3];
    jpeg_split3_sse2(line, ch);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(a + x), ch[0]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(b + x), ch[1]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), ch[2]);
  }
  return x;
}
#endif

RST_AVX2_CLONES void line_input_three(JPEGCodecContext* c, const uint8_t* line) {
  JPEGComponentPlane* p = c->planes;
  uint8_t* a = p[0].cursor;
  uint8_t* b = p[1].cursor;
  uint8_t* d = p[2].cursor;
  const uint32_t w = c->width;
  uint32_t x = 0;
#if defined(__x86_64__)
  x = jpeg_have_avx2() ? split_avx2(line, w, a, b, d) : split_sse2(line, w, a, b, d);
  line += 3 * size_t{x};
#endif
  for (; x < w; ++x) {
    a[x] = line[0];
    b[x] = line[1];
    d[x] = line[2];
    line += 3;
  }
  for (int k = 0; k < 3; ++k) {
    replicate_edge(p[k].cursor, w, p[k].padded_width);
    p[k].cursor += p[k].stride;
  }
}

// JFIF's RGB to YCbCr conversion (ITU-T T.871 clause 7) in 16-bit fixed
// point, one table per channel and output: Y = 0.299 R + 0.587 G + 0.114 B,
// Cb = -0.168736 R - 0.331264 G + 0.5 B + 128, Cr = 0.5 R - 0.418688 G -
// 0.081312 B + 128, each rounded. The rounding and the offset of 128 are
// folded into the blue tables; Cb and Cr round with one half less one, so
// that a blue or red of 255 stays at 255.
struct RgbToYccTables {
  int32_t ry[256], gy[256], by[256];
  int32_t rcb[256], gcb[256], bcb[256];  // bcb serves as rcr (both 0.5)
  int32_t gcr[256], bcr[256];
};

constexpr int kYccShift = 16;
constexpr int32_t fix(double x) { return static_cast<int32_t>(x * (1 << kYccShift) + 0.5); }

constexpr RgbToYccTables kRgbToYcc = [] {
  RgbToYccTables t{};
  constexpr int32_t half = 1 << (kYccShift - 1);
  constexpr int32_t chroma_offset = (128 << kYccShift) + half - 1;
  for (int32_t i = 0; i < 256; ++i) {
    t.ry[i] = fix(0.29900) * i;
    t.gy[i] = fix(0.58700) * i;
    t.by[i] = fix(0.11400) * i + half;
    t.rcb[i] = -fix(0.16874) * i;
    t.gcb[i] = -fix(0.33126) * i;
    t.bcb[i] = fix(0.50000) * i + chroma_offset;
    t.gcr[i] = -fix(0.41869) * i;
    t.bcr[i] = -fix(0.08131) * i;
  }
  return t;
}();

#if defined(__x86_64__)
// The conversion in 16 x 16-bit multiply-adds: each output is the sum of two
// products of sample pairs, (r, g), (g, b) or (r, b), with factors that fit
// 16 bits (a factor of 0.5 or more is split between the two pairs that hold
// its channel), plus the table's offset, shifted. The same sums as the
// tables', so the same results.
struct YccPairFactors {
  int16_t y_rg[2], y_gb[2];
  int16_t cb_rb[2], cb_gb[2];
  int16_t cr_rg[2], cr_rb[2];
  int32_t y_offset, c_offset;
};

constexpr YccPairFactors kYccPairs = [] {
  const RgbToYccTables& t = kRgbToYcc;
  const auto low = [](int32_t f) { return static_cast<int16_t>(f / 2); };
  const auto high = [](int32_t f) { return static_cast<int16_t>(f - f / 2); };
  const int32_t ry = t.ry[1], gy = t.gy[1], by = t.by[1] - t.by[0];
  const int32_t rcb = t.rcb[1], gcb = t.gcb[1], bcb = t.bcb[1] - t.bcb[0];
  const int32_t gcr = t.gcr[1], bcr = t.bcr[1];
  return YccPairFactors{{static_cast<int16_t>(ry), low(gy)},
                        {high(gy), static_cast<int16_t>(by)},
                        {static_cast<int16_t>(rcb), low(bcb)},
                        {static_cast<int16_t>(gcb), high(bcb)},
                        {low(bcb), static_cast<int16_t>(gcr)},
                        {high(bcb), static_cast<int16_t>(bcr)},
                        t.by[0],
                        t.bcb[0]};
}();

// Every factor is linear in its sample and each split adds up.
static_assert(kRgbToYcc.ry[255] == 255 * kRgbToYcc.ry[1]);
static_assert(kYccPairs.y_rg[1] + kYccPairs.y_gb[0] == kRgbToYcc.gy[1]);
static_assert(kYccPairs.cb_rb[1] + kYccPairs.cb_gb[1] == kRgbToYcc.bcb[1] - kRgbToYcc.bcb[0]);
static_assert(kYccPairs.cr_rg[0] + kYccPairs.cr_rb[0] == kRgbToYcc.bcb[1] - kRgbToYcc.bcb[0]);
static_assert(kYccPairs.y_rg[1] > 0 && kYccPairs.y_gb[0] > 0 && kYccPairs.cb_gb[1] > 0 &&
              kYccPairs.cr_rb[0] > 0);

inline int32_t pair_word(const int16_t* f) {
  return static_cast<int32_t>(static_cast<uint16_t>(f[0]) | uint32_t{static_cast<uint16_t>(f[1])}
                                                                << 16);
}

// p and q times their pairs of factors, plus the offset: the output shifted
// left by kYccShift (16).
KRT_JPEG_AVX2 __m256i ycc_sum_avx2(__m256i p, const int16_t* fp, __m256i q, const int16_t* fq,
                                   __m256i offset) {
  static_assert(kYccShift == 16);
  const __m256i s = _mm256_add_epi32(_mm256_madd_epi16(p, _mm256_set1_epi32(pair_word(fp))),
                                     _mm256_madd_epi16(q, _mm256_set1_epi32(pair_word(fq))));
  return _mm256_add_epi32(s, offset);
}

// 32 pixels' samples r, g, b (bytes; pixels 0-15 in the low 128-bit half,
// 16-31 in the high one) to Y, Cb and Cr (bytes, in the same order) in
// out[0..2]. The samples are widened apart by parity (even pixels by a mask,
// odd ones by a shift), so that each sum of an even pixel and the next odd
// one share a 32-bit lane position; the result, the high 16 bits of each
// sum, is then one blend of the two (the sums are below 2^31 in magnitude,
// so these are the sums shifted, as a saturating pack would give them).
KRT_JPEG_AVX2 void ycc_avx2(__m256i r8, __m256i g8, __m256i b8, __m256i* out) {
  const YccPairFactors& f = kYccPairs;
  const __m256i low_bytes = _mm256_set1_epi16(0x00FF);
  const __m256i y_offset = _mm256_set1_epi32(f.y_offset);
  const __m256i c_offset = _mm256_set1_epi32(f.c_offset);
  // Even pixels by the mask, odd ones by the shift: wide[parity][channel].
  __m256i wide[2][3];
  const __m256i* bytes[3] = {&r8, &g8, &b8};
  for (int i = 0; i < 3; ++i) {
    wide[0][i] = _mm256_and_si256(*bytes[i], low_bytes);
    wide[1][i] = _mm256_srli_epi16(*bytes[i], 8);
  }
  // One half (the first or second eight of each 16 pixels) at a time, to
  // keep few sums alive.
  __m256i words[3][2];
  for (int half = 0; half < 2; ++half) {
    __m256i sums[2][3];
    for (int parity = 0; parity < 2; ++parity) {
      const __m256i r = wide[parity][0], g = wide[parity][1], b = wide[parity][2];
      const __m256i rg = half == 0 ? _mm256_unpacklo_epi16(r, g) : _mm256_unpackhi_epi16(r, g);
      const __m256i gb = half == 0 ? _mm256_unpacklo_epi16(g, b) : _mm256_unpackhi_epi16(g, b);
      const __m256i rb = half == 0 ? _mm256_unpacklo_epi16(r, b) : _mm256_unpackhi_epi16(r, b);
      sums[parity][0] = ycc_sum_avx2(rg, f.y_rg, gb, f.y_gb, y_offset);
      sums[parity][1] = ycc_sum_avx2(rb, f.cb_rb, gb, f.cb_gb, c_offset);
      sums[parity][2] = ycc_sum_avx2(rg, f.cr_rg, rb, f.cr_rb, c_offset);
    }
    for (int k = 0; k < 3; ++k) {
      words[k][half] = _mm256_blend_epi16(_mm256_srli_epi32(sums[0][k], 16), sums[1][k], 0xAA);
    }
  }
  for (int k = 0; k < 3; ++k) out[k] = _mm256_packus_epi16(words[k][0], words[k][1]);
}

// ycc_avx2() in SSE2: eight pixels at a time in each half.
inline void ycc_sse2(__m128i r8, __m128i g8, __m128i b8, __m128i* out) {
  const YccPairFactors& f = kYccPairs;
  const __m128i zero = _mm_setzero_si128();
  const __m128i y_offset = _mm_set1_epi32(f.y_offset);
  const __m128i c_offset = _mm_set1_epi32(f.c_offset);
  const auto sum = [](__m128i p, const int16_t* fp, __m128i q, const int16_t* fq, __m128i offset) {
    const __m128i s = _mm_add_epi32(_mm_madd_epi16(p, _mm_set1_epi32(pair_word(fp))),
                                    _mm_madd_epi16(q, _mm_set1_epi32(pair_word(fq))));
    return _mm_srai_epi32(_mm_add_epi32(s, offset), kYccShift);
  };
  __m128i words[3][2];
  for (int half = 0; half < 2; ++half) {
    const __m128i r = half == 0 ? _mm_unpacklo_epi8(r8, zero) : _mm_unpackhi_epi8(r8, zero);
    const __m128i g = half == 0 ? _mm_unpacklo_epi8(g8, zero) : _mm_unpackhi_epi8(g8, zero);
    const __m128i b = half == 0 ? _mm_unpacklo_epi8(b8, zero) : _mm_unpackhi_epi8(b8, zero);
    const __m128i rg[2] = {_mm_unpacklo_epi16(r, g), _mm_unpackhi_epi16(r, g)};
    const __m128i gb[2] = {_mm_unpacklo_epi16(g, b), _mm_unpackhi_epi16(g, b)};
    const __m128i rb[2] = {_mm_unpacklo_epi16(r, b), _mm_unpackhi_epi16(r, b)};
    words[0][half] = _mm_packs_epi32(sum(rg[0], f.y_rg, gb[0], f.y_gb, y_offset),
                                     sum(rg[1], f.y_rg, gb[1], f.y_gb, y_offset));
    words[1][half] = _mm_packs_epi32(sum(rb[0], f.cb_rb, gb[0], f.cb_gb, c_offset),
                                     sum(rb[1], f.cb_rb, gb[1], f.cb_gb, c_offset));
    words[2][half] = _mm_packs_epi32(sum(rg[0], f.cr_rg, rb[0], f.cr_rb, c_offset),
                                     sum(rg[1], f.cr_rg, rb[1], f.cr_rb, c_offset));
  }
  for (int k = 0; k < 3; ++k) out[k] = _mm_packus_epi16(words[k][0], words[k][1]);
}

// The conversion of line_input_rgb_to_ycc() 32 pixels at a time (then 16):
// the channels are split by byte shuffles and converted in multiply-adds.
// Returns the pixels done (a multiple of 16 not above w).
__attribute__((target("avx2"))) uint32_t rgb_to_ycc_avx2(const uint8_t* line, uint32_t w,
                                                         uint8_t* a, uint8_t* b, uint8_t* d) {
  __m128i m[9];
  split_masks(m);
  __m256i wide[9];
  for (int i = 0; i < 9; ++i) wide[i] = _mm256_broadcastsi128_si256(m[i]);
  uint32_t x = 0;
  for (; x + 32 <= w; x += 32, line += 96) {
    prefetch_ahead(line);
    prefetch_ahead(line + 64);
    // Pixels 0-15 in the low halves, 16-31 in the high ones: the same
    // shuffles split both.
    __m256i in[3], ch[3];
    for (int i = 0; i < 3; ++i) {
      in[i] = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(line + 48 + 16 * i),
                                  reinterpret_cast<const __m128i*>(line + 16 * i));
    }
    for (int k = 0; k < 3; ++k) {
      ch[k] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(in[0], wide[k]),
                                              _mm256_shuffle_epi8(in[1], wide[3 + k])),
                              _mm256_shuffle_epi8(in[2], wide[6 + k]));
    }
    __m256i out[3];
    ycc_avx2(ch[0], ch[1], ch[2], out);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(a + x), out[0]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(b + x), out[1]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), out[2]);
  }
  if (x + 16 <= w) {
    __m128i ch[3];
    split_lanes(line, m, ch);
    __m256i out[3];
    ycc_avx2(_mm256_castsi128_si256(ch[0]), _mm256_castsi128_si256(ch[1]),
             _mm256_castsi128_si256(ch[2]), out);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(a + x), _mm256_castsi256_si128(out[0]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(b + x), _mm256_castsi256_si128(out[1]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm256_castsi256_si128(out[2]));
    x += 16;
  }
  return x;
}

// rgb_to_ycc_avx2() in SSE2: the channels split by unpacking.
uint32_t rgb_to_ycc_sse2(const uint8_t* line, uint32_t w, uint8_t* a, uint8_t* b, uint8_t* d) {
  uint32_t x = 0;
  for (; x + 16 <= w; x += 16, line += 48) {
    prefetch_ahead(line);
    __m128i ch[3], out[3];
    jpeg_split3_sse2(line, ch);
    ycc_sse2(ch[0], ch[1], ch[2], out);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(a + x), out[0]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(b + x), out[1]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), out[2]);
  }
  return x;
}

#endif

void line_input_rgb_to_ycc(JPEGCodecContext* c, const uint8_t* line) {
  JPEGComponentPlane* p = c->planes;
  uint8_t* a = p[0].cursor;
  uint8_t* b = p[1].cursor;
  uint8_t* d = p[2].cursor;
  const RgbToYccTables& t = kRgbToYcc;
  const uint32_t w = c->width;
  uint32_t x = 0;
#if defined(__x86_64__)
  x = jpeg_have_avx2() ? rgb_to_ycc_avx2(line, w, a, b, d) : rgb_to_ycc_sse2(line, w, a, b, d);
  line += 3 * size_t{x};
#endif
  for (; x < w; ++x) {
    const uint8_t r = line[0], g = line[1], bl = line[2];
    a[x] = static_cast<uint8_t>((t.ry[r] + t.gy[g] + t.by[bl]) >> kYccShift);
    b[x] = static_cast<uint8_t>((t.rcb[r] + t.gcb[g] + t.bcb[bl]) >> kYccShift);
    d[x] = static_cast<uint8_t>((t.bcb[r] + t.gcr[g] + t.bcr[bl]) >> kYccShift);
    line += 3;
  }
  for (int k = 0; k < 3; ++k) {
    replicate_edge(p[k].cursor, w, p[k].padded_width);
    p[k].cursor += p[k].stride;
  }
}

// --- Forward DCT ------------------------------------------------------------

// One 8-point transform: x[0], x[step], ... x[7 step] in, out[0],
// out[out_step], ... out[7 out_step] out, each pass rounded to whole
// values. Every value that is multiplied fits 16 bits: inputs of either pass
// stay within 362 in magnitude, their sums and the rounded products below
// 3 400 (bounds that add the largest magnitude of each term; the transform
// test runs the blocks that reach them). So the products are
// 16 x 16 to 32 bits, which the compiler vectorises well; the results are
// those of the same steps in 32 bits.
template <typename In, typename Out>
inline void fdct_1d(const In* x, int step, Out* out, int out_step) {
  using S = int16_t;
  using W = int32_t;
  const W x0 = x[0], x1 = x[step], x2 = x[2 * step], x3 = x[3 * step];
  const W x4 = x[4 * step], x5 = x[5 * step], x6 = x[6 * step], x7 = x[7 * step];
  const S s07 = S(x0 + x7), s34 = S(x3 + x4), s16 = S(x1 + x6), s25 = S(x2 + x5);
  const S d34 = S(x3 - x4), d25 = S(x2 - x5);
  const S e = S(s34 + s07), f = S(s25 + s16), h = S(s16 - s25);
  const W g = W(S(s07 - s34)) * 554;
  const W p = W(S(x0 - x7)) * 522, r = W(S(x1 - x6)) * 615;
  const W P = W(d34) * 2624 + p, R = W(d25) * 921 + r;
  const S u = S((r - W(d25) * 921 + 512) >> 10);
  const W t = W(S((p - W(d34) * 2624 + 512) >> 10)) * 554;
  const W w = W(S((g - W(h) * 1337 + 512) >> 10)) * 724;
  const W m = W(S((P - R + 512) >> 10)) * 724;
  const W n = W(S((t - W(u) * 1337 + 512) >> 10)) * 724;
  const W cc = n + W(u) * 1337 + t;
  out[0] = Out((W(S(f + e)) * 724 + 1024) >> 11);
  out[4 * out_step] = Out((W(S(e - f)) * 724 + 1024) >> 11);
  out[out_step] = Out((cc + R + 1024 + P) >> 11);
  out[3 * out_step] = Out((cc + 1024 + m) >> 11);
  out[2 * out_step] = Out((w + W(h) * 1337 + 1024 + g) >> 11);
  out[5 * out_step] = Out((n + 1024 + m) >> 11);
  out[6 * out_step] = Out((w + 1024) >> 11);
  out[7 * out_step] = Out((n + 1024) >> 11);
}

// The transform of a block held transposed (t[8 x + y] is the sample of row
// y, column x) into `block` in natural order. Each pass runs its eight
// transforms side by side (loops the compiler vectorises): the row
// transforms across the rows of the transposed block, then, after turning
// their result back, the column transforms across the columns.
[[gnu::always_inline]] inline void fdct_transposed(const int16_t* __restrict t,
                                                   int32_t* __restrict block) {
  alignas(16) int16_t r[64];
  alignas(16) int16_t n[64];
  int16_t* __restrict rows = r;
  int16_t* __restrict natural = n;
  for (int y = 0; y < 8; ++y) fdct_1d(t + y, 8, rows + y, 8);
  for (int y = 0; y < 8; ++y) {
    for (int u = 0; u < 8; ++u) natural[8 * y + u] = rows[8 * u + y];
  }
  for (int u = 0; u < 8; ++u) fdct_1d(natural + u, 8, block + u, 8);
}

// Bit k set for each non-zero value of the 64 at `v`. Four 16-bit lanes at
// a time: the top bit of each lane marks a non-zero lane; one multiplication
// gathers the four marks.
inline uint64_t nonzero_mask(const int16_t* v) {
  uint64_t mask = 0;
  for (int w = 0; w < 16; ++w) {
    uint64_t x;
    std::memcpy(&x, v + 4 * w, sizeof x);
    const uint64_t top =
        (((x & 0x7FFF7FFF7FFF7FFFull) + 0x7FFF7FFF7FFF7FFFull) | x) & 0x8000800080008000ull;
    mask |= (((top >> 15) * 0x0000200040008001ull) >> 45 & 0xF) << (4 * w);
  }
  return mask;
}

#if defined(__x86_64__)
// x times c, for x and c within 16 bits (as fdct_1d() multiplies): the low
// half of each lane times c plus the high half times 0, a 16 x 16-bit
// multiply-add that costs less than a 32-bit multiplication.
KRT_JPEG_AVX2 __m256i mul(__m256i x, int32_t c) {
  return _mm256_madd_epi16(x, _mm256_set1_epi32(c));
}
KRT_JPEG_AVX2 __m256i add(__m256i a, __m256i b) { return _mm256_add_epi32(a, b); }
KRT_JPEG_AVX2 __m256i sub(__m256i a, __m256i b) { return _mm256_sub_epi32(a, b); }
// (x + 2^(n-1)) >> n: a value rounded to its n low bits.
template <int N>
KRT_JPEG_AVX2 __m256i round_shift(__m256i x) {
  return _mm256_srai_epi32(_mm256_add_epi32(x, _mm256_set1_epi32(1 << (N - 1))), N);
}

// fdct_1d() on eight transforms side by side, lane j of x[i] being input i
// of transform j: the same steps in 32-bit lanes, so the same results.
KRT_JPEG_AVX2 void fdct_lanes(const __m256i* x, __m256i* out) {
  const __m256i s07 = add(x[0], x[7]), s34 = add(x[3], x[4]);
  const __m256i s16 = add(x[1], x[6]), s25 = add(x[2], x[5]);
  const __m256i d34 = sub(x[3], x[4]), d25 = sub(x[2], x[5]);
  const __m256i e = add(s34, s07), f = add(s25, s16), h = sub(s16, s25);
  const __m256i g = mul(sub(s07, s34), 554);
  const __m256i p = mul(sub(x[0], x[7]), 522), r = mul(sub(x[1], x[6]), 615);
  const __m256i d34m = mul(d34, 2624), d25m = mul(d25, 921);
  const __m256i P = add(d34m, p), R = add(d25m, r);
  const __m256i u = mul(round_shift<10>(sub(r, d25m)), 1337);
  const __m256i t = mul(round_shift<10>(sub(p, d34m)), 554);
  const __m256i hm = mul(h, 1337);
  const __m256i w = mul(round_shift<10>(sub(g, hm)), 724);
  const __m256i m = mul(round_shift<10>(sub(P, R)), 724);
  // n and w carry the outputs' rounding term 1024 into every output they
  // are part of (all but 0 and 4), so it is added twice, not eight times.
  const __m256i half = _mm256_set1_epi32(1024);
  const __m256i n = add(mul(round_shift<10>(sub(t, u)), 724), half);
  const __m256i w1 = add(w, half);
  const __m256i cc = add(add(n, u), t);
  out[0] = _mm256_srai_epi32(add(mul(add(f, e), 724), half), 11);
  out[4] = _mm256_srai_epi32(add(mul(sub(e, f), 724), half), 11);
  out[1] = _mm256_srai_epi32(add(add(cc, R), P), 11);
  out[3] = _mm256_srai_epi32(add(cc, m), 11);
  out[2] = _mm256_srai_epi32(add(add(w1, hm), g), 11);
  out[5] = _mm256_srai_epi32(add(n, m), 11);
  out[6] = _mm256_srai_epi32(w1, 11);
  out[7] = _mm256_srai_epi32(n, 11);
}

// The samples of a block turned into columns while they are bytes (three
// rounds of unpacking: columns 2 i and 2 i + 1 in pairs[i], eight bytes
// each) and level-shifted by flipping their top bit (x - 128 is the signed
// byte x ^ 0x80).
inline void level_shifted_columns(const uint8_t* at, uint32_t stride, __m128i* pairs) {
  __m128i r[8];
  for (int y = 0; y < 8; ++y, at += stride) {
    r[y] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
  }
  for (int i = 0; i < 4; ++i) r[i] = _mm_unpacklo_epi8(r[2 * i], r[2 * i + 1]);
  const __m128i u0 = _mm_unpacklo_epi16(r[0], r[1]), u1 = _mm_unpackhi_epi16(r[0], r[1]);
  const __m128i u2 = _mm_unpacklo_epi16(r[2], r[3]), u3 = _mm_unpackhi_epi16(r[2], r[3]);
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  pairs[0] = _mm_xor_si128(_mm_unpacklo_epi32(u0, u2), flip);
  pairs[1] = _mm_xor_si128(_mm_unpackhi_epi32(u0, u2), flip);
  pairs[2] = _mm_xor_si128(_mm_unpacklo_epi32(u1, u3), flip);
  pairs[3] = _mm_xor_si128(_mm_unpackhi_epi32(u1, u3), flip);
}

// The coefficients a[v] (row v, lane u) quantised as jpeg_quantise_block()
// does, in 16-bit lanes, two rows at a time, with the division table's
// words (the coefficients fit 16 bits); a[0..3] are overwritten. Returns the
// mask of non-zero positions.
KRT_JPEG_AVX2 uint64_t quantise_lanes_avx2(__m256i* a, const int32_t* division, int16_t* natural) {
  const int32_t dc = _mm256_cvtsi256_si32(a[0]);
  const auto* words = reinterpret_cast<const int16_t*>(division + kJPEGDivisionWords);
  const __m256i limit = _mm256_set1_epi16(kJPEGCoefficientLimit);
  const __m256i ac_limit = _mm256_set1_epi16(kJPEGMaxAC);
  const __m256i zero = _mm256_setzero_si256();
  uint64_t zeros = 0;
  for (int v = 0; v < 8; v += 2) {
    // Packing works within 128-bit halves: put the two rows back in order.
    const __m256i rows = _mm256_permute4x64_epi64(_mm256_packs_epi32(a[v], a[v + 1]), 0xD8);
    const __m256i reciprocal = _mm256_loadu_si256(
        reinterpret_cast<const __m256i*>(words + kJPEGDivisionReciprocalWords + 8 * v));
    const __m256i scale = _mm256_loadu_si256(
        reinterpret_cast<const __m256i*>(words + kJPEGDivisionScaleWords + 8 * v));
    const __m256i rounding = _mm256_loadu_si256(
        reinterpret_cast<const __m256i*>(words + kJPEGDivisionRoundingWords + 8 * v));
    const __m256i n = _mm256_slli_epi16(
        _mm256_add_epi16(_mm256_min_epi16(_mm256_abs_epi16(rows), limit), rounding),
        kJPEGLaneDivisorShift);
    const __m256i quotient =
        _mm256_min_epi16(_mm256_mulhi_epu16(_mm256_mulhi_epu16(n, reciprocal), scale), ac_limit);
    const __m256i q = _mm256_sign_epi16(quotient, rows);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(natural + 8 * v), q);
    a[v >> 1] = _mm256_cmpeq_epi16(q, zero);  // a[0..3] are free now
  }
  for (int half = 0; half < 2; ++half) {
    // Bytes of rows 4 half + (0, 2, 1, 3) to (0, 1, 2, 3).
    const __m256i bytes =
        _mm256_permute4x64_epi64(_mm256_packs_epi16(a[2 * half], a[2 * half + 1]), 0xD8);
    zeros |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(bytes))} << (32 * half);
  }
  natural[0] = static_cast<int16_t>(jpeg_quantise(division, 0, dc));
  return (~zeros & ~uint64_t{1}) | (natural[0] != 0 ? 1 : 0);
}

// jpeg_transform_block() in AVX2: the rows of samples are turned into
// columns for the row transforms, back for the column transforms, whose
// results are the rows of coefficients, which are quantised in place.
__attribute__((target("avx2"))) uint64_t transform_block_avx2(const uint8_t* at, uint32_t stride,
                                                              const int32_t* division,
                                                              int16_t* natural) {
  __m256i a[8], b[8];
  __m128i pairs[4];
  level_shifted_columns(at, stride, pairs);
  for (int i = 0; i < 4; ++i) {
    a[2 * i] = _mm256_cvtepi8_epi32(pairs[i]);  // a[x]: column x, lane y
    a[2 * i + 1] = _mm256_cvtepi8_epi32(_mm_unpackhi_epi64(pairs[i], pairs[i]));
  }
  fdct_lanes(a, b);         // b[u]: coefficient u of each row, lane y
  jpeg_transpose_lanes(b);  // b[y]: row y, lane u
  fdct_lanes(b, a);         // a[v]: row v of the coefficients, lane u
  return quantise_lanes_avx2(a, division, natural);
}

// quantise_lanes_avx2() of 64 coefficients in 16 bits, natural order.
__attribute__((target("avx2"))) uint64_t quantise_block_avx2(const int16_t* coefficients,
                                                             const int32_t* division,
                                                             int16_t* natural) {
  __m256i a[8];
  for (int v = 0; v < 8; ++v) {
    a[v] = _mm256_cvtepi16_epi32(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + 8 * v)));
  }
  return quantise_lanes_avx2(a, division, natural);
}

// fdct_lanes() in SSE2, on rows held in halves: the multiplications are the
// same 16 x 16-bit multiply-adds.
inline Row2 mul2(Row2 x, int32_t c) {
  const __m128i k = _mm_set1_epi32(c);
  return {_mm_madd_epi16(x.lo, k), _mm_madd_epi16(x.hi, k)};
}
template <int N>
inline Row2 shift2(Row2 x) {
  return {_mm_srai_epi32(x.lo, N), _mm_srai_epi32(x.hi, N)};
}
template <int N>
inline Row2 round_shift2(Row2 x) {
  const __m128i half = _mm_set1_epi32(1 << (N - 1));
  return {_mm_srai_epi32(_mm_add_epi32(x.lo, half), N),
          _mm_srai_epi32(_mm_add_epi32(x.hi, half), N)};
}

void fdct_sse2(const Row2* x, Row2* out) {
  const Row2 s07 = add2(x[0], x[7]), s34 = add2(x[3], x[4]);
  const Row2 s16 = add2(x[1], x[6]), s25 = add2(x[2], x[5]);
  const Row2 d34 = sub2(x[3], x[4]), d25 = sub2(x[2], x[5]);
  const Row2 e = add2(s34, s07), f = add2(s25, s16), h = sub2(s16, s25);
  const Row2 g = mul2(sub2(s07, s34), 554);
  const Row2 p = mul2(sub2(x[0], x[7]), 522), r = mul2(sub2(x[1], x[6]), 615);
  const Row2 d34m = mul2(d34, 2624), d25m = mul2(d25, 921);
  const Row2 P = add2(d34m, p), R = add2(d25m, r);
  const Row2 u = mul2(round_shift2<10>(sub2(r, d25m)), 1337);
  const Row2 t = mul2(round_shift2<10>(sub2(p, d34m)), 554);
  const Row2 hm = mul2(h, 1337);
  const Row2 w = mul2(round_shift2<10>(sub2(g, hm)), 724);
  const Row2 m = mul2(round_shift2<10>(sub2(P, R)), 724);
  // The rounding term 1024 rides on n and w, as in fdct_lanes().
  const Row2 half = {_mm_set1_epi32(1024), _mm_set1_epi32(1024)};
  const Row2 n = add2(mul2(round_shift2<10>(sub2(t, u)), 724), half);
  const Row2 w1 = add2(w, half);
  const Row2 cc = add2(add2(n, u), t);
  out[0] = shift2<11>(add2(mul2(add2(f, e), 724), half));
  out[4] = shift2<11>(add2(mul2(sub2(e, f), 724), half));
  out[1] = shift2<11>(add2(add2(cc, R), P));
  out[3] = shift2<11>(add2(cc, m));
  out[2] = shift2<11>(add2(add2(w1, hm), g));
  out[5] = shift2<11>(add2(n, m));
  out[6] = shift2<11>(w1);
  out[7] = shift2<11>(n);
}

// Eight signed bytes to 32-bit lanes.
inline Row2 widen_bytes(__m128i bytes) {
  const __m128i words = _mm_srai_epi16(_mm_unpacklo_epi8(bytes, bytes), 8);
  return {_mm_srai_epi32(_mm_unpacklo_epi16(words, words), 16),
          _mm_srai_epi32(_mm_unpackhi_epi16(words, words), 16)};
}

// quantise_lanes_avx2() in SSE2, one row of the block at a time, whose
// absolute value and sign come from the row's sign mask (a zero coefficient
// quantises to zero either way).
inline uint64_t quantise_lanes_sse2(const Row2* a, const int32_t* division, int16_t* natural) {
  const int32_t dc = _mm_cvtsi128_si32(a[0].lo);
  const auto* words = reinterpret_cast<const int16_t*>(division + kJPEGDivisionWords);
  const __m128i limit = _mm_set1_epi16(kJPEGCoefficientLimit);
  const __m128i ac_limit = _mm_set1_epi16(kJPEGMaxAC);
  const __m128i zero = _mm_setzero_si128();
  __m128i is_zero[8];
  for (int v = 0; v < 8; ++v) {
    const __m128i row = _mm_packs_epi32(a[v].lo, a[v].hi);
    const __m128i sign = _mm_srai_epi16(row, 15);
    const __m128i magnitude = _mm_sub_epi16(_mm_xor_si128(row, sign), sign);
    const auto table = reinterpret_cast<const __m128i*>(words + 8 * v);
    const __m128i n =
        _mm_slli_epi16(_mm_add_epi16(_mm_min_epi16(magnitude, limit),
                                     _mm_loadu_si128(table + kJPEGDivisionRoundingWords / 8)),
                       kJPEGLaneDivisorShift);
    const __m128i reciprocal =
        _mm_mulhi_epu16(n, _mm_loadu_si128(table + kJPEGDivisionReciprocalWords / 8));
    const __m128i quotient = _mm_min_epi16(
        _mm_mulhi_epu16(reciprocal, _mm_loadu_si128(table + kJPEGDivisionScaleWords / 8)),
        ac_limit);
    const __m128i q = _mm_sub_epi16(_mm_xor_si128(quotient, sign), sign);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(natural + 8 * v), q);
    is_zero[v] = _mm_cmpeq_epi16(q, zero);
  }
  uint64_t zeros = 0;
  for (int v = 0; v < 8; v += 2) {
    const __m128i bytes = _mm_packs_epi16(is_zero[v], is_zero[v + 1]);
    zeros |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(bytes))} << (8 * v);
  }
  natural[0] = static_cast<int16_t>(jpeg_quantise(division, 0, dc));
  return (~zeros & ~uint64_t{1}) | (natural[0] != 0 ? 1 : 0);
}

// transform_block_avx2() in SSE2: the same steps.
uint64_t transform_block_sse2(const uint8_t* at, uint32_t stride, const int32_t* division,
                              int16_t* natural) {
  Row2 a[8], b[8];
  __m128i pairs[4];
  level_shifted_columns(at, stride, pairs);
  for (int i = 0; i < 4; ++i) {
    a[2 * i] = widen_bytes(pairs[i]);  // a[x]: column x, lane y
    a[2 * i + 1] = widen_bytes(_mm_unpackhi_epi64(pairs[i], pairs[i]));
  }
  fdct_sse2(a, b);         // b[u]: coefficient u of each row, lane y
  jpeg_transpose_sse2(b);  // b[y]: row y, lane u
  fdct_sse2(b, a);         // a[v]: row v of the coefficients, lane u
  return quantise_lanes_sse2(a, division, natural);
}

// quantise_lanes_sse2() of 64 coefficients in 16 bits, natural order.
uint64_t quantise_block_sse2(const int16_t* coefficients, const int32_t* division,
                             int16_t* natural) {
  Row2 a[8];
  for (int v = 0; v < 8; ++v) {
    const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + 8 * v));
    a[v] = {_mm_srai_epi32(_mm_unpacklo_epi16(words, words), 16),
            _mm_srai_epi32(_mm_unpackhi_epi16(words, words), 16)};
  }
  return quantise_lanes_sse2(a, division, natural);
}
#endif

#if defined(__x86_64__)
// The 2 x 2 averages of rows `src` and `src2` into `dst`, 16 at a time, as
// the plain loop makes them; returns how many were made. `dst` may be `src`:
// each step reads its samples before it writes below them.
__attribute__((target("avx2"))) uint32_t average_2x2_avx2(const uint8_t* src, const uint8_t* src2,
                                                          uint8_t* dst, uint32_t width) {
  const __m256i ones = _mm256_set1_epi8(1);
  uint32_t x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * x));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src2 + 2 * x));
    const __m256i sum =
        _mm256_add_epi16(_mm256_maddubs_epi16(a, ones), _mm256_maddubs_epi16(b, ones));
    const __m256i average = _mm256_srli_epi16(sum, 2);
    const __m256i bytes = _mm256_packus_epi16(average, average);
    // The two halves' eight averages to the low 16 bytes.
    const __m256i packed = _mm256_permute4x64_epi64(bytes, 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm256_castsi256_si128(packed));
  }
  return x;
}

// Every second sample of `src` into `dst`, 32 at a time; returns how many
// were taken. `dst` may be `src`, as for average_2x2_avx2().
__attribute__((target("avx2"))) uint32_t decimate_2_avx2(const uint8_t* src, uint8_t* dst,
                                                         uint32_t width) {
  const __m256i low = _mm256_set1_epi16(0x00FF);
  uint32_t x = 0;
  for (; x + 32 <= width; x += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * x));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * x + 32));
    const __m256i bytes = _mm256_packus_epi16(_mm256_and_si256(a, low), _mm256_and_si256(b, low));
    // Packing works within 128-bit halves: put the four quarters in order.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), _mm256_permute4x64_epi64(bytes, 0xD8));
  }
  return x;
}
#endif

const bool kHaveAvx2 = jpeg_have_avx2();

}  // namespace

// --- Quantisation tables ----------------------------------------------------

float jpeg_quality_factor(int32_t q) {
  if (q > 0) return static_cast<float>(q) * 0.125f;
  // In 64 bits: minus the most negative word is still a number.
  return 2.0f - static_cast<float>(-2 * int64_t{q}) / 100.0f;
}

int32_t jpeg_scale_quant_value(int32_t base, float factor) {
  // Limited before the conversion so that no value is out of range for it.
  const float v = std::clamp(static_cast<float>(base) * factor + 0.5f, 1.0f, 255.0f);
  return static_cast<int32_t>(v);
}

int32_t jpeg_prepare_quant_tables(JPEGCodecContext* c, int32_t quality_word,
                                  const int32_t* luminance, const int32_t* chrominance) {
  const int count = c->component_count == 1 ? 1 : 2;
  c->quant_tables = new (std::nothrow) JPEGQuantTable[count]();
  if (!c->quant_tables) return kJPEGNoMemory;
  c->quant_table_count = count;
  const float f = jpeg_quality_factor(quality_word);
  for (int i = 0; i < count; ++i) {
    JPEGQuantTable& t = c->quant_tables[i];
    const int32_t* base = i == 0 ? luminance : chrominance;
    for (int k = 0; k < 64; ++k) t.values[k] = jpeg_scale_quant_value(base[k], f);
    t.division = new (std::nothrow) int32_t[kJPEGDivisionEntries];
    if (!t.division) return kJPEGNoMemory;  // the context frees what was made
    uint16_t words[192];
    for (int k = 0; k < 64; ++k) {
      const int32_t q = t.values[k];
      t.division[k] = ((int32_t{1} << kJPEGDivisionShift) + q - 1) / q;
      t.division[64 + k] = q >> 1;
      // The lanes' reciprocal of D = 8 Q and their scale, 2^s < D <= 2^(s+1).
      const int32_t d = q << kJPEGLaneDivisorShift;
      int s = 0;
      while ((int32_t{2} << s) < d) ++s;
      words[kJPEGDivisionReciprocalWords + k] =
          static_cast<uint16_t>(((int64_t{1} << (16 + s)) + d - 1) / d);
      words[kJPEGDivisionScaleWords + k] = static_cast<uint16_t>(1 << (16 - s));
      words[kJPEGDivisionRoundingWords + k] = static_cast<uint16_t>(t.division[64 + k]);
    }
    std::memcpy(t.division + kJPEGDivisionWords, words, sizeof words);
  }
  for (int k = 0; k < 3; ++k) c->quant_selector[k] = k == 0 ? 0 : 1;
  c->quant_record[0] = &c->quant_tables[0];
  c->quant_record[1] = &c->quant_tables[count - 1];
  return 1;
}

void rstSetJPEGQuantTables(JPEGEncoderHeader* record, const int32_t* luminance,
                           const int32_t* chrominance) {
  if (!record) return;
  if (luminance) std::copy(luminance, luminance + 64, record->luminance.begin());
  if (chrominance) std::copy(chrominance, chrominance + 64, record->chrominance.begin());
}

void rstResetJPEGQuantTables(JPEGEncoderHeader* record) {
  if (!record) return;
  record->luminance = kJPEGAnnexKLuminance;
  record->chrominance = kJPEGAnnexKChrominance;
}

// --- Planes -----------------------------------------------------------------

int32_t jpeg_choose_line_input(JPEGCodecContext* c) {
  if (c->component_count == 1) {
    c->line_input = &line_input_one;
  } else if (c->component_count == 3) {
    const bool convert =
        c->spare_flag != 0 && (c->format & 0xFFFF) == static_cast<uint32_t>(TamselColorCode::kRGB);
    c->line_input = convert ? &line_input_rgb_to_ycc : &line_input_three;
  } else {
    return kJPEGBadData;
  }
  return 1;
}

int32_t jpeg_complete_row(JPEGCodecContext* c) {
  const int32_t rows = static_cast<int32_t>(c->planes[0].rows);
  const int32_t gathered = c->rows_left;
  if (gathered <= 0 || gathered >= rows) return 0;
  for (int k = 0; k < c->loop_component_count; ++k) {
    JPEGComponentPlane& p = c->planes[k];
    const uint8_t* last = p.cursor - p.stride;
    for (int32_t i = gathered; i < rows; ++i) {
      std::memcpy(p.cursor, last, p.padded_width);
      p.cursor += p.stride;
    }
  }
  return rows - gathered;
}

// --- Down-sampling ----------------------------------------------------------

void jpeg_decimate(const JPEGPlaneDescriptor& in, JPEGPlaneDescriptor* out, int h, int v,
                   uint32_t width, uint32_t height) {
  uint8_t* dst = in.position;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* src = in.position + size_t{y} * v * in.stride;
    uint32_t x = 0;
#if defined(__x86_64__)
    if (h == 2 && kHaveAvx2) x = decimate_2_avx2(src, dst, width);
#endif
    for (; x < width; ++x) dst[x] = src[size_t{x} * h];
    dst += width;
  }
  *out = {width, height, width, in.position};
}

namespace {

RST_AVX2_CLONES void average_block_cloned(const JPEGPlaneDescriptor& in, JPEGPlaneDescriptor* out,
                                          int h, int v, uint32_t width, uint32_t height) {
  // h x h blocks sum to a power of four (shift h: 2 for 2 x 2, 4 for 4 x 4);
  // the unequal blocks (2 x 4, 4 x 2) hold eight samples.
  const int shift = h == v ? h : 3;
  uint8_t* dst = in.position;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* src = in.position + size_t{y} * v * in.stride;
    if (h == 2 && v == 2) {
      const uint8_t* src2 = src + in.stride;
      uint32_t x = 0;
#if defined(__x86_64__)
      if (kHaveAvx2) x = average_2x2_avx2(src, src2, dst, width);
#endif
      for (; x < width; ++x) {
        dst[x] = static_cast<uint8_t>(
            (uint32_t{src[2 * x]} + src[2 * x + 1] + src2[2 * x] + src2[2 * x + 1]) >> 2);
      }
    } else {
      for (uint32_t x = 0; x < width; ++x) {
        uint32_t sum = 0;
        for (int j = 0; j < v; ++j) {
          const uint8_t* s = src + size_t(j) * in.stride + size_t{x} * h;
          for (int i = 0; i < h; ++i) sum += s[i];
        }
        dst[x] = static_cast<uint8_t>(sum >> shift);
      }
    }
    dst += width;
  }
  *out = {width, height, width, in.position};
}

}  // namespace

void jpeg_average_block(const JPEGPlaneDescriptor& in, JPEGPlaneDescriptor* out, int h, int v,
                        uint32_t width, uint32_t height) {
  average_block_cloned(in, out, h, v, width, height);
}

void jpeg_average_h(const JPEGPlaneDescriptor& in, JPEGPlaneDescriptor* out, int h, int,
                    uint32_t width, uint32_t height) {
  const int shift = h >> 1;
  uint8_t* dst = in.position;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* src = in.position + size_t{y} * in.stride;
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t sum = 0;
      for (int i = 0; i < h; ++i) sum += src[size_t{x} * h + i];
      dst[x] = static_cast<uint8_t>(sum >> shift);
    }
    dst += width;
  }
  *out = {width, height, width, in.position};
}

void jpeg_average_rows(const JPEGPlaneDescriptor& in, JPEGPlaneDescriptor* out, int, int v,
                       uint32_t width, uint32_t height) {
  const int shift = v >> 1;
  uint8_t* dst = in.position;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* src = in.position + size_t{y} * v * in.stride;
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t sum = 0;
      for (int j = 0; j < v; ++j) sum += src[size_t(j) * in.stride + x];
      dst[x] = static_cast<uint8_t>(sum >> shift);
    }
    dst += width;
  }
  *out = {width, height, width, in.position};
}

void jpeg_choose_downsamplers(JPEGCodecContext* c) {
  const bool decimate = c->downsampling_method == 0 || c->downsampling_method == 2;
  for (int k = 0; k < 3; ++k) {
    c->resampler[k] = nullptr;
    if (k >= c->component_count) continue;
    const int h = c->h_ratio[k], v = c->v_ratio[k];
    JPEGResampler r = nullptr;
    if (h > 1 && h == v) {
      r = decimate ? &jpeg_decimate : &jpeg_average_block;
    } else if (h > 1 && v == 1) {
      r = decimate ? &jpeg_decimate : &jpeg_average_h;
    } else if (h == 1 && v > 1) {
      r = &jpeg_average_rows;
    } else if (h > 1 && v > 1) {
      r = &jpeg_average_block;
    }
    c->resampler[k] = r;
    c->resampler_width[k] = static_cast<uint32_t>(c->mcu_width[k] * c->mcus_per_row);
    c->resampler_height[k] = static_cast<uint32_t>(c->mcu_height[k]);
  }
}

// --- Blocks -----------------------------------------------------------------

void jpeg_extract_block(const uint8_t* at, uint32_t stride, int32_t* block) {
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) block[y * 8 + x] = int32_t{at[x]} - 128;
    at += stride;
  }
}

void jpeg_forward_dct(int32_t* block) {
  alignas(16) int16_t t[64];
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) t[8 * x + y] = static_cast<int16_t>(block[8 * y + x]);
  }
  fdct_transposed(t, block);
}

namespace {

// Built also for AVX2, picked when the processor has it: the same
// arithmetic, in wider and fewer instructions.
RST_AVX2_CLONES void forward_block_cloned(const uint8_t* at, uint32_t stride, int32_t* block) {
  alignas(16) int16_t t[64];
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) t[8 * x + y] = static_cast<int16_t>(at[x] - 128);
    at += stride;
  }
  fdct_transposed(t, block);
}

}  // namespace

void jpeg_forward_block(const uint8_t* at, uint32_t stride, int32_t* block) {
  forward_block_cloned(at, stride, block);
}

uint64_t jpeg_quantise_block(const int32_t* block, const int32_t* division, int16_t* natural) {
  for (int i = 0; i < 64; ++i) {
    const int32_t v = block[i];
    const int32_t sign = v >> 31;
    int32_t a = (v ^ sign) - sign;
    a = a < kJPEGCoefficientLimit ? a : kJPEGCoefficientLimit;
    int32_t q = ((a + division[64 + i]) * division[i]) >> kJPEGDivisionShift;
    q = q < kJPEGMaxAC ? q : kJPEGMaxAC;
    natural[i] = static_cast<int16_t>((q ^ sign) - sign);
  }
  natural[0] = static_cast<int16_t>(jpeg_quantise(division, 0, block[0]));
  return nonzero_mask(natural);
}

uint64_t jpeg_transform_block(const uint8_t* at, uint32_t stride, const int32_t* division,
                              int16_t* natural) {
#if defined(__x86_64__)
  return kHaveAvx2 ? transform_block_avx2(at, stride, division, natural)
                   : transform_block_sse2(at, stride, division, natural);
#else
  return jpeg_transform_block_on(JPEGLanes::kPlain, at, stride, division, natural);
#endif
}

bool jpeg_lanes_available(JPEGLanes lanes) {
#if defined(__x86_64__)
  __builtin_cpu_init();
  return lanes != JPEGLanes::kAvx2 || __builtin_cpu_supports("avx2") != 0;
#else
  return lanes == JPEGLanes::kPlain;
#endif
}

uint64_t jpeg_transform_block_on(JPEGLanes lanes, const uint8_t* at, uint32_t stride,
                                 const int32_t* division, int16_t* natural) {
#if defined(__x86_64__)
  if (lanes == JPEGLanes::kAvx2) return transform_block_avx2(at, stride, division, natural);
  if (lanes == JPEGLanes::kSse2) return transform_block_sse2(at, stride, division, natural);
#endif
  alignas(32) int32_t block[64];
  forward_block_cloned(at, stride, block);
  return jpeg_quantise_block(block, division, natural);
}

uint64_t jpeg_quantise_block_on(JPEGLanes lanes, const int16_t* coefficients,
                                const int32_t* division, int16_t* natural) {
#if defined(__x86_64__)
  if (lanes == JPEGLanes::kAvx2) return quantise_block_avx2(coefficients, division, natural);
  if (lanes == JPEGLanes::kSse2) return quantise_block_sse2(coefficients, division, natural);
#endif
  int32_t block[64];
  std::copy_n(coefficients, 64, block);
  return jpeg_quantise_block(block, division, natural);
}
