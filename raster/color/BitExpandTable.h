// Engine of the 1-to-8-bit expansion: a table of 256 entries of 8 bytes, entry b
// holding for bit 7 down to bit 0 of b the byte for a set bit or the byte for a
// clear bit, so that a whole input byte is expanded per step.
#pragma once

#include <cstdint>

class BitExpandTable {
 public:
  BitExpandTable() { assign(0, 255); }

  void assign(std::uint8_t zero_value, std::uint8_t one_value);

  // Expands the first `bits` bits of `in` (most significant bit first) into
  // `bits` bytes at `out`; reads (bits + 7) / 8 input bytes.
  void expand(const std::uint8_t* in, std::uint8_t* out, std::uint32_t bits) const;

  const std::uint8_t* entry(std::uint8_t b) const { return table_[b]; }

 private:
  alignas(8) std::uint8_t table_[256][8];
};
