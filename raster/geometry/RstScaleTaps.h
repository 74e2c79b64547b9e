// The pieces the smooth scalers share (cubic convolution, quadratic, and the
// mask-guided cubic): the table of taps and weights per target column, the
// edge copies around a line, the per-column weighted sum over a padded line
// and the per-byte blend of window lines. Every loop is driven by a table
// made once per node; nothing here allocates per line.
#pragma once

#include <cstdint>
#include <new>
#include <vector>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/geometry/RstScaleConventions.h"

// Fills `table` with Taps + 1 entries per target pixel of a scaling from
// `source_width` to `width` (negative: mirrored) at `pixel_bytes` bytes per
// pixel: the byte offset of the first tap, times 4096, in a line buffer that
// starts `lead` pixels before the first source pixel, then the Taps weights
// `weights(fraction, w)` gives for the fraction of the position. The first
// position is step / 2 + `start` (plus source width x 4096 when mirrored),
// step = source width x 4096 / width truncated toward zero; the first tap is
// the padded pixel (position >> 12) - 1. A width of 0 gives the empty table.
// False after -1 `text` when the table cannot be sized, or -2 `text` for
// sizes outside the fixed-point range (a source or target width of 524,288
// or more, or offsets that do not fit 2^31).
template <int Taps, class Weights>
bool rst_scale_tap_table(int source_width, int width, int pixel_bytes, uint32_t lead, int64_t start,
                         Weights weights, std::vector<int32_t>& table, const char* text) {
  const int64_t n = rst_scale_abs(width);
  if (n != 0 && (!rst_scale_size_ok(source_width) || !rst_scale_size_ok(n) || pixel_bytes < 1 ||
                 int64_t{pixel_bytes} * (int64_t{source_width} + 2 * lead) * 4096 > INT32_MAX)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return false;
  }
  try {
    table.resize(static_cast<size_t>((Taps + 1) * n));
  } catch (const std::bad_alloc&) {
    rst_report(RST_STATUS_NO_MEMORY, text);
    return false;
  }
  if (n == 0) return true;
  const int64_t a = int64_t{source_width} * 4096;
  const int64_t g = a / width;
  int64_t h = g / 2 + (width > 0 ? start : a + start);
  for (int64_t i = 0; i < n; ++i, h += g) {
    int32_t* entry = table.data() + (Taps + 1) * i;
    entry[0] = static_cast<int32_t>(((h >> 12) - 1) * pixel_bytes * 4096);
    weights(static_cast<int32_t>(h & 4095), entry + 1);
  }
  return true;
}

// Copies the first pixel of the `width` pixels of N bytes that start `lead`
// pixels into `line` into the `lead` pixels before them, and the last one
// into the `lead` pixels after them.
template <uint32_t N>
inline void rst_scale_pad_edges(uint8_t* line, uint32_t width, uint32_t lead) {
  uint8_t* first = line + lead * N;
  uint8_t* last = first + (width - 1) * N;
  for (uint32_t p = 1; p <= lead; ++p) {
    for (uint32_t k = 0; k < N; ++k) {
      (first - p * N)[k] = first[k];
      (last + p * N)[k] = last[k];
    }
  }
}

// Target pixels of N bytes from a padded line: pixel i is, per byte, the sum
// of Taps pixels from the table's offset on, weighted and rounded.
template <uint32_t N, int Taps>
inline void rst_scale_apply_taps(const uint8_t* line, const int32_t* table, uint32_t count,
                                 uint8_t* out) {
  for (uint32_t i = 0; i < count; ++i, table += Taps + 1, out += N) {
    const uint8_t* q = line + (table[0] >> 12);
    for (uint32_t k = 0; k < N; ++k) {
      int32_t sum = 0;
      for (int t = 0; t < Taps; ++t) sum += q[k + t * N] * table[1 + t];
      out[k] = rst_scale_round(sum);
    }
  }
}

// Every byte of `out` as the weighted sum of the same byte of the Taps lines,
// rounded.
template <int Taps>
inline void rst_scale_blend_lines(uint8_t* const* lines, const int32_t* w, uint32_t bytes,
                                  uint8_t* out) {
  for (uint32_t i = 0; i < bytes; ++i) {
    int32_t sum = 0;
    for (int t = 0; t < Taps; ++t) sum += lines[t][i] * w[t];
    out[i] = rst_scale_round(sum);
  }
}

// The create of a width scaler for one pixel form, in this order: null
// input or width 0: -2 `text`; not raw 8-bit lines of `depth`, or (with
// `check_colormap`) a colour map: -3 `text`; the source width: the input
// itself; a source or target width of 524,288 or more: -2 `text`; then
// make() gives the node.
template <class Make>
RstRead* rst_scale_width_create(RstRead* input, int width, RstScaleDepth depth, bool check_colormap,
                                const char* text, Make make) {
  return rst_scale_create(
      input, width, text, [](const RstHeader&) { return false; },
      [&](const RstHeader& h) -> RstRead* {
        if (rst_scale_depth(h) != depth || (check_colormap && h.colormap) ||
            !rst_scale_rows_fit(input, h)) {
          return rst_scale_refuse(RST_STATUS_BAD_LINK, text);
        }
        if (int64_t{width} == int64_t{h.width}) return input;
        if (!rst_scale_size_ok(h.width) || !rst_scale_size_ok(rst_scale_abs(width))) {
          return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, text);
        }
        return rst_scale_made(make());
      });
}

// The create of a height scaler, in this order: null input or height 0: -2
// `text`; the source height: the input itself; a colour map, bits other than
// 8 or coded lines: -3 `text`; a source or target height of 524,288 or
// more: -2 `text`; then make() gives the node. Any number of samples: the
// height scalers treat a line as bytes.
template <class Make>
RstRead* rst_scale_height_create(RstRead* input, uint32_t height, const char* text, Make make) {
  return rst_scale_create(
      input, height, text, [&](const RstHeader& h) { return h.height == height; },
      [&](const RstHeader& h) {
        if (h.colormap || h.bits_per_sample != 8 || h.encode_type != RstEncodeType::kRaw ||
            !rst_scale_rows_fit(input, h)) {
          return rst_scale_refuse(RST_STATUS_BAD_LINK, text);
        }
        if (!rst_scale_size_ok(h.height) || !rst_scale_size_ok(height)) {
          return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, text);
        }
        return rst_scale_made(make());
      });
}
