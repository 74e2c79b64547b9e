#include "raster/jpeg/codec/JPEGInverseDCT.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "raster/jpeg/codec/JPEGCodecContext.h"
#include "raster/jpeg/codec/JPEGCodecTables.h"
#include "raster/jpeg/codec/JPEGLanes.h"

namespace {

// Constants of the scaled transform in units of 1/256: sqrt(2),
// 2 cos(pi/8), sqrt(2) (1 + cos(3pi/8)) ... as in the AAN factorisation.
constexpr int64_t kFix1_414213562 = 362;
constexpr int64_t kFix1_847759065 = 473;
constexpr int64_t kFix2_613125930 = 669;
constexpr int64_t kFix1_082392200 = 277;

// All arithmetic runs in 64 bits: a quantised coefficient (16 bits) times a
// multiplier (at most 2^19 for 16-bit preset tables) and the transform's
// sums stay far inside that range, whatever a stream holds.
inline int64_t mul(int64_t x, int64_t c) { return (x * c) >> 8; }

// One 8-point pass of the scaled transform.
inline void aan_1d(int64_t d0, int64_t d1, int64_t d2, int64_t d3, int64_t d4, int64_t d5,
                   int64_t d6, int64_t d7, int64_t* r) {
  const int64_t t10 = d0 + d4, t11 = d0 - d4;
  const int64_t t13 = d2 + d6;
  const int64_t t12 = mul(d2 - d6, kFix1_414213562) - t13;
  const int64_t e0 = t10 + t13, e3 = t10 - t13, e1 = t11 + t12, e2 = t11 - t12;
  const int64_t z13 = d5 + d3, z10 = d5 - d3, z11 = d1 + d7, z12 = d1 - d7;
  const int64_t o7 = z11 + z13;
  const int64_t z5 = mul(z10 + z12, kFix1_847759065);
  const int64_t o6 = mul(z10, -kFix2_613125930) + z5 - o7;
  const int64_t o5 = mul(z11 - z13, kFix1_414213562) - o6;
  const int64_t o4 = mul(z12, kFix1_082392200) - z5 + o5;
  r[0] = e0 + o7;
  r[7] = e0 - o7;
  r[1] = e1 + o6;
  r[6] = e1 - o6;
  r[2] = e2 + o5;
  r[5] = e2 - o5;
  r[4] = e3 + o4;
  r[3] = e3 - o4;
}

// The full transform: `in(k)` gives the prepared coefficient at natural
// position k, `zero(col)` whether rows 1 to 7 of a column are all zero;
// `out` receives the 64 outputs before the level shift. Pass 1 works on
// columns, pass 2 on rows and scales by 1/32 (arithmetic shift, no
// rounding). The multipliers carry 2 fraction bits, the precision of the
// common fast integer transform, whose outputs this one reproduces. With
// `sparse`, only the top-left 4 x 4 coefficients may be non-zero.
template <bool sparse = false, class In, class Zero>
inline void aan(In in, Zero zero, int32_t* out) {
  int64_t ws[64];
  for (int col = 0; col < 8; ++col) {
    if (sparse && col >= 4) {
      for (int r = 0; r < 8; ++r) ws[8 * r + col] = 0;
      continue;
    }
    if (zero(col)) {
      const int64_t d0 = in(col);
      for (int r = 0; r < 8; ++r) ws[8 * r + col] = d0;
      continue;
    }
    const int64_t d0 = in(col), d1 = in(8 + col), d2 = in(16 + col), d3 = in(24 + col);
    const int64_t d4 = sparse ? 0 : in(32 + col), d5 = sparse ? 0 : in(40 + col);
    const int64_t d6 = sparse ? 0 : in(48 + col), d7 = sparse ? 0 : in(56 + col);
    int64_t r[8];
    aan_1d(d0, d1, d2, d3, d4, d5, d6, d7, r);
    for (int i = 0; i < 8; ++i) ws[8 * i + col] = r[i];
  }
  for (int row = 0; row < 8; ++row) {
    const int64_t* w = ws + 8 * row;
    int32_t* o = out + 8 * row;
    const int64_t d0 = w[0];
    if ((w[1] | w[2] | w[3] | (sparse ? 0 : w[4] | w[5] | w[6] | w[7])) == 0) {
      const auto v = static_cast<int32_t>(d0 >> 5);
      for (int i = 0; i < 8; ++i) o[i] = v;
      continue;
    }
    const int64_t d1 = w[1], d2 = w[2], d3 = w[3];
    const int64_t d4 = sparse ? 0 : w[4], d5 = sparse ? 0 : w[5];
    const int64_t d6 = sparse ? 0 : w[6], d7 = sparse ? 0 : w[7];
    int64_t r[8];
    aan_1d(d0, d1, d2, d3, d4, d5, d6, d7, r);
    for (int i = 0; i < 8; ++i) o[i] = static_cast<int32_t>(r[i] >> 5);
  }
}

// The transform of quantised coefficients with their multipliers.
template <bool sparse = false>
inline void aan_coef(const int16_t* coef, const int32_t* mult, int32_t* out) {
  aan<sparse>([&](int k) { return int64_t{coef[k]} * mult[k]; },
              [&](int col) {
                return (coef[8 + col] | coef[16 + col] | coef[24 + col] | coef[32 + col] |
                        coef[40 + col] | coef[48 + col] | coef[56 + col]) == 0;
              },
              out);
}

// The full transform on eight columns, then eight rows, at once in 32-bit
// lanes, where the processor has AVX2. Exact for every conforming stream:
// its dequantised coefficients stay far inside +-32767, the bound that keeps
// every product and sum of both passes inside 32 bits; a damaged stream's
// larger values are clamped to it. Multipliers above 4095 (16-bit preset
// tables) take the 64-bit path.
constexpr int32_t kLaneInputLimit = 32767;
constexpr int32_t kLaneMultiplierLimit = 4095;
constexpr int32_t kLaneCoefficientLimit = 4096;

#if defined(__x86_64__)
KRT_JPEG_AVX2 __m256i lane_mul(__m256i x, int32_t c) {
  return _mm256_srai_epi32(_mm256_mullo_epi32(x, _mm256_set1_epi32(c)), 8);
}

KRT_JPEG_AVX2 void aan_lanes(const __m256i* d, __m256i* r) {
  const __m256i t10 = _mm256_add_epi32(d[0], d[4]), t11 = _mm256_sub_epi32(d[0], d[4]);
  const __m256i t13 = _mm256_add_epi32(d[2], d[6]);
  const __m256i t12 =
      _mm256_sub_epi32(lane_mul(_mm256_sub_epi32(d[2], d[6]), kFix1_414213562), t13);
  const __m256i e0 = _mm256_add_epi32(t10, t13), e3 = _mm256_sub_epi32(t10, t13);
  const __m256i e1 = _mm256_add_epi32(t11, t12), e2 = _mm256_sub_epi32(t11, t12);
  const __m256i z13 = _mm256_add_epi32(d[5], d[3]), z10 = _mm256_sub_epi32(d[5], d[3]);
  const __m256i z11 = _mm256_add_epi32(d[1], d[7]), z12 = _mm256_sub_epi32(d[1], d[7]);
  const __m256i o7 = _mm256_add_epi32(z11, z13);
  const __m256i z5 = lane_mul(_mm256_add_epi32(z10, z12), kFix1_847759065);
  const __m256i o6 = _mm256_sub_epi32(_mm256_add_epi32(lane_mul(z10, -kFix2_613125930), z5), o7);
  const __m256i o5 = _mm256_sub_epi32(lane_mul(_mm256_sub_epi32(z11, z13), kFix1_414213562), o6);
  const __m256i o4 = _mm256_add_epi32(_mm256_sub_epi32(lane_mul(z12, kFix1_082392200), z5), o5);
  r[0] = _mm256_add_epi32(e0, o7);
  r[7] = _mm256_sub_epi32(e0, o7);
  r[1] = _mm256_add_epi32(e1, o6);
  r[6] = _mm256_sub_epi32(e1, o6);
  r[2] = _mm256_add_epi32(e2, o5);
  r[5] = _mm256_sub_epi32(e2, o5);
  r[4] = _mm256_add_epi32(e3, o4);
  r[3] = _mm256_sub_epi32(e3, o4);
}

// True when every multiplier of the table is one the lanes take.
KRT_JPEG_AVX2 bool lane_multipliers(const int32_t* mult) {
  const __m256i limit = _mm256_set1_epi32(kLaneMultiplierLimit);
  __m256i big = _mm256_setzero_si256();
  for (int k = 0; k < 8; ++k) {
    big = _mm256_or_si256(
        big, _mm256_cmpgt_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(mult + 8 * k)),
                                limit));
  }
  return _mm256_testz_si256(big, big) != 0;
}

// The dequantised coefficients of a block, row k in d[k], clamped as in
// idct_8x8_avx2; with `rows` below 8, only the first rows.
KRT_JPEG_AVX2 void lane_dequantise(const int16_t* coef, const int32_t* mult, __m256i* d,
                                   int rows = 8) {
  const __m256i coef_hi = _mm256_set1_epi32(kLaneCoefficientLimit);
  const __m256i coef_lo = _mm256_set1_epi32(-kLaneCoefficientLimit);
  const __m256i in_hi = _mm256_set1_epi32(kLaneInputLimit);
  const __m256i in_lo = _mm256_set1_epi32(-kLaneInputLimit);
  for (int k = 0; k < rows; ++k) {
    __m256i x =
        _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(coef + 8 * k)));
    x = _mm256_min_epi32(_mm256_max_epi32(x, coef_lo), coef_hi);
    x = _mm256_mullo_epi32(x, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mult + 8 * k)));
    d[k] = _mm256_min_epi32(_mm256_max_epi32(x, in_lo), in_hi);
  }
}

// Both passes over prepared rows d[0..7]; d[i] becomes output row i before
// the level shift, scaled as in aan(). With kColumnsOut the last transpose is
// left out: d[j] becomes output column j (lane i row i), for
// lane_store_columns(), which puts the samples in order for less.
template <bool kColumnsOut = false>
KRT_JPEG_AVX2 void lane_transform(__m256i* d) {
  __m256i r[8];
  aan_lanes(d, r);
  jpeg_transpose_lanes(r);
  aan_lanes(r, d);
  if (!kColumnsOut) jpeg_transpose_lanes(d);
  for (int i = 0; i < 8; ++i) d[i] = _mm256_srai_epi32(d[i], 5);
}

// Where a block's non-zero coefficients may lie, as flags: kLowRows when
// rows 4 to 7 are zero, kLowColumns when columns 4 to 7 are; kDcOnly (both,
// and more) when all but the first are. The shape of blocks taken together
// is the AND of theirs.
using LaneShape = int;
constexpr LaneShape kLowRows = 1;
constexpr LaneShape kLowColumns = 2;
constexpr LaneShape kDcOnly = 7;

KRT_JPEG_AVX2 LaneShape lane_shape(const int16_t* coef) {
  const auto* p = reinterpret_cast<const __m256i*>(coef);
  const __m256i first = _mm256_loadu_si256(p);
  const __m256i top = _mm256_or_si256(first, _mm256_loadu_si256(p + 1));
  const __m256i bottom = _mm256_or_si256(_mm256_loadu_si256(p + 2), _mm256_loadu_si256(p + 3));
  // Each 128-bit half of `top | bottom` holds four rows OR-ed together;
  // words 4 to 7 of a half are columns 4 to 7.
  const __m256i right = _mm256_setr_epi16(0, 0, 0, 0, -1, -1, -1, -1, 0, 0, 0, 0, -1, -1, -1, -1);
  LaneShape shape = 0;
  if (_mm256_testz_si256(bottom, bottom)) shape |= kLowRows;
  if (_mm256_testz_si256(_mm256_or_si256(top, bottom), right)) shape |= kLowColumns;
  if (shape == (kLowRows | kLowColumns)) {
    // Rows 0 to 3 but coefficient 0.
    const __m256i rest =
        _mm256_or_si256(_mm256_and_si256(first, _mm256_setr_epi16(0, -1, -1, -1, -1, -1, -1, -1, -1,
                                                                  -1, -1, -1, -1, -1, -1, -1)),
                        _mm256_loadu_si256(p + 1));
    if (_mm256_testz_si256(rest, rest)) shape = kDcOnly;
  }
  return shape;
}

// lane_transform() of prepared rows with zero inputs left out: with
// kZeroRows rows 4 to 7 are taken as zero (and not read). With kZeroColumns
// (columns 4 to 7 zero) the first pass leaves columns 4 to 7 zero, so only
// columns 0 to 3 are transposed for the second: rows i and i + 4 share a
// register, then a 4 x 4 transpose in each half. The results are those of
// the full transform. kColumnsOut as for lane_transform().
template <bool kZeroRows, bool kZeroColumns, bool kColumnsOut>
KRT_JPEG_AVX2 void lane_transform_part(__m256i* d) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i in[8];
  for (int i = 0; i < 8; ++i) in[i] = kZeroRows && i >= 4 ? zero : d[i];
  __m256i r[8];
  aan_lanes(in, r);
  if (kZeroColumns) {
    __m256i q[4];
    for (int i = 0; i < 4; ++i) {
      q[i] = _mm256_inserti128_si256(r[i], _mm256_castsi256_si128(r[i + 4]), 1);
    }
    const __m256i a0 = _mm256_unpacklo_epi32(q[0], q[1]), a1 = _mm256_unpackhi_epi32(q[0], q[1]);
    const __m256i a2 = _mm256_unpacklo_epi32(q[2], q[3]), a3 = _mm256_unpackhi_epi32(q[2], q[3]);
    const __m256i columns[8] = {_mm256_unpacklo_epi64(a0, a2),
                                _mm256_unpackhi_epi64(a0, a2),
                                _mm256_unpacklo_epi64(a1, a3),
                                _mm256_unpackhi_epi64(a1, a3),
                                zero,
                                zero,
                                zero,
                                zero};
    aan_lanes(columns, d);
  } else {
    jpeg_transpose_lanes(r);
    aan_lanes(r, d);
  }
  if (!kColumnsOut) jpeg_transpose_lanes(d);
  for (int i = 0; i < 8; ++i) d[i] = _mm256_srai_epi32(d[i], 5);
}

// lane_transform() of prepared rows of the given shape; for kDcOnly (every
// input but the first of row 0 zero) both passes carry that input unchanged
// to every output, which is set at once. kColumnsOut as for
// lane_transform().
template <bool kColumnsOut = false>
__attribute__((target("avx2"), noinline)) void lane_transform(__m256i* d, LaneShape shape) {
  switch (shape) {
    case kDcOnly: {
      const __m256i v = _mm256_srai_epi32(_mm256_broadcastd_epi32(_mm256_castsi256_si128(d[0])), 5);
      for (int i = 0; i < 8; ++i) d[i] = v;
      break;
    }
    case kLowRows | kLowColumns:
      lane_transform_part<true, true, kColumnsOut>(d);
      break;
    case kLowRows:
      lane_transform_part<true, false, kColumnsOut>(d);
      break;
    case kLowColumns:
      lane_transform_part<false, true, kColumnsOut>(d);
      break;
    default:
      lane_transform<kColumnsOut>(d);
  }
}

// The rows lane_dequantise() forms for a shape.
inline int lane_rows(LaneShape shape) { return shape & kLowRows ? 4 : 8; }

// q(c x): the product divided by 512, rounded half away from zero.
KRT_JPEG_AVX2 __m256i lane_q512(__m256i x) {
  const __m256i magnitude =
      _mm256_srli_epi32(_mm256_add_epi32(_mm256_abs_epi32(x), _mm256_set1_epi32(256)), 9);
  return _mm256_sign_epi32(magnitude, x);
}

// Level shift and clamp of output columns (after lane_transform<true>: d[j]
// holds column j, lane i row i) to samples at `out`, rows `stride` apart;
// outputs of 640 and beyond (wrapped negative values) are black, as in the
// range-limit table. The saturating packs clamp to 0..255 and leave, per
// 128-bit half, a 4 x 4 byte matrix by columns (rows 0-3 in the low half,
// 4-7 in the high one) of columns 0-3 and of columns 4-7; a byte shuffle
// turns each into rows and one unpack joins the two halves of each row:
// 12 shuffles, where a transpose back to rows and packing them take 34.
KRT_JPEG_AVX2 void lane_store_columns(const __m256i* d, uint8_t* out, uint32_t stride) {
  const __m256i shift = _mm256_set1_epi32(128);
  const __m256i wrapped = _mm256_set1_epi32(639);
  __m256i level[8];
  for (int i = 0; i < 8; ++i) {
    level[i] =
        _mm256_andnot_si256(_mm256_cmpgt_epi32(d[i], wrapped), _mm256_add_epi32(d[i], shift));
  }
  const __m256i to_rows = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0,
                                           4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  const __m256i left =
      _mm256_shuffle_epi8(_mm256_packus_epi16(_mm256_packus_epi32(level[0], level[1]),
                                              _mm256_packus_epi32(level[2], level[3])),
                          to_rows);
  const __m256i right =
      _mm256_shuffle_epi8(_mm256_packus_epi16(_mm256_packus_epi32(level[4], level[5]),
                                              _mm256_packus_epi32(level[6], level[7])),
                          to_rows);
  // Rows 0, 1 | 4, 5 and rows 2, 3 | 6, 7.
  const __m256i even = _mm256_unpacklo_epi32(left, right);
  const __m256i odd = _mm256_unpackhi_epi32(left, right);
  const __m128i rows[4] = {_mm256_castsi256_si128(even), _mm256_castsi256_si128(odd),
                           _mm256_extracti128_si256(even, 1), _mm256_extracti128_si256(odd, 1)};
  for (int k = 0; k < 4; ++k, out += 2 * size_t{stride}) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), rows[k]);
    _mm_storeh_pi(reinterpret_cast<__m64*>(out + stride), _mm_castsi128_ps(rows[k]));
  }
}

// The transform of a block and its samples at `out` (rows `stride` apart),
// range-limited as jpeg_range_limit() does. False, with nothing written,
// when a multiplier is beyond what the lanes take.
KRT_JPEG_AVX2 void lane_idct_8x8(const int16_t* coef, const int32_t* mult, uint8_t* out,
                                 uint32_t stride) {
  __m256i d[8];
  const LaneShape shape = lane_shape(coef);
  lane_dequantise(coef, mult, d, lane_rows(shape));
  lane_transform<true>(d, shape);
  lane_store_columns(d, out, stride);
}

__attribute__((target("avx2"))) bool idct_8x8_avx2(const int16_t* coef, const int32_t* mult,
                                                   uint8_t* out, uint32_t stride) {
  if (!lane_multipliers(mult)) return false;
  lane_idct_8x8(coef, mult, out, stride);
  return true;
}

__attribute__((target("avx2"))) bool lane_multipliers_avx2(const int32_t* mult) {
  return lane_multipliers(mult);
}

// Direct RGB with sub-sampled chrominance, as jpeg_rgb_mcu_subsampled: the
// three difference blocks and every luminance block go through the lane
// transform, and each row of eight output samples is formed at once: the
// four chrominance differences that cover it are spread over pairs of lanes,
// added to the luminance, clamped by saturating packs and stored to the
// three planes. False, with nothing written, when a multiplier is beyond
// what the lanes take.
__attribute__((target("avx2"))) bool rgb_mcu_subsampled_avx2(
    const int16_t* const* y, const int16_t* cb, const int16_t* cr, const int32_t* mult_y,
    const int32_t* mult_cb, const int32_t* mult_cr, int h, int v, uint8_t* r, uint8_t* g,
    uint8_t* b, uint32_t stride) {
  if (!lane_multipliers(mult_y) || !lane_multipliers(mult_cb) || !lane_multipliers(mult_cr)) {
    return false;
  }
  // The difference blocks are zero wherever both chrominance blocks are; the
  // R difference comes from Cr alone, the B difference from Cb alone.
  const LaneShape shape_cb = lane_shape(cb), shape_cr = lane_shape(cr);
  const LaneShape chroma = shape_cb & shape_cr;
  const int rows = lane_rows(chroma);
  __m256i dr[8], dg[8], db[8];
  {
    __m256i pcb[8], pcr[8];
    lane_dequantise(cb, mult_cb, pcb, rows);
    lane_dequantise(cr, mult_cr, pcr, rows);
    const __m256i k718 = _mm256_set1_epi32(718), k176 = _mm256_set1_epi32(-176);
    const __m256i k365 = _mm256_set1_epi32(-365), k906 = _mm256_set1_epi32(906);
    for (int k = 0; k < rows; ++k) {
      dr[k] = lane_q512(_mm256_mullo_epi32(pcr[k], k718));
      dg[k] = lane_q512(
          _mm256_add_epi32(_mm256_mullo_epi32(pcb[k], k176), _mm256_mullo_epi32(pcr[k], k365)));
      db[k] = lane_q512(_mm256_mullo_epi32(pcb[k], k906));
    }
  }
  lane_transform(dr, shape_cr);
  lane_transform(dg, chroma);
  lane_transform(db, shape_cb);
  const __m256i shift = _mm256_set1_epi32(128);
  // Dwords of the packed bytes: R 0-3, R 4-7, G 0-3, G 4-7, B 0-3, B 4-7.
  const __m256i gather = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  for (int by = 0; by < v; ++by) {
    for (int bx = 0; bx < h; ++bx) {
      __m256i ys[8];
      const LaneShape shape = lane_shape(y[by * h + bx]);
      lane_dequantise(y[by * h + bx], mult_y, ys, lane_rows(shape));
      lane_transform(ys, shape);
      const int c0 = 4 * bx;
      const __m256i spread =
          _mm256_setr_epi32(c0, c0, c0 + 1, c0 + 1, c0 + 2, c0 + 2, c0 + 3, c0 + 3);
      for (int row = 0; row < 8; ++row) {
        const int crow = v == 2 ? (by * 8 + row) >> 1 : row;
        const __m256i lum = _mm256_add_epi32(ys[row], shift);
        const __m256i rv = _mm256_add_epi32(lum, _mm256_permutevar8x32_epi32(dr[crow], spread));
        const __m256i gv = _mm256_add_epi32(lum, _mm256_permutevar8x32_epi32(dg[crow], spread));
        const __m256i bv = _mm256_add_epi32(lum, _mm256_permutevar8x32_epi32(db[crow], spread));
        const __m256i bytes = _mm256_permutevar8x32_epi32(
            _mm256_packus_epi16(_mm256_packs_epi32(rv, gv), _mm256_packs_epi32(bv, bv)), gather);
        const size_t at = (size_t{static_cast<uint32_t>(by)} * 8 + row) * stride + bx * 8;
        const __m128i rg = _mm256_castsi256_si128(bytes);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(r + at), rg);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(g + at), _mm_unpackhi_epi64(rg, rg));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(b + at), _mm256_extracti128_si256(bytes, 1));
      }
    }
  }
  return true;
}

// Direct RGB, 1:1:1, as jpeg_rgb_block_111: the R, G and B coefficient
// blocks are formed in lanes and go through the lane transform, then are
// level-shifted and clamped as idct_8x8_avx2 does.
__attribute__((target("avx2"))) bool rgb_block_111_avx2(const int16_t* y, const int16_t* cb,
                                                        const int16_t* cr, const int32_t* mult_y,
                                                        const int32_t* mult_cb,
                                                        const int32_t* mult_cr, uint8_t* r,
                                                        uint8_t* g, uint8_t* b, uint32_t stride) {
  if (!lane_multipliers(mult_y) || !lane_multipliers(mult_cb) || !lane_multipliers(mult_cr)) {
    return false;
  }
  // The R, G and B blocks are zero wherever all three blocks are.
  const LaneShape shape = lane_shape(y) & lane_shape(cb) & lane_shape(cr);
  const int rows = lane_rows(shape);
  __m256i pr[8], pg[8], pb[8];
  {
    __m256i py[8], pcb[8], pcr[8];
    lane_dequantise(y, mult_y, py, rows);
    lane_dequantise(cb, mult_cb, pcb, rows);
    lane_dequantise(cr, mult_cr, pcr, rows);
    const __m256i k718 = _mm256_set1_epi32(718), k176 = _mm256_set1_epi32(-176);
    const __m256i k365 = _mm256_set1_epi32(-365), k906 = _mm256_set1_epi32(906);
    for (int k = 0; k < rows; ++k) {
      const __m256i lum = _mm256_slli_epi32(py[k], 9);
      pr[k] = lane_q512(_mm256_add_epi32(lum, _mm256_mullo_epi32(pcr[k], k718)));
      pg[k] = lane_q512(_mm256_add_epi32(lum, _mm256_add_epi32(_mm256_mullo_epi32(pcb[k], k176),
                                                               _mm256_mullo_epi32(pcr[k], k365))));
      pb[k] = lane_q512(_mm256_add_epi32(lum, _mm256_mullo_epi32(pcb[k], k906)));
    }
  }
  lane_transform<true>(pr, shape);
  lane_transform<true>(pg, shape);
  lane_transform<true>(pb, shape);
  lane_store_columns(pr, r, stride);
  lane_store_columns(pg, g, stride);
  lane_store_columns(pb, b, stride);
  return true;
}

// --- SSE2 lanes --------------------------------------------------------------
//
// The lane transform and the direct RGB paths for processors without AVX2:
// the same steps on the same 32-bit values, a row of eight lanes held in two
// 128-bit halves. SSE2 has no 32-bit multiplication to the low half, no
// 32-bit minimum, maximum, absolute value or sign, and no unsigned 32-bit
// pack; each is made of SSE2 steps that give the very same bits (the low
// halves of two unsigned 32 x 32-bit products are those of the signed
// ones), so the results are those of the AVX2 paths.

inline __m128i mullo32_sse2(__m128i a, __m128i b) {
  const __m128i even = _mm_mul_epu32(a, b);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0xD8), _mm_shuffle_epi32(odd, 0xD8));
}

inline __m128i clamp32_sse2(__m128i x, __m128i lo, __m128i hi) {
  const __m128i below = _mm_cmpgt_epi32(lo, x);
  x = _mm_or_si128(_mm_and_si128(below, lo), _mm_andnot_si128(below, x));
  const __m128i above = _mm_cmpgt_epi32(x, hi);
  return _mm_or_si128(_mm_and_si128(above, hi), _mm_andnot_si128(above, x));
}

inline Row2 mulk2(Row2 x, __m128i k) { return {mullo32_sse2(x.lo, k), mullo32_sse2(x.hi, k)}; }

// lane_mul(): (x c) >> 8 in 32 bits.
inline Row2 lane_mul_sse2(Row2 x, int32_t c) {
  const __m128i k = _mm_set1_epi32(c);
  return {_mm_srai_epi32(mullo32_sse2(x.lo, k), 8), _mm_srai_epi32(mullo32_sse2(x.hi, k), 8)};
}

// aan_lanes() on halves.
void aan_sse2(const Row2* d, Row2* r) {
  const Row2 t10 = add2(d[0], d[4]), t11 = sub2(d[0], d[4]);
  const Row2 t13 = add2(d[2], d[6]);
  const Row2 t12 = sub2(lane_mul_sse2(sub2(d[2], d[6]), kFix1_414213562), t13);
  const Row2 e0 = add2(t10, t13), e3 = sub2(t10, t13);
  const Row2 e1 = add2(t11, t12), e2 = sub2(t11, t12);
  const Row2 z13 = add2(d[5], d[3]), z10 = sub2(d[5], d[3]);
  const Row2 z11 = add2(d[1], d[7]), z12 = sub2(d[1], d[7]);
  const Row2 o7 = add2(z11, z13);
  const Row2 z5 = lane_mul_sse2(add2(z10, z12), kFix1_847759065);
  const Row2 o6 = sub2(add2(lane_mul_sse2(z10, -kFix2_613125930), z5), o7);
  const Row2 o5 = sub2(lane_mul_sse2(sub2(z11, z13), kFix1_414213562), o6);
  const Row2 o4 = add2(sub2(lane_mul_sse2(z12, kFix1_082392200), z5), o5);
  r[0] = add2(e0, o7);
  r[7] = sub2(e0, o7);
  r[1] = add2(e1, o6);
  r[6] = sub2(e1, o6);
  r[2] = add2(e2, o5);
  r[5] = sub2(e2, o5);
  r[4] = add2(e3, o4);
  r[3] = sub2(e3, o4);
}

// lane_multipliers() in SSE2; a negative multiplier (which the decoder never
// makes) is refused too, so that every one taken fits 16 bits.
bool lane_multipliers_sse2(const int32_t* mult) {
  const __m128i limit = _mm_set1_epi32(kLaneMultiplierLimit);
  __m128i big = _mm_setzero_si128();
  for (int k = 0; k < 16; ++k) {
    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mult + 4 * k));
    big = _mm_or_si128(
        big, _mm_or_si128(_mm_cmpgt_epi32(m, limit), _mm_cmpgt_epi32(_mm_setzero_si128(), m)));
  }
  return _mm_movemask_epi8(big) == 0;
}

// lane_dequantise() in SSE2. The clamped coefficients and the multipliers
// (0 to 4095, as the decoder makes them and lane_multipliers_sse2() checks)
// fit 16 bits, so their products are formed exactly from the low and high
// halves of 16 x 16-bit multiplications.
void lane_dequantise_sse2(const int16_t* coef, const int32_t* mult, Row2* d) {
  const __m128i coef_hi = _mm_set1_epi16(kLaneCoefficientLimit);
  const __m128i coef_lo = _mm_set1_epi16(-kLaneCoefficientLimit);
  const __m128i in_hi = _mm_set1_epi32(kLaneInputLimit);
  const __m128i in_lo = _mm_set1_epi32(-kLaneInputLimit);
  for (int k = 0; k < 8; ++k) {
    const __m128i c = _mm_min_epi16(
        _mm_max_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(coef + 8 * k)), coef_lo),
        coef_hi);
    const __m128i m =
        _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mult + 8 * k)),
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(mult + 8 * k + 4)));
    const __m128i low = _mm_mullo_epi16(c, m), high = _mm_mulhi_epi16(c, m);
    d[k] = {clamp32_sse2(_mm_unpacklo_epi16(low, high), in_lo, in_hi),
            clamp32_sse2(_mm_unpackhi_epi16(low, high), in_lo, in_hi)};
  }
}

// lane_dc_only() in SSE2.
bool lane_dc_only_sse2(const int16_t* coef) {
  __m128i any = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(coef)),
                              _mm_setr_epi16(0, -1, -1, -1, -1, -1, -1, -1));
  for (int k = 1; k < 8; ++k) {
    any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(coef + 8 * k)));
  }
  return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
}

// lane_transform() in SSE2, with the DC-only short cut.
void lane_transform_sse2(Row2* d, bool dc_only) {
  if (dc_only) {
    const __m128i v = _mm_srai_epi32(_mm_shuffle_epi32(d[0].lo, 0), 5);
    for (int i = 0; i < 8; ++i) d[i] = {v, v};
    return;
  }
  Row2 r[8];
  aan_sse2(d, r);
  jpeg_transpose_sse2(r);
  aan_sse2(r, d);
  jpeg_transpose_sse2(d);
  for (int i = 0; i < 8; ++i) d[i] = {_mm_srai_epi32(d[i].lo, 5), _mm_srai_epi32(d[i].hi, 5)};
}

// lane_q512() in SSE2: the magnitude from x's sign mask, and the sign back.
inline __m128i q512_sse2(__m128i x) {
  const __m128i sign = _mm_srai_epi32(x, 31);
  const __m128i magnitude = _mm_sub_epi32(_mm_xor_si128(x, sign), sign);
  const __m128i q = _mm_srli_epi32(_mm_add_epi32(magnitude, _mm_set1_epi32(256)), 9);
  return _mm_sub_epi32(_mm_xor_si128(q, sign), sign);
}
inline Row2 q512_2(Row2 x) { return {q512_sse2(x.lo), q512_sse2(x.hi)}; }

// The level-shifted, clamped samples of a row (as lane_store_columns()
// makes them) as 16-bit words. Values stay below 768 after the wrap test,
// so the signed pack to words then the unsigned pack to bytes clamp as the
// two unsigned packs do.
inline __m128i level_words_sse2(Row2 d) {
  const __m128i shift = _mm_set1_epi32(128);
  const __m128i wrapped = _mm_set1_epi32(639);
  const __m128i lo = _mm_andnot_si128(_mm_cmpgt_epi32(d.lo, wrapped), _mm_add_epi32(d.lo, shift));
  const __m128i hi = _mm_andnot_si128(_mm_cmpgt_epi32(d.hi, wrapped), _mm_add_epi32(d.hi, shift));
  return _mm_packs_epi32(lo, hi);
}

void lane_store_samples_sse2(const Row2* d, uint8_t* out, uint32_t stride) {
  for (int i = 0; i < 8; ++i, out += stride) {
    const __m128i words = level_words_sse2(d[i]);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
  }
}

// idct_8x8_avx2() in SSE2.
bool idct_8x8_sse2(const int16_t* coef, const int32_t* mult, uint8_t* out, uint32_t stride) {
  if (!lane_multipliers_sse2(mult)) return false;
  Row2 d[8];
  lane_dequantise_sse2(coef, mult, d);
  lane_transform_sse2(d, false);
  lane_store_samples_sse2(d, out, stride);
  return true;
}

// The colour difference blocks of direct RGB from the dequantised Cb and Cr
// and, for 1:1:1, the luminance scaled by 512 (`lum`, else null): R' =
// q(lum + 718 Cr), G' = q(lum - 176 Cb - 365 Cr), B' = q(lum + 906 Cb).
void rgb_differences_sse2(const Row2* lum, const Row2* pcb, const Row2* pcr, Row2* dr, Row2* dg,
                          Row2* db) {
  const __m128i k718 = _mm_set1_epi32(718), k176 = _mm_set1_epi32(-176);
  const __m128i k365 = _mm_set1_epi32(-365), k906 = _mm_set1_epi32(906);
  for (int k = 0; k < 8; ++k) {
    const Row2 zero = {_mm_setzero_si128(), _mm_setzero_si128()};
    const Row2 l = lum ? lum[k] : zero;
    dr[k] = q512_2(add2(l, mulk2(pcr[k], k718)));
    dg[k] = q512_2(add2(l, add2(mulk2(pcb[k], k176), mulk2(pcr[k], k365))));
    db[k] = q512_2(add2(l, mulk2(pcb[k], k906)));
  }
}

// rgb_mcu_subsampled_avx2() in SSE2: a chrominance difference row's lanes
// are spread over lane pairs by unpacking with themselves.
bool rgb_mcu_subsampled_sse2(const int16_t* const* y, const int16_t* cb, const int16_t* cr,
                             const int32_t* mult_y, const int32_t* mult_cb, const int32_t* mult_cr,
                             int h, int v, uint8_t* r, uint8_t* g, uint8_t* b, uint32_t stride) {
  if (!lane_multipliers_sse2(mult_y) || !lane_multipliers_sse2(mult_cb) ||
      !lane_multipliers_sse2(mult_cr)) {
    return false;
  }
  Row2 dr[8], dg[8], db[8];
  {
    Row2 pcb[8], pcr[8];
    lane_dequantise_sse2(cb, mult_cb, pcb);
    lane_dequantise_sse2(cr, mult_cr, pcr);
    rgb_differences_sse2(nullptr, pcb, pcr, dr, dg, db);
  }
  const bool chroma_dc_only = lane_dc_only_sse2(cb) && lane_dc_only_sse2(cr);
  lane_transform_sse2(dr, chroma_dc_only);
  lane_transform_sse2(dg, chroma_dc_only);
  lane_transform_sse2(db, chroma_dc_only);
  const __m128i shift = _mm_set1_epi32(128);
  for (int by = 0; by < v; ++by) {
    for (int bx = 0; bx < h; ++bx) {
      Row2 ys[8];
      lane_dequantise_sse2(y[by * h + bx], mult_y, ys);
      lane_transform_sse2(ys, lane_dc_only_sse2(y[by * h + bx]));
      for (int row = 0; row < 8; ++row) {
        const int crow = v == 2 ? (by * 8 + row) >> 1 : row;
        const Row2 lum = {_mm_add_epi32(ys[row].lo, shift), _mm_add_epi32(ys[row].hi, shift)};
        __m128i words[3];
        const Row2* diff[3] = {dr, dg, db};
        for (int ch = 0; ch < 3; ++ch) {
          const __m128i c = bx == 0 ? diff[ch][crow].lo : diff[ch][crow].hi;
          words[ch] = _mm_packs_epi32(_mm_add_epi32(lum.lo, _mm_unpacklo_epi32(c, c)),
                                      _mm_add_epi32(lum.hi, _mm_unpackhi_epi32(c, c)));
        }
        const __m128i rg = _mm_packus_epi16(words[0], words[1]);
        const size_t at = (size_t{static_cast<uint32_t>(by)} * 8 + row) * stride + bx * 8;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(r + at), rg);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(g + at), _mm_unpackhi_epi64(rg, rg));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(b + at), _mm_packus_epi16(words[2], words[2]));
      }
    }
  }
  return true;
}

// rgb_block_111_avx2() in SSE2.
bool rgb_block_111_sse2(const int16_t* y, const int16_t* cb, const int16_t* cr,
                        const int32_t* mult_y, const int32_t* mult_cb, const int32_t* mult_cr,
                        uint8_t* r, uint8_t* g, uint8_t* b, uint32_t stride) {
  if (!lane_multipliers_sse2(mult_y) || !lane_multipliers_sse2(mult_cb) ||
      !lane_multipliers_sse2(mult_cr)) {
    return false;
  }
  Row2 pr[8], pg[8], pb[8];
  {
    Row2 py[8], pcb[8], pcr[8];
    lane_dequantise_sse2(y, mult_y, py);
    lane_dequantise_sse2(cb, mult_cb, pcb);
    lane_dequantise_sse2(cr, mult_cr, pcr);
    for (Row2& row : py) row = {_mm_slli_epi32(row.lo, 9), _mm_slli_epi32(row.hi, 9)};
    rgb_differences_sse2(py, pcb, pcr, pr, pg, pb);
  }
  const bool dc_only = lane_dc_only_sse2(y) && lane_dc_only_sse2(cb) && lane_dc_only_sse2(cr);
  lane_transform_sse2(pr, dc_only);
  lane_transform_sse2(pg, dc_only);
  lane_transform_sse2(pb, dc_only);
  lane_store_samples_sse2(pr, r, stride);
  lane_store_samples_sse2(pg, g, stride);
  lane_store_samples_sse2(pb, b, stride);
  return true;
}

const bool kHaveAvx2 = jpeg_have_avx2();

bool idct_8x8_lanes(const int16_t* coef, const int32_t* mult, uint8_t* out, uint32_t stride) {
  return kHaveAvx2 ? idct_8x8_avx2(coef, mult, out, stride)
                   : idct_8x8_sse2(coef, mult, out, stride);
}

// True when idct_8x8_lanes() takes every block with these multipliers.
bool lanes_take(const int32_t* mult) { return kHaveAvx2 && lane_multipliers_avx2(mult); }

bool rgb_mcu_subsampled_lanes(const int16_t* const* y, const int16_t* cb, const int16_t* cr,
                              const int32_t* mult_y, const int32_t* mult_cb, const int32_t* mult_cr,
                              int h, int v, uint8_t* r, uint8_t* g, uint8_t* b, uint32_t stride) {
  return kHaveAvx2
             ? rgb_mcu_subsampled_avx2(y, cb, cr, mult_y, mult_cb, mult_cr, h, v, r, g, b, stride)
             : rgb_mcu_subsampled_sse2(y, cb, cr, mult_y, mult_cb, mult_cr, h, v, r, g, b, stride);
}

bool rgb_block_111_lanes(const int16_t* y, const int16_t* cb, const int16_t* cr,
                         const int32_t* mult_y, const int32_t* mult_cb, const int32_t* mult_cr,
                         uint8_t* r, uint8_t* g, uint8_t* b, uint32_t stride) {
  return kHaveAvx2 ? rgb_block_111_avx2(y, cb, cr, mult_y, mult_cb, mult_cr, r, g, b, stride)
                   : rgb_block_111_sse2(y, cb, cr, mult_y, mult_cb, mult_cr, r, g, b, stride);
}
#else
bool idct_8x8_lanes(const int16_t*, const int32_t*, uint8_t*, uint32_t) { return false; }
bool lanes_take(const int32_t*) { return false; }
bool rgb_block_111_lanes(const int16_t*, const int16_t*, const int16_t*, const int32_t*,
                         const int32_t*, const int32_t*, uint8_t*, uint8_t*, uint8_t*, uint32_t) {
  return false;
}
bool rgb_mcu_subsampled_lanes(const int16_t* const*, const int16_t*, const int16_t*, const int32_t*,
                              const int32_t*, const int32_t*, int, int, uint8_t*, uint8_t*,
                              uint8_t*, uint32_t) {
  return false;
}
#endif

inline void store(const int32_t* v, int n, uint8_t* out, uint32_t stride) {
  for (int r = 0; r < n; ++r, out += stride) {
    for (int i = 0; i < n; ++i) out[i] = jpeg_range_limit(v[8 * r + i]);
  }
}

inline void fill(uint8_t value, int n, uint8_t* out, uint32_t stride) {
  for (int r = 0; r < n; ++r, out += stride) std::fill(out, out + n, value);
}

// q(x): x / 512 rounded half away from zero.
inline int64_t q512(int64_t x) { return x > 0 ? (x + 256) >> 9 : x < 0 ? -((256 - x) >> 9) : 0; }

inline uint8_t clamp255(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

#if defined(__x86_64__)
// jpeg_idct_8x8 for a component whose multipliers the lanes were found to
// take when the decoder was set up: no check per block.
__attribute__((target("avx2"))) void idct_8x8_lanes_taken(const int16_t* coef, const int32_t* mult,
                                                          int count, uint8_t* out,
                                                          uint32_t stride) {
  if (count <= 1) {
    fill(jpeg_range_limit((int64_t{coef[0]} * mult[0]) >> 5), 8, out, stride);
    return;
  }
  lane_idct_8x8(coef, mult, out, stride);
}
#endif

}  // namespace

JPEGSampling jpeg_sampling(const JPEGCodecContext* c) {
  if (c->component_count == 1) return JPEGSampling::kGrey;
  const uint8_t* h = c->h_ratio;
  const uint8_t* v = c->v_ratio;
  if (c->component_count != 3 || h[0] != 1 || v[0] != 1) return JPEGSampling::kOther;
  if (h[1] != h[2] || v[1] != v[2]) return JPEGSampling::kOther;
  if (h[1] == 1 && v[1] == 1) return JPEGSampling::k111;
  if (h[1] == 2 && v[1] == 2) return JPEGSampling::k420;
  if (h[1] == 2 && v[1] == 1) return JPEGSampling::k422;
  if (h[1] == 4 && v[1] == 1) return JPEGSampling::k411;
  return JPEGSampling::kOther;
}

int32_t jpeg_choose_transforms(JPEGCodecContext* c) {
  const uint32_t s = c->scale;
  if (s != 1 && s != 2 && s != 4 && s != 8) return kJPEGBadArgument;
  const JPEGSampling sampling = jpeg_sampling(c);
  if (s != 1 && sampling == JPEGSampling::kOther) return kJPEGBadArgument;
  auto transform_for = [](int divider) -> JPEGInverseTransform {
    switch (divider) {
      case 1:
        return &jpeg_idct_8x8;
      case 2:
        return &jpeg_idct_4x4;
      case 4:
        return &jpeg_idct_2x2;
      default:
        return &jpeg_idct_1x1;
    }
  };
  for (int k = 0; k < c->component_count; ++k) {
    int divider = static_cast<int>(s);
    if (k > 0) {
      if (sampling == JPEGSampling::k420 || sampling == JPEGSampling::k422) {
        divider = std::max(1, divider / 2);
      } else if (sampling == JPEGSampling::k411) {
        divider = std::max(1, divider / 4);
      }
    }
    c->output_divider[k] = divider;
    c->inverse_transform[k] = transform_for(divider);
  }
  for (int k = 0; k < 3; ++k) {
    c->reduced_h_ratio[k] = 1;
    c->reduced_v_ratio[k] = 1;
  }
  if (s != 1) {
    for (int k = 1; k < 3; ++k) {
      if (sampling == JPEGSampling::k422) {
        c->reduced_v_ratio[k] = 2;
      } else if (sampling == JPEGSampling::k411) {
        c->reduced_h_ratio[k] = s == 2 ? 2 : 1;
        c->reduced_v_ratio[k] = s == 2 ? 2 : 4;
      }
    }
  }
  return 1;
}

int32_t jpeg_prepare_dequant(JPEGCodecContext* c) {
  for (int i = 0; i < c->quant_table_count; ++i) {
    if (!c->quant_borrowed) c->quant_tables[i].division = nullptr;
  }
  const int n = c->component_count;
  for (int k = 0; k < n; ++k) {
    if (c->quant_selector[k] >= c->quant_table_count) return kJPEGBadData;
  }
  delete[] c->dequant;
  c->dequant = new (std::nothrow) int32_t[64 * n];
  if (!c->dequant) return kJPEGNoMemory;
  c->dequant_count = n;
  for (int k = 0; k < n; ++k) {
    const int32_t* q = c->quant_tables[c->quant_selector[k]].values;
    int32_t* m = c->dequant + 64 * k;
    // Values come from 8-bit DQT entries; preset tables are clamped alike.
    for (int i = 0; i < 64; ++i) {
      const int32_t qv = std::clamp<int32_t>(q[i], 0, 65535);
      m[i] = c->output_divider[k] == 1
                 ? static_cast<int32_t>((int64_t{qv} * kJPEGAanScale[i] + 2048) >> 12)
                 : qv;
    }
#if defined(__x86_64__)
    if (c->inverse_transform[k] == &jpeg_idct_8x8 && lanes_take(m)) {
      c->inverse_transform[k] = &idct_8x8_lanes_taken;
    }
#endif
  }
  return 1;
}

void jpeg_idct_8x8(const int16_t* coef, const int32_t* mult, int count, uint8_t* out,
                   uint32_t stride) {
  if (count <= 1) {
    fill(jpeg_range_limit((int64_t{coef[0]} * mult[0]) >> 5), 8, out, stride);
    return;
  }
  if (idct_8x8_lanes(coef, mult, out, stride)) return;
  int32_t v[64];
  // Zigzag positions below 10 all lie in the top-left 4 x 4 corner.
  if (count <= 10) {
    aan_coef<true>(coef, mult, v);
  } else {
    aan_coef(coef, mult, v);
  }
  store(v, 8, out, stride);
}

void jpeg_idct_8x8_prepared(const int64_t* prepared, int32_t* out) {
  aan([&](int k) { return prepared[k]; },
      [&](int col) {
        for (int r = 1; r < 8; ++r) {
          if (prepared[8 * r + col] != 0) return false;
        }
        return true;
      },
      out);
}

void jpeg_idct_4x4(const int16_t* coef, const int32_t* mult, int, uint8_t* out, uint32_t stride) {
  int64_t ws[4][8];
  auto d = [&](int k) { return int64_t{coef[k]} * mult[k]; };
  for (int col = 0; col < 8; ++col) {
    if (col == 4) continue;
    const int64_t d0 = d(col), d1 = d(8 + col), d2 = d(16 + col), d3 = d(24 + col);
    const int64_t d5 = d(40 + col), d6 = d(48 + col), d7 = d(56 + col);
    if ((d1 | d2 | d3 | d5 | d6 | d7) == 0) {
      for (int r = 0; r < 4; ++r) ws[r][col] = d0 * 4;
      continue;
    }
    const int64_t t0 = d0 * 16384;
    const int64_t t2 = d2 * 15137 - d6 * 6270;
    const int64_t a10 = t0 + t2, a12 = t0 - t2;
    const int64_t b0 = -1730 * d7 + 11893 * d5 - 17799 * d3 + 8697 * d1;
    const int64_t b2 = -4176 * d7 - 4926 * d5 + 7373 * d3 + 20995 * d1;
    ws[0][col] = (a10 + b2 + 2048) >> 12;
    ws[3][col] = (a10 - b2 + 2048) >> 12;
    ws[1][col] = (a12 + b0 + 2048) >> 12;
    ws[2][col] = (a12 - b0 + 2048) >> 12;
  }
  for (int r = 0; r < 4; ++r, out += stride) {
    const int64_t* w = ws[r];
    if ((w[1] | w[2] | w[3] | w[5] | w[6] | w[7]) == 0) {
      std::fill(out, out + 4, jpeg_range_limit((w[0] + 16) >> 5));
      continue;
    }
    const int64_t t0 = w[0] * 16384;
    const int64_t t2 = w[2] * 15137 - w[6] * 6270;
    const int64_t a10 = t0 + t2, a12 = t0 - t2;
    const int64_t b0 = -1730 * w[7] + 11893 * w[5] - 17799 * w[3] + 8697 * w[1];
    const int64_t b2 = -4176 * w[7] - 4926 * w[5] + 7373 * w[3] + 20995 * w[1];
    out[0] = jpeg_range_limit((a10 + b2 + 262144) >> 19);
    out[3] = jpeg_range_limit((a10 - b2 + 262144) >> 19);
    out[1] = jpeg_range_limit((a12 + b0 + 262144) >> 19);
    out[2] = jpeg_range_limit((a12 - b0 + 262144) >> 19);
  }
}

void jpeg_idct_2x2(const int16_t* coef, const int32_t* mult, int, uint8_t* out, uint32_t stride) {
  int64_t ws[2][8] = {};
  auto d = [&](int k) { return int64_t{coef[k]} * mult[k]; };
  for (int col : {0, 1, 3, 5, 7}) {
    const int64_t d0 = d(col), d1 = d(8 + col), d3 = d(24 + col);
    const int64_t d5 = d(40 + col), d7 = d(56 + col);
    if ((d1 | d3 | d5 | d7) == 0) {
      ws[0][col] = ws[1][col] = d0 * 4;
      continue;
    }
    const int64_t t10 = d0 * 32768;
    const int64_t t0 = -5906 * d7 + 6967 * d5 - 10426 * d3 + 29692 * d1;
    ws[0][col] = (t10 + t0 + 4096) >> 13;
    ws[1][col] = (t10 - t0 + 4096) >> 13;
  }
  for (int r = 0; r < 2; ++r, out += stride) {
    const int64_t* w = ws[r];
    if ((w[1] | w[3] | w[5] | w[7]) == 0) {
      out[0] = out[1] = jpeg_range_limit((w[0] + 16) >> 5);
      continue;
    }
    const int64_t t10 = w[0] * 32768;
    const int64_t t0 = -5906 * w[7] + 6967 * w[5] - 10426 * w[3] + 29692 * w[1];
    out[0] = jpeg_range_limit((t10 + t0 + 524288) >> 20);
    out[1] = jpeg_range_limit((t10 - t0 + 524288) >> 20);
  }
}

void jpeg_idct_1x1(const int16_t* coef, const int32_t* mult, int, uint8_t* out, uint32_t) {
  out[0] = jpeg_range_limit((int64_t{coef[0]} * mult[0] + 4) >> 3);
}

void jpeg_rgb_block_111(const int16_t* y, const int16_t* cb, const int16_t* cr,
                        const int32_t* mult_y, const int32_t* mult_cb, const int32_t* mult_cr,
                        uint8_t* r, uint8_t* g, uint8_t* b, uint32_t stride) {
  if (rgb_block_111_lanes(y, cb, cr, mult_y, mult_cb, mult_cr, r, g, b, stride)) return;
  int64_t pr[64], pg[64], pb[64];
  for (int k = 0; k < 64; ++k) {
    const int64_t py = 512 * (int64_t{y[k]} * mult_y[k]);
    const int64_t pcb = int64_t{cb[k]} * mult_cb[k];
    const int64_t pcr = int64_t{cr[k]} * mult_cr[k];
    pr[k] = q512(py + 718 * pcr);
    pg[k] = q512(py - 176 * pcb - 365 * pcr);
    pb[k] = q512(py + 906 * pcb);
  }
  int32_t v[64];
  jpeg_idct_8x8_prepared(pr, v);
  store(v, 8, r, stride);
  jpeg_idct_8x8_prepared(pg, v);
  store(v, 8, g, stride);
  jpeg_idct_8x8_prepared(pb, v);
  store(v, 8, b, stride);
}

void jpeg_rgb_mcu_subsampled(const int16_t* const* y, const int16_t* cb, const int16_t* cr,
                             const int32_t* mult_y, const int32_t* mult_cb, const int32_t* mult_cr,
                             int h, int v, uint8_t* r, uint8_t* g, uint8_t* b, uint32_t stride) {
  if (rgb_mcu_subsampled_lanes(y, cb, cr, mult_y, mult_cb, mult_cr, h, v, r, g, b, stride)) return;
  int64_t pr[64], pg[64], pb[64];
  for (int k = 0; k < 64; ++k) {
    const int64_t pcb = int64_t{cb[k]} * mult_cb[k];
    const int64_t pcr = int64_t{cr[k]} * mult_cr[k];
    pr[k] = q512(718 * pcr);
    pg[k] = q512(-176 * pcb - 365 * pcr);
    pb[k] = q512(906 * pcb);
  }
  int32_t dr[64], dg[64], db[64];
  jpeg_idct_8x8_prepared(pr, dr);
  jpeg_idct_8x8_prepared(pg, dg);
  jpeg_idct_8x8_prepared(pb, db);
  for (int by = 0; by < v; ++by) {
    for (int bx = 0; bx < h; ++bx) {
      const int16_t* yb = y[by * h + bx];
      int32_t ys[64];
      aan_coef(yb, mult_y, ys);
      for (int row = 0; row < 8; ++row) {
        const size_t at = (by * 8 + row) * size_t{stride} + bx * 8;
        const int crow = v == 2 ? (by * 8 + row) >> 1 : row;
        for (int col = 0; col < 8; ++col) {
          const int ci = crow * 8 + ((bx * 8 + col) >> 1);
          const int64_t lum = int64_t{ys[row * 8 + col]} + 128;
          r[at + col] = clamp255(lum + dr[ci]);
          g[at + col] = clamp255(lum + dg[ci]);
          b[at + col] = clamp255(lum + db[ci]);
        }
      }
    }
  }
}
