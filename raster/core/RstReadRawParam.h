// Description of raw lines stored in a byte sequence: the image header, the
// bytes from the start of one stored line to the next, and how they lie.
#pragma once

#include <cstdint>

#include "raster/core/RstHeader.h"

struct RstReadRawParam {
  RstReadRawParam(const RstHeader& h, uint32_t line_stride, bool is_bottom_up, bool is_bit_reverse)
      : header(h), stride(line_stride), bottom_up(is_bottom_up), bit_reverse(is_bit_reverse) {}

  // stride x height, in 64 bits.
  uint64_t data_size() const { return uint64_t{stride} * header.height; }

  RstHeader header;
  uint32_t stride;
  bool bottom_up;    // the first stored line is the bottom line of the image
  bool bit_reverse;  // the bit order of every stored byte is reversed
};
