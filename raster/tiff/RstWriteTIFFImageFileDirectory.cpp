/*
 * Lays an IFD out at the end of a byte vector. encode() checks the offset limits and the data
 * pointers before it appends anything, then walks the entries twice: the first walk writes the
 * entries and gives each out-of-line value its offset, the second writes those values at the
 * offsets given. Both walks must see the same entries in the same order, or values would land
 * elsewhere than their entries say. A failure after appending has begun cuts the vector back to
 * its length on entry.
 */
#include "raster/tiff/RstWriteTIFFImageFileDirectory.h"

#include <cstring>
#include <new>

#include "raster/core/RstStatusCenter.h"
#include "raster/tiff/RstTIFFByteSink.h"
#include "raster/tiff/RstTIFFTypes.h"

namespace {

constexpr const char* kTooLarge =
    "RstWriteTIFFImageFileDirectory::write() - can't write anymore. size too large";

// The value field of an entry whose values fit in four bytes, left-justified.
// False for a type that has no inline form.
bool put_inline(RstTIFFByteSink& out, const RstWriteTIFFIFDEntry& e) {
  // Without a data pointer the value word itself is the source, so a single small value needs no
  // storage outside the entry.
  const void* source = e.data != nullptr ? e.data : &e.value;
  switch (e.type) {
    case RstTIFFTypes::kByte:
    case RstTIFFTypes::kAscii:
    case RstTIFFTypes::kSByte:
    case RstTIFFTypes::kUndefined: {
      // The caller sends larger values out of line, so count is at most 4 here. Unused bytes stay
      // zero: two characters give 'a', 'b', 0, 0.
      uint8_t field[4] = {0, 0, 0, 0};
      std::memcpy(field, source, e.count);
      out.put_bytes(field, 4);
      return true;
    }
    case RstTIFFTypes::kShort:
    case RstTIFFTypes::kSShort: {
      uint16_t shorts[2] = {0, 0};
      if (e.count >= 1) std::memcpy(shorts, source, 2 * size_t{e.count});
      out.put16(shorts[0]);
      out.put16(e.count == 2 ? shorts[1] : 0);
      return true;
    }
    case RstTIFFTypes::kLong:
    case RstTIFFTypes::kSLong:
    case RstTIFFTypes::kFloat: {
      uint32_t word = 0;
      // With a count of 0 the field is written as zero, whatever the value word holds.
      if (e.count == 1) std::memcpy(&word, source, 4);
      out.put32(word);
      return true;
    }
    default:
      // A rational or double arrives here only with a count of 0, since one such value already
      // takes eight bytes.
      return false;
  }
}

// The out-of-line values of an entry, `count` values from its data pointer.
bool put_values(RstTIFFByteSink& out, const RstWriteTIFFIFDEntry& e) {
  const auto* p = static_cast<const uint8_t*>(e.data);
  const size_t n = e.count;
  switch (e.type) {
    case RstTIFFTypes::kByte:
    case RstTIFFTypes::kAscii:
    case RstTIFFTypes::kSByte:
    case RstTIFFTypes::kUndefined:
      out.put_bytes(p, n);
      return true;
    case RstTIFFTypes::kShort:
    case RstTIFFTypes::kSShort:
      for (size_t i = 0; i < n; ++i) {
        uint16_t v;
        // memcpy puts no alignment demand on the data pointer; put16 then applies the file's byte
        // order.
        std::memcpy(&v, p + 2 * i, 2);
        out.put16(v);
      }
      return true;
    case RstTIFFTypes::kLong:
    case RstTIFFTypes::kSLong:
    case RstTIFFTypes::kFloat:
    case RstTIFFTypes::kRational:
    case RstTIFFTypes::kSRational: {
      // A rational is two 32-bit words, numerator first.
      const size_t words =
          n * (e.type == RstTIFFTypes::kRational || e.type == RstTIFFTypes::kSRational ? 2 : 1);
      for (size_t i = 0; i < words; ++i) {
        uint32_t v;
        std::memcpy(&v, p + 4 * i, 4);
        out.put32(v);
      }
      return true;
    }
    case RstTIFFTypes::kDouble:
      for (size_t i = 0; i < n; ++i) {
        uint64_t v;
        std::memcpy(&v, p + 8 * i, 8);
        out.put64(v);
      }
      return true;
    default:
      rst_report(-50, "RstWriteTIFFIFDEntry::write_values() - tag value's type is unknown.");
      return false;
  }
}

}  // namespace

uint64_t RstWriteTIFFImageFileDirectory::size() const {
  // The 6 is the 16-bit entry count plus the 32-bit next-IFD field. Sixteen entries with two
  // rationals give 192 + 6 + 16 = 214.
  uint64_t bytes = entries.size() * uint64_t{RstTIFFTypes::entry_size} + 6;
  for (const auto& e : entries) bytes += e.padded_values_size();
  return bytes;
}

bool RstWriteTIFFImageFileDirectory::encode(uint64_t position, bool little_endian,
                                            std::vector<uint8_t>& bytes,
                                            RstIFDValuePositions& positions) {
  const uint64_t n = entries.size();
  const uint64_t first_value = position + n * RstTIFFTypes::entry_size + 6;
  // The count field has 16 bits, so an IFD can't hold more than 65535 entries.
  if (position > RstTIFFTypes::kMaxOffset || first_value > RstTIFFTypes::kMaxOffset || n > 0xFFFF) {
    rst_report(-11, kTooLarge);
    return false;
  }
  // An entry without values to point at cannot be written.
  for (const auto& e : entries) {
    if (e.values_outside_entry() && e.data == nullptr) {
      rst_report(-11, "RstWriteTIFFImageFileDirectory::write() - can't write IFD Entry");
      return false;
    }
  }
  const size_t start = bytes.size();
  try {
    bytes.reserve(start + size());
  } catch (const std::bad_alloc&) {
    rst_report(-1, "RstWriteTIFFImageFileDirectory::write()");
    return false;
  }
  RstTIFFByteSink out(bytes, little_endian);
  out.put16(static_cast<uint16_t>(n));
  uint64_t d = first_value;
  for (auto& e : entries) {
    // Tag, type and count take 2 + 2 + 4 bytes, so the value field starts 8 bytes into the entry.
    const uint64_t field = position + (bytes.size() - start) + 8;
    out.put16(static_cast<uint16_t>(e.tag));
    out.put16(static_cast<uint16_t>(e.type));
    out.put32(e.count);
    uint64_t value_position = field;
    if (e.values_outside_entry()) {
      const uint64_t at = (d + 1) & ~uint64_t{1};
      // The sum is one past the last byte, so values may still end exactly on the highest offset.
      if (at + e.values_size() > RstTIFFTypes::kMaxOffset + 1) {
        bytes.resize(start);
        rst_report(-11, kTooLarge);
        return false;
      }
      // The second walk pads up to this offset before it writes the values.
      e.value = static_cast<uint32_t>(at);
      out.put32(e.value);
      d = at + e.values_size();
      value_position = at;
    } else if (!put_inline(out, e)) {
      bytes.resize(start);
      rst_report(-11, "RstReadTIFFIFDEntry::read()");
      rst_report(-11, "RstWriteTIFFImageFileDirectory::write() - can't write IFD Entry");
      return false;
    }
    // A patch position is the value field for an inline value, and the first out-of-line value
    // otherwise.
    switch (e.tag) {
      case RstTIFF6Types::kStripOffsets:
      case RstTIFF6Types::kTileOffsets:
        positions.strip_offsets = static_cast<uint32_t>(value_position);
        break;
      case RstTIFF6Types::kStripByteCounts:
      case RstTIFF6Types::kTileByteCounts:
        positions.strip_byte_counts = static_cast<uint32_t>(value_position);
        break;
      case RstTIFF6Types::kJPEGInterchangeFormatLength:
        positions.jpeg_length = static_cast<uint32_t>(value_position);
        break;
      default:
        break;
    }
  }
  // Taken before the field is appended, so it is the offset of the field's first byte.
  next_ifd_position = static_cast<uint32_t>(position + (bytes.size() - start));
  out.put32(next_ifd_offset);
  for (const auto& e : entries) {
    if (!e.values_outside_entry()) continue;
    while (position + (bytes.size() - start) < e.value) out.put8(0);
    if (!put_values(out, e)) {
      bytes.resize(start);
      return false;
    }
  }
  // Whatever is appended next, such as another IFD, then starts on an even offset too.
  if ((position + (bytes.size() - start)) % 2 != 0) out.put8(0);
  return true;
}
