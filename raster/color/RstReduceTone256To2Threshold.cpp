/*
 * Maps 8-bit grey lines to two tones through a 256-entry table filled once in the constructor.
 * Samples keep their size, so header and line length pass through from the input, and read() works
 * in the caller's buffer without a line of its own. initiate() must run before read(), which
 * compares the byte count with the length stored there.
 */
#include "raster/color/RstReduceTone256To2Threshold.h"

#include <new>

#include "raster/color/BinarizeKernels.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

RstRead* RstReduceTone256To2Threshold::create(RstRead* input, std::uint8_t threshold,
                                              std::uint8_t low, std::uint8_t high) {
  RstCreateGuard guard(input);
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstReduceTone256To2Threshold::create()");
    return nullptr;
  }
  const RstHeader h(*input);
  // With a colour map the bytes would be indices, and a threshold on them would say nothing about
  // brightness.
  if (h.bits_per_sample != 8 || h.samples_per_pixel != 1 || h.encode_type != RstEncodeType::kRaw ||
      h.colormap) {
    rst_report(RST_STATUS_BAD_LINK, "RstReduceTone256To2Threshold::create()");
    return nullptr;
  }
  return rst_create_end(
      new (std::nothrow) RstReduceTone256To2Threshold(input, threshold, low, high), guard);
}

RstReduceTone256To2Threshold::RstReduceTone256To2Threshold(RstRead* input, std::uint8_t threshold,
                                                           std::uint8_t low, std::uint8_t high)
    : RstProcess(input) {
  BinarizeKernels::two_tone_table(threshold, low, high, table_);
}

bool RstReduceTone256To2Threshold::initiate() {
  line_bytes_ = link()->line_bytes();
  return true;
}

unsigned RstReduceTone256To2Threshold::read(void* line) {
  const unsigned n = link()->read(line);
  // A short read gives 0, though the caller's buffer may already hold input bytes by then.
  if (n != line_bytes_) return 0;
  BinarizeKernels::map_bytes(static_cast<std::uint8_t*>(line), n, table_);
  return n;
}
