/*
 * Lets the shared height create allocate the four-line cubic scaler, without throwing, through a
 * callable.
 */
#include "raster/geometry/RstScaleHeightCC.h"

#include <new>

RstRead* RstScaleHeightCC::create(RstRead* input, uint32_t height) {
  return rst_scale_height_create(input, height, "RstScaleHeightCC::create()", [&] {
    return new (std::nothrow) RstScaleHeightCC(input, height);
  });
}
