// Builds small TIFF files in memory for the reader tests, in either byte
// order: the 8-byte image file header, data blocks, then the IFDs, each
// followed by its out-of-line values. Layout depends only on the entry
// counts, so a test can ask where an IFD lies before it fills in the values
// that point at it, and can break any field on purpose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TiffTestEntry {
  uint16_t tag = 0;
  uint16_t type = 4;
  // One number per value; RATIONAL and SRATIONAL take two (numerator,
  // denominator) per value.
  std::vector<uint32_t> values;
  // When set, written as the count instead of the number of values.
  int64_t count = -1;
  // When set, written as the value word instead of the values' offset (the
  // values are then not written at all).
  int64_t offset = -1;
};

inline TiffTestEntry tiff_test_ascii(uint16_t tag, const std::string& text) {
  TiffTestEntry e{tag, 2, {}};
  for (char c : text) e.values.push_back(static_cast<uint8_t>(c));
  e.values.push_back(0);
  return e;
}

class TiffTestFile {
 public:
  explicit TiffTestFile(bool big_endian = false) : big_(big_endian) {}

  // Appends a data block after the header and the blocks before it; returns
  // its offset. Add every block before the first IFD.
  uint32_t add_data(const std::vector<uint8_t>& data) {
    const uint32_t at = data_end();
    blocks_.push_back(data);
    if (blocks_.back().size() % 2 != 0) blocks_.back().push_back(0);
    return at;
  }
  size_t add_ifd(const std::vector<TiffTestEntry>& entries) {
    ifds_.push_back({entries, 0});
    return ifds_.size() - 1;
  }
  TiffTestEntry& entry(size_t ifd, uint16_t tag) {
    for (TiffTestEntry& e : ifds_[ifd].entries) {
      if (e.tag == tag) return e;
    }
    ifds_[ifd].entries.push_back({tag, 4, {}});
    return ifds_[ifd].entries.back();
  }
  void set_next(size_t ifd, uint32_t offset) { ifds_[ifd].next = offset; }
  void link(size_t from, size_t to) { ifds_[from].next = ifd_offset(to); }
  // The first-IFD offset of the image file header; IFD 0 when not set.
  void set_first(uint32_t offset) {
    first_ = offset;
    first_set_ = true;
  }
  void set_magic(uint16_t magic) { magic_ = magic; }

  uint32_t ifd_offset(size_t ifd) const {
    uint64_t at = data_end();
    for (size_t i = 0; i < ifd; ++i) at += ifd_size(ifds_[i]);
    return static_cast<uint32_t>(at);
  }

  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out;
    out.push_back(big_ ? 'M' : 'I');
    out.push_back(big_ ? 'M' : 'I');
    put16(out, magic_);
    put32(out, first_set_ ? first_ : (ifds_.empty() ? 0 : ifd_offset(0)));
    for (const auto& b : blocks_) out.insert(out.end(), b.begin(), b.end());
    for (const Ifd& ifd : ifds_) write_ifd(out, ifd);
    return out;
  }

  static uint32_t type_size(uint16_t type) {
    switch (type) {
      case 1:
      case 2:
      case 6:
      case 7:
        return 1;
      case 3:
      case 8:
        return 2;
      case 4:
      case 9:
      case 11:
      case 13:
        return 4;
      case 5:
      case 10:
      case 12:
        return 8;
      default:
        return 0;
    }
  }

 private:
  struct Ifd {
    std::vector<TiffTestEntry> entries;
    uint32_t next;
  };

  static uint64_t count_of(const TiffTestEntry& e) {
    if (e.count >= 0) return static_cast<uint64_t>(e.count);
    return (e.type == 5 || e.type == 10) ? e.values.size() / 2 : e.values.size();
  }
  // Bytes of the values as written (from the values, not the count).
  static uint64_t written_size(const TiffTestEntry& e) {
    return static_cast<uint64_t>(e.values.size()) *
           (e.type == 5 || e.type == 10 ? 4 : type_size(e.type));
  }
  static bool outside(const TiffTestEntry& e) {
    return count_of(e) * type_size(e.type) > 4 || written_size(e) > 4;
  }
  static uint64_t ifd_size(const Ifd& ifd) {
    uint64_t n = 2 + 12 * ifd.entries.size() + 4;
    for (const TiffTestEntry& e : ifd.entries) {
      if (outside(e) && e.offset < 0) n += (written_size(e) + 1) & ~uint64_t{1};
    }
    return n;
  }
  uint32_t data_end() const {
    uint64_t at = 8;
    for (const auto& b : blocks_) at += b.size();
    return static_cast<uint32_t>(at);
  }
  void put16(std::vector<uint8_t>& out, uint32_t v) const {
    if (big_) {
      out.push_back(static_cast<uint8_t>(v >> 8));
      out.push_back(static_cast<uint8_t>(v));
    } else {
      out.push_back(static_cast<uint8_t>(v));
      out.push_back(static_cast<uint8_t>(v >> 8));
    }
  }
  void put32(std::vector<uint8_t>& out, uint32_t v) const {
    if (big_) {
      put16(out, v >> 16);
      put16(out, v & 0xFFFF);
    } else {
      put16(out, v & 0xFFFF);
      put16(out, v >> 16);
    }
  }
  void put_values(std::vector<uint8_t>& out, const TiffTestEntry& e) const {
    const uint32_t size = (e.type == 5 || e.type == 10) ? 4 : type_size(e.type);
    for (uint32_t v : e.values) {
      if (size == 1) out.push_back(static_cast<uint8_t>(v));
      if (size == 2) put16(out, v);
      if (size == 4) put32(out, v);
      if (size == 0) put32(out, v);
      if (size == 8) {  // DOUBLE: the number as the low word, in the file's order
        put32(out, big_ ? 0 : v);
        put32(out, big_ ? v : 0);
      }
    }
  }
  void write_ifd(std::vector<uint8_t>& out, const Ifd& ifd) const {
    const uint64_t start = out.size();
    uint64_t values_at = start + 2 + 12 * ifd.entries.size() + 4;
    std::vector<uint8_t> values;
    put16(out, static_cast<uint32_t>(ifd.entries.size()));
    for (const TiffTestEntry& e : ifd.entries) {
      put16(out, e.tag);
      put16(out, e.type);
      put32(out, static_cast<uint32_t>(count_of(e)));
      if (e.offset >= 0) {
        put32(out, static_cast<uint32_t>(e.offset));
      } else if (outside(e)) {
        put32(out, static_cast<uint32_t>(values_at + values.size()));
        put_values(values, e);
        if (values.size() % 2 != 0) values.push_back(0);
      } else {
        std::vector<uint8_t> field;
        put_values(field, e);
        for (size_t i = 0; i < 4; ++i) out.push_back(i < field.size() ? field[i] : 0);
      }
    }
    put32(out, ifd.next);
    out.insert(out.end(), values.begin(), values.end());
  }

  bool big_;
  uint16_t magic_ = 42;
  uint32_t first_ = 0;
  bool first_set_ = false;
  std::vector<std::vector<uint8_t>> blocks_;
  std::vector<Ifd> ifds_;
};
