/*
 * Handles the codes that the inline look-up leaves over. read_symbol_slow() repeats the look-up on
 * zero-padded bits and settles empty slots and the end of the data; a full window without a match
 * goes on to read_long_code(), which lengthens the code bit by bit and tests it against the range
 * of each length.
 */
#include "raster/codec/RstHuffmanCodeReader.h"

int32_t RstHuffmanCodeReader::read_symbol_slow(RstBitsGettableCodeBuffer& in) {
  const unsigned n = lut_bits_;
  const unsigned k = in.ensure(n);
  if (k == 0) {
    code_ = -1;  // no bits looked up: not to be taken for the zeros of an EOL
    length_ = 0;
    return end_value_;
  }
  code_ = static_cast<int32_t>(in.look(n));  // zero-padded at the end of the data
  const RstDecodeHuffmanEntry& e = entries_[code_];
  // An empty slot has length 0 and passes too, consuming nothing. A match that needs padding bits
  // is longer than k and fails.
  if (e.length <= n && e.length <= k) {
    length_ = static_cast<int32_t>(e.length);
    in.skip_bits(e.length);
    return e.value;
  }
  length_ = 0;
  return k < n ? bad_value_ : read_long_code(in);
}

int32_t RstHuffmanCodeReader::read_long_code(RstBitsGettableCodeBuffer& in) {
  const unsigned n = lut_bits_;
  if (in.ensure(n) < n) return end_value_;
  in.skip_bits(n);
  const auto& ranges = table_->min_max().ranges();
  const auto& values = table_->values();
  int64_t code = code_;
  length_ = static_cast<int32_t>(n);
  for (size_t l = n + 1; l <= ranges.size(); ++l) {
    const int bit = in.get_bit();
    if (bit < 0) return end_value_;
    code = code * 2 + bit;
    code_ = static_cast<int32_t>(code);
    ++length_;
    const RstHuffmanMinMaxCodeTable::Range& r = ranges[l - 1];
    if (code <= r.max) {
      const int64_t i = code - r.min;
      if (i < 0 || l - 1 >= values.size() || static_cast<size_t>(i) >= values[l - 1].size()) break;
      return values[l - 1][static_cast<size_t>(i)];
    }
  }
  return bad_value_;
}
