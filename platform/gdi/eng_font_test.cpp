/*
 * Tests fonts and strings through the same exported calls a driver makes, with TestGlyphSource
 * supplying small glyphs whose sizes follow from their handles. The tests cover the glyph cache,
 * placement and batching of a run, and the refusal of objects the engine did not make.
 */
#include "platform/gdi/eng_font.h"

#include <gtest/gtest.h>

#include "platform/gdi/testing/test_glyph_source.h"

namespace {

using platform::gdi::EngFont;
using platform::gdi::EngString;
using platform::gdi::testing::TestGlyphSource;

constexpr XFORML kIdentity{1, 0, 0, 1, 0, 0};

TEST(EngFont, GlyphsComeFromTheSourceOnceAndStay) {
  TestGlyphSource source;
  auto font = EngFont::create(&source, kIdentity, 1, FO_TYPE_DEVICE);
  ASSERT_TRUE(font);
  for (HGLYPH hg : {HGLYPH('A'), HGLYPH('b'), HGLYPH('~')}) {
    SCOPED_TRACE(hg);
    PVOID out = nullptr;
    ASSERT_EQ(FONTOBJ_cGetGlyphs(font.get(), FO_GLYPHBITS, 1, &hg, &out), 1u);
    auto* gd = static_cast<GLYPHDATA*>(out);
    EXPECT_EQ(gd->hg, hg);
    const GLYPHBITS* gb = gd->gdf.pgb;
    platform::gdi::GlyphImage want;
    // Taken from a separate source, so that the call count of the font's own source stays
    // untouched.
    TestGlyphSource().glyph(hg, &want);
    EXPECT_EQ(gb->sizlBitmap.cx, want.size.cx);
    EXPECT_EQ(gb->ptlOrigin.y, -7);
    EXPECT_EQ(gd->fxD, want.advance * 16);
    const BYTE* rows = reinterpret_cast<const BYTE*>(gb) + offsetof(GLYPHBITS, aj);
    // One byte a row is enough, as these glyphs are at most 6 pixels wide.
    for (LONG y = 0; y < 7; ++y) EXPECT_EQ(rows[y], want.bits[y]) << y;
    PVOID again = nullptr;
    FONTOBJ_cGetGlyphs(font.get(), FO_GLYPHBITS, 1, &hg, &again);
    EXPECT_EQ(again, out);
  }
  // Each of the three handles was requested twice, so a count of 3 shows that the second answers
  // came from the cache.
  EXPECT_EQ(source.calls(), 3);
  HGLYPH missing = 5;
  PVOID out = nullptr;
  EXPECT_EQ(FONTOBJ_cGetGlyphs(font.get(), FO_GLYPHBITS, 1, &missing, &out), 0u);
  EXPECT_EQ(FONTOBJ_cGetGlyphs(font.get(), FO_PATHOBJ, 1, &missing, &out), 0u);
  XFORMOBJ* xo = FONTOBJ_pxoGetXform(font.get());
  ASSERT_NE(xo, nullptr);
  EXPECT_EQ(XFORMOBJ_iGetXform(xo, nullptr), GX_IDENTITY);
}

TEST(EngFont, StringsArePlacedByAdvancesAndEnumeratedInBatches) {
  TestGlyphSource source;
  auto font = EngFont::create(&source, kIdentity, 1, FO_TYPE_DEVICE);
  std::u16string text = u"Hello, glyphs";
  std::vector<HGLYPH> glyphs(text.begin(), text.end());
  // The run has 13 glyphs, so these cover everything at once (0), single glyphs, a short last
  // batch (4), an exact fit (13) and a batch larger than the run.
  for (ULONG batch : {0u, 1u, 4u, 13u, 100u}) {
    SCOPED_TRACE(batch);
    auto str = EngString::create(font.get(), glyphs, text, POINTL{10, 50}, batch);
    ASSERT_TRUE(str);
    EXPECT_EQ(str->cGlyphs, text.size());
    EXPECT_EQ(str->pwszOrg, std::u16string_view(text));
    STROBJ_vEnumStart(str.get());
    std::vector<GLYPHPOS> all;
    ULONG n;
    GLYPHPOS* gp;
    BOOL more;
    do {
      more = STROBJ_bEnum(str.get(), &n, &gp);
      if (batch != 0) {
        EXPECT_LE(n, batch);
      }
      all.insert(all.end(), gp, gp + n);
    } while (more);
    ASSERT_EQ(all.size(), text.size());
    LONG x = 10;
    for (std::size_t i = 0; i < all.size(); ++i) {
      EXPECT_EQ(all[i].hg, glyphs[i]);
      EXPECT_EQ(all[i].ptl.x, x);
      EXPECT_EQ(all[i].ptl.y, 50);
      EXPECT_EQ(all[i].pgdf->pgb->sizlBitmap.cx, 3 + LONG(glyphs[i] % 4));
      // An advance is one pixel more than the glyph's width: 'H' is 72, so it is 3 wide and moves
      // the pen by 4.
      x += 4 + LONG(glyphs[i] % 4);
    }
    EXPECT_EQ(str->rclBkGround.left, 10);
    // The glyphs start 7 rows above the baseline at 50 and end on it, hence 43 and 50.
    EXPECT_EQ(str->rclBkGround.top, 43);
    EXPECT_EQ(str->rclBkGround.bottom, 50);
    // The ink of the last glyph ends one pixel before the pen, because of that extra pixel in its
    // advance.
    EXPECT_EQ(str->rclBkGround.right, x - 1);
  }
  // A glyph the source lacks makes no string.
  EXPECT_FALSE(EngString::create(font.get(), {1}, u"x", POINTL{0, 0}, 0));
}

TEST(EngFont, ForeignObjectsAreRefused) {
  FONTOBJ foreign_font{};
  HGLYPH hg = 'A';
  PVOID out = nullptr;
  EXPECT_EQ(FONTOBJ_cGetGlyphs(&foreign_font, FO_GLYPHBITS, 1, &hg, &out), 0u);
  EXPECT_EQ(FONTOBJ_pxoGetXform(&foreign_font), nullptr);
  STROBJ foreign{};
  // Both outputs start out non-zero, so the checks below prove that the refused call cleared them.
  ULONG n = 9;
  GLYPHPOS* gp = reinterpret_cast<GLYPHPOS*>(&foreign);
  EXPECT_FALSE(STROBJ_bEnum(&foreign, &n, &gp));
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(gp, nullptr);
}

}  // namespace
