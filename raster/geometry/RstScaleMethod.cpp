/*
 * Turns a numeric scaling method into either a scaler chain over a band or the matching scale
 * command; methods 1 and 2 hand over to a ready-made create, and other values stack two
 * nearest-neighbour scalers here.
 */
#include "raster/geometry/RstScaleMethod.h"

#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/geometry/RstLCAI.h"
#include "raster/geometry/RstScaleConventions.h"
#include "raster/geometry/RstScaleHeight0D.h"
#include "raster/geometry/RstScaleLightness.h"
#include "raster/geometry/RstScaleRescon.h"
#include "raster/geometry/RstScaleWidthNN.h"

RstRead* rst_scale_by_method(RstRead* band, int width, uint32_t height, int method) {
  if (method == 1) return RstScaleRescon::create(band, width, height);
  if (method == 2) {
    // The null test must come before the header is read; a null band goes on to the lightness
    // create. Magnitudes are compared, so -900 on a 600-pixel band also counts as an enlargement.
    if (band && rst_scale_abs(width) > int64_t{RstHeader(*band).width}) {
      const RstLCAIOption option = {1, 0, 0.5f};
      return RstScaleRIELCAI::create(band, width, height, &option);
    }
    return RstScaleLightness::create(band, width, height, true);
  }
  RstCreateGuard guard(band);
  RstScaleStages stages(band);
  if (!stages.add(RstScaleWidthNN::create(band, width)) ||
      !stages.add(rst_scale_height_nn(stages.top(), height))) {
    return nullptr;
  }
  return stages.end(guard);
}

RstScale::ScaleCommand* rst_scale_command_for_method(int method) {
  if (method == 1) return new (std::nothrow) RstScale::Rescon();
  if (method == 2) return new (std::nothrow) RstScale::MinLightness();
  return new (std::nothrow) RstScale::NearestNeighbor();
}
