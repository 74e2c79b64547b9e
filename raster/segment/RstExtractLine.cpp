/*
 * Assembles a chain of nodes that finds a pattern at reduced scale and returns the result at the
 * input's size. The input is reduced, matched against one of two kernels, thickened with a 5 x 5
 * window and enlarged again. No pixels are processed here; create() only checks, connects the
 * stages and cleans up when one fails.
 */
#include "raster/segment/RstExtractLine.h"

#include <algorithm>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/filters/RstExpansionFilter.h"
#include "raster/geometry/RstScaleFactories.h"
#include "raster/pixelops/RstKernel.h"
#include "raster/segment/RstLayerStages.h"
#include "raster/segment/RstQuabeKernels.h"
#include "raster/segment/RstQuabePatternMatch.h"

RstRead* RstExtractLine::create(RstRead* input, uint32_t scale, int kernel_type,
                                bool reverse_text) {
  constexpr const char* kText = "RstExtractLine::create()";
  RstCreateGuard guard(input);
  if (!input || scale == 0 || (kernel_type != 1 && kernel_type != 2)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  const RstHeader h(*input);
  if (!rst_plain_8bit(h, 1) || h.width == 0 || h.height == 0 ||
      h.width > static_cast<uint32_t>(INT32_MAX)) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  // A strip lower or narrower than the scale is reduced to one pixel in
  // that direction rather than refused.
  const int fx = static_cast<int>(std::min({scale, h.width, uint32_t{INT32_MAX}}));
  // With scale 8, a strip 5 rows high gets the factor 5.
  const int fy = static_cast<int>(std::min({scale, h.height, uint32_t{INT32_MAX}}));
  RstRead* reduced = RstScaleIAR::create(input, fx, fy);
  if (!reduced) return nullptr;
  // Left empty if no new node was made, since the input itself must not be ended here on failure.
  RstNodeHolder<RstRead> chain(reduced == input ? nullptr : reduced);

  // Type 1 gives a side of 5 with origin 2, type 2 a side of 7 with origin 3.
  const uint32_t side = 2 * static_cast<uint32_t>(kernel_type) + 3;
  const uint32_t origin = side / 2;
  RstKernel kernel;
  if (!kernel.set(side, side, origin, origin,
                  kernel_type == 1 ? kRstQuabeKernel1 : kRstQuabeKernel2)) {
    return nullptr;
  }
  const uint8_t background = reverse_text ? 255 : 0;
  RstRead* matches = RstQuabePatternMatch::create(
      reduced, kernel, &background, kernel_type == 1 ? kRstQuabeMatchParam1 : kRstQuabeMatchParam2);
  if (!matches) return nullptr;
  // The new node now reads from the old one, so the holder lets go first; reset() alone would end
  // a node still in use.
  chain.release();
  chain.reset(matches);

  const uint8_t fill = 0;
  RstRead* thick =
      RstExpansionFilter::create(matches, RstFilterWindow{5, 5, 2, 2}, &fill, 255, 255);
  if (!thick) return nullptr;
  chain.release();
  chain.reset(thick);

  RstRead* enlarged = RstScaleNN::create(thick, static_cast<int>(h.width), h.height);
  if (!enlarged) return nullptr;
  chain.release();
  return rst_create_end(enlarged, guard);
}
