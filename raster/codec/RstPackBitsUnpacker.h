#pragma once

#include "raster/codec/RstCodeBuffer.h"

// Expands PackBits code (TIFF compression 32773): a control byte c, taken as
// signed, is followed by c + 1 literal bytes (0..127), or by one byte to be
// repeated 1 - c times (-127..-1); -128 does nothing. A run may go on from
// one line into the next, so the unpacker keeps what is left of it.
class RstPackBitsUnpacker {
 public:
  static constexpr int kOk = 1;
  static constexpr int kEnded = -4;

  // Fills n bytes of `line`. Returns kOk, or kEnded when the data ended first:
  // the bytes decoded up to there stay and the rest of the line is zero.
  int unpack(RstCodeBuffer& code, unsigned char* line, unsigned n);

  void reset() {
    literal_left_ = 0;
    repeat_left_ = 0;
  }

 private:
  unsigned literal_left_ = 0;  // literal bytes of the current run still in the code
  unsigned repeat_left_ = 0;   // copies of repeat_value_ still to deliver
  unsigned char repeat_value_ = 0;
};
