// Reads one prefix code, or one CCITT run (make-up codes followed by a
// terminating code), from a bit reader through a decode table.
#pragma once

#include <cstdint>

#include "raster/codec/RstBitsGettableCodeBuffer.h"
#include "raster/codec/RstDecodeHuffmanTable.h"

class RstHuffmanCodeReader {
 public:
  // Runs are summed up to this value; longer ones are no line's business and
  // must not overflow on their way to the line decoder's width test.
  static constexpr int32_t kMaxRun = 1 << 30;

  RstHuffmanCodeReader(const RstDecodeHuffmanTable& table, int32_t end_value, int32_t bad_value)
      : end_value_(end_value),
        bad_value_(bad_value),
        lut_bits_(table.lut().lut_bits()),
        entries_(table.lut().entries().data()),
        table_(&table) {}

  // The value of the next code. At the end of the data `end_value`; when the
  // bits left cannot complete a code, `bad_value`; bits that start no code
  // give the table's fill value and consume nothing. code() and length() tell
  // about the last code that was not found in one look-up (the fill, the end
  // of the data, a bad or a long code).
  int32_t read_symbol(RstBitsGettableCodeBuffer& in) {
    if (in.ensure(lut_bits_) >= lut_bits_) {
      const RstDecodeHuffmanEntry& e = entries_[in.look(lut_bits_)];
      if (e.length - 1u < lut_bits_) {  // a code of 1..n bits: the usual case
        in.skip_bits(e.length);
        return e.value;
      }
    }
    return read_symbol_slow(in);
  }

  // A run: any number of make-up codes (values above 63) and one terminating
  // code. A negative value (EOL, end of data, a bad code) ends the run and is
  // returned as it is.
  int32_t read_run(RstBitsGettableCodeBuffer& in) {
    int32_t sum = 0;
    for (;;) {
      const int32_t v = read_symbol(in);
      if (v < 0) return v;
      sum = sum + v > kMaxRun ? kMaxRun : sum + v;
      if (v <= 63) return sum;
    }
  }

  unsigned lut_bits() const { return lut_bits_; }
  const RstDecodeHuffmanEntry* entries() const { return entries_; }
  int32_t code() const { return code_; }
  int32_t length() const { return length_; }
  int32_t end_value() const { return end_value_; }
  int32_t bad_value() const { return bad_value_; }

 private:
  // Every case of read_symbol, the rare ones included.
  int32_t read_symbol_slow(RstBitsGettableCodeBuffer& in);
  // Codes longer than the look-up width: bit by bit through the min/max table.
  int32_t read_long_code(RstBitsGettableCodeBuffer& in);

  int32_t code_ = 0;    // bits last looked up (grows bit by bit in the fallback)
  int32_t length_ = 0;  // length of the code last found, 0 for an empty slot
  int32_t end_value_;
  int32_t bad_value_;
  unsigned lut_bits_;
  const RstDecodeHuffmanEntry* entries_;
  const RstDecodeHuffmanTable* table_;
};
