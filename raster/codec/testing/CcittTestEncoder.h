// A plain, pixel-by-pixel CCITT encoder for tests and benchmarks of the
// decoders: MH, MR and MMR straight from the coding rules of ITU-T T.4
// sections 4.1 and 4.2 and T.6, written for clarity rather than speed, with
// hooks to damage the stream on purpose.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/codec/RstCCITTCodes.h"

namespace ccitt_test {

// One image line: one byte per pixel, 0 white, 1 black.
using Row = std::vector<uint8_t>;

class BitWriter {
 public:
  void put(uint32_t code, unsigned length) {
    for (unsigned i = length; i-- > 0;) put_bit((code >> i) & 1);
  }
  void put_bit(unsigned bit) {
    acc_ = static_cast<uint8_t>((acc_ << 1) | bit);
    if (++n_ == 8) {
      bytes_.push_back(acc_);
      acc_ = 0;
      n_ = 0;
    }
  }
  // Zero bits up to the next byte boundary.
  void align() {
    while (n_ != 0) put_bit(0);
  }
  // Zero bits so that the next `length` bits end on a byte boundary.
  void align_end(unsigned length) {
    while ((n_ + length) % 8 != 0) put_bit(0);
  }
  size_t bit_count() const { return bytes_.size() * 8 + n_; }
  std::vector<uint8_t> finish() {
    std::vector<uint8_t> out = bytes_;
    if (n_ != 0) out.push_back(static_cast<uint8_t>(acc_ << (8 - n_)));
    return out;
  }

 private:
  std::vector<uint8_t> bytes_;
  uint8_t acc_ = 0;
  unsigned n_ = 0;
};

inline void put_run(BitWriter& w, bool black, int run) {
  const rst_ccitt::RunCodes& codes = black ? rst_ccitt::kBlackRuns : rst_ccitt::kWhiteRuns;
  while (run >= 2560 + 64) {
    w.put(codes.makeup[40].code, codes.makeup[40].length);
    run -= 2560;
  }
  if (run >= 64) {
    w.put(codes.makeup[run / 64].code, codes.makeup[run / 64].length);
    run %= 64;
  }
  w.put(codes.terminating[run].code, codes.terminating[run].length);
}

inline void put_eol(BitWriter& w) { w.put(1, 12); }

inline void put_mode(BitWriter& w, int mode) {
  const RstCCITTCode& c = rst_ccitt::kModes[static_cast<size_t>(mode + 3)];
  w.put(c.code, c.length);
}

// Position of the first change right of `from` in `row` (colour changes
// against the pixel before; an imaginary white pixel precedes the line),
// whose new colour is `colour` (or any colour when `colour` < 0).
inline int next_change(const Row& row, int from, int colour) {
  const int width = static_cast<int>(row.size());
  for (int x = from + 1; x < width; ++x) {
    const int before = x == 0 ? 0 : row[x - 1];
    if (row[x] != before && (colour < 0 || row[x] == colour)) return x;
  }
  return width;
}

inline void encode_1d(BitWriter& w, const Row& row) {
  const size_t width = row.size();
  size_t a = 0;
  uint8_t colour = 0;
  while (a < width) {
    size_t end = a;
    while (end < width && row[end] == colour) ++end;
    put_run(w, colour == 1, static_cast<int>(end - a));
    a = end;
    colour = 1 - colour;
  }
}

inline void encode_2d(BitWriter& w, const Row& row, const Row& ref) {
  const int width = static_cast<int>(row.size());
  int a0 = -1;
  int colour = 0;
  while (a0 < width) {
    const int a1 = next_change(row, a0, 1 - colour);
    const int b1 = next_change(ref, a0, 1 - colour);
    const int b2 = b1 < width ? next_change(ref, b1, -1) : width;
    if (b2 < a1) {
      put_mode(w, rst_ccitt::kModePass);
      a0 = b2;
    } else if (a1 - b1 >= -3 && a1 - b1 <= 3) {
      put_mode(w, a1 - b1);
      a0 = a1;
      colour = 1 - colour;
    } else {
      const int a2 = a1 < width ? next_change(row, a1, -1) : width;
      put_mode(w, rst_ccitt::kModeHorizontal);
      const int start = a0 < 0 ? 0 : a0;
      put_run(w, colour == 1, a1 - start);
      put_run(w, colour == 0, a2 - a1);
      a0 = a2;
    }
  }
}

enum class Scheme { kMH, kMR, kMMR };

struct Options {
  bool eol = true;         // MH: EOL before each line (MR always has them)
  bool byte_align = false; // MH/MR: EOLs end on a byte; MH without EOL and MMR: lines start on a byte
  bool end_marker = true;  // RTC (T.4) or EOFB (T.6) after the last line
  int k = 4;               // MR: a 1-D line, then up to k - 1 2-D lines
};

inline std::vector<uint8_t> encode(Scheme scheme, const std::vector<Row>& rows,
                                   const Options& o = {}) {
  BitWriter w;
  const size_t width = rows.empty() ? 0 : rows[0].size();
  Row ref(width, 0);
  for (size_t y = 0; y < rows.size(); ++y) {
    switch (scheme) {
      case Scheme::kMH:
        if (o.eol) {
          if (o.byte_align) w.align_end(12);
          put_eol(w);
        } else if (o.byte_align) {
          w.align();
        }
        encode_1d(w, rows[y]);
        break;
      case Scheme::kMR: {
        const bool one_d = y % static_cast<size_t>(o.k) == 0;
        if (o.byte_align) w.align_end(13);
        put_eol(w);
        w.put_bit(one_d ? 1 : 0);
        if (one_d) {
          encode_1d(w, rows[y]);
        } else {
          encode_2d(w, rows[y], ref);
        }
        break;
      }
      case Scheme::kMMR:
        if (o.byte_align) w.align();  // each line starts on a byte
        encode_2d(w, rows[y], ref);
        break;
    }
    ref = rows[y];
  }
  if (o.end_marker) {
    if (scheme == Scheme::kMMR) {
      put_eol(w);
      put_eol(w);
    } else {
      for (int i = 0; i < 6; ++i) {
        put_eol(w);
        if (scheme == Scheme::kMR) w.put_bit(1);
      }
    }
  }
  return w.finish();
}

// The runs of a row as a terminated run list.
inline std::vector<int32_t> runs_of(const Row& row) {
  std::vector<int32_t> runs;
  const int width = static_cast<int>(row.size());
  for (int x = 0; x < width;) {
    if (row[x] == 0) {
      ++x;
      continue;
    }
    int e = x;
    while (e + 1 < width && row[e + 1] != 0) ++e;
    runs.push_back(x);
    runs.push_back(e);
    x = e + 1;
  }
  runs.push_back(-1);
  runs.push_back(-1);
  return runs;
}

// The next value of a 32-bit xorshift sequence kept in s (never 0).
inline uint32_t xorshift(uint32_t& s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return s;
}

// Rows with text-like strokes and noise, from a seed.
inline std::vector<Row> random_rows(size_t width, size_t height, uint32_t seed, int density = 8) {
  std::vector<Row> rows(height, Row(width, 0));
  uint32_t s = seed * 2654435761u + 1;
  auto next = [&s] { return xorshift(s); };
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = 0; x < width;) {
      const uint32_t v = next();
      const size_t run = 1 + v % (width < 64 ? 4 : 60);
      const bool black = (v >> 16) % 16 < static_cast<uint32_t>(density);
      for (size_t i = 0; i < run && x < width; ++i, ++x) rows[y][x] = black ? 1 : 0;
    }
    // Vertical coherence: often repeat the row above, slightly shifted.
    if (y > 0 && next() % 3 != 0) {
      const int shift = static_cast<int>(next() % 3) - 1;
      for (size_t x = 0; x < width; ++x) {
        const long src = static_cast<long>(x) + shift;
        rows[y][x] = src >= 0 && src < static_cast<long>(width) ? rows[y - 1][src] : 0;
      }
    }
  }
  return rows;
}

}  // namespace ccitt_test
