// PackBits coding of byte lines (TIFF 6.0 section 9, compression 32773):
// packets of a header byte n and data: n = 0..127 a literal of n + 1 bytes,
// n = -1..-127 one byte repeated 1 - n times. Every repetition of two or more
// equal bytes becomes a repeat packet; runs longer than 128 are cut.
#pragma once

#include <cstdint>

#include "raster/codec/RstEncodeBuffer.h"

class RstPackBits {
 public:
  // Codes `n` bytes of `src` into `out` and returns the bytes in `out`.
  // Bytes beyond `out`'s capacity are dropped; `max_line_bytes(n)` of room
  // always holds the whole code.
  static unsigned encode_line(RstEncodeBuffer& out, const unsigned char* src, unsigned n);

  // The largest code of `n` bytes: n x 4/3 rounded half up, plus 1 (the
  // pattern A BB A BB ... costs four bytes for three).
  static uint64_t max_line_bytes(uint64_t n) { return (8 * n + 3) / 6 + 1; }
};
