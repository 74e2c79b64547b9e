// The size check of the bilevel archive readers (CALS, EDMICS): the same
// limits as the TIFF page reader, a line that fits a link and a decoded page
// of at most RstReadTIFFOneIFD::kMaxDecodedBytes, computed in 64 bits.
#pragma once

#include <cstdint>

#include "raster/core/RstHeader.h"
#include "raster/readers/RstReadTIFFOneIFD.h"

// True when a 1-bit page of this width and height (as read from a file,
// possibly negative) has pixels and stays within the readers' limits.
inline bool rst_bilevel_page_fits(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return false;
  const uint64_t line = (static_cast<uint64_t>(width) + 7) / 8;
  return line <= RstHeader::kMaxLineBytes &&
         line * static_cast<uint64_t>(height) <= RstReadTIFFOneIFD::kMaxDecodedBytes;
}
