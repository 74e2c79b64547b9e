/*
 * Compares what EngTextOut draws, pixel by pixel, with ink worked out separately from the same
 * string's glyph bits. The fixture builds a font and a glyph list anew for each test; a drawing
 * test then makes its page, brushes and string, draws, and calls glyph_ink to learn which pixels
 * should have changed. The remaining tests cover refused arguments and the table of raster codes,
 * the latter without the fixture.
 */
#include "platform/gdi/eng_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/gdi/eng_brush.h"
#include "platform/gdi/eng_font.h"
#include "platform/gdi/eng_surface.h"
#include "platform/gdi/testing/test_bitmap.h"
#include "platform/gdi/testing/test_glyph_source.h"

namespace {

using platform::gdi::EngBrush;
using platform::gdi::EngFont;
using platform::gdi::EngString;
using Page = platform::gdi::testing::TestBitmap;

// Ink of each glyph at its position, read from the string's own glyph bits.
std::vector<int> glyph_ink(STROBJ* string, LONG w, LONG h) {
  // Holds one entry a pixel, row by row; ink outside w x h is dropped and overlapping glyphs
  // simply set the same entry to 1.
  std::vector<int> ink(std::size_t(w) * h, 0);
  // EngTextOut has already run through the string, so the enumeration is restarted.
  STROBJ_vEnumStart(string);
  BOOL more;
  do {
    ULONG n = 0;
    GLYPHPOS* gp = nullptr;
    more = STROBJ_bEnum(string, &n, &gp);
    for (ULONG i = 0; i < n; ++i) {
      const GLYPHBITS* gb = gp[i].pgdf->pgb;
      LONG rb = (gb->sizlBitmap.cx + 7) / 8;
      for (LONG y = 0; y < gb->sizlBitmap.cy; ++y)
        for (LONG x = 0; x < gb->sizlBitmap.cx; ++x) {
          // The leftmost pixel is a byte's highest bit: x = 10 reads byte 1 shifted right by 5.
          LONG px = gp[i].ptl.x + gb->ptlOrigin.x + x, py = gp[i].ptl.y + gb->ptlOrigin.y + y;
          if (px >= 0 && py >= 0 && px < w && py < h &&
              ((gb->aj[y * rb + x / 8] >> (7 - x % 8)) & 1))
            ink[std::size_t(py) * w + px] = 1;
        }
    }
  } while (more);
  return ink;
}

class TextOut : public testing::Test {
 protected:
  void SetUp() override {
    font_ = EngFont::create(&source_, XFORML{1, 0, 0, 1, 0, 0}, 1, FO_TYPE_DEVICE);
    ASSERT_TRUE(font_);
    // The character code itself serves as the glyph handle.
    for (char16_t c : text_) glyphs_.push_back(HGLYPH(c));
  }
  std::unique_ptr<EngString> string(POINTL at) {
    return EngString::create(font_.get(), glyphs_, text_, at, 3);
  }
  // Declared before font_, which is given its address, so that it is destroyed after the font.
  platform::gdi::testing::TestGlyphSource source_;
  std::unique_ptr<EngFont> font_;
  std::u16string text_ = u"Hello, glyphs #7";
  std::vector<HGLYPH> glyphs_;
};

// Glyph ink in the foreground colour over the opaque rectangle's colour, an
// underline from the extra rectangles, all within the clip; 1 and 24 bits.
TEST_F(TextOut, GlyphsOpaqueAndExtraRectangles) {
  for (ULONG format : {BMF_1BPP, BMF_24BPP}) {
    SCOPED_TRACE(format);
    const LONG W = 120, H = 30;
    Page page(W, H, format);
    std::memset(page.so()->pvBits, 0x00, page.so()->cjBits);  // starts black
    bool colour = format == BMF_24BPP;
    // On the 1-bit page the ink equals the black it starts with, so glyphs show only over the
    // opaque rectangle. The 24-bit page has separate values for ink, paper and untouched pixels.
    ULONG ink_colour = colour ? 0x0000FF : 0, paper = colour ? 0xFFFFFF : 1;
    auto fore = EngBrush::create_solid(ink_colour);
    auto back = EngBrush::create_solid(paper);
    // The string starts left of the surface, at x = -3, so glyph boxes with negative coordinates
    // are covered too.
    auto s = string(POINTL{-3, 20});
    RECTL opaque{0, 8, 100, 24};
    // Right and bottom are exclusive, so the underline is row 22 from x = 2 to 89; the zero
    // rectangle ends the array.
    RECTL extra[] = {{2, 22, 90, 23}, {0, 0, 0, 0}};
    POINTL org{0, 0};
    ASSERT_TRUE(EngTextOut(page.so(), s.get(), font_.get(), nullptr, extra, &opaque, fore.get(),
                           back.get(), &org, R2_COPYPEN));
    std::vector<int> ink = glyph_ink(s.get(), W, H);
    int inked = 0;
    for (LONG y = 0; y < H; ++y) {
      for (LONG x = 0; x < W; ++x) {
        bool in_opaque = x < 100 && y >= 8 && y < 24;
        bool glyph = ink[std::size_t(y) * W + x] != 0 || (x >= 2 && x < 90 && y == 22);
        ULONG want = glyph ? ink_colour : in_opaque ? paper : 0;
        ULONG got = colour ? ULONG(page.row(y)[3 * x]) | ULONG(page.row(y)[3 * x + 1]) << 8 |
                                 ULONG(page.row(y)[3 * x + 2]) << 16
                           : ULONG((page.row(y)[x / 8] >> (7 - x % 8)) & 1);
        ASSERT_EQ(got, want) << x << "," << y;
        inked += ink[std::size_t(y) * W + x];
      }
    }
    // Without enough ink the comparisons above would pass even if no glyph were drawn.
    EXPECT_GT(inked, 100);
  }
}

// Another mix works on the glyph ink only: R2_NOT inverts the target there.
TEST_F(TextOut, MixAppliesToTheInk) {
  const LONG W = 120, H = 30;
  Page page(W, H, BMF_1BPP);
  // Alternating row patterns put both 0 and 1 bits in the target, so that inversion is seen in
  // both directions.
  for (LONG y = 0; y < H; ++y)
    for (LONG i = 0; i < page.so()->lDelta; ++i) page.row(y)[i] = BYTE(y % 2 ? 0xF0 : 0x3C);
  std::vector<BYTE> before(static_cast<BYTE*>(page.so()->pvBits),
                           static_cast<BYTE*>(page.so()->pvBits) + page.so()->cjBits);
  // R2_NOT does not use the brush's colour, but EngTextOut refuses a null foreground brush.
  auto fore = EngBrush::create_solid(0);
  auto s = string(POINTL{4, 18});
  ASSERT_TRUE(EngTextOut(page.so(), s.get(), font_.get(), nullptr, nullptr, nullptr, fore.get(),
                         nullptr, nullptr, 6 /* R2_NOT */));
  std::vector<int> ink = glyph_ink(s.get(), W, H);
  for (LONG y = 0; y < H; ++y)
    for (LONG x = 0; x < W; ++x) {
      int old = (before[std::size_t(y) * page.so()->lDelta + x / 8] >> (7 - x % 8)) & 1;
      int got = (page.row(y)[x / 8] >> (7 - x % 8)) & 1;
      ASSERT_EQ(got, ink[std::size_t(y) * W + x] ? 1 - old : old) << x << "," << y;
    }
}

// Each call has one wrong argument: mix 0 lies below the first code, 1; an opaque rectangle comes
// without its brush; the string is null.
TEST_F(TextOut, RefusesBadCalls) {
  Page page(20, 20, BMF_1BPP);
  auto fore = EngBrush::create_solid(0);
  auto s = string(POINTL{0, 10});
  RECTL opaque{0, 0, 5, 5};
  EXPECT_FALSE(EngTextOut(page.so(), s.get(), font_.get(), nullptr, nullptr, nullptr, fore.get(),
                          nullptr, nullptr, 0));
  EXPECT_FALSE(EngTextOut(page.so(), s.get(), font_.get(), nullptr, nullptr, &opaque, fore.get(),
                          nullptr, nullptr, R2_COPYPEN));
  EXPECT_FALSE(EngTextOut(page.so(), nullptr, font_.get(), nullptr, nullptr, nullptr, fore.get(),
                          nullptr, nullptr, R2_COPYPEN));
}

TEST(Rop2, MapsToTheRop3OfPatternAndTarget) {
  // Code 9, for instance, gives t = 8, true only where pattern and target are both 1, hence bits 5
  // and 7: 0xA0.
  const std::pair<ULONG, BYTE> cases[] = {{1, 0x00},  {6, 0x55},  {7, 0x5A}, {11, 0xAA},
                                          {13, 0xF0}, {16, 0xFF}, {4, 0x0F}, {9, 0xA0}};
  for (auto [rop2, rop3] : cases) EXPECT_EQ(platform::gdi::rop3_of_rop2(rop2), rop3) << rop2;
}

}  // namespace
