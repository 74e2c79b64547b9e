// Maker of the lightness step of the colour pipelines: a table of
// CtBrightnessToLightness, or of CtLightnessToBrightness for the way back,
// over every input code, keeping the depth (8 or 16 bits).
#pragma once

#include <memory>

#include "raster/color/ColorTransformer.h"

class RstTransformColorLightness {
 public:
  // A new transformer for samples described by `in`, owned by the caller:
  // brightness to lightness when `inverse` is false, lightness to brightness
  // when true. Null after -50 "RstTransformColorLightness::create()" for
  // samples other than 8-bit or 16-bit integers, -2 for no channels, -1 when
  // memory runs out.
  static std::unique_ptr<ColorTransformer> create(const ColorOutputAttributes& in, bool inverse);

  RstTransformColorLightness() = delete;
};
