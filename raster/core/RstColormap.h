// Colour map of a palette image: `entries` entries of `channels` values of
// `bits` bits each, packed entry after entry, channel after channel, from the
// most significant bit of the first byte (for 8 bits and 3 channels: red,
// green and blue bytes per entry). Shared between headers by CountedPointer.
#pragma once

#include <cstdint>
#include <memory>

class RstColormap {
 public:
  // Largest packed array a colour map may hold; larger ones are refused.
  static constexpr uint64_t kMaxBytes = uint64_t{1} << 28;

  // A map with zeroed entries. When the array cannot be allocated, or its size
  // does not fit, -1 "RstColormap::init()" is reported and the map has no
  // array (valid() is false, size() is 0).
  RstColormap(uint32_t bits, uint32_t channels, uint32_t entries);
  // The same, then copies size() bytes of packed entries from `data`.
  RstColormap(uint32_t bits, uint32_t channels, uint32_t entries, const void* data);
  virtual ~RstColormap() = default;

  RstColormap(const RstColormap&) = delete;
  RstColormap& operator=(const RstColormap&) = delete;

  uint32_t bits() const { return bits_; }
  uint32_t channels() const { return channels_; }
  uint32_t entries() const { return entries_; }
  uint8_t* data() { return data_.get(); }
  const uint8_t* data() const { return data_.get(); }
  // Bytes of the packed array: (bits x channels x entries + 7) / 8.
  uint64_t size() const { return size_; }
  bool valid() const { return data_ != nullptr || packed_bytes(bits_, channels_, entries_) == 0; }

  // One value of one entry; 0 outside the map or for values wider than 32 bits.
  uint32_t value(uint32_t entry, uint32_t channel) const;
  // Stores the low `bits` bits of `v`; false outside the map.
  bool set_value(uint32_t entry, uint32_t channel, uint32_t v);

  // Equal when it is the same map, or the three numbers are equal and so are
  // the packed arrays, the last byte compared only in its used high bits.
  bool operator==(const RstColormap& other) const;
  bool operator!=(const RstColormap& other) const { return !(*this == other); }

  // Size in bytes of a packed array, computed without overflow; UINT64_MAX when
  // it does not fit in 64 bits.
  static uint64_t packed_bytes(uint32_t bits, uint32_t channels, uint32_t entries);

 private:
  void init(const void* data);
  // Bit position of a value, or false when it lies outside the map.
  bool locate(uint32_t entry, uint32_t channel, uint64_t* bit) const;

  uint32_t bits_;
  uint32_t channels_;
  uint32_t entries_;
  uint64_t size_ = 0;
  std::unique_ptr<uint8_t[]> data_;
};
