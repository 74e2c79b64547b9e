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
  return create_member(input, width, "RstScaleWidthCC::create()");
}

const char* RstScaleWidthCC::member_text(uint32_t pixel_bytes) {
  return pixel_bytes == 1   ? "RstScaleWidthCC8::create()"
         : pixel_bytes == 3 ? "RstScaleWidthCC24::create()"
                            : "RstScaleWidthCC32::create()";
}
