/*
 * Builds each glyph from its handle alone, packed one byte a row with the leftmost pixel in the
 * top bit, and counts every request, refused ones included.
 */
#include "platform/gdi/testing/test_glyph_source.h"

namespace platform::gdi::testing {

bool TestGlyphSource::glyph(HGLYPH handle, GlyphImage* out) {
  ++calls_;
  if (handle < 32 || handle > 126) return false;
  LONG w = 3 + LONG(handle % 4), h = 7;
  out->origin = POINTL{0, -h};
  out->size = SIZEL{w, h};
  out->advance = w + 1;
  out->bits.assign(std::size_t(h), 0);  // one byte a row: widths stay below 8
  for (LONG y = 0; y < h; ++y) {
    BYTE row = 0;
    for (LONG x = 0; x < w; ++x) {
      // Handle 65 has bits 0 and 6 set and width 4, so row 3 tests bits 3 to 6 and becomes 0x10.
      bool ink = y == 0 || y == h - 1 || ((handle >> ((x + y) % 7)) & 1) != 0;
      if (ink) row |= BYTE(0x80 >> x);
    }
    out->bits[std::size_t(y)] = row;
  }
  return true;
}

}  // namespace platform::gdi::testing
