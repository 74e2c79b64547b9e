/*
 * Wraps an input under a new header once both describe the same number of equally long lines,
 * because the bytes pass through unconverted.
 */
#include "raster/pixelops/RstReinterpret.h"

#include <new>

#include "raster/core/RstCreateEnd.h"

RstRead* RstReinterpret::create(RstRead* input, const RstHeader& header) {
  RstCreateGuard guard(input);
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstReinterpret::create()");
    return nullptr;
  }
  const RstHeader h(*input);
  // Width may differ: 8 pixels of three 8-bit samples fill as many bytes as 24 of one.
  if (h.height != header.height || h.raw_line_bytes() != header.raw_line_bytes()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstReinterpret::create()");
    return nullptr;
  }
  return rst_create_end(new (std::nothrow) RstReinterpret(input, header), guard);
}
