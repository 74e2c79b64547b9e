// A small glyph source for tests: glyph handles 32 to 126 (and nothing
// else), each a bitmap whose pattern is fixed by the handle, so that a
// drawing test can predict every pixel.
#pragma once

#include "platform/gdi/eng_font.h"

namespace platform::gdi::testing {

class TestGlyphSource : public GlyphSource {
 public:
  // Width 3 + handle % 4, height 7, the box's top left 7 rows above the
  // glyph position, advance width + 1. Rows: the top and bottom row full,
  // between them the handle's bits, low bit leftmost, repeated.
  bool glyph(HGLYPH handle, GlyphImage* out) override;
  int calls() const { return calls_; }

 private:
  int calls_ = 0;
};

}  // namespace platform::gdi::testing
