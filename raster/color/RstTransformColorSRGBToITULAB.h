// 8-bit sRGB to CIE L*a*b* codes and back, by the colorimetric chain:
// linearise with gamma 2.2, take XYZ with the sRGB primaries under D65, adapt
// the white to the Lab white in the cone space of rst_adaptation_primaries,
// divide by that white, apply the CIE lightness function, and combine and
// encode L*, a* and b* with a colour range. The way back is the inverse of
// every step in reverse order.
//
// Each stage is built from a list of four transformers: the first three run
// as stages of their own (keeping the input's colour type), the last one in
// the stage itself, which carries the given colour type.
#pragma once

#include "raster/color/ColorTransformerList.h"
#include "raster/color/RstColorRange.h"
#include "raster/color/RstTransformColor.h"

class ColorOutputAttributes;

// Whites (X, Y, Z) of the Lab conversions.
inline constexpr double kRstD50White[3] = {0.9642, 1.0, 0.8249};
inline constexpr double kRstD65White[3] = {0.95045, 1.0, 1.08892};

class RstTransformColorSRGBToITULAB : public RstTransformColor {
 public:
  // Null input: -2; an input of other than three channels: -50; both
  // "RstTransformColorSRGBToITULAB::create()". Samples other than 8 or
  // 16-bit integers are refused by the gamma step's maker (-50). The output
  // is three 8-bit channels of `color_type`. A null range means
  // rst_default_color_range().
  static RstRead* create(RstRead* input, const RstColorRange* range, const double white[3],
                         const RstColorType* color_type);

  // The forward list for samples described by `input`: gamma 2.2 (to 16
  // bits), the 3 x 3 matrix to XYZ relative to `white` (16 to 16 bits), the
  // lightness function (16 bits) and the affine Lab matrix of `range` (16 to
  // 8 bits). Empty when a maker fails (it has reported why).
  static ColorTransformerList make_transformers(const ColorOutputAttributes& input,
                                                const RstColorRange& range, const double white[3]);

 protected:
  friend class RstTransformColor;
  using RstTransformColor::RstTransformColor;
  ~RstTransformColorSRGBToITULAB() override = default;
};

class RstTransformColorITULABToSRGB : public RstTransformColor {
 public:
  // Null input: -2; an input of other than three 8-bit integer channels:
  // -50 (the first step reads 8-bit codes); both
  // "RstTransformColorITULABToSRGB::create()". The output is three 8-bit
  // channels of `color_type`.
  static RstRead* create(RstRead* input, const RstColorRange* range, const double white[3],
                         const RstColorType* color_type);

 protected:
  friend class RstTransformColor;
  using RstTransformColor::RstTransformColor;
  ~RstTransformColorITULABToSRGB() override = default;
};

// A Lab to sRGB conversion as the parameter record of RstTransformColorByMDLUT:
// the colour range of the codes, the Lab white and the output colour type.
struct RstLabToSRGBConversion {
  RstColorRange range;
  double white[3];
  const RstColorType* type;

  // The exact stage over `input`, or null after its report.
  RstRead* exact(RstRead* input) const {
    return RstTransformColorITULABToSRGB::create(input, &range, white, type);
  }
};
