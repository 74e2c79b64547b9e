// Inverts every sample and relabels the colour space: Gray and GrayReverse for
// RstReverseGray (1-bit L* becomes GrayReverse), RGB and CMY for RstReverseRGB.
// Run-length lines are inverted in their coded form and keep encode type 15.
#pragma once

#include "raster/color/RstPixelNot.h"

class RstColorType;

class RstReverseGray : public RstPixelNot {
 public:
  // `color_type` names the target (null: the other of Gray and GrayReverse).
  // Null input or a target that is not gray: -2; input not one gray channel:
  // -3; 8-bit L* without a target: -3; no default target: -304.
  static RstRead* create(RstRead* input, const RstColorType* color_type);

  void header(RstHeader& header) override;

 protected:
  RstReverseGray(RstRead* input, const RstColorType* color_type)
      : RstPixelNot(input), color_type_(color_type) {}
  ~RstReverseGray() override = default;

 private:
  friend class RstReverseStage;
  const RstColorType* color_type_;
};

class RstReverseRGB : public RstPixelNot {
 public:
  // The same with RGB and CMY, 3 channels, and no L* case.
  static RstRead* create(RstRead* input, const RstColorType* color_type);

  void header(RstHeader& header) override;

 protected:
  RstReverseRGB(RstRead* input, const RstColorType* color_type)
      : RstPixelNot(input), color_type_(color_type) {}
  ~RstReverseRGB() override = default;

 private:
  friend class RstReverseStage;
  const RstColorType* color_type_;
};
