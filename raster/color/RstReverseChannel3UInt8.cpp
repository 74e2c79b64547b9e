/*
 * Builds and runs the stage that swaps bytes 0 and 2 of every three-byte pixel. Creation checks
 * the sample layout and the coding once, so the read loop can step through a line three bytes at a
 * time without looking at the format again.
 */
#include "raster/color/RstReverseChannel3UInt8.h"

#include <cstdint>
#include <new>
#include <utility>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

RstRead* RstReverseChannel3UInt8::create(RstRead* input) {
  RstCreateGuard guard(input);
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstReverseChannel3UInt8::create()");
    return nullptr;
  }
  const RstHeader h(*input);
  if (h.bits_per_sample != 8 || h.samples_per_pixel != 3 ||
      h.sample_format != RstSampleFormat::kUnsigned) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstReverseChannel3UInt8::create()");
    return nullptr;
  }
  // Coded lines are not pixels: swapping their bytes would corrupt them.
  if (h.encode_type != RstEncodeType::kRaw) {
    rst_report(RST_STATUS_BAD_LINK, "RstReverseChannel3UInt8::create()");
    return nullptr;
  }
  return rst_create_end(static_cast<RstRead*>(new (std::nothrow) RstReverseChannel3UInt8(input)),
                        guard);
}

unsigned RstReverseChannel3UInt8::read(void* line) {
  const unsigned n = link()->read(line);
  // Rounds down: 8 bytes read give 2 pixels and a return of 6, and the last 2 bytes stay in the
  // caller's line, unswapped and uncounted.
  const unsigned pixels = n / 3;
  std::uint8_t* p = static_cast<std::uint8_t*>(line);
  for (unsigned i = 0; i < pixels; ++i, p += 3) std::swap(p[0], p[2]);
  return pixels * 3;
}
