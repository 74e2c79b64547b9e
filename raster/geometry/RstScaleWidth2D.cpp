#include "raster/geometry/RstScaleWidth2D.h"

#include <new>

#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/geometry/RstScaleConventions.h"
#include "raster/geometry/RstScaleTaps.h"

void RstScaleWidth2D::weights(int32_t m, int32_t w[3]) {
  const int64_t s = 2 * int64_t{m};
  w[0] = static_cast<int32_t>(rst_scale_product(s - 4096, s - 12288) / 8);
  w[1] = static_cast<int32_t>(-(rst_scale_product(s - 12288, s + 4096) / 4));
  w[2] = static_cast<int32_t>(rst_scale_product(s + 4096, s - 4096) / 8);
}

bool RstScaleWidth2D::make_table(int source_width, int width, int pixel_bytes,
                                 std::vector<int32_t>& table) {
  // Position x + 3/2 in 12-bit fixed point: the nearest source pixel is
  // line-buffer pixel position >> 12.
  return rst_scale_tap_table<3>(source_width, width, pixel_bytes, 1, 4096, weights, table,
                                "RstScaleWidth2D::make_table()");
}

RstRead* RstScaleWidth2D::create(RstRead* input, int width) {
  static const char* const kText = "RstScaleWidth2D::create()";
  return rst_scale_create(
      input, width, kText, [](const RstHeader&) { return false; },
      [&](const RstHeader& h) {
        return rst_scale_by_bytes<RstScaleWidth2D8, RstScaleWidth2D24, RstScaleWidth2D32>(
            input, h, width, kText);
      });
}

RstRead* RstScaleWidth2D8::create(RstRead* input, int width) {
  return rst_scale_width_create(input, width, RstScaleDepth::kGrey, true,
                                "RstScaleWidth2D8::create()",
                                [&] { return new (std::nothrow) RstScaleWidth2D8(input, width); });
}

RstRead* RstScaleWidth2D24::create(RstRead* input, int width) {
  return rst_scale_width_create(input, width, RstScaleDepth::kRgb, false,
                                "RstScaleWidth2D24::create()",
                                [&] { return new (std::nothrow) RstScaleWidth2D24(input, width); });
}

RstRead* RstScaleWidth2D32::create(RstRead* input, int width) {
  return rst_scale_width_create(input, width, RstScaleDepth::kRgba, false,
                                "RstScaleWidth2D32::create()",
                                [&] { return new (std::nothrow) RstScaleWidth2D32(input, width); });
}

RstScaleWidth2D::RstScaleWidth2D(RstRead* input, int32_t width, uint32_t pixel_bytes)
    : RstScaleWidth(input, width), width_(width), pixel_bytes_(pixel_bytes) {}

bool RstScaleWidth2D::initiate() {
  line_.reset(new (std::nothrow) uint8_t[input_line_bytes_ + 2 * pixel_bytes_]);
  if (!line_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstScaleWidth2D::RstScaleWidth2D()");
    return false;
  }
  return make_table(static_cast<int>(source_width_), width_, static_cast<int>(pixel_bytes_),
                    table_);
}

template <uint32_t N>
unsigned RstScaleWidth2D::interpolate(void* line) {
  uint8_t* buf = line_.get();
  if (link()->read(buf + N) != input_line_bytes_) return 0;
  rst_scale_pad_edges<N>(buf, source_width_, 1);
  rst_scale_apply_taps<N, 3>(buf, table_.data(), target_width_, static_cast<uint8_t*>(line));
  return output_line_bytes_;
}

template unsigned RstScaleWidth2D::interpolate<1>(void*);
template unsigned RstScaleWidth2D::interpolate<3>(void*);
template unsigned RstScaleWidth2D::interpolate<4>(void*);
