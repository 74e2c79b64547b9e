/*
 * Keeps one pending run between calls: next_unit refills it only once its count is zero, and
 * decode_row drains it piece by piece. A row's leftover feeds its pad byte, then the next row, so
 * rows must be decoded in order.
 */
#include "raster/codec/RstByteRunUnpacker.h"

#include <algorithm>
#include <cstring>

bool RstByteRunUnpacker::next_unit(RstCodeBuffer& code) {
  const int b = code.get_byte();
  if (b < 0) return false;
  if (b != 0x80) {
    run_count_ = 1;
    run_value_ = static_cast<unsigned char>(b);
    return true;
  }
  const int n = code.get_byte();
  if (n < 0) return false;
  if (n == 0) {
    run_count_ = 1;
    run_value_ = 0x80;
    return true;
  }
  const int v = code.get_byte();
  if (v < 0) return false;
  run_count_ = static_cast<unsigned>(n) + 1;
  run_value_ = static_cast<unsigned char>(v);
  return true;
}

RstByteRunUnpacker::Result RstByteRunUnpacker::decode_row(RstCodeBuffer& code, unsigned char* row) {
  unsigned done = 0;
  while (done < row_bytes_) {
    if (run_count_ == 0 && !next_unit(code)) {
      std::memset(row + done, 0, row_bytes_ - done);
      return {kEnded, done};
    }
    // A run of 5 with 2-byte rows is taken as 2, 2 and 1.
    const unsigned k = std::min(run_count_, row_bytes_ - done);
    std::memset(row + done, run_value_, k);
    run_count_ -= k;
    done += k;
  }
  if (row_bytes_ % 2 != 0) {
    // The row is already full here, so a missing pad still reports every byte.
    if (run_count_ == 0 && !next_unit(code)) return {kEnded, row_bytes_};
    --run_count_;  // the pad byte
  }
  return {kOk, row_bytes_};
}
