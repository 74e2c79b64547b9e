#include "driver/render/TxtDraw.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/render/VirtualPrinter.h"
#include "driver/render/testing/DrawTestJob.h"
#include "driver/render/testing/PdfTextPage.h"
#include "platform/gdi/eng_brush.h"
#include "platform/gdi/eng_clip.h"
#include "platform/gdi/eng_font.h"
#include "platform/gdi/eng_text.h"
#include "platform/gdi/testing/test_bitmap.h"
#include "platform/gdi/testing/test_glyph_source.h"
#include "tests/interop/ToolRun.h"

namespace {

using draw_test::Coverage;
using draw_test::CoverageOf;
using draw_test::DrawTestJob;
using draw_test::kBandRows;
using draw_test::kBandWidth;
using draw_test::PageFileJob;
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
std::unique_ptr<TestBitmap> EngineText(STROBJ* string, FONTOBJ* font, CLIPOBJ* clip,
                                       RECTL* extra = nullptr) {
  auto bitmap = draw_test::BlankEngineBitmap();
  auto ink = EngBrush::create_solid(0);
  EXPECT_TRUE(EngTextOut(bitmap->so(), string, font, clip, extra, nullptr, ink.get(), nullptr,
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

// A stamp position sent while a header/footer or annotation drawing state is
// on moves the text drawn then by the position; without a drawing state, or
// without a position, the text stays where it is drawn. A fixed-pitch run
// moves as a whole, and its underline with it.
TEST(DrvTextOutImpl, StampPositionMovesTheTextOfTheDrawingState) {
  struct Case {
    const char* what;
    DWORD header, annotation, placed;
    bool pitched;
    POINTL shift;  // how far the text lands from where it is drawn
  } const cases[] = {
      {"annotation, placed", 0, 1, 1, false, {23, 3}},
      {"annotation, placed back", 0, 1, 1, false, {-2, -4}},
      {"header, placed", 1, 0, 1, false, {17, 2}},
      {"annotation, placed, fixed pitch", 0, 1, 1, true, {20, 1}},
      {"annotation, nothing placed", 0, 1, 0, false, {0, 0}},
      {"placed, no drawing state", 0, 0, 1, false, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DrawTestJob t;
    ASSERT_TRUE(t.ok());
    const POINTL sent = c.shift.x == 0 && c.shift.y == 0 ? POINTL{30, 2} : c.shift;
    JobState& state = t.pdev()->job.state;
    state.headerDrawing = c.header;
    state.annotationDrawing = c.annotation;
    state.stampPlaced = c.placed;
    state.stampShift = sent;
    std::vector<POINTL> drawnAt{{4, 10}, {14, 10}, {24, 10}};
    TestRun run(u"!!!", c.pitched ? std::vector<POINTL>(3, drawnAt[0]) : drawnAt);
    ASSERT_TRUE(run.ok());
    if (c.pitched) {
      run.string->ulCharInc = 10;
      run.string->flAccel = SO_HORIZONTAL;
    }
    RECTL underline[2] = {{2, 8, 30, 9}, {0, 0, 0, 0}};
    auto brush = EngBrush::create_solid(0);
    ASSERT_TRUE(DrvTextOutImpl(t.surface(), run.string.get(), run.font.get(), nullptr, underline,
                               nullptr, brush.get(), nullptr, nullptr, kCopyPen));
    std::vector<POINTL> landed;
    for (POINTL p : drawnAt) landed.push_back(POINTL{p.x + c.shift.x, p.y + c.shift.y});
    TestRun reference(u"!!!", landed);
    ASSERT_TRUE(reference.ok());
    RECTL moved[2] = {{2 + c.shift.x, 8 + c.shift.y, 30 + c.shift.x, 9 + c.shift.y}, {0, 0, 0, 0}};
    auto glyphs = EngineText(reference.string.get(), reference.font.get(), nullptr, moved);
    ASSERT_GT(t.inkCount(), 0);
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
// without a clip, under a rectangle and under a complex clip; so do
// underlines and strike-outs, which keep to the clip as the glyphs do.
TEST(DrvTextOutImpl, MatchesTheEngineUnderAComplexClip) {
  const std::vector<std::vector<RECTL>> clips = {
      {},
      {RECTL{3, 2, 44, 12}},
      {RECTL{0, 0, 13, 7}, RECTL{20, 2, 41, 9}, RECTL{45, 6, 60, 16}},
  };
  for (bool extras : {false, true}) {
    for (const std::vector<RECTL>& rects : clips) {
      SCOPED_TRACE(testing::Message() << "extras " << extras << " clip of " << rects.size());
      DrawTestJob t;
      ASSERT_TRUE(t.ok());
      TestRun run(u"Band text {~}", POINTL{1, 11}, 0);
      ASSERT_TRUE(run.ok());
      std::unique_ptr<EngClip> clip;
      if (!rects.empty()) clip = EngClip::create(rects);
      RECTL extra[3] = {{0, 11, 64, 13}, {5, 6, 40, 7}, {0, 0, 0, 0}};
      RECTL* extraRects = extras ? extra : nullptr;
      auto brush = EngBrush::create_solid(0);
      ASSERT_TRUE(DrvTextOutImpl(t.surface(), run.string.get(), run.font.get(), clip.get(),
                                 extraRects, nullptr, brush.get(), nullptr, nullptr, kCopyPen));
      auto engine = EngineText(run.string.get(), run.font.get(), clip.get(), extraRects);
      int ink = 0;
      for (LONG y = 0; y < kBandRows; ++y) {
        for (LONG x = 0; x < kBandWidth; ++x) {
          EXPECT_EQ(t.ink(x, y), engine->ink(x, y)) << x << "," << y;
          ink += engine->ink(x, y) ? 1 : 0;
        }
      }
      EXPECT_GT(ink, 20);
      if (extras) {
        // The underline reaches beyond the clip's rectangles only without a
        // clip.
        EXPECT_EQ(t.ink(62, 12), rects.empty());
        EXPECT_EQ(t.ink(10, 11), rects.size() != 3);
      }
    }
  }
}

// With vector paths in TIFF mode, text of any colour but white is black:
// solid where it would be a halftone without them; white still clears.
TEST(DrvTextOutImpl, VectorPathTextIsBlackInTiffMode) {
  struct Case {
    bool vector;
    ULONG colour;
    bool inked;  // the band starts full of ink
    Coverage glyphs;
  } const cases[] = {
      {false, 0xFF0000, false, Coverage::kHalftone}, {true, 0xFF0000, false, Coverage::kSolid},
      {false, 0x808080, false, Coverage::kHalftone}, {true, 0x808080, false, Coverage::kSolid},
      {true, 0x000000, false, Coverage::kSolid},     {true, 0xFFFFFF, true, Coverage::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.vector << " " << std::hex << c.colour);
    DrawTestJob t;
    ASSERT_TRUE(t.ok());
    if (c.vector) t.enableVectorPaths();
    t.page().blackHalftone = 1;
    TestRun run(u"Vector", POINTL{2, 10}, 0);
    ASSERT_TRUE(run.ok());
    auto glyphs = EngineText(run.string.get(), run.font.get(), nullptr);
    if (c.inked) FillBand(t);
    auto brush = EngBrush::create_solid(c.colour);
    ASSERT_TRUE(DrvTextOutImpl(t.surface(), run.string.get(), run.font.get(), nullptr, nullptr,
                               nullptr, brush.get(), nullptr, nullptr, kCopyPen));
    int pixels = 0, inked = 0;
    for (LONG y = 0; y < kBandRows; ++y) {
      for (LONG x = 0; x < kBandWidth; ++x) {
        if (!glyphs->ink(x, y)) {
          EXPECT_EQ(t.ink(x, y), c.inked) << x << "," << y;
          continue;
        }
        ++pixels;
        inked += t.ink(x, y) ? 1 : 0;
      }
    }
    ASSERT_GT(pixels, 0);
    EXPECT_EQ(CoverageOf(inked, pixels), c.glyphs) << inked << " of " << pixels;
  }
}

// In page-file mode text goes to the plane of its colour, the red plane for
// red: black text solid in the black plane, greys halftoned, and with
// vector paths any colour of the black plane solid (its grey dropped) while
// red keeps its halftone. The other plane is left alone.
TEST(DrvTextOutImpl, PageFileTextGoesToThePlaneOfItsColour) {
  struct Case {
    ULONG colour;
    bool vector;
    Coverage black, red;
  } const cases[] = {
      {0x000000, false, Coverage::kSolid, Coverage::kNone},
      {0x000000, true, Coverage::kSolid, Coverage::kNone},
      {0x808080, false, Coverage::kHalftone, Coverage::kNone},
      {0x808080, true, Coverage::kSolid, Coverage::kNone},
      {0x800000, true, Coverage::kSolid, Coverage::kNone},  // too dark for the red plane
      {0xFF0000, false, Coverage::kNone, Coverage::kHalftone},
      {0xFF0000, true, Coverage::kNone, Coverage::kHalftone},
  };
  for (const Case& c : cases) {
    for (ULONG batch : {0U, 2U}) {
      SCOPED_TRACE(testing::Message()
                   << std::hex << c.colour << " vector " << c.vector << " batch " << batch);
      PageFileJob t;
      ASSERT_TRUE(t.ok());
      ASSERT_EQ(t.base.t->set(1326, 1), 0);  // page-file mode
      if (c.vector) t.enableVectorPaths();
      t.page().blackHalftone = 1;
      t.page().redHalftone = 1;
      TestRun run(u"Planes", POINTL{2, 10}, batch);
      ASSERT_TRUE(run.ok());
      auto glyphs = EngineText(run.string.get(), run.font.get(), nullptr);
      if (batch != 0) run.string->pgp = nullptr;
      auto brush = EngBrush::create_solid(c.colour);
      ASSERT_TRUE(DrvTextOutImpl(t.surface(), run.string.get(), run.font.get(), nullptr, nullptr,
                                 nullptr, brush.get(), nullptr, nullptr, kCopyPen));
      int pixels = 0, black = 0, red = 0;
      for (LONG y = 0; y < kBandRows; ++y) {
        for (LONG x = 0; x < kBandWidth; ++x) {
          if (!glyphs->ink(x, y)) {
            EXPECT_FALSE(t.ink(x, y) || t.redInk(x, y)) << x << "," << y;
            continue;
          }
          ++pixels;
          black += t.ink(x, y) ? 1 : 0;
          red += t.redInk(x, y) ? 1 : 0;
        }
      }
      ASSERT_GT(pixels, 0);
      EXPECT_EQ(CoverageOf(black, pixels), c.black) << black << " of " << pixels;
      EXPECT_EQ(CoverageOf(red, pixels), c.red) << red << " of " << pixels;
    }
  }
}

// Text of the print host's FreeType glyph source (a PDF of Ghostscript with
// embedded Times, Helvetica and Courier from 6 to 24 points, one line
// turned) played onto the band through DrvTextOut equals the engine's
// EngTextOut of the same runs on a 1-bit bitmap, pixel for pixel: on the
// first page unclipped, on the second under a clip of three rectangles.
TEST(DrvTextOutImplInterop, FreeTypeTextMatchesTheEngine) {
  constexpr LONG kWidth = 1200;  // 2 x 1 inches at 600 dpi
  constexpr LONG kHeight = 600;
  TempDir dir;
  const std::string pdf = draw_test::MakePdf(
      dir.path(), "text",
      "%!PS\n<< /PageSize [144 72] >> setpagedevice\n"
      "/body {\n"
      " /Times-Roman findfont 6 scalefont setfont 4 64 moveto (Six point Times: the quick brown "
      "fox jumps) show\n"
      " /Helvetica findfont 10 scalefont setfont 4 52 moveto (Helvetica 10, 0123456789) show\n"
      " /Courier findfont 14 scalefont setfont 4 36 moveto (Courier) show 80 36 moveto (Wg) show\n"
      " /Times-Bold findfont 24 scalefont setfont 4 10 moveto (Bold 24) show\n"
      " gsave 100 6 translate 30 rotate /Helvetica findfont 9 scalefont setfont 0 0 moveto "
      "(turned) show grestore\n"
      "} def\n"
      "body showpage\n"
      "gsave [6 8 40 30 30 30 50 30 90 4 40 60] rectclip body grestore showpage\n");
  ASSERT_FALSE(pdf.empty());
  draw_test::PdfTextPage document(pdf);
  ASSERT_TRUE(document.ok());
  ASSERT_EQ(document.pages(), 2);
  long long unclippedInk = 0;
  for (int page : {1, 2}) {
    SCOPED_TRACE(page);
    DrawTestJob t(kWidth, kHeight);
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(document.play(t.surface(), page, 600));
    // Short runs come with their glyph array, long ones by enumeration.
    EXPECT_GT(t.enumeratedRuns, 0);
    EXPECT_GT(t.textOutCalls, t.enumeratedRuns);
    auto engine = draw_test::BlankEngineBitmap(kWidth, kHeight);
    ASSERT_TRUE(document.play(engine->so(), page, 600));
    long long ink = 0, differing = 0;
    for (LONG y = 0; y < kHeight; ++y) {
      for (LONG x = 0; x < kWidth; ++x) {
        ink += engine->ink(x, y) ? 1 : 0;
        differing += t.ink(x, y) != engine->ink(x, y) ? 1 : 0;
      }
    }
    EXPECT_GT(ink, page == 1 ? 20000 : 5000);
    EXPECT_EQ(differing, 0);
    // The clip leaves out part of the text.
    if (page == 1) unclippedInk = ink;
    if (page == 2) {
      EXPECT_LT(ink, unclippedInk * 3 / 4);
    }
  }
}

}  // namespace
