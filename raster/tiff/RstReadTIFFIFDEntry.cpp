/*
 * Reads one 12-byte directory entry and, on demand, the values it stands for. The entry's last
 * four bytes hold either the values themselves or their offset in the file, depending on type and
 * count. read() leaves inline values in host order at their place in memory, and read_integers
 * relies on that layout when it unpacks them. Values stored elsewhere are range-checked against
 * the storage size, then read and converted in chunks.
 */
#include "raster/tiff/RstReadTIFFIFDEntry.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

bool RstReadTIFFIFDEntry::values_inside_storage(RstTIFFDataInput& in, uint64_t bytes) const {
  const int64_t size = in.size();
  // Compares with the space left after the offset instead of adding, so nothing can overflow. With
  // 1000 bytes of storage and an offset of 996, up to 4 bytes pass. An unknown, negative size
  // refuses everything.
  return size >= 0 && value <= static_cast<uint64_t>(size) &&
         bytes <= static_cast<uint64_t>(size) - value;
}

bool RstReadTIFFIFDEntry::read(RstTIFFDataInput& in, bool report) {
  uint16_t tag16 = 0;
  uint16_t type16 = 0;
  uint32_t n = 0;
  // Read into locals first, so a cut entry leaves tag, type and count as they were.
  bool good = in.read_u16(tag16) && in.read_u16(type16) && in.read_u32(n);
  if (good) {
    tag = tag16;
    type = type16;
    count = n;
    if (values_outside_entry()) {
      good = in.read_u32(value);
      // Values that would end past the storage fail silently: the directory
      // read reports for the whole IFD.
      if (good && !values_inside_storage(in, values_size())) return false;
    } else {
      switch (type) {
        case RstTIFFTypes::kByte:
        case RstTIFFTypes::kAscii:
        case RstTIFFTypes::kSByte:
        case RstTIFFTypes::kUndefined:
          // Single bytes have no byte order, so they are taken unconverted and value i stays at
          // byte i of the field.
          good = in.read(&value, 4) == 4;
          break;
        case RstTIFFTypes::kShort:
        case RstTIFFTypes::kSShort: {
          // Each half is converted on its own and keeps its place. Converting all four bytes as
          // one word would swap the pair when file and host order differ: 1, 2 from an "MM" file
          // would read as 2, 1 on a little-endian host.
          uint16_t halves[2] = {0, 0};
          good = in.read_u16(halves[0]) && in.read_u16(halves[1]);
          std::memcpy(&value, halves, sizeof value);
          break;
        }
        default:
          good = in.read_u32(value);
          break;
      }
    }
  }
  if (!good && report) rst_report(RST_STATUS_IO_ERROR, "RstReadTIFFIFDEntry::read()");
  return good;
}

bool RstReadTIFFIFDEntry::read_values(RstTIFFDataInput& in, std::vector<RstRational>& out) const {
  // The product is formed in 64 bits; in 32 bits a count of 2^29 would wrap to 0 and pass the
  // check.
  if (!values_inside_storage(in, uint64_t{count} * 8)) {
    rst_report(-13, "RstReadTIFFIFDEntry::read_values() - values lie beyond the end of the file.");
    return false;
  }
  try {
    out.resize(count);
  } catch (const std::exception&) {
    rst_report(RST_STATUS_NO_MEMORY, "RstReadTIFFIFDEntry::read_values()");
    return false;
  }
  in.seek(value);
  for (RstRational& r : out) {
    // A short read returns false without a report and leaves the vector at full size, filled only
    // up to that point.
    if (!in.read_u32(r.numerator) || !in.read_u32(r.denominator)) return false;
  }
  return true;
}

bool RstReadTIFFIFDEntry::read_rational(RstTIFFDataInput& in, RstRational& out) const {
  in.seek(value);
  // Read into a local so that out changes only when both words came. Only the first value is
  // taken, whatever the count.
  RstRational r;
  if (!in.read_u32(r.numerator) || !in.read_u32(r.denominator)) return false;
  out = r;
  return true;
}

namespace {

// Width in bytes and signedness of the integer types.
struct IntegerType {
  int width;
  bool is_signed;
};

// Rational and floating-point types fall to the default and leave out untouched, which
// read_integers turns into the unsupported type report.
bool integer_type(uint32_t type, IntegerType& out) {
  switch (type) {
    case RstTIFFTypes::kByte:
    case RstTIFFTypes::kAscii:
    case RstTIFFTypes::kUndefined:
      out = {1, false};
      return true;
    case RstTIFFTypes::kSByte:
      out = {1, true};
      return true;
    case RstTIFFTypes::kShort:
      out = {2, false};
      return true;
    case RstTIFFTypes::kSShort:
      out = {2, true};
      return true;
    case RstTIFFTypes::kLong:
    case RstTIFFTypes::kIFD:
      out = {4, false};
      return true;
    case RstTIFFTypes::kSLong:
      out = {4, true};
      return true;
    default:
      return false;
  }
}

// One value of `t.width` bytes in host order, widened to 64 bits.
int64_t widen(const uint8_t* p, IntegerType t) {
  switch (t.width) {
    case 1:
      // The sign decides the widening: the byte 0xFF becomes -1 as SBYTE and 255 as BYTE.
      return t.is_signed ? int64_t{static_cast<int8_t>(p[0])} : int64_t{p[0]};
    case 2: {
      uint16_t v;
      std::memcpy(&v, p, sizeof v);
      return t.is_signed ? int64_t{static_cast<int16_t>(v)} : int64_t{v};
    }
    default: {
      uint32_t v;
      std::memcpy(&v, p, sizeof v);
      return t.is_signed ? int64_t{static_cast<int32_t>(v)} : int64_t{v};
    }
  }
}

template <class Container>
bool read_integers(const RstReadTIFFIFDEntry& entry, RstTIFFDataInput& in, Container& out) {
  using Element = typename Container::value_type;
  IntegerType t;
  if (!integer_type(entry.type, t)) {
    rst_report(14, "rst_read_tiff_ifd_entry_values() - unsupported TIFF Tag Type");
    return false;
  }
  const bool outside = entry.values_outside_entry();
  // Checked before the resize, so a damaged count can't ask for memory far beyond what the file's
  // own size justifies.
  if (outside && !entry.values_inside_storage(in, entry.values_size())) {
    rst_report(-13, "rst_read_tiff_ifd_entry_values() - values lie beyond the end of the file.");
    return false;
  }
  try {
    out.resize(entry.count);
  } catch (const std::exception&) {
    rst_report(RST_STATUS_NO_MEMORY, "rst_read_tiff_ifd_entry_values()");
    return false;
  }
  if (!outside) {
    uint8_t field[4];
    std::memcpy(field, &entry.value, sizeof field);
    for (uint32_t i = 0; i < entry.count; ++i) {
      // Works for both widths that can share the field: two SHORTs lie at bytes 0 and 2, four
      // BYTEs at 0 to 3, already in host order from read().
      out[i] = static_cast<Element>(widen(field + i * t.width, t));
    }
    return true;
  }
  in.seek(entry.value);
  uint8_t chunk[4096];
  // The widths are 1, 2 and 4, which all divide 4096, so no value is split between two chunks.
  const size_t per_chunk = sizeof chunk / t.width;
  for (size_t done = 0; done < out.size();) {
    const size_t n = std::min(per_chunk, out.size() - done);
    const int64_t bytes = static_cast<int64_t>(n * t.width);
    if (in.read(chunk, bytes) != bytes) {
      rst_report(RST_STATUS_IO_ERROR, "rst_read_tiff_ifd_entry_values() - can't read values.");
      return false;
    }
    for (size_t i = 0; i < n; ++i) {
      uint8_t* p = chunk + i * t.width;
      // Converted in place, because widen() expects host order.
      in.convert(p, t.width);
      out[done + i] = static_cast<Element>(widen(p, t));
    }
    done += n;
  }
  return true;
}

}  // namespace

bool rst_read_tiff_ifd_entry_values(const RstReadTIFFIFDEntry& entry, RstTIFFDataInput& in,
                                    std::string& out) {
  if (!read_integers(entry, in, out)) return false;
  // The count of an ASCII value includes its closing NUL. Only one is dropped, so "ab" stored with
  // count 3 gives two characters, while a second NUL in front of it would stay in the string.
  if (!out.empty() && out.back() == '\0') out.pop_back();
  return true;
}

bool rst_read_tiff_ifd_entry_values(const RstReadTIFFIFDEntry& entry, RstTIFFDataInput& in,
                                    std::vector<uint8_t>& out) {
  return read_integers(entry, in, out);
}

bool rst_read_tiff_ifd_entry_values(const RstReadTIFFIFDEntry& entry, RstTIFFDataInput& in,
                                    std::vector<uint16_t>& out) {
  return read_integers(entry, in, out);
}

// Wide enough for each type integer_type accepts. Negative values arrive as their 32-bit two's
// complement pattern, so an SLONG of -1 is stored as 0xFFFFFFFF.
bool rst_read_tiff_ifd_entry_values(const RstReadTIFFIFDEntry& entry, RstTIFFDataInput& in,
                                    std::vector<uint32_t>& out) {
  return read_integers(entry, in, out);
}
