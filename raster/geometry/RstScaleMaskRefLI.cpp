/*
 * Produces the bilinear output one line per scale() call, from two window rows that hold image
 * bytes and, reference_offset() further on, reference bytes. initiate() prepares the column tables
 * and then the window; scale() refuses to run until the window is primed. For each pixel the
 * reference bytes decide which taps keep their own value, while the four weights stay as the
 * position gives them.
 */
#include "raster/geometry/RstScaleMaskRefLI.h"

#include <new>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/geometry/RstScaleConventions.h"
#include "raster/geometry/RstScaleWidthLI.h"

RstRead* RstScaleMaskRefLI::create(RstRead* image, RstRead* reference, uint32_t width,
                                   uint32_t height) {
  return dispatch<RstScaleMaskRefLI>(image, reference, width, height,
                                     "RstScaleMaskRefLI::create()");
}

const char* RstScaleMaskRefLI::member_text(uint32_t samples) {
  return samples == 1   ? "RstScaleMaskRefLI8::create()"
         : samples == 3 ? "RstScaleMaskRefLI24::create()"
                        : "RstScaleMaskRefLI32::create()";
}

RstScaleMaskRefLI::RstScaleMaskRefLI(RstRead* image, RstRead* reference, uint32_t width,
                                     uint32_t height)
    : RstScaleMaskRefBasic(image, reference, width, height) {
  // The bias is one line here. Two lines to four: step 2048 and positions 3072, 5120, 7168 and
  // 9216, so the first falls below 4096 and the last has k = 2; both use the bottom row alone.
  step_ = image_height_ * 4096u / target_height_;
  position_ = step_ / 2 + 2048;
}

bool RstScaleMaskRefLI::initiate() {
  const auto w = static_cast<int>(image_width_);
  const auto n = static_cast<int>(target_width_);
  // Image offsets count bytes and grow with the samples, so a colour image needs a second,
  // one-sample table for its reference. With one sample the two would be equal, and scale() reads
  // the image table for both.
  return RstScaleWidthLI::make_table(w, n, samples_, image_columns_) &&
         (samples_ == 1 || RstScaleWidthLI::make_table(w, n, 1, reference_columns_)) &&
         make_window(2, 1, "RstScaleMaskRefLI::initiate()");
}

template <uint32_t N>
unsigned RstScaleMaskRefLI::scale(void* line) {
  if (lines_made_ >= target_height_ || !primed_) return 0;
  const int64_t p = next_position();
  // The window holds source lines k - 1 and k; above the centre of the first
  // line and below that of the last both are the edge line, and the bottom
  // one alone counts.
  const int64_t k = p >> 12;
  const bool bottom_only = p < 4096 || k >= image_height_;
  if (!move_window(k)) return 0;
  ++lines_made_;
  const int32_t ty = bottom_only ? 4096 : static_cast<int32_t>(p & 4095);
  uint8_t* const* rows = window_.lines();
  const uint32_t offset = reference_offset();
  const uint32_t* columns = image_columns_.data();
  const uint32_t* references = N == 1 ? columns : reference_columns_.data();
  auto* out = static_cast<uint8_t*>(line);
  for (uint32_t i = 0; i < target_width_; ++i, out += N) {
    // An entry packs the left tap's byte offset above a 12-bit fraction; the right tap is N bytes
    // further on.
    const uint32_t left = columns[i] >> 12;
    const auto tx = static_cast<int32_t>(columns[i] & 4095);
    const uint32_t reference_left = offset + (references[i] >> 12);
    // Top-left, top-right, bottom-left, bottom-right.
    const uint8_t* tap[4] = {rows[0] + left, rows[0] + left + N, rows[1] + left,
                             rows[1] + left + N};
    // Only exactly 255 is usable; every other value counts as unusable.
    const bool usable[4] = {rows[0][reference_left] == 255, rows[0][reference_left + 1] == 255,
                            rows[1][reference_left] == 255, rows[1][reference_left + 1] == 255};
    // With tx = ty = 1024 the weights are 2304, 768, 768 and 256, which add up to 4096.
    const int32_t weight[4] = {static_cast<int32_t>(rst_scale_product(4096 - tx, 4096 - ty)),
                               static_cast<int32_t>(rst_scale_product(tx, 4096 - ty)),
                               static_cast<int32_t>(rst_scale_product(4096 - tx, ty)),
                               static_cast<int32_t>(rst_scale_product(tx, ty))};
    const int count = usable[0] + usable[1] + usable[2] + usable[3];
    int chosen = -1;
    if (count != 0 && count != 4) {
      // The usable tap of the smallest weight lends its value; ties go to
      // the first in the order above.
      for (int t = 0; t < 4; ++t) {
        // With those weights and only top-left and bottom-right usable, bottom-right lends its
        // value and so counts for 768 + 768 + 256 = 1792.
        if (usable[t] && (chosen < 0 || weight[t] < weight[chosen])) chosen = t;
      }
    }
    for (uint32_t s = 0; s < N; ++s) {
      int32_t sum = 0;
      for (int t = 0; t < 4; ++t) {
        // Taps 0, 40, 200, 100 at equal weights of 1024, with top-right and bottom-left usable:
        // the tie goes to top-right, and 40, 40, 200, 40 give 80.
        sum += (chosen < 0 || usable[t] ? tap[t][s] : tap[chosen][s]) * weight[t];
      }
      out[s] = rst_scale_round(sum);
    }
  }
  return output_line_bytes_;
}

template unsigned RstScaleMaskRefLI::scale<1>(void*);
template unsigned RstScaleMaskRefLI::scale<3>(void*);
template unsigned RstScaleMaskRefLI::scale<4>(void*);
