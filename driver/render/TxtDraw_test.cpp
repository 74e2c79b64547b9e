#include "driver/render/TxtDraw.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/render/VirtualPrinter.h"
#include "driver/render/testing/DrawTestJob.h"
#include "platform/gdi/eng_brush.h"
#include "platform/gdi/eng_clip.h"
#include "platform/gdi/eng_font.h"
#include "platform/gdi/eng_text.h"
#include "platform/gdi/testing/test_bitmap.h"
#include "platform/gdi/testing/test_glyph_source.h"

namespace {

using draw_test::DrawTestJob;
using draw_test::kBandRows;
using draw_test::kBandWidth;
using platform::gdi::EngBrush;
using platform::gdi::EngClip;
using platform::gdi::EngFont;
using platform::gdi::EngString;
using platform::gdi::testing::TestBitmap;
using platform::gdi::testing::TestGlyphSource;

constexpr MIX kCopyPen = 0x0D0D;

// A run of test glyphs and the font they come from.
struct TestRun {
  TestGlyphSource source;
  std::unique_ptr<EngFont> font;
  std::unique_ptr<EngString> string;

  TestRun(const std::u16string& text, POINTL origin, ULONG batch) {
    font = EngFont::create(&source, XFORML{1, 0, 0, 1, 0, 0}, 1, FO_TYPE_RASTER);
    std::vector<HGLYPH> glyphs(text.begin(), text.end());
    string = EngString::create(font.get(), glyphs, text, origin, batch);
  }
  TestRun(const std::u16string& text, const std::vector<POINTL>& positions) {
    font = EngFont::create(&source, XFORML{1, 0, 0, 1, 0, 0}, 1, FO_TYPE_RASTER);
    std::vector<HGLYPH> glyphs(text.begin(), text.end());
    string = EngString::create_placed(font.get(), glyphs, text, positions, 0);
  }
  bool ok() const { return font != nullptr && string != nullptr; }
};

// The engine's drawing of the same run on a white 1-bit bitmap of the
// band's size.
std::unique_ptr<TestBitmap> EngineText(STROBJ* string, FONTOBJ* font, CLIPOBJ* clip) {
  auto bitmap = draw_test::BlankEngineBitmap();
  auto ink = EngBrush::create_solid(0);
  EXPECT_TRUE(EngTextOut(bitmap->so(), string, font, clip, nullptr, nullptr, ink.get(), nullptr,
                         nullptr, R2_COPYPEN));
  return bitmap;
}

void FillBand(DrawTestJob& t) { std::fill(t.base.plane.begin(), t.base.plane.end(), BYTE{0xFF}); }

TEST(DrvTextOutImpl, MissingArgumentsAndTheGlyphTextItem) {
  DrawTestJob t;
  ASSERT_TRUE(t.ok());
  TestRun run(u"AB", POINTL{4, 10}, 0);
  ASSERT_TRUE(run.ok());
  auto brush = EngBrush::create_solid(0);
  EXPECT_FALSE(DrvTextOutImpl(nullptr, run.string.get(), run.font.get(), nullptr, nullptr, nullptr,
                              brush.get(), nullptr, nullptr, kCopyPen));
  EXPECT_FALSE(DrvTextOutImpl(t.surface(), nullptr, run.font.get(), nullptr, nullptr, nullptr,
                              brush.get(), nullptr, nullptr, kCopyPen));
  EXPECT_FALSE(DrvTextOutImpl(t.surface(), run.string.get(), nullptr, nullptr, nullptr, nullptr,
                              brush.get(), nullptr, nullptr, kCopyPen));
  EXPECT_FALSE(DrvTextOutImpl(t.surface(), run.string.get(), run.font.get(), nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, kCopyPen));
  EXPECT_EQ(t.inkCount(), 0);
  ASSERT_EQ(t.base.t->set(292, 0), 0);
  EXPECT_TRUE(DrvTextOutImpl(t.surface(), run.string.get(), run.font.get(), nullptr, nullptr,
                             nullptr, brush.get(), nullptr, nullptr, kCopyPen));
  EXPECT_EQ(t.base.t->engine(292), 1U);
  EXPECT_GT(t.inkCount(), 0);
}

// Black text is ORed in, white text clears its glyphs, any other colour
// clears them and paints them: over a band full of ink, only black leaves
// it unchanged and only white clears exactly the glyph bits. Glyphs as one
// array and by enumeration alike.
TEST(DrvTextOutImpl, ColoursChooseTheirPasses) {
  struct Case {
    ULONG colour;
    const char* name;
  } const cases[] = {
      {0x000000, "black"}, {0xFFFFFF, "white"}, {0x808080, "grey"}, {0x2040C0, "colour"}};
  for (const Case& c : cases) {
    for (ULONG batch : {0U, 2U}) {
      SCOPED_TRACE(testing::Message() << c.name << " batch " << batch);
      DrawTestJob t;
      ASSERT_TRUE(t.ok());
      TestRun run(u"Hello", POINTL{3, 10}, batch);
      ASSERT_TRUE(run.ok());
      t.page().blackHalftone = 1;  // greys are halftoned, not drawn black
      auto glyphs = EngineText(run.string.get(), run.font.get(), nullptr);
      // Without the array the driver enumerates the run in batches.
      if (batch != 0) run.string->pgp = nullptr;
      FillBand(t);
      auto brush = EngBrush::create_solid(c.colour);
      ASSERT_TRUE(DrvTextOutImpl(t.surface(), run.string.get(), run.font.get(), nullptr, nullptr,
                                 nullptr, brush.get(), nullptr, nullptr, kCopyPen));
      int glyphInk = 0;
      int glyphPixels = 0;
      for (LONG y = 0; y < kBandRows; ++y) {
        for (LONG x = 0; x < kBandWidth; ++x) {
          if (!glyphs->ink(x, y)) {
            EXPECT_TRUE(t.ink(x, y)) << x << "," << y;
            continue;
          }
          ++glyphPixels;
          glyphInk += t.ink(x, y) ? 1 : 0;
        }
      }
      ASSERT_GT(glyphPixels, 0);
      if (c.colour == 0) {
        EXPECT_EQ(glyphInk, glyphPixels);
      }
      if (c.colour == 0xFFFFFF) {
        EXPECT_EQ(glyphInk, 0);
      }
      if (c.colour != 0 && c.colour != 0xFFFFFF) {
        // Halftoned: some glyph pixels are paper, some ink.
        EXPECT_GT(glyphInk, 0);
        EXPECT_LT(glyphInk, glyphPixels);
      }
    }
  }
}

TEST(DrvTextOutImpl, FixedPitchPlacesGlyphsByTheirPitch) {
  struct Case {
    FLONG accel;
    LONG step;
  } const cases[] = {{SO_HORIZONTAL, 10}, {SO_HORIZONTAL | SO_REVERSED, -10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    DrawTestJob t;
    ASSERT_TRUE(t.ok());
    const LONG x0 = c.step > 0 ? 2 : 50;
    // The run's own positions are wrong; the pitch decides.
    TestRun run(u"!!!!", {{x0, 10}, {x0, 10}, {x0, 10}, {x0, 10}});
    ASSERT_TRUE(run.ok());
    run.string->ulCharInc = 10;
    run.string->flAccel = c.accel;
    auto brush = EngBrush::create_solid(0);
    ASSERT_TRUE(DrvTextOutImpl(t.surface(), run.string.get(), run.font.get(), nullptr, nullptr,
                               nullptr, brush.get(), nullptr, nullptr, kCopyPen));
    // The same glyphs placed where the pitch puts them, by the engine.
    std::vector<POINTL> expected;
    for (LONG n = 0; n < 4; ++n) expected.push_back(POINTL{x0 + c.step * n, 10});
    TestRun reference(u"!!!!", expected);
    ASSERT_TRUE(reference.ok());
    auto glyphs = EngineText(reference.string.get(), reference.font.get(), nullptr);
    for (LONG y = 0; y < kBandRows; ++y)
      for (LONG x = 0; x < kBandWidth; ++x)
        EXPECT_EQ(t.ink(x, y), glyphs->ink(x, y)) << x << "," << y;
  }
}

TEST(DrvTextOutImpl, ExtraRectanglesEndAtTheZeroOne) {
  DrawTestJob t;
  ASSERT_TRUE(t.ok());
  TestRun run(u" ", POINTL{60, 10}, 0);
  ASSERT_TRUE(run.ok());
  RECTL extra[3] = {{2, 12, 20, 14}, {0, 0, 0, 0}, {30, 0, 40, 5}};
  auto brush = EngBrush::create_solid(0);
  // The blank glyph draws its top and bottom rows: cut by the band's edge.
  ASSERT_TRUE(DrvTextOutImpl(t.surface(), run.string.get(), run.font.get(), nullptr, extra, nullptr,
                             brush.get(), nullptr, nullptr, kCopyPen));
  for (LONG y = 0; y < kBandRows; ++y)
    for (LONG x = 0; x < 50; ++x)
      EXPECT_EQ(t.ink(x, y), x >= 2 && x < 20 && y >= 12 && y < 14) << x << "," << y;
}

TEST(DrvTextOutImpl, RefusedDeviceMemoryFailsTheCall) {
  DrawTestJob t;
  ASSERT_TRUE(t.ok());
  VirtualPrinter* vp = t.pdev()->objects.virtualPrinter;
  ASSERT_EQ(VpAllocatorCreate(vp, 64), 0);
  ASSERT_NE(VpAllocatorActive(vp), 0);
  TestRun run(u"ABCDEFGH", POINTL{2, 10}, 0);
  ASSERT_TRUE(run.ok());
  auto brush = EngBrush::create_solid(0);
  EXPECT_FALSE(DrvTextOutImpl(t.surface(), run.string.get(), run.font.get(), nullptr, nullptr,
                              nullptr, brush.get(), nullptr, nullptr, kCopyPen));
  // A run without its characters cannot reserve anything.
  run.string->pwszOrg = nullptr;
  EXPECT_FALSE(DrvTextOutImpl(t.surface(), run.string.get(), run.font.get(), nullptr, nullptr,
                              nullptr, brush.get(), nullptr, nullptr, kCopyPen));
  VpAllocatorDestroy(vp);
}

// Text drawn into the band equals the engine's text on a 1-bit bitmap,
// without a clip and under a complex one.
TEST(DrvTextOutImpl, MatchesTheEngineUnderAComplexClip) {
  for (bool clipped : {false, true}) {
    SCOPED_TRACE(clipped);
    DrawTestJob t;
    ASSERT_TRUE(t.ok());
    TestRun run(u"Band text {~}", POINTL{1, 11}, 0);
    ASSERT_TRUE(run.ok());
    std::unique_ptr<EngClip> clip;
    if (clipped)
      clip = EngClip::create({RECTL{0, 0, 13, 7}, RECTL{20, 2, 41, 9}, RECTL{45, 6, 60, 16}});
    auto brush = EngBrush::create_solid(0);
    ASSERT_TRUE(DrvTextOutImpl(t.surface(), run.string.get(), run.font.get(), clip.get(), nullptr,
                               nullptr, brush.get(), nullptr, nullptr, kCopyPen));
    auto glyphs = EngineText(run.string.get(), run.font.get(), clip.get());
    int ink = 0;
    for (LONG y = 0; y < kBandRows; ++y) {
      for (LONG x = 0; x < kBandWidth; ++x) {
        EXPECT_EQ(t.ink(x, y), glyphs->ink(x, y)) << x << "," << y;
        ink += glyphs->ink(x, y) ? 1 : 0;
      }
    }
    EXPECT_GT(ink, 20);
  }
}

}  // namespace
