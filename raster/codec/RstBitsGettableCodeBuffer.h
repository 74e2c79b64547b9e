#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "raster/codec/RstCodeBuffer.h"

// Reads coded bits most significant bit first (CCITT order) from a code
// buffer. The unread bits sit at the top of a 64-bit accumulator that is
// filled a whole byte at a time, several bytes at once inside a block, so that
// a code is found with one look and one shift. Bits that were looked at but
// not skipped stay for the next look; a byte taken from the buffer is gone.
class RstBitsGettableCodeBuffer {
 public:
  bool init(RstCodeSource* source, unsigned block_bytes) {
    reset();
    return buffer_.init(source, block_bytes);
  }

  // Makes at least n bits (1..56) available when the data still holds them;
  // returns the number available, below n only at the end of the data.
  unsigned ensure(unsigned n) {
    if (count_ >= n) return count_;
    return refill(n);
  }

  // The next n bits (1..32) of the accumulator, without consuming them; bits
  // beyond the end of the data read as 0. Call ensure(n) first.
  uint32_t look(unsigned n) const { return static_cast<uint32_t>(acc_ >> (64 - n)); }

  // Consumes n bits; only after an ensure or peek that made n available.
  void skip_bits(unsigned n) {
    acc_ <<= n;
    count_ -= n;
  }

  // The next n bits (1..25) without consuming them. `got` receives how many
  // there were: n, or fewer at the end of the data, in which case the value
  // holds just those bits (not shifted), or 0 with no bits at all.
  uint32_t peek_bits(unsigned n, unsigned* got) {
    const unsigned k = ensure(n);
    if (k >= n) {
      *got = n;
      return look(n);
    }
    *got = k;
    return k == 0 ? 0 : look(k);
  }

  // The next bit, or -1 at the end of the data.
  int get_bit() {
    if (ensure(1) == 0) return -1;
    const int bit = static_cast<int>(acc_ >> 63);
    skip_bits(1);
    return bit;
  }

  // Drops the unread bits of a partly read byte.
  void align_to_byte() { skip_bits(count_ & 7); }

  // Forgets every buffered bit and byte; the holder resets the source.
  void reset() {
    acc_ = 0;
    count_ = 0;
    buffer_.reset();
  }

  unsigned bit_count() const { return count_; }

  // The accumulator (unread bits at the top) and its bit count, for a line
  // decoder that keeps them in registers while it works and hands them back
  // before anything else reads.
  uint64_t accumulator() const { return acc_; }
  void set_accumulator(uint64_t acc, unsigned count) {
    acc_ = acc;
    count_ = count;
  }
  RstCodeBuffer& code_buffer() { return buffer_; }

  // Tops up a held accumulator (unread bits at the top, `count` of them,
  // at most 56) from inside the current block: when the block still holds
  // eight bytes, takes whole bytes until 56..63 bits are held and returns
  // true; otherwise returns false and changes nothing (hand the accumulator
  // back and use ensure()).
  bool top_up(uint64_t& acc, unsigned& count) {
    RstCodeBuffer& b = buffer_;
    if (b.filled_ - b.position_ < 8) return false;
    uint64_t v;
    std::memcpy(&v, b.buffer_.get() + b.position_, 8);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    // The bits of the next byte that also land in the accumulator are the
    // ones that byte will put there again when it is taken.
    acc |= v >> count;
    const unsigned bytes = (63 - count) >> 3;
    b.position_ += bytes;
    count += bytes * 8;
    return true;
  }

 private:
  unsigned refill(unsigned n);

  uint64_t acc_ = 0;    // unread bits at the top, zero below them at the end
  unsigned count_ = 0;  // number of unread bits, 0..64
  RstCodeBuffer buffer_;
};
