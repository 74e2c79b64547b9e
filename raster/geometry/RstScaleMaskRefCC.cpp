/*
 * Produces the cubic output one line per scale() call. The constructor fixes the vertical step,
 * initiate() builds both column tables before it makes the window, and scale() turns a fixed-point
 * position into four window rows with their weights. Each row carries image bytes and,
 * reference_offset() further on, reference bytes, so one window move serves both inputs.
 */
#include "raster/geometry/RstScaleMaskRefCC.h"

#include <new>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/geometry/RstScaleConventions.h"
#include "raster/geometry/RstScaleTaps.h"
#include "raster/geometry/RstScaleWidthCC.h"

RstRead* RstScaleMaskRefCC::create(RstRead* image, RstRead* reference, uint32_t width,
                                   uint32_t height) {
  return dispatch<RstScaleMaskRefCC>(image, reference, width, height,
                                     "RstScaleMaskRefCC::create()");
}

// Any count other than 1 or 3 gets the 32 text, so the count must be checked beforehand.
const char* RstScaleMaskRefCC::member_text(uint32_t samples) {
  return samples == 1   ? "RstScaleMaskRefCC8::create()"
         : samples == 3 ? "RstScaleMaskRefCC24::create()"
                        : "RstScaleMaskRefCC32::create()";
}

bool RstScaleMaskRefCC::make_distance_table(int source_width, int width,
                                            std::vector<int32_t>& table) {
  // The offset counts reference bytes, one per pixel, so the image's column table cannot stand in
  // for it. A fraction f of 1024 gives the distances 5120, 1024, 3072 and 7168.
  return rst_scale_tap_table<4>(
      source_width, width, 1, 2, 6144,
      [](int32_t f, int32_t* d) {
        d[0] = f + 4096;
        d[1] = f;
        d[2] = 4096 - f;
        d[3] = 8192 - f;
      },
      table, "RstScaleMaskRefCC::make_distance_table()");
}

RstScaleMaskRefCC::RstScaleMaskRefCC(RstRead* image, RstRead* reference, uint32_t width,
                                     uint32_t height)
    : RstScaleMaskRefBasic(image, reference, width, height) {
  // Positions are in 1/4096 of a line, biased by two lines so that they stay positive above the
  // first centre. Four lines to eight: step 2048, first position 7168, f 3072, which is source
  // line -0.25.
  step_ = image_height_ * 4096u / target_height_;
  position_ = step_ / 2 + 6144;
}

bool RstScaleMaskRefCC::initiate() {
  const auto w = static_cast<int>(image_width_);
  const auto n = static_cast<int>(target_width_);
  return RstScaleWidthCC::make_table(w, n, static_cast<int>(samples_), columns_) &&
         make_distance_table(w, n, distances_) &&
         make_window(4, 2, "RstScaleMaskRefCC::initiate()");
}

template <uint32_t N>
unsigned RstScaleMaskRefCC::scale(void* line) {
  if (lines_made_ >= target_height_ || !primed_) return 0;
  const int64_t p = next_position();
  if (!move_window((p >> 12) - 1)) return 0;
  // Counted only once the window has moved, so a short input line returns 0 without counting an
  // output line.
  ++lines_made_;
  const auto f = static_cast<int32_t>(p & 4095);
  int32_t wy[4];
  RstScaleWidthCC::weights(f, wy);
  const int32_t dy[4] = {f + 4096, f, 4096 - f, 8192 - f};
  uint8_t* const* rows = window_.lines();
  const uint32_t offset = reference_offset();
  const int32_t* c = columns_.data();
  const int32_t* d = distances_.data();
  auto* out = static_cast<uint8_t*>(line);
  for (uint32_t i = 0; i < target_width_; ++i, c += 5, d += 5, out += N) {
    const uint8_t* tap[4];
    const uint8_t* ref[4];
    int zeros = 0;
    for (int r = 0; r < 4; ++r) {
      tap[r] = rows[r] + (c[0] >> 12);
      ref[r] = rows[r] + offset + (d[0] >> 12);
      for (int x = 0; x < 4; ++x) zeros += ref[r][x] == 0;
    }
    if (zeros == 0 || zeros == 16) {
      for (uint32_t k = 0; k < N; ++k) {
        int64_t sum = 0;
        for (int r = 0; r < 4; ++r) {
          const uint8_t* q = tap[r] + k;
          const int32_t row = q[0] * c[1] + q[N] * c[2] + q[2 * N] * c[3] + q[3 * N] * c[4];
          sum += rst_scale_product(row, wy[r]);
        }
        // The outer cubic weights are negative, so sums can leave the byte range: taps 0, 255,
        // 255, 255 at f = 2048 come to about 287 and clamp to 255.
        out[k] = rst_scale_round(static_cast<int32_t>(sum));
      }
      continue;
    }
    // Mixed: the nearest usable tap by the product of its distances.
    int best_r = 0;
    int best_x = 0;
    int64_t best = INT64_MAX;
    for (int r = 0; r < 4; ++r) {
      for (int x = 0; x < 4; ++x) {
        if (ref[r][x] != 0) continue;
        const int64_t distance = rst_scale_product(d[1 + x], dy[r]);
        // Strictly smaller keeps the first of equal products. With a horizontal fraction of 0 the
        // second column's products are all 0, so its topmost usable tap wins whatever its vertical
        // distance.
        if (distance < best) {
          best = distance;
          best_r = r;
          best_x = x;
        }
      }
    }
    for (uint32_t k = 0; k < N; ++k) {
      // One tap serves all samples of the pixel, so a lent colour is never mixed from different
      // pixels.
      const int32_t chosen = tap[best_r][k + best_x * N];
      int64_t sum = 0;
      for (int r = 0; r < 4; ++r) {
        int32_t row = 0;
        for (int x = 0; x < 4; ++x) {
          row += (ref[r][x] == 0 ? tap[r][k + x * N] : chosen) * c[1 + x];
        }
        sum += rst_scale_product(row, wy[r]);
      }
      out[k] = rst_scale_round(static_cast<int32_t>(sum));
    }
  }
  return output_line_bytes_;
}

// The template body is in this file, so each pixel size that a member reads with needs its
// instantiation here to link.
template unsigned RstScaleMaskRefCC::scale<1>(void*);
template unsigned RstScaleMaskRefCC::scale<3>(void*);
template unsigned RstScaleMaskRefCC::scale<4>(void*);
