// Description of raw lines stored in a byte sequence: the image header, the
// bytes from the start of one stored line to the next, and how they lie.
#pragma once

#include <cstdint>

#include "raster/core/RstHeader.h"

class InputStorage;
class RstRead;

struct RstReadRawParam {
  RstReadRawParam(const RstHeader& h, uint32_t line_stride, bool is_bottom_up, bool is_bit_reverse)
      : header(h), stride(line_stride), bottom_up(is_bottom_up), bit_reverse(is_bit_reverse) {}

  // stride x height, in 64 bits.
  uint64_t data_size() const { return uint64_t{stride} * header.height; }

  // A raw reader (RstReadRaw) of this description over the storage, or null
  // after a report. Defined with the raw reader in raster/codec; only code
  // that links the codecs calls it.
  RstRead* create_reader(InputStorage* storage) const;

  RstHeader header;
  uint32_t stride;
  bool bottom_up;    // the first stored line is the bottom line of the image
  bool bit_reverse;  // the bit order of every stored byte is reversed
};
