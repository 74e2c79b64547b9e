// The create of a stage over 1-bit run-length lines (encode type 15), shared
// by the run-length mirrors.
#pragma once

#include "raster/codec/RstEncodeRLE.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

// -2 `text` for a null node; -3 `text` unless the input is 1 bit x 1 sample
// run-length lines of a width a run-length line can carry; otherwise the node
// `make()` builds, through the end step.
template <class Make>
RstRead* rst_create_over_bit_runs(RstRead* node, const char* text, Make make) {
  RstCreateGuard guard(node);
  if (!node) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  const RstHeader h(*node);
  if (h.encode_type != RstEncodeType::kRunLength || h.bits_per_sample != 1 ||
      h.samples_per_pixel != 1 || !rst_rle_width_ok(h.width)) {
    rst_report(RST_STATUS_BAD_LINK, text);
    return nullptr;
  }
  return rst_create_end(static_cast<RstRead*>(make()), guard);
}
