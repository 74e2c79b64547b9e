// Quadratic height scaler of 8-bit raw lines without a colour map (any
// number of samples, every byte alike): target line j samples the source at
// y = (j + 1/2) x H / h - 1/2 and weighs the source line nearest to y and
// its two neighbours with the quadratic weights of RstScaleWidth2D, rounding
// and clamping each byte. Lines above the first and below the last are
// copies of them. It keeps a window of three lines (RstScaleLineWindow, line
// 0 at index 1), reads every source line at most once and skips the lines a
// reduction does not need.
#pragma once

#include <cstdint>

#include "raster/geometry/RstScaleTaps.h"
#include "raster/geometry/RstScaleWidth2D.h"

class RstScaleHeight2D : public RstScaleHeightTaps<RstScaleHeight2D> {
 public:
  static constexpr int kTaps = 3;
  static constexpr uint32_t kLead = 1;
  static constexpr uint32_t kStart = 4096;
  static constexpr const char* kMemoryText = "RstScaleHeight2D::RstScaleHeight2D()";
  static constexpr const char* kInitiateText = "RstScaleHeight2D::initiate()";

  // In this order: null input or height 0: -2 "RstScaleHeight2D::create()";
  // the source height: the input; a colour map, bits other than 8 or coded
  // lines: -3; a source or target height of 524,288 or more: -2; then the
  // new node, which fills its window when it is initiated (-1 kMemoryText
  // when it cannot be allocated); a short read there fails the create with
  // -3 kInitiateText.
  static RstRead* create(RstRead* input, uint32_t height);
  // The weights of RstScaleWidth2D.
  static void weights(int32_t m, int32_t* w) { RstScaleWidth2D::weights(m, w); }

 protected:
  using RstScaleHeightTaps::RstScaleHeightTaps;
  ~RstScaleHeight2D() override = default;
};
