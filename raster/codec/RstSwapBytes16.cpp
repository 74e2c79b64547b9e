/*
 * Puts a byte-swapping stage behind a reader of raw 16-bit lines. create() refuses other layouts
 * from the input's header, so read() can swap in the caller's buffer without checking the format
 * again.
 */
#include "raster/codec/RstSwapBytes16.h"

#include <cstdint>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

RstRead* RstSwapBytes16::create(RstRead* input) {
  static const char kText[] = "RstSwapBytes16::create()";
  RstCreateGuard guard(input);
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  const RstHeader h(*input);
  if (h.bits_per_sample != 16 || h.encode_type != RstEncodeType::kRaw) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  return rst_create_end(new (std::nothrow) RstSwapBytes16(input), guard);
}

unsigned RstSwapBytes16::read(void* line) {
  const unsigned n = link()->read(line);
  auto* p = static_cast<uint8_t*>(line);
  // Testing i + 1 < n leaves an odd last byte as it is and copes with n = 0, where n - 1 would
  // wrap. For n = 5, bytes 0/1 and 2/3 are swapped and byte 4 stays.
  for (unsigned i = 0; i + 1 < n; i += 2) {
    const uint8_t first = p[i];
    p[i] = p[i + 1];
    p[i + 1] = first;
  }
  return n;
}
