#include "raster/geometry/RstScaleWidthCC.h"

#include <new>

#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/geometry/RstScaleConventions.h"
#include "raster/geometry/RstScaleTaps.h"

namespace {

constexpr int32_t product(int32_t a, int32_t b) {
  return static_cast<int32_t>(rst_scale_product(a, b));
}

}  // namespace

void RstScaleWidthCC::weights(int32_t m, int32_t w[4]) {
  const int32_t o = m + 4096;  // 1 + t
  const int32_t r = 8192 - m;  // 2 - t
  const int32_t v = 4096 - m;  // 1 - t
  // W(1 + t) = -(1 + t)^3 + 5(1 + t)^2 - 8(1 + t) + 4 = 4 - (1 + t)(8 - (1 + t)(4 - t)),
  // and likewise for the other three distances.
  w[0] = 16384 - product(o, 32768 - product(o, 16384 - m));
  w[1] = 4096 - product(m, product(m, 8192 - m));
  w[2] = 4096 - product(v, product(o, v));
  w[3] = 16384 - product(r, 32768 - product(r, m + 12288));
}

bool RstScaleWidthCC::make_table(int source_width, int width, int pixel_bytes,
                                 std::vector<int32_t>& table) {
  // Position x + 2 in 12-bit fixed point: the tap floor(x) - 1 is line-buffer
  // pixel (position >> 12) - 1.
  return rst_scale_tap_table<4>(source_width, width, pixel_bytes, 2, 6144, weights, table,
                                "RstScaleWidthCC::make_table()");
}

RstRead* RstScaleWidthCC::create(RstRead* input, int width) {
  static const char* const kText = "RstScaleWidthCC::create()";
  return rst_scale_create(
      input, width, kText, [](const RstHeader&) { return false; },
      [&](const RstHeader& h) {
        return rst_scale_by_bytes<RstScaleWidthCC8, RstScaleWidthCC24, RstScaleWidthCC32>(
            input, h, width, kText);
      });
}

RstRead* RstScaleWidthCC8::create(RstRead* input, int width) {
  return rst_scale_width_create(input, width, RstScaleDepth::kGrey, true,
                                "RstScaleWidthCC8::create()",
                                [&] { return new (std::nothrow) RstScaleWidthCC8(input, width); });
}

RstRead* RstScaleWidthCC24::create(RstRead* input, int width) {
  return rst_scale_width_create(input, width, RstScaleDepth::kRgb, false,
                                "RstScaleWidthCC24::create()",
                                [&] { return new (std::nothrow) RstScaleWidthCC24(input, width); });
}

RstRead* RstScaleWidthCC32::create(RstRead* input, int width) {
  return rst_scale_width_create(input, width, RstScaleDepth::kRgba, false,
                                "RstScaleWidthCC32::create()",
                                [&] { return new (std::nothrow) RstScaleWidthCC32(input, width); });
}

RstScaleWidthCC::RstScaleWidthCC(RstRead* input, int32_t width, uint32_t pixel_bytes)
    : RstScaleWidth(input, width), width_(width), pixel_bytes_(pixel_bytes) {}

bool RstScaleWidthCC::initiate() {
  line_.reset(new (std::nothrow) uint8_t[input_line_bytes_ + 4 * pixel_bytes_]);
  if (!line_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstScaleWidthCC::initiate()");
    return false;
  }
  return make_table(static_cast<int>(source_width_), width_, static_cast<int>(pixel_bytes_),
                    table_);
}

template <uint32_t N>
unsigned RstScaleWidthCC::interpolate(void* line) {
  uint8_t* buf = line_.get();
  if (link()->read(buf + 2 * N) != input_line_bytes_) return 0;
  rst_scale_pad_edges<N>(buf, source_width_, 2);
  rst_scale_apply_taps<N, 4>(buf, table_.data(), target_width_, static_cast<uint8_t*>(line));
  return output_line_bytes_;
}

template unsigned RstScaleWidthCC::interpolate<1>(void*);
template unsigned RstScaleWidthCC::interpolate<3>(void*);
template unsigned RstScaleWidthCC::interpolate<4>(void*);
