/*
 * Turns a position between source pixels into three quadratic weights and has the tap table filled
 * with them. make_table() hands weights() to the shared table builder, and create() leaves its
 * work to the shared create_member().
 */
#include "raster/geometry/RstScaleWidth2D.h"

#include <new>

#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/geometry/RstScaleConventions.h"
#include "raster/geometry/RstScaleTaps.h"

void RstScaleWidth2D::weights(int32_t m, int32_t w[3]) {
  // At m = 2048 the position is the nearest pixel's centre: s = 4096 gives the weights 0, 4096, 0.
  // At m = 0, halfway to the left neighbour, they are 1536, 3072, -512.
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
  return create_member(input, width, "RstScaleWidth2D::create()");
}

const char* RstScaleWidth2D::member_text(uint32_t pixel_bytes) {
  return pixel_bytes == 1   ? "RstScaleWidth2D8::create()"
         : pixel_bytes == 3 ? "RstScaleWidth2D24::create()"
                            : "RstScaleWidth2D32::create()";
}
