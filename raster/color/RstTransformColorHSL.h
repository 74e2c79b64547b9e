// The HSL stages: CtRGBToHSL or CtHSLToRGB over every pixel of a
// three-channel image of 8 or 16-bit samples.
//
// create: null input, -2 "<stage>::create()"; an input of other than three
// samples per pixel, -3 (a four-channel image would be read as misaligned
// pixels); samples other than 8 or 16-bit integers, -50 from the maker. A null
// colour type keeps the input's.
// create_color_transformer: the transformer for samples described by `in`;
// null after -50 "<stage>::create_color_transformer()".
#pragma once

#include <memory>

#include "raster/color/RstTransformColor.h"

class ColorOutputAttributes;

class RstTransformColorRGBToHSL : public RstTransformColor {
 public:
  static RstRead* create(RstRead* input, const RstColorType* color_type);
  static std::unique_ptr<ColorTransformer> create_color_transformer(
      const ColorOutputAttributes& in);

 protected:
  friend class RstTransformColor;
  using RstTransformColor::RstTransformColor;
  ~RstTransformColorRGBToHSL() override = default;
};

class RstTransformColorHSLToRGB : public RstTransformColor {
 public:
  static RstRead* create(RstRead* input, const RstColorType* color_type);
  static std::unique_ptr<ColorTransformer> create_color_transformer(
      const ColorOutputAttributes& in);

 protected:
  friend class RstTransformColor;
  using RstTransformColor::RstTransformColor;
  ~RstTransformColorHSLToRGB() override = default;
};
