// Test helper: the few fields of the first image of a TIFF file that a test
// needs to decode its strips itself, and the strips' bytes. Knows only what
// libtiff's tools and Ghostscript write (both byte orders, SHORT or LONG
// values, one or many strips).
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The initial values stand for tags that a file leaves out. load() overwrites what it finds and
// appends to strips without resetting anything, so use a new object for each file.
struct TiffStrips {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bits = 1;
  uint32_t samples = 1;
  uint32_t compression = 1;
  uint32_t fill_order = 1;
  // Bit 0 marks two-dimensional coding and bit 2 EOL codes padded to end on a byte boundary.
  uint32_t t4_options = 0;
  uint32_t predictor = 1;
  // The largest value means that the whole image is one strip, which is the TIFF default.
  uint32_t rows_per_strip = 0xFFFFFFFF;
  std::vector<std::vector<uint8_t>> strips;

  // Rows of strip i.
  uint32_t strip_rows(size_t i) const {
    // The product is taken in 64 bits because rows_per_strip may be 0xFFFFFFFF. For 120 rows at 37
    // per strip, strip 3 starts at row 111 and has 9 rows, and strip 4 would start at 148 and gets
    // 0.
    const uint64_t start = static_cast<uint64_t>(i) * rows_per_strip;
    return start >= height
               ? 0
               : static_cast<uint32_t>(std::min<uint64_t>(rows_per_strip, height - start));
  }

  // False when the file cannot be read as a TIFF.
  bool load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    if (f.size() < 8 || (f[0] != 'I' && f[0] != 'M')) return false;
    const bool le = f[0] == 'I';
    // Reads beyond the end give 0 instead of touching memory outside the buffer; u32 keeps the
    // same rule.
    auto u16 = [&](size_t at) -> uint32_t {
      if (at + 2 > f.size()) return 0;
      return le ? f[at] | f[at + 1] << 8 : f[at] << 8 | f[at + 1];
    };
    auto u32 = [&](size_t at) -> uint32_t {
      if (at + 4 > f.size()) return 0;
      return le ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
    };
    const uint32_t ifd = u32(4);
    const uint32_t count = u16(ifd);
    std::vector<uint32_t> offsets, sizes;
    for (uint32_t i = 0; i < count; ++i) {
      // An entry has 12 bytes: tag and type of 2 bytes each, a 4-byte count, and a 4-byte field
      // for the value or its offset. The entries start after the 2-byte entry count.
      const size_t e = ifd + 2 + 12 * static_cast<size_t>(i);
      const uint32_t tag = u16(e), type = u16(e + 2), n = u32(e + 4);
      const size_t item = type == 3 ? 2 : 4;
      // Values of up to 4 bytes in total are stored in the entry itself. Two SHORTs fit there,
      // while three need 6 bytes and are found at the offset the field holds.
      const size_t at = n * item <= 4 ? e + 8 : u32(e + 8);
      std::vector<uint32_t> v;
      for (uint32_t k = 0; k < n; ++k) v.push_back(type == 3 ? u16(at + k * 2) : u32(at + k * 4));
      // The cases below read v[0], so an entry with a count of 0 must not reach them.
      if (v.empty()) continue;
      switch (tag) {
        case 256:
          width = v[0];
          break;
        case 257:
          height = v[0];
          break;
        case 258:
          bits = v[0];
          break;
        case 259:
          compression = v[0];
          break;
        case 266:
          fill_order = v[0];
          break;
        case 273:
          offsets = v;
          break;
        case 277:
          samples = v[0];
          break;
        case 278:
          rows_per_strip = v[0];
          break;
        case 279:
          sizes = v;
          break;
        case 292:
          t4_options = v[0];
          break;
        case 317:
          predictor = v[0];
          break;
        default:
          break;
      }
    }
    // Offsets and sizes are paired by index, so their counts have to agree.
    if (offsets.size() != sizes.size() || offsets.empty()) return false;
    for (size_t i = 0; i < offsets.size(); ++i) {
      // Widening to 64 bits keeps a large offset plus size from wrapping around and passing the
      // check.
      if (static_cast<uint64_t>(offsets[i]) + sizes[i] > f.size()) return false;
      strips.emplace_back(f.begin() + offsets[i], f.begin() + offsets[i] + sizes[i]);
      // In fill order 2 the first pixel is in the lowest bit. Each byte is mirrored so that users
      // of strips can rely on the highest bit coming first: 0x06 becomes 0x60.
      if (fill_order == 2) {
        for (uint8_t& b : strips.back()) {
          uint8_t r = 0;
          for (int k = 0; k < 8; ++k) r |= static_cast<uint8_t>(((b >> k) & 1) << (7 - k));
          b = r;
        }
      }
    }
    return true;
  }
};
