/*
 * Hands the shared height create a callable that allocates the quadratic scaler without throwing.
 */
#include "raster/geometry/RstScaleHeight2D.h"

#include <new>

RstRead* RstScaleHeight2D::create(RstRead* input, uint32_t height) {
  return rst_scale_height_create(input, height, "RstScaleHeight2D::create()", [&] {
    return new (std::nothrow) RstScaleHeight2D(input, height);
  });
}
