// The colour range of a Lab-type image: for each channel (L*, a*, b*) its bits
// per sample n, the width of its value range on the L* scale (0 to 100) and the
// code value that stands for 0. A code c stands for (c - offset) x range /
// (2^n - 1).
#pragma once

#include <cstdint>

#include "raster/color/RstDoubleMatrix.h"

struct RstColorRangeChannel {
  int32_t bits = 8;
  uint32_t range = 0;
  int32_t offset = 0;

  bool operator==(const RstColorRangeChannel&) const = default;
};

struct RstColorRange {
  RstColorRangeChannel channel[3];

  // Sets the three channels in argument order; `bits` goes to all three.
  void assign(uint32_t range_l, int32_t offset_l, uint32_t range_a, int32_t offset_a,
              uint32_t range_b, int32_t offset_b, int32_t bits);

  // The affine 4 x 4 matrix that maps (L*/100, a*/100, b*/100, 1) onto the
  // normalised codes c / (2^n - 1) of this range: entry (i, i) 100 / range,
  // entry (i, 3) offset / (2^n - 1). A channel of range 0 or of bits outside
  // 1 to 32 has no codes: its row is zero, so the matrix has no inverse.
  RstDoubleMatrix matrix() const;

  // The value a code of channel `index` stands for.
  double value_of(int index, uint32_t code) const;

  bool operator==(const RstColorRange&) const = default;
};

// The process-wide default ITU Lab range: L* 8, 100, 0; a* 8, 170, 128;
// b* 8, 200, 96.
const RstColorRange& rst_default_color_range();

// The process-wide CIE Lab range: L* 8, 100, 0; a* and b* 8, 255, 128.
const RstColorRange& rst_cie_lab_color_range();
