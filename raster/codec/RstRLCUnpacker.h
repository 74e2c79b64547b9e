#pragma once

#include <cstdint>

#include "raster/codec/RstCodeBuffer.h"

// Turns EDMICS run-length code into run lists. Each line is one record: a
// big-endian 16-bit count of black runs, then per run the big-endian 16-bit
// first pixel and the pixel after the run. The output is the run list form of
// the codec links: int32 pairs (first, last) in ascending order, ended by
// (-1, -1).
//
// Run values come from the file and are checked: a run that is empty, starts
// outside the line or before the end of the previous run is dropped, one that
// ends past the line is cut at its end, and the line is marked damaged.
// Touching runs are joined, so that a line never holds more than
// (width + 1) / 2 runs and always fits `capacity_bytes`.
class RstRLCUnpacker {
 public:
  static constexpr int kOk = 1;
  static constexpr int kDamaged = 4;  // runs were cut or dropped; the next record is intact
  static constexpr int kEnded = -4;   // the data ended inside the record

  struct Result {
    int status;
    unsigned bytes;  // bytes of the run list written, terminator included
  };

  explicit RstRLCUnpacker(uint32_t width) : width_(width) {}

  // Room a run list of this width needs: ((width + 1) / 2 runs + terminator) x 8.
  static uint64_t capacity_bytes(uint64_t width) { return ((width + 1) / 2 + 1) * 8; }

  // Decodes one record into `runs`, which has capacity_bytes(width) of room.
  Result decode_line(RstCodeBuffer& code, int32_t* runs) const;

 private:
  uint32_t width_;
};
