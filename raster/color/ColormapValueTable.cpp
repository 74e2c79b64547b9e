/*
 * Colour-map lookup in two phases: assign() spreads the packed map into one value per slot, then
 * apply() walks a line of indexes and copies out the matching entries. Both rest on one layout,
 * kept_ entries of channels_ values followed by an entry of zeros, so clamping an index to kept_
 * is the one bounds check a pixel needs. After a refused assign() there is no table: value()
 * returns 0 and apply() writes nothing.
 */
#include "raster/color/ColormapValueTable.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

bool is_width(std::uint64_t bits) { return bits == 1 || bits == 8 || bits == 16; }

template <int In>
std::uint32_t read_index(const std::uint8_t* in, std::uint32_t x) {
  if constexpr (In == 1) {
    // Pixel 0 is the top bit of its byte: for the byte 0x40 and x = 1 the shift is 6 and the index
    // 1.
    return (in[x >> 3] >> (7 - (x & 7))) & 1u;
  } else if constexpr (In == 8) {
    return in[x];
  } else {
    std::uint16_t v;
    // Copied bytewise because a byte pointer promises no alignment for a 16-bit load.
    std::memcpy(&v, in + 2 * static_cast<std::size_t>(x), 2);
    return v;
  }
}

}  // namespace

bool ColormapValueTable::assign(int index_bits, std::uint32_t bits, std::uint32_t channels,
                                std::uint32_t entries, const std::uint8_t* packed,
                                std::size_t packed_bytes) {
  // The old table goes first, so every refusal below leaves the object empty rather than holding
  // the previous map.
  values_.reset();
  bytes_.reset();
  channels_ = 0;
  kept_ = 0;
  // A negative index_bits becomes a huge unsigned number in the cast and is refused too. A map of
  // no entries may come without data; its table is just the entry of zeros.
  if (!is_width(static_cast<std::uint64_t>(index_bits)) || !is_width(bits) || channels == 0 ||
      (entries > 0 && packed == nullptr)) {
    return false;
  }
  const std::uint64_t reachable = std::uint64_t{1} << index_bits;
  const std::uint64_t kept = std::min<std::uint64_t>(entries, reachable);
  // The extra entry is the one of zeros. With a 1-bit index, 1000 entries and 1 channel, kept is 2
  // and count is 3.
  const std::uint64_t count = (kept + 1) * channels;
  if (count > kMaxValues) return false;
  const std::uint64_t used = kept * channels;
  // Just the kept entries must be present in the packed data, rounded up to whole bytes.
  if ((used * bits + 7) / 8 > packed_bytes) return false;

  values_.reset(new (std::nothrow) std::uint32_t[count]);
  if (!values_) return false;
  for (std::uint64_t i = 0; i < used; ++i) {
    std::uint32_t v;
    if (bits == 1) {
      v = (packed[i >> 3] >> (7 - (i & 7))) & 1u;
    } else if (bits == 8) {
      v = packed[i];
    } else {
      std::uint16_t w;
      std::memcpy(&w, packed + 2 * i, 2);
      v = w;
    }
    values_[i] = v;
  }
  // The array is allocated uninitialised, so the trailing entry has to be cleared explicitly.
  std::fill(values_.get() + used, values_.get() + count, 0u);
  if (bits == 8) {
    bytes_.reset(new (std::nothrow) std::uint8_t[count]);
    if (!bytes_) {
      // Without the byte copy the whole table is dropped, so the object is never left half built.
      values_.reset();
      return false;
    }
    for (std::uint64_t i = 0; i < count; ++i) bytes_[i] = static_cast<std::uint8_t>(values_[i]);
  }
  channels_ = channels;
  kept_ = static_cast<std::uint32_t>(kept);
  return true;
}

std::uint32_t ColormapValueTable::value(std::uint32_t entry, std::uint32_t channel) const {
  // An unknown channel must be caught here, as it would otherwise land in the next entry's values;
  // an unknown entry is clamped to the zeros instead.
  if (!values_ || channel >= channels_) return 0;
  return values_[std::uint64_t{std::min(entry, kept_)} * channels_ + channel];
}

template <int In, int Out>
void ColormapValueTable::apply(const std::uint8_t* in, std::uint8_t* out,
                               std::uint32_t width) const {
  const std::uint32_t ch = channels_;
  const std::uint32_t* table = values_.get();
  if (table == nullptr) return;
  // Samples are gathered into acc from the top bit down and run on across pixel boundaries, so a
  // pixel of 3 channels may straddle two bytes.
  if constexpr (Out == 1) {
    unsigned acc = 0;
    int filled = 0;
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t v = std::min(read_index<In>(in, x), kept_);
      const std::uint32_t* e = table + std::size_t{v} * ch;
      for (std::uint32_t c = 0; c < ch; ++c) {
        acc = (acc << 1) | (e[c] & 1u);
        if (++filled == 8) {
          *out++ = static_cast<std::uint8_t>(acc);
          acc = 0;
          filled = 0;
        }
      }
    }
    // Moves the leftover bits to the top of the byte: samples 1, 0, 1 give acc = 5, shifted by 5
    // to 0xA0.
    if (filled > 0) *out = static_cast<std::uint8_t>(acc << (8 - filled));
  } else if (Out == 8 && bytes_) {
    const std::uint8_t* bytes = bytes_.get();
    // Three channels get a copy of constant size, which a compiler can reduce to a few moves.
    if (ch == 3) {
      for (std::uint32_t x = 0; x < width; ++x, out += 3) {
        std::memcpy(out, bytes + std::size_t{std::min(read_index<In>(in, x), kept_)} * 3, 3);
      }
    } else {
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint8_t* e = bytes + std::size_t{std::min(read_index<In>(in, x), kept_)} * ch;
        for (std::uint32_t c = 0; c < ch; ++c) *out++ = e[c];
      }
    }
  } else {
    // Reached for 16-bit output, and for 8-bit output when the map's values are not 8 bits wide.
    // Values are not rescaled: a 1-bit value is written as 0 or 1, and a 16-bit value 0x1234 keeps
    // its low byte 0x34 in 8-bit output.
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t v = std::min(read_index<In>(in, x), kept_);
      const std::uint32_t* e = table + std::size_t{v} * ch;
      for (std::uint32_t c = 0; c < ch; ++c) {
        if constexpr (Out == 8) {
          *out++ = static_cast<std::uint8_t>(e[c]);
        } else {
          const std::uint16_t w = static_cast<std::uint16_t>(e[c]);
          std::memcpy(out, &w, 2);
          out += 2;
        }
      }
    }
  }
}

void ColormapValueTable::apply(int in_bits, int out_bits, const std::uint8_t* in, std::uint8_t* out,
                               std::uint32_t width) const {
  // Folds both widths into one number, so 16-bit indexes with 8-bit values give 1608. A pair
  // outside the nine below leaves the output untouched.
  const int key = in_bits * 100 + out_bits;
  switch (key) {
    case 101:
      return apply<1, 1>(in, out, width);
    case 108:
      return apply<1, 8>(in, out, width);
    case 116:
      return apply<1, 16>(in, out, width);
    case 801:
      return apply<8, 1>(in, out, width);
    case 808:
      return apply<8, 8>(in, out, width);
    case 816:
      return apply<8, 16>(in, out, width);
    case 1601:
      return apply<16, 1>(in, out, width);
    case 1608:
      return apply<16, 8>(in, out, width);
    case 1616:
      return apply<16, 16>(in, out, width);
    default:
      return;
  }
}

// The template's body is in this source file, so each pair is instantiated here for callers
// elsewhere that name the widths directly, as in apply<1, 8>.
template void ColormapValueTable::apply<1, 1>(const std::uint8_t*, std::uint8_t*,
                                              std::uint32_t) const;
template void ColormapValueTable::apply<1, 8>(const std::uint8_t*, std::uint8_t*,
                                              std::uint32_t) const;
template void ColormapValueTable::apply<1, 16>(const std::uint8_t*, std::uint8_t*,
                                               std::uint32_t) const;
template void ColormapValueTable::apply<8, 1>(const std::uint8_t*, std::uint8_t*,
                                              std::uint32_t) const;
template void ColormapValueTable::apply<8, 8>(const std::uint8_t*, std::uint8_t*,
                                              std::uint32_t) const;
template void ColormapValueTable::apply<8, 16>(const std::uint8_t*, std::uint8_t*,
                                               std::uint32_t) const;
template void ColormapValueTable::apply<16, 1>(const std::uint8_t*, std::uint8_t*,
                                               std::uint32_t) const;
template void ColormapValueTable::apply<16, 8>(const std::uint8_t*, std::uint8_t*,
                                               std::uint32_t) const;
template void ColormapValueTable::apply<16, 16>(const std::uint8_t*, std::uint8_t*,
                                                std::uint32_t) const;
