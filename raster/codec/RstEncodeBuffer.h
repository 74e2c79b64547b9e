// The output side of the encoders: `RstEncodeBuffer` is a caller's byte
// buffer of fixed capacity being filled, and `RstBitsPuttableEncodeBufferT`
// adds a bit writer on top (most significant bit first).
//
// Nothing is ever stored at or beyond `capacity`: a store that does not fit
// fails, the writer remembers the failure (`ok` turns false) and drops every
// later byte, so a line coder checks once at the end of its line.
#pragma once

#include <cstdint>
#include <cstring>

class RstEncodeBuffer {
 public:
  RstEncodeBuffer(uint8_t* buffer, uint32_t capacity)
      : buffer_(buffer), capacity_(capacity), length_(0) {}
  virtual ~RstEncodeBuffer() = default;

  // Stores one byte; false (nothing stored) when the buffer is full.
  bool put_byte(uint8_t b) {
    if (length_ >= capacity_) return false;
    buffer_[length_++] = b;
    return true;
  }

  uint8_t* buffer() const { return buffer_; }
  uint32_t capacity() const { return capacity_; }
  uint32_t length() const { return length_; }

 protected:
  uint8_t* buffer_;
  uint32_t capacity_;
  uint32_t length_;
};

// Bits gather in a 64-bit accumulator, most significant end first, and go
// to the buffer four bytes at a time. Between lines the bits not yet stored
// travel as a pending byte and its bit count (0 to 8): a full pending byte is
// stored by the next line or by the final flush, as the line protocol of the
// coders expects.
template <class Buffer>
class RstBitsPuttableEncodeBufferT : public Buffer {
 public:
  RstBitsPuttableEncodeBufferT(uint8_t* buffer, uint32_t capacity, uint8_t pending_byte = 0,
                               uint32_t pending_bits = 0)
      : Buffer(buffer, capacity),
        acc_(pending_bits == 0 ? 0 : uint64_t{pending_byte} << 56),
        bits_(pending_bits > 8 ? 8 : pending_bits) {}
  ~RstBitsPuttableEncodeBufferT() override = default;

  // Appends the low `n` bits of `code` (1 <= n <= 32), first bit first.
  void put_bits(uint32_t code, unsigned n) {
    const uint64_t bits = uint64_t{code} & ((uint64_t{1} << n) - 1);
    acc_ |= bits << (64 - bits_ - n);
    bits_ += n;
    if (bits_ >= 32) spill32();
  }

  // Zero bits up to the next byte boundary.
  void align() {
    bits_ = (bits_ + 7) & ~7u;
    if (bits_ >= 32) spill32();
  }

  // Number of bits written after the last byte boundary (0 to 7).
  unsigned bit_phase() const { return bits_ & 7; }

  // Stores every bit, the last byte padded with zero bits.
  void flush() {
    while (bits_ > 0) store_top();
  }

  // Stores the complete bytes but the last (partial or full) one and hands
  // that back as the pending pair.
  void save(uint8_t& pending_byte, uint32_t& pending_bits) {
    while (bits_ > 8) store_top();
    pending_byte = static_cast<uint8_t>(acc_ >> 56);
    pending_bits = bits_;
  }

  bool ok() const { return ok_; }

 private:
  void store_top() {
    if (ok_ && !Buffer::put_byte(static_cast<uint8_t>(acc_ >> 56))) ok_ = false;
    acc_ <<= 8;
    bits_ = bits_ >= 8 ? bits_ - 8 : 0;
  }

  void spill32() {
    if (ok_ && Buffer::length_ + 4 <= Buffer::capacity_) {
      const uint32_t word = __builtin_bswap32(static_cast<uint32_t>(acc_ >> 32));
      std::memcpy(Buffer::buffer_ + Buffer::length_, &word, 4);
      Buffer::length_ += 4;
      acc_ <<= 32;
      bits_ -= 32;
      return;
    }
    for (int i = 0; i < 4; ++i) store_top();
  }

  uint64_t acc_;
  unsigned bits_;
  bool ok_ = true;
};

using RstBitWriter = RstBitsPuttableEncodeBufferT<RstEncodeBuffer>;
