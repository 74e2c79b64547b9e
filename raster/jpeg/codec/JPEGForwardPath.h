// The JPEG encoder's forward path: caller lines into the component planes
// with edge replication, completion of a partial MCU row, down-sampling of
// sub-sampled components, block extraction with the level shift, the integer
// forward DCT and the quantisation tables scaled by the quality word with
// their division tables.
#pragma once

#include <cstdint>

struct JPEGCodecContext;
struct JPEGPlaneDescriptor;
struct JPEGQuantTable;

// The division table of an encoder quantisation table turns each division
// into a multiplication: entry k is the multiplier ceil(2^19 / Q) of natural
// position k, entry 64 + k its rounding term Q >> 1. With
// n = magnitude + (Q >> 1), (n x multiplier) >> 19 equals n / Q for every n
// below kJPEGDivisionLimit (the error of the multiplier, below Q, times n
// stays under 2^19). Magnitudes are first limited to kJPEGCoefficientLimit,
// which no transform result reaches (they stay within 1024), so the limit
// changes no coefficient of a block and keeps any other input in that range.
// Entries 128 on hold 16-bit words for the lanes (see kJPEGDivisionWords).
inline constexpr int kJPEGDivisionShift = 19;
inline constexpr int32_t kJPEGDivisionLimit = 2048;
inline constexpr int32_t kJPEGCoefficientLimit = kJPEGDivisionLimit - 256;
inline constexpr int kJPEGDivisionEntries = 128 + 96;
// The 16-bit words from entry 128 of a division table, 64 of each kind in
// natural order, with which the lanes divide n = magnitude + (Q >> 1) by Q
// as 8 n by D = 8 Q (8 n stays below 2^15) in two unsigned high
// multiplications: the reciprocal M = ceil(2^(16+s) / D) with
// 2^s < D <= 2^(s+1), then the scale 2^(16-s). (8 n M) >> (16 + s) is
// 8 n / D, since the error of M, below D, times 8 n stays under 2^(16+s);
// every step fits 16 bits. A reciprocal of Q itself would not: for Q of 1
// or 2 the scale would need 17 bits.
inline constexpr int kJPEGDivisionWords = 128;
inline constexpr int kJPEGDivisionReciprocalWords = 0;
inline constexpr int kJPEGDivisionScaleWords = 64;
inline constexpr int kJPEGDivisionRoundingWords = 128;
inline constexpr int kJPEGLaneDivisorShift = 3;

// The factor the base tables are scaled by: q / 8 for a quality word above 0,
// else 2 - quality / 50 (quality 50 gives 1, 75 gives 0.5, 100 gives 0).
float jpeg_quality_factor(int32_t quality_word);
// One base value scaled by the factor, rounded and limited to 1..255.
int32_t jpeg_scale_quant_value(int32_t base, float factor);

// Builds one table (a one-component image) or two (luminance, chrominance)
// from the base tables, each with its division table, and sets the
// selectors (0, 1, 1). -1 when memory runs out.
int32_t jpeg_prepare_quant_tables(JPEGCodecContext* c, int32_t quality_word,
                                  const int32_t* luminance, const int32_t* chrominance);
// Quantises coefficient v at natural position k with a division table:
// sign(v) x ((|v| + (Q >> 1)) / Q), magnitudes limited to
// kJPEGCoefficientLimit.
inline int32_t jpeg_quantise(const int32_t* division, int k, int32_t v) {
  int32_t a = v < 0 ? -v : v;
  a = a < kJPEGCoefficientLimit ? a : kJPEGCoefficientLimit;
  const int32_t q = ((a + division[64 + k]) * division[k]) >> kJPEGDivisionShift;
  return v < 0 ? -q : q;
}

// Chooses the line input for the component count: -3 unless 1 or 3.
int32_t jpeg_choose_line_input(JPEGCodecContext* c);
// Repeats the last gathered line of every plane to fill the MCU row; returns
// the number of lines added.
int32_t jpeg_complete_row(JPEGCodecContext* c);
// Chooses each component's down-sampler from its ratios and the method.
void jpeg_choose_downsamplers(JPEGCodecContext* c);

// Down-samplers (JPEGResampler): `in` is the full plane, `width` x `height`
// the result, which is written compactly (stride = width) over the plane's
// start; `out` receives its geometry.
void jpeg_decimate(const JPEGPlaneDescriptor& in, JPEGPlaneDescriptor* out, int h, int v,
                   uint32_t width, uint32_t height);
void jpeg_average_block(const JPEGPlaneDescriptor& in, JPEGPlaneDescriptor* out, int h, int v,
                        uint32_t width, uint32_t height);
void jpeg_average_h(const JPEGPlaneDescriptor& in, JPEGPlaneDescriptor* out, int h, int v,
                    uint32_t width, uint32_t height);
void jpeg_average_rows(const JPEGPlaneDescriptor& in, JPEGPlaneDescriptor* out, int h, int v,
                       uint32_t width, uint32_t height);

// Reads the 8 x 8 samples at `at` (rows `stride` apart) minus 128 into
// `block`, natural order.
void jpeg_extract_block(const uint8_t* at, uint32_t stride, int32_t* block);
// The integer forward DCT of one block of level-shifted samples (-128 to
// 127) in place: rows, then columns, each pass rounded to whole values; the
// result approximates T.81 A.3.3 (a flat block of 1 gives 8 at position 0).
void jpeg_forward_dct(int32_t* block);
// Block extraction and the forward DCT in one step (the same result).
void jpeg_forward_block(const uint8_t* at, uint32_t stride, int32_t* block);

// Quantises a block of forward-DCT coefficients (natural order) with a
// division table into `natural`: position 0 as jpeg_quantise() gives it, the
// others also limited to the largest AC value the Huffman tables code (1023).
// Returns the mask of non-zero positions (bit k for natural position k).
uint64_t jpeg_quantise_block(const int32_t* block, const int32_t* division, int16_t* natural);
// jpeg_forward_block() and jpeg_quantise_block() in one step, with the same
// result; on processors with AVX2 the block stays in vector registers from
// the samples to the quantised values.
uint64_t jpeg_transform_block(const uint8_t* at, uint32_t stride, const int32_t* division,
                              int16_t* natural);

// The builds jpeg_transform_block() chooses from: plain code, SSE2 lanes and
// AVX2 lanes. It takes the widest the processor runs; tests hold each one
// to the same results.
enum class JPEGLanes { kPlain, kSse2, kAvx2 };
// Whether this processor runs `lanes` (whatever KRT_JPEG_NO_AVX2 says).
bool jpeg_lanes_available(JPEGLanes lanes);
// jpeg_transform_block() on the given build, which must be available.
uint64_t jpeg_transform_block_on(JPEGLanes lanes, const uint8_t* at, uint32_t stride,
                                 const int32_t* division, int16_t* natural);
// jpeg_quantise_block() on the given build's quantiser, which must be
// available, of 64 coefficients (natural order) within 16 bits.
uint64_t jpeg_quantise_block_on(JPEGLanes lanes, const int16_t* coefficients,
                                const int32_t* division, int16_t* natural);
