// Pixel access on engine bitmaps for the engine's drawing: rows by index,
// pixel values of any packed format (most significant bits first below 8
// bits a pixel; 16, 24 and 32 bits little-endian, 24-bit pixels as B, G, R
// bytes), the rectangles of a clip within a bound, and rectangle arithmetic.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/ddi_types.h"

namespace platform::gdi {

inline BYTE* scan_row(const SURFOBJ* so, LONG y) {
  return static_cast<BYTE*>(so->pvScan0) + std::ptrdiff_t(y) * so->lDelta;
}

inline ULONG read_pixel(const BYTE* row, LONG x, ULONG bpp) {
  switch (bpp) {
    case 1:
      return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 4:
      return (row[x >> 1] >> ((x & 1) != 0 ? 0 : 4)) & 0xFu;
    case 8:
      return row[x];
    case 16:
      return ULONG(row[2 * x]) | ULONG(row[2 * x + 1]) << 8;
    case 24: {
      const BYTE* p = row + 3 * std::ptrdiff_t(x);
      return ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16;
    }
    default: {
      ULONG v;
      std::memcpy(&v, row + 4 * std::ptrdiff_t(x), 4);
      return v;
    }
  }
}

inline void write_pixel(BYTE* row, LONG x, ULONG bpp, ULONG v) {
  switch (bpp) {
    case 1: {
      BYTE bit = BYTE(0x80u >> (x & 7));
      row[x >> 3] = (v & 1u) != 0 ? BYTE(row[x >> 3] | bit) : BYTE(row[x >> 3] & ~bit);
      break;
    }
    case 4: {
      BYTE& b = row[x >> 1];
      b = (x & 1) != 0 ? BYTE((b & 0xF0) | (v & 0xF)) : BYTE((b & 0x0F) | (v & 0xF) << 4);
      break;
    }
    case 8:
      row[x] = BYTE(v);
      break;
    case 16:
      row[2 * x] = BYTE(v);
      row[2 * x + 1] = BYTE(v >> 8);
      break;
    case 24: {
      BYTE* p = row + 3 * std::ptrdiff_t(x);
      p[0] = BYTE(v);
      p[1] = BYTE(v >> 8);
      p[2] = BYTE(v >> 16);
      break;
    }
    default:
      std::memcpy(row + 4 * std::ptrdiff_t(x), &v, 4);
      break;
  }
}

// All value bits of a pixel of `bpp` bits.
inline ULONG pixel_bits(ULONG bpp) { return bpp >= 32 ? 0xFFFFFFFFu : (1u << bpp) - 1; }

inline bool rect_empty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

inline RECTL rect_intersect(const RECTL& a, const RECTL& b) {
  RECTL r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
          a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
  if (rect_empty(r)) r = RECTL{0, 0, 0, 0};
  return r;
}

// The rectangles of `clip` (null or DC_TRIVIAL: everything) cut to `bound`,
// top to bottom; empty ones left out. False when memory is short.
bool clip_rectangles(CLIPOBJ* clip, const RECTL& bound, std::vector<RECTL>* out);

// An engine bitmap record over memory the caller owns (not in the handle
// table): for scratch images the engine makes and reads itself.
SURFOBJ scratch_surface(SIZEL size, ULONG format, LONG row_bytes, BYTE* bits);

}  // namespace platform::gdi
