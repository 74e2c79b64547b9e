// IMS and IMT object files for tests and fuzz seeds: a header, records and
// an end marker written as the format lays them out, with every field
// settable, so that damaged files are as easy to make as good ones.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

struct RstTestIMTRecord {
  uint32_t word[24] = {};

  // A record of `type` whose data is `data_width` x `data_height` pixels at
  // `offset`, `size` bytes, placed at (left, top) with the size (width,
  // height) on the page by both placements: words 1 to 4 and the block's
  // a = width, d = -height, left and bottom edge top + height.
  static RstTestIMTRecord make(uint32_t type, uint32_t color, uint32_t compression,
                               uint32_t data_width, uint32_t data_height, uint32_t offset,
                               uint32_t size, uint32_t left, uint32_t top, uint32_t width,
                               uint32_t height) {
    RstTestIMTRecord r;
    r.word[0] = type;
    r.word[1] = left;
    r.word[2] = top;
    r.word[3] = width;
    r.word[4] = height;
    r.word[5] = data_width;
    r.word[6] = data_height;
    r.word[8] = compression;
    r.word[9] = color;
    r.word[16] = size;
    r.word[17] = offset;
    r.set_float(18, static_cast<float>(width));
    r.set_float(21, -static_cast<float>(height));
    r.word[22] = left;
    r.word[23] = top + height;
    return r;
  }
  RstTestIMTRecord& set_float(int i, float v) {
    word[i] = std::bit_cast<uint32_t>(v);
    return *this;
  }
  RstTestIMTRecord& set_color(uint32_t c0, uint32_t c1 = 0, uint32_t c2 = 0) {
    word[13] = c0;
    word[14] = c1;
    word[15] = c2;
    return *this;
  }
};

struct RstTestIMTFile {
  uint32_t magic = 0x746D692E;  // ".imt"; 0x736D692E for ".ims"
  uint32_t version = 0x00010000;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t x_resolution = 600;
  uint32_t y_resolution = 600;
  uint32_t kind = 1;
  std::vector<RstTestIMTRecord> records;
  bool end_marker = true;
  // Added to the right count (records + 1) after the end marker.
  int32_t count_offset = 0;

  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out;
    auto put = [&](uint32_t v) {
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    for (uint32_t v : {magic, version, width, height, x_resolution, y_resolution, kind}) put(v);
    for (const auto& r : records) {
      for (uint32_t v : r.word) put(v);
    }
    if (end_marker) {
      put(0xDEADFEED);
      put(static_cast<uint32_t>(static_cast<int32_t>(records.size()) + 1 + count_offset));
    }
    return out;
  }
};
