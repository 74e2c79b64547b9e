// The scaling-method field of the page operations, as one place that builds
// what each value asks for: the chain that brings a band to the page
// resolution, and the scale command N-up composition gets.
#pragma once

#include <cstdint>

#include "raster/core/RstRead.h"
#include "raster/geometry/RstScale.h"

// 1: resolution conversion (RstScaleRescon); 2: LCAI enlargement
// (RstScaleRIELCAI with one smoothing pass, no pre-correction, strength 0.5)
// when the band gets wider, else lightness-preserving scaling with dark
// detail winning; any other value: nearest neighbour, the width scaler on
// the band and the centred zero-order height scaler on top. Reports and
// ownership as the create it calls.
RstRead* rst_scale_by_method(RstRead* band, int width, uint32_t height, int method);

// The command for the same field: 1 RstScale::Rescon, 2 RstScale::MinLightness,
// any other value RstScale::NearestNeighbor. A new object the caller
// deletes, or null when memory is short.
RstScale::ScaleCommand* rst_scale_command_for_method(int method);
