/*
 * Makes a reader node over a 4-bit input, checking the input before the node is allocated.
 */
#include "raster/pixelops/RstConvertBits4To8NoRangeConversion.h"

#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

RstRead* RstConvertBits4To8NoRangeConversion::create(RstRead* input) {
  RstCreateGuard guard(input);
  constexpr char kWho[] = "RstConvertBits4To8NoRangeConversion::create()";
  if (!fits(input, kWho)) return nullptr;
  // An 8-bit input, for example, ends here with RST_STATUS_BAD_LINK and null.
  if (RstHeader(*input).bits_per_sample != 4) {
    rst_report(RST_STATUS_BAD_LINK, kWho);
    return nullptr;
  }
  // The nothrow new yields null when memory runs out, so rst_create_end can receive null here.
  return rst_create_end(new (std::nothrow) RstConvertBits4To8NoRangeConversion(input), guard);
}
