// The drawing back ends on a band further down the page. The engine hands
// each band's drawing in the banding surface's own pixels (rows from the
// band's top, as the origin DrvStartBanding and DrvNextBand give it asks),
// so a drawing lands on the same rows of the band planes whatever the band's
// place on the page.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/render/BltDraw.h"
#include "driver/render/PathDraw.h"
#include "driver/render/TxtDraw.h"
#include "driver/render/testing/DrawTestJob.h"
#include "driver/render/testing/PathTestSupport.h"
#include "platform/gdi/eng_brush.h"
#include "platform/gdi/eng_clip.h"
#include "platform/gdi/eng_font.h"
#include "platform/gdi/eng_path.h"
#include "platform/gdi/eng_text.h"
#include "platform/gdi/testing/test_bitmap.h"
#include "platform/gdi/testing/test_glyph_source.h"

namespace {

using draw_test::DrawTestJob;
using draw_test::kBandRows;
using draw_test::kBandWidth;
using path_test::Fix;
using path_test::MakePath;
using path_test::PathPtr;
using platform::gdi::EngBrush;
using platform::gdi::EngClip;
using platform::gdi::EngFont;
using platform::gdi::EngString;
using platform::gdi::testing::TestBitmap;
using platform::gdi::testing::TestGlyphSource;

// The low byte is the foreground mix and the high byte the background mix; both are 0x0D,
// R2_COPYPEN, so the brush colour replaces what is there.
constexpr MIX kCopyPen = 0x0D0D;
// A band top that is a whole number of every pattern's rows (8, 16 and 24),
// so that halftones and hatches keep their phase on both bands.
constexpr DWORD kLowerBandTop = 192;

// Strokes one open polyline in colour 0 with no clip. The result is whether the driver accepted
// the call; where the ink fell is judged later from the plane.
bool Stroke(DrawTestJob& t, const std::vector<POINTL>& points, LONG width) {
  auto path = MakePath({points}, false);
  auto brush = EngBrush::create_solid(0);
  // Zeroing leaves no style array, so the line is solid, and only the whole-number width has to be
  // set.
  LINEATTRS la{};
  la.elWidth.l = width;
  return DrvStrokePathImpl(t.surface(), path.get(), nullptr, nullptr, brush.get(), nullptr, &la,
                           kCopyPen) != FALSE;
}

// The caller keeps ownership of the path; the brush lives only for this call.
bool Fill(DrawTestJob& t, PATHOBJ* path, ULONG colour) {
  auto brush = EngBrush::create_solid(colour);
  return DrvFillPathImpl(t.surface(), path, nullptr, brush.get(), nullptr, kCopyPen,
                         FP_WINDINGMODE) != FALSE;
}

// Passes no source, mask or brush, so it suits only raster operations that need none of them, such
// as 0, which blackens the rectangle.
bool SolidBlt(DrawTestJob& t, CLIPOBJ* clip, RECTL rect, ROP4 rop) {
  return DrvBitBltImpl(t.surface(), nullptr, nullptr, clip, nullptr, &rect, nullptr, nullptr,
                       nullptr, nullptr, rop) != FALSE;
}

// What each case draws, in band pixels of the default test band.
struct Case {
  // Each draw function gets a new job and reports whether the driver took the call. It must not
  // add the band top to its coordinates, because they count from the top of the band.
  const char* name;
  std::function<bool(DrawTestJob&)> draw;
};

const Case kCases[] = {
    {"wide horizontal line",
     [](DrawTestJob& t) {
       return Stroke(t, {{4, 8}, {50, 8}}, 3);
     }},
    {"wide sloped line",
     [](DrawTestJob& t) {
       return Stroke(t, {{4, 2}, {50, 13}}, 3);
     }},
    {"thin sloped line",
     [](DrawTestJob& t) {
       return Stroke(t, {{4, 13}, {50, 2}}, 1);
     }},
    {"polygon filled here",
     [](DrawTestJob& t) {
       auto path = MakePath({{{3, 1}, {50, 6}, {20, 14}}}, true);
       return Fill(t, path.get(), 0);
     }},
    {"grey polygon",
     [](DrawTestJob& t) {
       t.page().blackHalftone = 1;
       auto path = MakePath({{{2, 1}, {60, 1}, {60, 15}, {2, 15}}}, true);
       return Fill(t, path.get(), 0x808080);
     }},
    {"ellipse filled by the engine",
     [](DrawTestJob& t) {
       // Set before the fill so that the path takes the engine's route, which the call count at
       // the end of this case confirms.
       t.enableVectorPaths();
       PathPtr path(EngCreatePath());
       PATHOBJ_bMoveTo(path.get(), Fix(20, 1));
       // Six points make two cubic segments, starting from the current point (20,1): the first
       // runs to (20,14), the second back to (20,1).
       POINTFIX curve[6] = {Fix(30, 1),  Fix(30, 14), Fix(20, 14),
                            Fix(10, 14), Fix(10, 1),  Fix(20, 1)};
       PATHOBJ_bPolyBezierTo(path.get(), curve, 6);
       PATHOBJ_bCloseFigure(path.get());
       // The count shows that the engine called back into the driver's bit copy; without it the
       // case could pass on another route.
       return Fill(t, path.get(), 0) && t.copyBitsCalls > 0;
     }},
    {"rectangle",
     [](DrawTestJob& t) {
       return SolidBlt(t, nullptr, RECTL{5, 3, 40, 12}, 0);
     }},
    {"rectangle in a complex clip",
     [](DrawTestJob& t) {
       // Two separate islands inside the rectangle: 8 by 4 and 10 by 4 pixels, so 72 pixels should
       // be inked out of 40 by 14.
       auto clip = EngClip::create({RECTL{2, 1, 10, 5}, RECTL{20, 8, 30, 12}});
       return SolidBlt(t, clip.get(), RECTL{0, 0, 40, 14}, 0);
     }},
    {"hatched rectangle",
     [](DrawTestJob& t) {
       auto hatch = EngBrush::create_hatch(HS_DIAGCROSS, 0x000000, 0xFFFFFF);
       // The brush needs the surface and the driver's realize function before the blit, since the
       // hatch is realized for that surface.
       hatch->set_target(t.surface(), &DrvRealizeBrushImpl);
       RECTL rect{0, 0, 48, 16};
       // The origin stays at (0,0) of the band for both band positions, so the pattern phase
       // depends only on the band top.
       POINTL origin{0, 0};
       // 0xF0F0 is a pattern copy, for foreground and background alike.
       return DrvBitBltImpl(t.surface(), nullptr, nullptr, nullptr, nullptr, &rect, nullptr,
                            nullptr, hatch.get(), &origin, 0xF0F0) != FALSE;
     }},
    {"hatch XORed in a clip",
     [](DrawTestJob& t) {
       // Half the plane starts as four set and four clear pixels by turns, so the XOR meets both
       // inked and blank ground.
       std::fill(t.base.plane.begin(), t.base.plane.begin() + t.base.plane.size() / 2, BYTE{0xF0});
       // The plane already holds ink, so the test's count of inked bytes would pass even if
       // nothing were drawn. Comparing with this copy proves that the blit changed something.
       const std::vector<BYTE> before = t.base.plane;
       auto clip = EngClip::create({RECTL{2, 1, 30, 7}, RECTL{10, 9, 40, 15}});
       auto brush = EngBrush::create_hatch(HS_DIAGCROSS, 0x000000, 0xFFFFFF);
       brush->set_target(t.surface(), &DrvRealizeBrushImpl);
       RECTL rect{0, 0, 48, 16};
       POINTL origin{0, 0};
       // 0x5A5A is destination XOR pattern, so the result depends on both the old rows and the
       // hatch phase.
       return DrvBitBltImpl(t.surface(), nullptr, nullptr, clip.get(), nullptr, &rect, nullptr,
                            nullptr, brush.get(), &origin, 0x5A5A) != FALSE &&
              t.base.plane != before;
     }},
    {"colour image halftoned by the engine",
     [](DrawTestJob& t) {
       // The left half is black and the right half dark grey, so both solid ink and a halftone
       // pattern are compared.
       TestBitmap image(12, 10, BMF_24BPP);
       for (LONG y = 0; y < 10; ++y)
         for (LONG x = 0; x < 12; ++x) image.set(x, y, x < 6 ? 0x000000 : 0x404040);
       // 12 by 10, the same size as the image, so no scaling takes part.
       RECTL dest{4, 3, 16, 13};
       POINTL at{0, 0};
       return DrvCopyBitsImpl(t.surface(), image.so(), nullptr, nullptr, &dest, &at) != FALSE &&
              t.copyBitsCalls > 0;
     }},
    {"text",
     [](DrawTestJob& t) {
       TestGlyphSource source;
       auto font = EngFont::create(&source, XFORML{1, 0, 0, 1, 0, 0}, 1, FO_TYPE_RASTER);
       const std::u16string text = u"Band";
       // The character codes serve directly as glyph handles, so 'B' becomes handle 0x42.
       std::vector<HGLYPH> glyphs(text.begin(), text.end());
       auto string = EngString::create(font.get(), glyphs, text, POINTL{3, 11}, 0);
       auto brush = EngBrush::create_solid(0);
       return DrvTextOutImpl(t.surface(), string.get(), font.get(), nullptr, nullptr, nullptr,
                             brush.get(), nullptr, nullptr, kCopyPen) != FALSE;
     }},
};

// The band planes after `c` drew on a band whose top is page row `top`.
std::vector<BYTE> DrawOnBand(const Case& c, DWORD top) {
  // A new job for each drawing keeps planes and page settings, such as blackHalftone, from leaking
  // into the next one.
  DrawTestJob t;
  EXPECT_TRUE(t.ok());
  if (!t.ok()) return {};
  PageOutputParams& p = t.page();
  // These three values alone tell the two runs apart. The page reaches four bands below the top,
  // so the band lies wholly inside it.
  p.bandTop = top;
  p.bandBottom = top + kBandRows;
  p.pageHeight = top + 4 * kBandRows;
  // A failed draw is recorded but does not stop the run, so the planes are still compared.
  EXPECT_TRUE(c.draw(t));
  return t.base.plane;
}

TEST(BandRows, DrawingLandsOnTheSameBandRowsOnALowerBand) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<BYTE> first = DrawOnBand(c, 0);
    const std::vector<BYTE> lower = DrawOnBand(c, kLowerBandTop);
    ASSERT_FALSE(first.empty());
    // Two blank planes would compare equal, so at least one byte of ink is required before the
    // comparison means anything.
    size_t inked = 0;
    for (BYTE b : first) inked += b != 0 ? 1 : 0;
    EXPECT_GT(inked, 0U);
    EXPECT_EQ(lower, first);
  }
}

}  // namespace
