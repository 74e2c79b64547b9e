// A small LZW encoder for tests: GIF or TIFF flavour, either bit order, with
// choices that real encoders do not make (no clear code when the table
// fills, a doubled clear code), so the decoder's edge cases can be built.
// The code width follows the reader's rule, one entry behind the encoder's
// table: GIF grows when the reader's next free code reaches 2^width, TIFF
// one code earlier.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

struct LZWTestOptions {
  int min_code_size = 8;
  bool tiff = false;      // early change
  bool lsb_first = true;  // GIF order; TIFF is normally most significant first
  bool clear_when_full = true;
  bool double_clear = false;  // two clear codes at the start
  bool end_code = true;
};

struct LZWTestCode {
  std::vector<uint8_t> bytes;
  // Reader table entry after which the codes first came 10 bits wide; 0
  // when they never did.
  uint32_t widened_after_entry = 0;
};

inline LZWTestCode lzw_test_encode(const std::vector<uint8_t>& data, const LZWTestOptions& o) {
  const uint32_t clear = 1u << o.min_code_size;
  const uint32_t initial_width = o.min_code_size == 1 ? 3 : o.min_code_size + 1;
  LZWTestCode out;
  uint64_t acc = 0;
  int held = 0;
  uint32_t width = initial_width;
  uint32_t reader_next = clear + 2;
  bool reader_fresh = true;
  const auto growth = [&](uint32_t w) { return (1u << w) - (o.tiff ? 1u : 0u); };
  const auto put = [&](uint32_t code) {
    if (o.lsb_first) {
      acc |= uint64_t(code) << held;
      held += int(width);
      while (held >= 8) {
        out.bytes.push_back(uint8_t(acc));
        acc >>= 8;
        held -= 8;
      }
    } else {
      acc = (acc << width) | code;
      held += int(width);
      while (held >= 8) {
        out.bytes.push_back(uint8_t(acc >> (held - 8)));
        held -= 8;
      }
    }
    // What the reader does on this code.
    if (code == clear) {
      width = initial_width;
      reader_next = clear + 2;
      reader_fresh = true;
      return;
    }
    if (!reader_fresh && reader_next < 4096) {
      ++reader_next;
      if (reader_next == growth(width) && reader_next != 4096 && width < 12) {
        if (width == 9 && out.widened_after_entry == 0) out.widened_after_entry = reader_next - 1;
        ++width;
      }
    }
    reader_fresh = false;
  };
  std::map<std::pair<uint32_t, uint8_t>, uint32_t> table;
  uint32_t next = clear + 2;
  put(clear);
  if (o.double_clear) put(clear);
  bool have = false;
  uint32_t w = 0;
  for (uint8_t c : data) {
    if (!have) {
      w = c;
      have = true;
      continue;
    }
    auto it = table.find({w, c});
    if (it != table.end()) {
      w = it->second;
      continue;
    }
    put(w);
    if (next < 4096) {
      table[{w, c}] = next++;
    }
    if (next == 4096 && o.clear_when_full) {
      put(clear);
      table.clear();
      next = clear + 2;
    }
    w = c;
  }
  if (have) put(w);
  if (o.end_code) put(clear + 1);
  if (held > 0) {
    out.bytes.push_back(o.lsb_first ? uint8_t(acc) : uint8_t(acc << (8 - held)));
  }
  return out;
}

// Cuts coded bytes into GIF data sub-blocks of at most `block` bytes and
// ends them with a zero-size block.
inline std::vector<uint8_t> lzw_test_sub_blocks(const std::vector<uint8_t>& code,
                                                size_t block = 255) {
  std::vector<uint8_t> out;
  for (size_t at = 0; at < code.size(); at += block) {
    const size_t n = std::min(block, code.size() - at);
    out.push_back(uint8_t(n));
    out.insert(out.end(), code.begin() + long(at), code.begin() + long(at + n));
  }
  out.push_back(0);
  return out;
}
