/*
 * Stores palette values as one continuous bit string, most significant bit first, with no padding
 * between values or entries. Both constructors go through init(), which sizes and fills the array;
 * value() and set_value() share locate() for bounds checks and bit positions.
 */
#include "raster/core/RstColormap.h"

#include <cstring>
#include <new>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

RstColormap::RstColormap(uint32_t bits, uint32_t channels, uint32_t entries)
    : bits_(bits), channels_(channels), entries_(entries) {
  init(nullptr);
}

RstColormap::RstColormap(uint32_t bits, uint32_t channels, uint32_t entries, const void* data)
    : bits_(bits), channels_(channels), entries_(entries) {
  init(data);
}

uint64_t RstColormap::packed_bytes(uint32_t bits, uint32_t channels, uint32_t entries) {
  uint64_t total_bits = 0;
  if (__builtin_mul_overflow(uint64_t{bits}, uint64_t{channels}, &total_bits) ||
      __builtin_mul_overflow(total_bits, uint64_t{entries}, &total_bits)) {
    return UINT64_MAX;
  }
  // Rounds up without adding 7 first, which could wrap for totals near the 64-bit limit.
  return total_bits / 8 + (total_bits % 8 != 0 ? 1 : 0);
}

void RstColormap::init(const void* data) {
  const uint64_t bytes = packed_bytes(bits_, channels_, entries_);
  // An empty map needs no array and still counts as valid.
  if (bytes == 0) return;
  // An oversized request skips the allocation and so ends in the same report as a failed one. The
  // trailing parentheses zero the array.
  if (bytes <= kMaxBytes) data_.reset(new (std::nothrow) uint8_t[bytes]());
  if (!data_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstColormap::init()");
    return;
  }
  size_ = bytes;
  if (data) std::memcpy(data_.get(), data, bytes);
}

bool RstColormap::locate(uint32_t entry, uint32_t channel, uint64_t* bit) const {
  if (!data_ || entry >= entries_ || channel >= channels_ || bits_ == 0 || bits_ > 32) return false;
  *bit = (uint64_t{entry} * channels_ + channel) * bits_;
  return true;
}

uint32_t RstColormap::value(uint32_t entry, uint32_t channel) const {
  uint64_t bit = 0;
  if (!locate(entry, channel, &bit)) return 0;
  uint32_t v = 0;
  // Values may straddle bytes: with 5 bits and 1 channel, entry 1 covers bits 5 to 9, three in
  // byte 0 and two in byte 1.
  for (uint32_t i = 0; i < bits_; ++i, ++bit) {
    v = (v << 1) | ((data_[bit / 8] >> (7 - bit % 8)) & 1u);
  }
  return v;
}

bool RstColormap::set_value(uint32_t entry, uint32_t channel, uint32_t v) {
  uint64_t bit = 0;
  if (!locate(entry, channel, &bit)) return false;
  // Counts down from the top bit of v while the position moves forward; bits of v above bits_ are
  // ignored.
  for (uint32_t i = bits_; i-- > 0; ++bit) {
    const uint8_t mask = static_cast<uint8_t>(0x80u >> (bit % 8));
    if ((v >> i) & 1u) {
      data_[bit / 8] |= mask;
    } else {
      data_[bit / 8] &= static_cast<uint8_t>(~mask);
    }
  }
  return true;
}

bool RstColormap::operator==(const RstColormap& other) const {
  if (this == &other) return true;
  if (bits_ != other.bits_ || channels_ != other.channels_ || entries_ != other.entries_) {
    return false;
  }
  if (size_ != other.size_ || (data_ == nullptr) != (other.data_ == nullptr)) return false;
  // Also keeps size_ - 1 below from wrapping.
  if (size_ == 0) return true;
  if (std::memcmp(data_.get(), other.data_.get(), size_ - 1) != 0) return false;
  // Only the high bits of the last byte that the entries use are compared.
  const uint64_t used = (uint64_t{bits_} * channels_ * entries_) % 8;
  // With 3 used bits, 0xFF00 >> 3 is 0x1FE0, and the cast keeps 0xE0, the top three bits.
  const uint8_t mask = used == 0 ? 0xFF : static_cast<uint8_t>(0xFF00u >> used);
  return ((data_[size_ - 1] ^ other.data_[size_ - 1]) & mask) == 0;
}
