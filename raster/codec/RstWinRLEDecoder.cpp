/*
 * Decodes run-length coded bitmap rows of 8 or 4 bits per pixel, one output row per decode_row()
 * call. x_ is the position in the coded row, coded_row_ the row the code has reached and rows_out_
 * the number of rows handed out; comparing the last two tells whether to read code or just return
 * a zeroed row. Data past the right edge is consumed but not stored, and is reported as kCut.
 */
#include "raster/codec/RstWinRLEDecoder.h"

#include <algorithm>
#include <cstring>

namespace {

// Even pixels take the high half of a byte. The value is ORed in, so the nibble must still be
// zero, which decode_row() ensures by clearing the row first.
void set_nibble(unsigned char* row, uint32_t pixel, unsigned value) {
  row[pixel >> 1] |= static_cast<unsigned char>((pixel & 1) != 0 ? value & 15 : (value & 15) << 4);
}

}  // namespace

template <int N>
void RstWinRLEDecoder<N>::put_run(unsigned char* row, unsigned count, unsigned value) {
  const uint32_t k = x_ < width_ ? std::min<uint32_t>(count, width_ - x_) : 0;
  if constexpr (N == 8) {
    std::memset(row + x_, static_cast<int>(value), k);
  } else {
    // The two colours alternate from the start of the run, not by pixel position: value 0x12 with
    // count 5 gives 1 2 1 2 1 even from an odd x_.
    for (uint32_t i = 0; i < k; ++i) set_nibble(row, x_ + i, (i & 1) != 0 ? value : value >> 4);
  }
  x_ += count;
}

template <int N>
bool RstWinRLEDecoder<N>::put_absolute(RstCodeBuffer& code, unsigned char* row, unsigned count) {
  const uint32_t k = x_ < width_ ? std::min<uint32_t>(count, width_ - x_) : 0;
  const unsigned bytes = N == 8 ? count : (count + 1) / 2;
  if constexpr (N == 8) {
    // Pixels past the edge must still be skipped, or the next code pair would be read from the
    // middle of this data. With width 10, x_ = 8 and count 5, 2 bytes are stored, 3 skipped and a
    // pad byte follows.
    if (code.get_bytes(row + x_, k) != k || code.skip_bytes(count - k) != count - k) return false;
  } else {
    int byte = 0;
    for (uint32_t i = 0; i < count; ++i) {
      if ((i & 1) == 0 && (byte = code.get_byte()) < 0) return false;
      if (i < k) set_nibble(row, x_ + i, (i & 1) != 0 ? byte : byte >> 4);
    }
  }
  x_ += count;
  return bytes % 2 == 0 || code.get_byte() >= 0;  // the pad byte
}

template <int N>
int RstWinRLEDecoder<N>::decode_row(RstCodeBuffer& code, unsigned char* row) {
  std::memset(row, 0, row_bytes_);
  if (rows_out_ > coded_row_) return kOk;  // the bitmap has ended
  if (rows_out_ < coded_row_) {            // a row passed over by a delta
    ++rows_out_;
    return kOk;
  }
  bool cut = false;
  while (x_ < width_) {
    const int a = code.get_byte();
    const int b = a < 0 ? -1 : code.get_byte();
    if (b < 0) return kMalformed;
    if (a != 0) {
      // Tested before put_run(), which moves x_ on by the full count.
      cut |= x_ + static_cast<uint32_t>(a) > width_;
      put_run(row, static_cast<unsigned>(a), static_cast<unsigned>(b));
      continue;
    }
    switch (b) {
      case 0:
        return end_row(cut);
      case 1:
        // With rows_out_ now at least 1, it stays ahead of this 0, so later calls return zeroed
        // rows without reading code.
        coded_row_ = 0;
        ++rows_out_;
        return cut ? kCut : kOk;
      case 2: {
        const int dx = code.get_byte();
        const int dy = dx < 0 ? -1 : code.get_byte();
        if (dy < 0) return kMalformed;
        cut |= x_ + static_cast<uint32_t>(dx) > width_;
        x_ = std::min(x_ + static_cast<uint32_t>(dx), width_);
        const uint64_t target = static_cast<uint64_t>(coded_row_) + static_cast<uint32_t>(dy);
        cut |= target >= height_;
        // x_ is kept across the passed-over rows: a delta of 5, 3 at pixel 10 of row 2 leaves rows
        // 3 and 4 zero and resumes in row 5 at pixel 15. A target below the bitmap is held at
        // height_, which leaves the remaining rows zero.
        coded_row_ = static_cast<uint32_t>(std::min<uint64_t>(target, height_));
        if (dy > 0) {
          ++rows_out_;
          return cut ? kCut : kOk;
        }
        break;
      }
      default:
        cut |= x_ + static_cast<uint32_t>(b) > width_;
        if (!put_absolute(code, row, static_cast<unsigned>(b))) return kMalformed;
        break;
    }
  }
  // The row is full: only an end of row or of bitmap may follow.
  const int a = code.get_byte();
  const int b = a < 0 ? -1 : code.get_byte();
  // Code that runs out gives -1 in a or b and so fails this same test.
  if (a != 0 || (b != 0 && b != 1)) return kMalformed;
  return end_row(cut);
}

template class RstWinRLEDecoder<8>;
template class RstWinRLEDecoder<4>;
