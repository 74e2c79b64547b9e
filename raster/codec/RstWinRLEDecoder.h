#pragma once

#include <cstdint>

#include "raster/codec/RstCodeBuffer.h"

// Expands the run-length compression of Windows bitmaps, RLE8 (N = 8) or RLE4
// (N = 4), into rows of N-bit pixels, one row per call. Units:
//   c v (c > 0)   c pixels v (RLE4: the two nibbles of v alternately)
//   0 0           end of row
//   0 1           end of bitmap: every later row is blank
//   0 2 dx dy     move dx pixels right and dy rows on
//   0 e (e > 2)   e pixels stored as they are, padded to an even byte count
// Units that reach past the row are cut at its end and a delta past the row
// or the image is kept inside the rows still to come; such rows come back
// with kCut. Nothing is ever written outside the row.
template <int N>
class RstWinRLEDecoder {
  static_assert(N == 8 || N == 4, "BMP RLE has 8- and 4-bit forms");

 public:
  static constexpr int kOk = 1;
  static constexpr int kCut = 4;         // row delivered; a unit was cut at the row or image end
  static constexpr int kMalformed = -4;  // bad unit, or the data ended inside the row

  RstWinRLEDecoder(uint32_t width, uint32_t height)
      : width_(width),
        height_(height),
        row_bytes_(static_cast<uint32_t>((static_cast<uint64_t>(width) * N + 7) / 8)) {}

  // Decodes one row into `row` (row_bytes() bytes, cleared first).
  int decode_row(RstCodeBuffer& code, unsigned char* row);

  void reset() {
    rows_out_ = 0;
    coded_row_ = 0;
    x_ = 0;
  }

  uint32_t row_bytes() const { return row_bytes_; }

 private:
  void put_run(unsigned char* row, unsigned count, unsigned value);
  bool put_absolute(RstCodeBuffer& code, unsigned char* row, unsigned count);
  int end_row(bool cut) {
    ++coded_row_;
    ++rows_out_;
    x_ = 0;
    return cut ? kCut : kOk;
  }

  uint32_t rows_out_ = 0;   // rows delivered so far
  uint32_t coded_row_ = 0;  // row the code has reached; 0 again after the end of the bitmap
  uint32_t x_ = 0;          // pixel position in the coded row, at most width + 255
  uint32_t width_;
  uint32_t height_;
  uint32_t row_bytes_;
};

extern template class RstWinRLEDecoder<8>;
extern template class RstWinRLEDecoder<4>;
