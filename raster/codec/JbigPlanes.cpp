/*
 * Converts packed pixel lines to one-bit plane rows and back. split and merge send 8-bit layouts
 * to a fast path that moves eight pixels of a channel at a time through a bit-matrix transpose,
 * and handle other depths bit by bit. Both paths share the Gray helpers and number planes as
 * channel x bits + bit. Nothing is kept between calls, and the caller supplies buffers large
 * enough for the line and the rows.
 */
#include "raster/codec/JbigPlanes.h"

#include <cstring>

namespace jbig_planes {
namespace {

// Transposes the 8 x 8 bit matrix whose rows are the bytes of x (row 0 the
// most significant byte, column 0 the most significant bit of each byte).
inline uint64_t transpose(uint64_t x) {
  // Swaps single bits across the diagonal, then 2 x 2 blocks, then 4 x 4 blocks. Transposing twice
  // gives x back, so split8 and merge8 can share it.
  uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
  x ^= t ^ (t << 7);
  t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
  x ^= t ^ (t << 14);
  t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
  x ^= t ^ (t << 28);
  return x;
}

inline uint32_t to_gray(uint32_t v) { return v ^ (v >> 1); }

// Undoes to_gray by XORing in the higher bits; shifts of 1, 2 and 4 reach across 8 bits, the
// widest sample. 5 codes to 7, and 7 comes back as 4, then 5.
inline uint32_t from_gray(uint32_t g) {
  g ^= g >> 1;
  g ^= g >> 2;
  g ^= g >> 4;
  return g;
}

// Bit `pos` of a line packed most significant bit first.
inline uint32_t bit_at(const uint8_t* p, uint64_t pos) {
  return (p[pos >> 3] >> (7 - (pos & 7))) & 1u;
}

inline void set_bit(uint8_t* p, uint64_t pos) {
  p[pos >> 3] = static_cast<uint8_t>(p[pos >> 3] | (0x80u >> (pos & 7)));
}

void split8(const uint8_t* line, uint32_t width, const Layout& l, uint8_t* const* rows) {
  const uint32_t n = l.channels;
  for (uint32_t x = 0; x < width; x += 8) {
    const uint32_t count = width - x < 8 ? width - x : 8;
    for (uint32_t ch = 0; ch < n; ++ch) {
      const uint8_t* s = line + uint64_t{x} * n + ch;
      uint64_t m = 0;
      for (uint32_t i = 0; i < 8; ++i) {
        // Pixels past the width count as 0, which Gray coding leaves 0, so the padding bits come
        // out clear and the line is not read past its end.
        uint32_t v = i < count ? s[uint64_t{i} * n] : 0;
        if (l.gray) v = to_gray(v);
        m = (m << 8) | v;
      }
      m = transpose(m);
      for (uint32_t k = 0; k < 8; ++k)
        rows[ch * 8 + k][x >> 3] = static_cast<uint8_t>(m >> (56 - 8 * k));
    }
  }
}

void merge8(const uint8_t* const* rows, uint32_t width, const Layout& l, uint8_t* line) {
  const uint32_t n = l.channels;
  for (uint32_t x = 0; x < width; x += 8) {
    const uint32_t count = width - x < 8 ? width - x : 8;
    for (uint32_t ch = 0; ch < n; ++ch) {
      uint64_t m = 0;
      for (uint32_t k = 0; k < 8; ++k) m = (m << 8) | rows[ch * 8 + k][x >> 3];
      m = transpose(m);
      uint8_t* s = line + uint64_t{x} * n + ch;
      // A short last group writes just its own pixels.
      for (uint32_t i = 0; i < count; ++i) {
        uint32_t v = static_cast<uint32_t>(m >> (56 - 8 * i)) & 0xFF;
        if (l.gray) v = from_gray(v);
        s[uint64_t{i} * n] = static_cast<uint8_t>(v);
      }
    }
  }
}

}  // namespace

void split(const uint8_t* line, uint32_t width, const Layout& l, uint8_t* const* rows) {
  if (l.bits == 8) {
    split8(line, width, l, rows);
    return;
  }
  const uint32_t planes = l.channels * l.bits;
  const uint64_t row_bytes = (uint64_t{width} + 7) / 8;
  // set_bit can only turn bits on, so old row contents must go first.
  for (uint32_t p = 0; p < planes; ++p) std::memset(rows[p], 0, row_bytes);
  uint64_t pos = 0;
  for (uint32_t x = 0; x < width; ++x) {
    for (uint32_t ch = 0; ch < l.channels; ++ch) {
      uint32_t v = 0;
      for (uint32_t b = 0; b < l.bits; ++b) v = (v << 1) | bit_at(line, pos++);
      if (l.gray) v = to_gray(v);
      for (uint32_t b = 0; b < l.bits; ++b) {
        if ((v >> (l.bits - 1 - b)) & 1u) set_bit(rows[ch * l.bits + b], x);
      }
    }
  }
}

void merge(const uint8_t* const* rows, uint32_t width, const Layout& l, uint8_t* line) {
  if (l.bits == 8) {
    merge8(rows, width, l, line);
    return;
  }
  const uint64_t line_bytes = (uint64_t{width} * l.channels * l.bits + 7) / 8;
  std::memset(line, 0, line_bytes);
  uint64_t pos = 0;
  for (uint32_t x = 0; x < width; ++x) {
    for (uint32_t ch = 0; ch < l.channels; ++ch) {
      uint32_t g = 0;
      for (uint32_t b = 0; b < l.bits; ++b) g = (g << 1) | bit_at(rows[ch * l.bits + b], x);
      const uint32_t v = l.gray ? from_gray(g) : g;
      for (uint32_t b = 0; b < l.bits; ++b, ++pos) {
        if ((v >> (l.bits - 1 - b)) & 1u) set_bit(line, pos);
      }
    }
  }
}

}  // namespace jbig_planes
