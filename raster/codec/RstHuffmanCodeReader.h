// Reads one prefix code, or one CCITT run (make-up codes followed by a
// terminating code), from a bit reader through a decode table.
#pragma once

#include <bit>
#include <cstdint>

#include "raster/codec/RstBitsGettableCodeBuffer.h"
#include "raster/codec/RstDecodeCCITTBWTables.h"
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
        first_bits_(table.lut().first_bits()),
        entries_(table.lut().entries().data()),
        first_(table.lut().first().data()),
        table_(&table) {}

  // The value of the next code. At the end of the data `end_value`; when the
  // bits left cannot complete a code, `bad_value`; bits that start no code
  // give the table's fill value and consume nothing. code() and length() tell
  // about the last code that was not found in one look-up (the fill, the end
  // of the data, a bad or a long code).
  int32_t read_symbol(RstBitsGettableCodeBuffer& in) {
    if (in.ensure(lut_bits_) >= lut_bits_) {
      const RstDecodeHuffmanEntry& f = first_[in.look(first_bits_)];
      if (f.length - 1u < first_bits_) {  // a short code, from the small table
        in.skip_bits(f.length);
        return f.value;
      }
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
  unsigned first_bits() const { return first_bits_; }
  const RstDecodeHuffmanEntry* entries() const { return entries_; }
  const RstDecodeHuffmanEntry* first() const { return first_; }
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
  unsigned first_bits_;
  const RstDecodeHuffmanEntry* entries_;
  const RstDecodeHuffmanEntry* first_;
  const RstDecodeHuffmanTable* table_;
};

// The bit reader's accumulator held in locals by a line decoder for the
// length of a line, so that it stays in registers. It is topped up from
// inside the current block; near the block's end, for the rare cases of a
// code and when the line ends it goes back to the reader (the code reader's
// own read_symbol then reads, so that every case and every request of the
// source is as there).
class RstLineBits {
 public:
  explicit RstLineBits(RstBitsGettableCodeBuffer& in)
      : in_(in), acc_(in.accumulator()), count_(in.bit_count()) {}
  ~RstLineBits() { in_.set_accumulator(acc_, count_); }
  RstLineBits(const RstLineBits&) = delete;
  RstLineBits& operator=(const RstLineBits&) = delete;

  // A code reader's two look-up tables, held in locals by the caller so
  // that stores of decoded runs do not make the compiler fetch them again.
  struct Tables {
    explicit Tables(const RstHuffmanCodeReader& reader)
        : first(reader.first()), full(reader.entries()) {}
    const RstDecodeHuffmanEntry* first;
    const RstDecodeHuffmanEntry* full;
  };

  // The next code of `reader`, whose table has a look-up width of N bits and
  // a first level of F bits: one look-up in the first level for the short
  // codes, a second in the full table for the long ones.
  template <unsigned N, unsigned F>
  int32_t symbol(RstHuffmanCodeReader& reader, Tables t) {
    if (count_ >= N || in_.top_up(acc_, count_)) {
      const RstDecodeHuffmanEntry f = t.first[acc_ >> (64 - F)];
      if (f.length - 1u < F) {
        acc_ <<= f.length;
        count_ -= f.length;
        return f.value;
      }
      // With a first level as wide as the table, a code it does not hold is
      // no code of the full table either: only the rare cases are left.
      if constexpr (N > F) {
        const RstDecodeHuffmanEntry e = t.full[acc_ >> (64 - N)];
        if (e.length - 1u < N) {
          acc_ <<= e.length;
          count_ -= e.length;
          return e.value;
        }
      }
    }
    in_.set_accumulator(acc_, count_);
    const int32_t v = reader.read_symbol(in_);
    acc_ = in_.accumulator();
    count_ = in_.bit_count();
    return v;
  }

  // The slot of a pair or step table (RstDecodeCCITTBWTables) for the next
  // twelve bits, 0 when they do not start with what the table holds or are
  // not at hand; consumes nothing. N is the look-up width of the first
  // code's table: a slot is only taken where that code alone would be read
  // in one look-up.
  template <unsigned N, class Slot>
  uint32_t peek_pair(const Slot* slots) {
    static_assert(N >= 12);
    // Only bits at hand or inside the block: near a block's end the codes
    // are read one by one, so that the source is asked as often as then.
    if (count_ < N && !in_.top_up(acc_, count_)) return 0;
    return slots[acc_ >> (64 - 12)];
  }

  // Hands the accumulator to the reader for code that reads through it out
  // of line, and takes it back afterwards: the locals' addresses never leave
  // the line decoder, so they stay in registers.
  void hand_back() { in_.set_accumulator(acc_, count_); }
  void take_back() {
    acc_ = in_.accumulator();
    count_ = in_.bit_count();
  }

  // How many times the four-bit code `code` follows itself at the front of
  // the bits at hand (0..16), topped up first when the block allows;
  // consumes nothing. The top-up is not made to depend on the bits at hand:
  // on dithered pages whether they run low is a coin toss for the branch
  // predictor, dearer than topping up.
  unsigned repeats4(uint32_t code) {
    in_.top_up(acc_, count_);
    const uint64_t diff = acc_ ^ (0x1111111111111111u * code);
    const unsigned k = static_cast<unsigned>(std::countl_zero(diff)) >> 2;
    const unsigned held = count_ >> 2;
    return k < held ? k : held;
  }

  // True when n bits (at most 56) are at hand, topped up from inside the
  // block when needed; false near the block's end, where the codes are read
  // one by one.
  bool at_hand(unsigned n) { return count_ >= n || in_.top_up(acc_, count_); }

  // The bits at hand at the top (zeros below them); consumes nothing.
  uint64_t peek() const { return acc_; }

  // Consumes n bits, found by peek_pair or peek.
  void skip(unsigned n) {
    acc_ <<= n;
    count_ -= n;
  }

  // A run of a run table (RstCCITTRunTable) of N bits at the top of `acc`,
  // consumed from it and counted in `used`: a terminating code, or a make-up
  // code and a terminating code (one look-up when both fit the table's
  // width, else two). False for anything else, with `acc` then of no use.
  // The caller makes sure that 2 N bits are at hand.
  template <unsigned N>
  static bool table_run(const uint32_t* runs, uint64_t& acc, unsigned& used, int64_t& run) {
    using Runs = RstCCITTRunTable;
    const uint32_t e = runs[acc >> (64 - N)];
    if (e == 0) return false;
    acc <<= Runs::length(e);
    used += Runs::length(e);
    run = Runs::run(e);
    if ((e & Runs::kMakeUpOnly) != 0) [[unlikely]] {
      const uint32_t t = runs[acc >> (64 - N)];
      if (t == 0 || (t & Runs::kMakeUpOnly) != 0 || Runs::run(t) > 63) return false;
      acc <<= Runs::length(t);
      used += Runs::length(t);
      run += Runs::run(t);
    }
    return true;
  }

  // A run, as run() below reads it, from the run table `runs` of N bits
  // when the bits at hand hold it as at most one make-up code and a
  // terminating code; else code by code.
  template <unsigned N, unsigned F>
  int32_t run(RstHuffmanCodeReader& reader, Tables t, const uint32_t* runs) {
    if (count_ >= 2 * N || in_.top_up(acc_, count_)) {
      uint64_t acc = acc_;
      unsigned used = 0;
      int64_t r = 0;
      if (table_run<N>(runs, acc, used, r)) {
        acc_ = acc;
        count_ -= used;
        return static_cast<int32_t>(r);
      }
    }
    return run<N, F>(reader, t);
  }

  // A run, as RstHuffmanCodeReader::read_run reads it.
  template <unsigned N, unsigned F>
  int32_t run(RstHuffmanCodeReader& reader, Tables t) {
    int32_t v = symbol<N, F>(reader, t);
    if (v <= 63) return v;  // a terminating code, or a failure
    int32_t sum = v;
    for (;;) {
      v = symbol<N, F>(reader, t);
      if (v < 0) return v;
      sum = sum + v > RstHuffmanCodeReader::kMaxRun ? RstHuffmanCodeReader::kMaxRun : sum + v;
      if (v <= 63) return sum;
    }
  }

 private:
  RstBitsGettableCodeBuffer& in_;
  uint64_t acc_;
  unsigned count_;
};
