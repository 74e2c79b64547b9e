// Engine of colour-map application: the packed values of a colour map unpacked
// once into a flat table of 32-bit values, and the per-line replacement of
// indexes (1, 8 or 16 bits) by their entries' values (written as 1, 8 or 16 bits).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class ColormapValueTable {
 public:
  // Largest table kept, in values; maps beyond it are refused as out of memory.
  static constexpr std::uint64_t kMaxValues = std::uint64_t{1} << 26;

  // Unpacks `entries` entries of `channels` values of `bits` bits (1, 8 or 16)
  // from `packed` (`packed_bytes` long). Entries that an index of `index_bits`
  // bits cannot reach are not kept. Indexes at or beyond the map's entries read
  // a trailing entry of zeros, so no index ever reads outside the table. False
  // when an argument is out of range, the packed data is too short or the
  // table cannot be allocated.
  bool assign(int index_bits, std::uint32_t bits, std::uint32_t channels, std::uint32_t entries,
              const std::uint8_t* packed, std::size_t packed_bytes);

  std::uint32_t channels() const { return channels_; }
  std::uint32_t entries() const { return kept_; }
  // Value `channel` of entry `entry` (zeros for an entry beyond the map).
  std::uint32_t value(std::uint32_t entry, std::uint32_t channel) const;

  // Replaces the `width` indexes of `in` (In bits each, most significant bit
  // first for 1 bit, 16-bit words in memory order) by their values, written as
  // Out-bit samples to `out`, which holds (width x channels x Out + 7) / 8
  // bytes. The pad bits of a 1-bit line's last byte are written as 0.
  template <int In, int Out>
  void apply(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width) const;

  // The same with the widths chosen at run time (each 1, 8 or 16).
  void apply(int in_bits, int out_bits, const std::uint8_t* in, std::uint8_t* out,
             std::uint32_t width) const;

 private:
  std::unique_ptr<std::uint32_t[]> values_;
  // The same values as bytes, kept when they are 8 bits wide: the common 8-bit
  // output copies whole entries from it.
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::uint32_t channels_ = 0;
  std::uint32_t kept_ = 0;
};
