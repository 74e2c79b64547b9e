// The one entry point through which the library changes the colour space of
// an image. It builds the chain of stages from the input's colour type to the
// target, with RGB as the hub: each source type converts directly to a few
// types, and reaches every other target through RGB (or, for the gray family,
// through Gray) first.
//
//   source       direct targets                          every other target
//   RGB          YCbCr, HSL, Gray, CMY, CMYK, ITU Lab,   refused (-304)
//                Lab (GrayReverse via Gray, L* via Lab)
//   Gray         RGB, GrayReverse, L* (CMYK via          via RGB
//                GrayReverse)
//   GrayReverse  Gray, CMYK                              via Gray
//   YCbCr        RGB, Gray (the Y channel)               via RGB
//   HSL, CMY     RGB                                     via RGB
//   CMYK         RGB, Gray, GrayReverse                  via RGB
//   Lab          RGB, L* (the L channel)                 via RGB
//   ITU Lab      RGB (a 17-point table of the exact      via RGB
//                chain)
//   L*           Gray                                    via Gray
//
// A successful create owns its input; the intermediate stages belong to the
// chain and end with it. A failed one leaves the input with the caller.
#pragma once

struct RstColorRange;
class RstColorType;
class RstRead;

class RstTransformColorTo {
 public:
  // The last stage of the chain, the input itself when its colour type is
  // the target, or null. `range` is the colour range of ITU Lab codes on
  // either side (null: rst_default_color_range()). A colour-mapped input has
  // its map converted instead of its pixels (RstTransformColormapTo). Null
  // input or target, or the target RstColorType::unknown(): -2; a source
  // type without a builder, or a pair the graph cannot join: -304; Gray to
  // L* or L* to Gray on other than 8-bit integer samples: -50; all
  // "RstTransformColorTo::create()". The stages report their own failures.
  static RstRead* create(RstRead* input, const RstColorType* target, const RstColorRange* range);
  // The same with rst_default_color_range().
  static RstRead* create(RstRead* input, const RstColorType* target);

  RstTransformColorTo() = delete;

 private:
  static RstRead* from_gray(RstRead* input, const RstColorType* target, const RstColorRange* range);
  static RstRead* from_gray_reverse(RstRead* input, const RstColorType* target,
                                    const RstColorRange* range);
  static RstRead* from_rgb(RstRead* input, const RstColorType* target, const RstColorRange* range);
  static RstRead* from_cmy(RstRead* input, const RstColorType* target, const RstColorRange* range);
  static RstRead* from_cmyk(RstRead* input, const RstColorType* target, const RstColorRange* range);
  static RstRead* from_ycbcr(RstRead* input, const RstColorType* target,
                             const RstColorRange* range);
  static RstRead* from_hsl(RstRead* input, const RstColorType* target, const RstColorRange* range);
  static RstRead* from_icc_lab(RstRead* input, const RstColorType* target,
                               const RstColorRange* range);
  static RstRead* from_itu_lab(RstRead* input, const RstColorType* target,
                               const RstColorRange* range);
  static RstRead* from_lstar(RstRead* input, const RstColorType* target,
                             const RstColorRange* range);
};
