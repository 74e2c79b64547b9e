// The image form that the LCAI passes and the 2x edge-repair enlargement take:
// 8 bits, 1 sample, unsigned raw lines without colour map.
#pragma once

#include "raster/core/RstHeader.h"

inline bool rst_lcai_input_ok(const RstHeader& h) {
  return h.bits_per_sample == 8 && h.samples_per_pixel == 1 && !h.colormap &&
         h.sample_format == RstSampleFormat::kUnsigned && h.encode_type == RstEncodeType::kRaw;
}
