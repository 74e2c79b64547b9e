/*
 * Chooses the inverting node by the line encoding: raw lines are flipped in place by read() after
 * the linked stage has filled the buffer, while run-length lines are handed to RstPixelNotRLE.
 */
#include "raster/color/RstPixelNot.h"

#include <new>

#include "raster/color/BinarizeKernels.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/pixelops/RstPixelNotRLE.h"

RstRead* RstPixelNot::create(RstRead* input) {
  RstCreateGuard guard(input);
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstPixelNot::create()");
    return nullptr;
  }
  const RstHeader h(*input);
  // Flipped samples would be other map indices, not inverted colours.
  if (h.colormap) {
    rst_report(RST_STATUS_NOT_SUPPORTED, "RstPixelNot::create()");
    return nullptr;
  }
  if (h.encode_type == RstEncodeType::kRaw) {
    return rst_create_end(new (std::nothrow) RstPixelNot(input), guard);
  }
  if (h.encode_type == RstEncodeType::kRunLength) {
    RstRead* node = RstPixelNotRLE::create(input);  // reports its own failure
    if (!node) return nullptr;
    return rst_create_end(node, guard);
  }
  rst_report(RST_STATUS_NOT_SUPPORTED, "RstPixelNot::create()");
  return nullptr;
}

unsigned RstPixelNot::read(void* line) {
  const unsigned n = link()->read(line);
  // A short line counts as no line: it is returned as 0, uninverted.
  if (n != line_bytes_) return 0;
  BinarizeKernels::invert(static_cast<std::uint8_t*>(line), n);
  return n;
}
