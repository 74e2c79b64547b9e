// Test helper: reads back the files the TIFF writers write, independently of
// the library's own reader: the image file header, the chain of IFDs with
// every entry's values, and each page's strips.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

// Parses a whole TIFF file held in memory into plain data that a test can compare with what it
// expects. parse() copies the file, takes the byte order from its first two bytes and follows the
// IFD links, filling one Directory per page. The integer readers depend on that copy and byte
// order, so parse() must succeed before strips() is asked for a page it found.
struct TiffReadBack {
  struct Directory {
    uint32_t offset = 0;
    std::map<uint32_t, std::vector<uint32_t>> tags;
    uint32_t next = 0;
    uint32_t next_position = 0;

    uint32_t value(uint32_t tag, uint32_t fallback = 0xFFFFFFFFu) const {
      auto it = tags.find(tag);
      return it == tags.end() || it->second.empty() ? fallback : it->second[0];
    }
    // An absent tag yields a shared empty vector, so the returned reference is valid either way.
    const std::vector<uint32_t>& values(uint32_t tag) const {
      static const std::vector<uint32_t> none;
      auto it = tags.find(tag);
      return it == tags.end() ? none : it->second;
    }
  };

  bool little_endian = true;
  uint32_t magic = 0;
  uint32_t first_ifd = 0;
  std::vector<Directory> pages;
  std::vector<uint8_t> bytes;

  uint32_t u16(size_t at) const {
    // Reads past the end give 0 instead of failing, so a bad value offset shows up as zeros.
    if (at + 2 > bytes.size()) return 0;
    return little_endian ? bytes[at] | bytes[at + 1] << 8 : bytes[at] << 8 | bytes[at + 1];
  }
  uint32_t u32(size_t at) const {
    if (at + 4 > bytes.size()) return 0;
    return little_endian ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
  }

  // False when the bytes are no TIFF file or an IFD lies outside them.
  bool parse(const std::vector<uint8_t>& file) {
    bytes = file;
    pages.clear();
    if (bytes.size() < 8 || (bytes[0] != 'I' && bytes[0] != 'M') || bytes[0] != bytes[1]) {
      return false;
    }
    little_endian = bytes[0] == 'I';
    magic = u16(2);
    first_ifd = u32(4);
    for (uint32_t at = first_ifd; at != 0;) {
      // The page limit ends a chain of IFDs that loops back on itself.
      if (at + 2 > bytes.size() || pages.size() > 1000) return false;
      Directory d;
      d.offset = at;
      const uint32_t count = u16(at);
      if (at + 2 + 12ull * count + 4 > bytes.size()) return false;
      for (uint32_t i = 0; i < count; ++i) {
        const size_t e = at + 2 + 12 * static_cast<size_t>(i);
        const uint32_t tag = u16(e), type = u16(e + 2), n = u32(e + 4);
        const size_t item = type == 3 ? 2 : type == 5 || type == 10 ? 8 : type == 4 ? 4 : 1;
        // Values of at most 4 bytes sit in the entry itself: two SHORTs (4 bytes) are read at e +
        // 8, three (6 bytes) at the offset stored there.
        const size_t from = n * item <= 4 ? e + 8 : u32(e + 8);
        // Entries that repeat a tag append to the same list.
        std::vector<uint32_t>& v = d.tags[tag];
        for (uint32_t k = 0; k < n && k < 100000; ++k) {
          if (type == 3)
            v.push_back(u16(from + k * 2));
          else if (type == 4)
            v.push_back(u32(from + k * 4));
          else if (type == 5 || type == 10)
            v.push_back(u32(from + k * 8));  // numerators
          else
            v.push_back(from + k < bytes.size() ? bytes[from + k] : 0);
        }
      }
      d.next_position = at + 2 + 12 * count;
      d.next = u32(d.next_position);
      pages.push_back(d);
      at = d.next;
    }
    return true;
  }

  // The strips of page `p`, as stored.
  std::vector<std::vector<uint8_t>> strips(size_t p) const {
    std::vector<std::vector<uint8_t>> out;
    const auto& offsets = pages[p].values(273);
    const auto& counts = pages[p].values(279);
    for (size_t i = 0; i < offsets.size() && i < counts.size(); ++i) {
      // The sum is 64-bit so that a large offset plus count cannot wrap past the check below.
      const uint64_t end = uint64_t{offsets[i]} + counts[i];
      // One strip outside the file discards them all.
      if (end > bytes.size()) return {};
      out.emplace_back(bytes.begin() + offsets[i], bytes.begin() + end);
    }
    return out;
  }
};
