// Dequantisation, inverse DCT and sample reconstruction of the JPEG decoder:
// the per-component dequantisation multipliers, the scaled
// Arai-Agui-Nakajima 8 x 8 transform, the reduced 4 x 4, 2 x 2 and 1 x 1
// transforms for decoding at 1/2, 1/4 and 1/8 size, and the coefficient-
// domain YCbCr to RGB conversion of the direct RGB mode.
//
// Transforms take quantised coefficients and multiply them by the
// component's multipliers on the way in. All sums run in 64-bit arithmetic,
// so no coefficient a stream can give overflows; outputs are level-shifted
// and clamped through the range-limit table.
#pragma once

#include <cstdint>

struct JPEGCodecContext;

// Samplings the reduced transforms and the direct RGB mode know.
enum class JPEGSampling { kGrey, k111, k420, k422, k411, kOther };
JPEGSampling jpeg_sampling(const JPEGCodecContext* c);

// Chooses every component's transform and output divider for the context's
// scale, and the reduced ratios; -2 for a scale other than 1, 2, 4 and 8, or a
// scale other than 1 with a sampling that has no reduced ratios.
int32_t jpeg_choose_transforms(JPEGCodecContext* c);
// Builds the multipliers of every component from its quantisation table:
// (Q x S + 2048) >> 12 for the full transform, Q for the reduced ones. Each
// component gets its own set, so two components sharing a table may use
// different transforms. -3 for a
// selector naming no table; -1 when the tables cannot be allocated.
int32_t jpeg_prepare_dequant(JPEGCodecContext* c);

// The transforms (JPEGInverseTransform): coefficients, multipliers, the count
// of coefficients up to the end of block (64 when unknown), output, stride.
void jpeg_idct_8x8(const int16_t* coef, const int32_t* mult, int count, uint8_t* out,
                   uint32_t stride);
void jpeg_idct_4x4(const int16_t* coef, const int32_t* mult, int count, uint8_t* out,
                   uint32_t stride);
void jpeg_idct_2x2(const int16_t* coef, const int32_t* mult, int count, uint8_t* out,
                   uint32_t stride);
void jpeg_idct_1x1(const int16_t* coef, const int32_t* mult, int count, uint8_t* out,
                   uint32_t stride);

// The full transform of already prepared coefficients into transform outputs
// (before the level shift), for the direct RGB mode and tests.
void jpeg_idct_8x8_prepared(const int64_t* prepared, int32_t* out);

// Direct RGB, 1:1:1: Y, Cb and Cr blocks with their multipliers to the R, G
// and B samples of one 8 x 8 block each.
void jpeg_rgb_block_111(const int16_t* y, const int16_t* cb, const int16_t* cr,
                        const int32_t* mult_y, const int32_t* mult_cb, const int32_t* mult_cr,
                        uint8_t* r, uint8_t* g, uint8_t* b, uint32_t stride);
// Direct RGB, 4:2:0 (h 2, v 2) or 4:2:2 (h 2, v 1): the MCU's luminance
// blocks (h x v, raster order) and its Cb and Cr blocks to 8h x 8v samples.
void jpeg_rgb_mcu_subsampled(const int16_t* const* y, const int16_t* cb, const int16_t* cr,
                             const int32_t* mult_y, const int32_t* mult_cb, const int32_t* mult_cr,
                             int h, int v, uint8_t* r, uint8_t* g, uint8_t* b, uint32_t stride);
