// Cubic-convolution height scaler of 8-bit raw lines without a colour map
// (any number of samples, every byte alike): target line j samples the
// source at y = (j + 1/2) x H / h - 1/2 and weighs the four source lines
// floor(y) - 1 to floor(y) + 2 with the cubic weights of RstScaleWidthCC,
// rounding and clamping each byte. Lines above the first and below the last
// are copies of them. It keeps a window of four lines (RstScaleLineWindow,
// line 0 at index 2), reads every source line at most once and skips the
// lines a reduction does not need, so a reduction by any factor never reads
// outside the image.
#pragma once

#include <cstdint>

#include "raster/geometry/RstScaleTaps.h"
#include "raster/geometry/RstScaleWidthCC.h"

class RstScaleHeightCC : public RstScaleHeightTaps<RstScaleHeightCC> {
 public:
  static constexpr int kTaps = 4;
  static constexpr uint32_t kLead = 2;
  static constexpr uint32_t kStart = 6144;
  static constexpr const char* kMemoryText = "RstScaleHeightCC::RstScaleHeightCC()";
  static constexpr const char* kInitiateText = "RstScaleHeightCC::initiate()";

  // In this order: null input or height 0: -2 "RstScaleHeightCC::create()";
  // the source height: the input; a colour map, bits other than 8 or coded
  // lines: -3; a source or target height of 524,288 or more: -2; then the
  // new node, which fills its window when it is initiated (-1 kMemoryText
  // when it cannot be allocated); a short read there fails the create with
  // -3 kInitiateText.
  static RstRead* create(RstRead* input, uint32_t height);
  // The weights of RstScaleWidthCC.
  static void weights(int32_t m, int32_t* w) { RstScaleWidthCC::weights(m, w); }

 protected:
  using RstScaleHeightTaps::RstScaleHeightTaps;
  ~RstScaleHeightCC() override = default;
};
