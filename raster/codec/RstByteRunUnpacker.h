#pragma once

#include "raster/codec/RstCodeBuffer.h"

// Expands the byte run-length code of Sun raster files: a byte b other than
// 0x80 stands for itself, 0x80 0x00 for one byte 0x80, and 0x80 n v (n > 0)
// for n + 1 bytes v. Rows are padded to an even number of bytes, so after a
// row of odd length one decoded byte is dropped. Runs go on across rows.
class RstByteRunUnpacker {
 public:
  static constexpr int kOk = 1;
  static constexpr int kEnded = -3;

  struct Result {
    int status;      // kOk, or kEnded when the data ended inside the row or its pad
    unsigned bytes;  // bytes of the row decoded; the rest of the row is zero
  };

  explicit RstByteRunUnpacker(unsigned row_bytes) : row_bytes_(row_bytes) {}

  Result decode_row(RstCodeBuffer& code, unsigned char* row);

  void reset() {
    run_count_ = 0;
    run_value_ = 0;
  }

  unsigned row_bytes() const { return row_bytes_; }

 private:
  // Reads the next unit into run_count_ and run_value_; false at the end.
  bool next_unit(RstCodeBuffer& code);

  unsigned run_count_ = 0;  // copies of run_value_ still to deliver
  unsigned char run_value_ = 0;
  unsigned row_bytes_;
};
