/*
 * Builds run-length scaling in both directions by passing a width scaler and a height scaler of
 * one kind through a shared template, with each public create supplying its own text for reports.
 */
#include "raster/geometry/RstScaleRLE.h"

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/geometry/RstScaleConventions.h"
#include "raster/geometry/RstScaleHeightRLE.h"
#include "raster/geometry/RstScaleWidthRLE.h"

namespace {

template <class Width, class Height>
RstRead* scale_both(RstRead* input, int width, uint32_t height, const char* text) {
  // A height beyond INT32_MAX reaches the height scaler as a negative value,
  // which it refuses.
  const auto h = static_cast<int>(height);
  // The scalers go in as lambdas, so neither node exists until it is called for and either
  // direction can come first. The unsigned height is passed along as well, while the height scaler
  // itself receives h.
  return rst_scale_two_way(
      input, width, height, text, [width](RstRead* n) { return Width::create(n, width); },
      [h](RstRead* n) { return Height::create(n, h); });
}

}  // namespace

RstRead* RstScaleRLEOR::create(RstRead* input, int width, uint32_t height) {
  return scale_both<RstScaleWidthRLEOR, RstScaleHeightRLEOR>(input, width, height,
                                                             "RstScaleRLEOR::create()");
}

RstRead* RstScaleRLEAND::create(RstRead* input, int width, uint32_t height) {
  return scale_both<RstScaleWidthRLEAND, RstScaleHeightRLEAND>(input, width, height,
                                                               "RstScaleRLEAND::create()");
}

RstRead* RstScaleRLENN::create(RstRead* input, int width, uint32_t height) {
  return scale_both<RstScaleWidthRLENN, RstScaleHeightRLENN>(input, width, height,
                                                             "RstScaleRLENN::create()");
}
