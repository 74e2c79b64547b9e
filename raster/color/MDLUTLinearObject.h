// The colour-table filter of the codec object layer: a codec object that maps
// every pixel of its upstream through a table sampled on a regular grid of
// 2^k + 1 points per axis (three or four input channels, three or four output
// channels, 8 or 16 bits per sample, the same width in and out), interpolating
// over the simplex of the grid cell that holds the pixel in exact integer
// arithmetic.
//
// Table layout: the grid point (i_0, ..., i_(in-1)) keeps its `out` samples at
// sample index ((i_0 x grid + i_1) x grid + ...) x out; the first input channel
// varies slowest. Grid index i on an axis stands for the input value i x 2^shift
// (shift = bits - k), the last index for the largest value 2^bits - 1.
//
// The filter is created complete or not at all: rstCreateMDLUTLinear consumes
// its upstream and answers the filter or an error object with the status.
// Sizes are computed in checked 64-bit arithmetic, and a table or line too
// large is refused before anything is allocated or copied.
#pragma once

#include <cstdint>

#include "raster/codec/TamselObject.h"

// The caller's description of the table, read during creation only: the
// filter copies the table, so the caller may free it once creation returns.
struct MDLUTLinearArg_ {
  uint8_t bits_per_sample;  // 8 or 16: input, table and output samples
  uint8_t in_channels;
  uint8_t out_channels;
  uint8_t grid_points;  // 2^k + 1 points per axis
  const void* table;    // grid^in x out samples, first channel slowest
};

// The filter. The TamselObject head comes first (status, header callback
// rstMDLUTHeader, the kernel as line callback, rstMDLUTFreeBase or
// rstMDLUTDestroy as destroy callback, the owned upstream object); the
// private fields follow.
struct MDLUTLinearObject : TamselObject {
  uint16_t color_code;   // of the output; 0xFFFF until stored
  int64_t width;         // pixels per line, from the upstream header
  uint8_t* line_buffer;  // owned: one upstream line
  int64_t grid_points;
  int64_t out_channels;
  int64_t in_channels;
  int64_t bits_per_sample;
  uint8_t* table;          // owned: grid^in x out samples
  uint32_t fraction_mask;  // 2^shift - 1
  int64_t cell_shift;      // bits - k
};

// The largest table the filter (and the table stage) copies, in bytes.
inline constexpr uint64_t kMDLUTMaxTableBytes = uint64_t{1} << 28;

// The filter over `upstream` (consumed in every case), or an error object:
// -1 no memory; -2 no upstream, no argument or table, a zero count, a sample
// width other than 8 and 16, a grid not of the form 2^k + 1 (or with k above
// the width), a table above kMDLUTMaxTableBytes, a line too long, or channel
// counts without a kernel; the upstream's own status when it has failed or its
// header answers 0 or below; -13 when the upstream's pixels are 1 bit, 8 bits
// with a colour map, or not in x bits wide. Null only when even the error
// object cannot be allocated.
TamselObject* rstCreateMDLUTLinear(TamselObject* upstream, const MDLUTLinearArg_* arg,
                                   uint16_t color_code);

// The three layers of creation; each returns the status and stores it in the
// filter. The base layer checks the upstream and the argument and takes the
// line buffer; the table layer copies the table; the linear layer fixes the
// grid rule and chooses the kernel.
int32_t rstInitMDLUTBase(MDLUTLinearObject* filter, TamselObject* upstream,
                         const MDLUTLinearArg_* arg, uint16_t color_code);
int32_t rstInitMDLUT(MDLUTLinearObject* filter, TamselObject* upstream, const MDLUTLinearArg_* arg,
                     uint16_t color_code);
int32_t rstInitMDLUTLinear(MDLUTLinearObject* filter, TamselObject* upstream,
                           const MDLUTLinearArg_* arg, uint16_t color_code);

// Header callback: the upstream's header with the format word
// ((bits x out) << 16) | colour code.
int32_t rstMDLUTHeader(TamselObject* object, void* record);
// Destroy callbacks: frees the table copy, then as rstMDLUTFreeBase; frees the
// line buffer and the filter and destroys the upstream (its result, or 1).
int32_t rstMDLUTDestroy(TamselObject* object);
int32_t rstMDLUTFreeBase(TamselObject* object);

// k for a grid of 2^k + 1 points (k >= 1); 0 for 1 or 2 points and for every
// grid not of that form.
int64_t rstMDLUTGridShift(int64_t grid_points);
// Destroys `object` (when there is one) and returns an error object of
// `status`.
TamselObject* rstMDLUTFail(TamselObject* object, int32_t status);
// a^b for a, b >= 0 (b = 0 gives 1); -1 when the result passes 2^62 or an
// argument is negative.
int64_t rstIntPow(int64_t a, int64_t b);
// grid^in x out samples of `bits` each, in bytes (rounded up), or -1 when that
// passes kMDLUTMaxTableBytes.
int64_t rst_mdlut_table_bytes(uint64_t grid_points, uint64_t in_channels, uint64_t out_channels,
                              uint64_t bits_per_sample);

// The line callbacks, one per input count, output count and sample width.
int32_t rstMDLUTLinear3To3Bits8(TamselObject* object, void* line);
int32_t rstMDLUTLinear3To4Bits8(TamselObject* object, void* line);
int32_t rstMDLUTLinear4To3Bits8(TamselObject* object, void* line);
int32_t rstMDLUTLinear4To4Bits8(TamselObject* object, void* line);
int32_t rstMDLUTLinear3To3Bits16(TamselObject* object, void* line);
int32_t rstMDLUTLinear3To4Bits16(TamselObject* object, void* line);
int32_t rstMDLUTLinear4To3Bits16(TamselObject* object, void* line);
int32_t rstMDLUTLinear4To4Bits16(TamselObject* object, void* line);
