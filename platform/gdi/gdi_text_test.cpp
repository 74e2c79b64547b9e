/*
 * Checks text measuring, drawing and font metrics through the GDI calls, with no stored reference
 * images. Fonts are built as LOGFONTW records, held by a guard while selected, then measured with
 * DrawTextW or GetTextExtentPoint32W. The drawing tests paint on a memory surface and scan its
 * pixels for ink, which they compare with the measured rectangle, cell or extent. Expected values
 * are mostly derived from other calls on the same font, so the tests hold for whichever font files
 * supply the metrics. One test repeats its measurements in a separate process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi/gdi_api.h"
#include "platform/gdi/testing/memory_dc.h"
#include "tests/interop/ToolRun.h"

namespace {

using platform::gdi::testing::MemoryDc;

// A negative height asks for the em size, a positive one for the whole cell including internal
// leading. The caller owns the returned font; here it goes straight to a Selected, which deletes
// it.
HFONT make_font(const std::u16string& face, LONG height, LONG weight = 400, BYTE italic = 0) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  // Copies no terminator: the zeroed record supplies it, so a face name may have at most 31 units.
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  return CreateFontIndirectW(&lf);
}

// A font selected into a context for the life of the object.
class Selected {
 public:
  // Takes over the font. SelectObject returns the object it replaces, which is kept so that the
  // destructor can put it back.
  Selected(HDC dc, HFONT font) : dc_(dc), font_(font), old_(SelectObject(dc, font)) {}
  ~Selected() {
    // The old object goes back first, because a font should not be deleted while it is still
    // selected into a context.
    SelectObject(dc_, old_);
    DeleteObject(font_);
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ old_;
};

// Width of the text on one line, in the font now selected. It uses EXPECT because ASSERT cannot be
// used in a function that returns a value; if the call fails, the test is marked failed and the
// function still returns.
LONG extent(HDC dc, const std::u16string& text) {
  SIZE s{};
  EXPECT_TRUE(GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &s));
  return s.cx;
}

// One measurement, made both here and by the probe. Face and text are narrow strings because they
// go on a command line as well as into the wide calls.
struct MeasureCase {
  const char* face;
  int height;
  int weight;
  int width;
  UINT format;
  const char* text;
};

// DT_CALCRECT gives the same rectangle in other processes: metrics come from
// the font files alone.
TEST(GdiText, MeasuredRectanglesAreTheSameInAnotherProcess) {
  TempDir dir;
  for (const MeasureCase& c :
       {MeasureCase{"Arial", -16, 400, 1000, DT_SINGLELINE, "Header and footer 12:30"},
        MeasureCase{"Times New Roman", -13, 700, 120, DT_WORDBREAK,
                    "The quick brown fox jumps over the lazy dog"},
        MeasureCase{"Arial", 20, 400, 60, DT_WORDBREAK, "a verylongwordthatdoesnotfit b"},
        MeasureCase{"Courier New", -40, 400, 300, DT_WORDBREAK | DT_CENTER, "Mono spaced text"}}) {
    SCOPED_TRACE(c.text);
    HDC dc = CreateCompatibleDC(nullptr);
    std::string face = c.face;
    // Widening char by char is right only for ASCII, which the cases keep to.
    std::u16string wide_face(face.begin(), face.end());
    std::string text = c.text;
    std::u16string wide(text.begin(), text.end());
    // Only the width matters on input, as the wrapping limit; DT_CALCRECT fills in the bottom and
    // adjusts the right edge.
    RECT rect{0, 0, c.width, 0};
    int height = 0;
    {
      // The inner scope takes the font out of the context before DeleteDC below.
      Selected font(dc, make_font(wide_face, c.height, c.weight));
      height = DrawTextW(dc, wide.c_str(), -1, &rect, c.format | DT_CALCRECT);
    }
    DeleteDC(dc);
    // The layout must match the probe's output to the character: left, top, right, bottom and the
    // returned height, parted by single spaces and ended by a newline.
    const std::string here = std::to_string(rect.left) + " " + std::to_string(rect.top) + " " +
                             std::to_string(rect.right) + " " + std::to_string(rect.bottom) + " " +
                             std::to_string(height) + "\n";
    {
      // The quotes keep a face such as Times New Roman, or a text with spaces, as one argument, so
      // no case may contain a single quote. The format goes over as a decimal number without
      // DT_CALCRECT.
      const ToolRun r =
          run(std::string(KRT_TEXT_PROBE_PATH) + " '" + face + "' " + std::to_string(c.height) +
                  " " + std::to_string(c.weight) + " " + std::to_string(c.width) + " " +
                  std::to_string(c.format) + " '" + text + "'",
              dir.path());
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(r.out, here);
    }
  }
}

TEST(GdiText, WordBreakWrapsAtTheWidth) {
  HDC dc = CreateCompatibleDC(nullptr);
  Selected font(dc, make_font(u"Arial", -16));
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(dc, &tm));
  const std::u16string text = u"alpha beta gamma delta";
  // Wide enough for either pair of words with two pixels to spare. The assertion below makes sure
  // that a third word does not fit, so the text must break into exactly two lines.
  const LONG width = std::max(extent(dc, u"alpha beta"), extent(dc, u"gamma delta")) + 2;
  ASSERT_GT(extent(dc, u"alpha beta gamma"), width);
  // An origin away from zero shows that the result is placed relative to the rectangle: two lines
  // end at 20 + 2 * tmHeight.
  RECT rect{10, 20, 10 + width, 20};
  EXPECT_EQ(DrawTextW(dc, text.c_str(), -1, &rect, DT_WORDBREAK | DT_CALCRECT), 2 * tm.tmHeight);
  EXPECT_EQ(rect.bottom, 20 + 2 * tm.tmHeight);
  // The right edge shrinks to the widest line, so the two spare pixels are gone.
  EXPECT_EQ(rect.right, 10 + std::max(extent(dc, u"alpha beta"), extent(dc, u"gamma delta")));
  // One line when the text fits, or when it is asked for.
  RECT wide{0, 0, 1000, 0};
  EXPECT_EQ(DrawTextW(dc, text.c_str(), -1, &wide, DT_WORDBREAK | DT_CALCRECT), tm.tmHeight);
  RECT single{0, 0, 5, 0};
  // Without wrapping the box cannot hold the text, so its right edge grows from 5 to the full
  // extent.
  EXPECT_EQ(DrawTextW(dc, text.c_str(), -1, &single, DT_SINGLELINE | DT_CALCRECT), tm.tmHeight);
  EXPECT_EQ(single.right, extent(dc, text));
  // A word wider than the box stays whole on its own line.
  RECT narrow{0, 0, 3, 0};
  // At 3 pixels no two words share a line, so four words give four lines and the widest word sets
  // the right edge.
  EXPECT_EQ(DrawTextW(dc, text.c_str(), -1, &narrow, DT_WORDBREAK | DT_CALCRECT), 4 * tm.tmHeight);
  EXPECT_EQ(narrow.right, extent(dc, u"gamma"));
  // Line ends break lines; a prefix mark is not shown; "&&" shows one.
  RECT lines{0, 0, 1000, 0};
  // The pair \r\n counts as one break, giving three lines and not four, and breaks apply even
  // without DT_WORDBREAK.
  EXPECT_EQ(DrawTextW(dc, u"one\r\ntwo\nthree", -1, &lines, DT_CALCRECT), 3 * tm.tmHeight);
  RECT prefix{0, 0, 1000, 0};
  DrawTextW(dc, u"&Save && close", -1, &prefix, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(prefix.right, extent(dc, u"Save & close"));
  DeleteDC(dc);
}

// Text drawn into a memory surface puts its ink inside the rectangle that
// DT_CALCRECT gave, checked on the surface written as a PPM file.
TEST(GdiText, InkStaysInsideTheMeasuredRectangle) {
  TempDir dir;
  struct InkCase {
    const char16_t* face;
    LONG height;
    LONG weight;
    LONG width;
    UINT format;
    const char16_t* text;
  };
  for (const InkCase& c :
       {InkCase{u"Arial", -15, 400, 1000, DT_SINGLELINE, u"Header 2026/12/14 12:30"},
        InkCase{u"Times New Roman", -18, 700, 90, DT_WORDBREAK | DT_CENTER,
                u"Job stamp : user\\host"}}) {
    SCOPED_TRACE(testing::Message() << c.height);
    MemoryDc surface(240, 100);
    surface.fill(RGB(255, 255, 255));
    Selected font(surface.dc(), make_font(c.face, c.height, c.weight));
    SetBkMode(surface.dc(), TRANSPARENT);
    SetTextColor(surface.dc(), RGB(0, 0, 128));
    RECT rect{7, 9, 7 + c.width, 9};
    // The first call shrinks the rectangle to the text and the second draws into that same
    // rectangle. DT_NOCLIP matters: with clipping, ink that strayed outside would be cut off and
    // the check could not fail.
    ASSERT_GT(DrawTextW(surface.dc(), c.text, -1, &rect, c.format | DT_CALCRECT), 0);
    ASSERT_GT(DrawTextW(surface.dc(), c.text, -1, &rect, c.format | DT_NOCLIP), 0);
    const std::string path = (dir.path() / "text.ppm").string();
    ASSERT_TRUE(platform::write_dc_ppm(surface.dc(), path));
    const platform::gdi::testing::Ppm ppm = platform::gdi::testing::read_ppm_file(path);
    ASSERT_EQ(ppm.width, 240);
    int ink = 0;
    // Starts as an empty box that the first ink pixel replaces. Right and bottom are kept one past
    // the last pixel, as in a RECT, so they compare directly.
    LONG left = 1000, right = -1, top = 1000, bottom = -1;
    for (int y = 0; y < ppm.height; ++y)
      for (int x = 0; x < ppm.width; ++x) {
        if (ppm.at(x, y) == RGB(255, 255, 255)) continue;
        // Any pixel that is not background must be the exact text colour, so blended edge shades
        // fail the test.
        EXPECT_EQ(ppm.at(x, y), RGB(0, 0, 128));
        ++ink;
        left = std::min<LONG>(left, x);
        right = std::max<LONG>(right, x + 1);
        top = std::min<LONG>(top, y);
        bottom = std::max<LONG>(bottom, y + 1);
      }
    // With no ink at all the four bounds checks below would pass on their starting values; this
    // one would not.
    EXPECT_GT(ink, 50);
    EXPECT_GE(left, rect.left);
    EXPECT_LE(right, rect.right);
    EXPECT_GE(top, rect.top);
    EXPECT_LE(bottom, rect.bottom);
    // The rectangle is the text's, not a loose box around it.
    EXPECT_LE(left - rect.left, 3);
    EXPECT_LE(rect.right - right, 4);
  }
}

TEST(GdiText, ClippedTextStaysInItsBoxAndOpaqueTextFillsItsCell) {
  MemoryDc surface(120, 40);
  surface.fill(RGB(255, 255, 255));
  Selected font(surface.dc(), make_font(u"Arial", -20));
  SetBkMode(surface.dc(), TRANSPARENT);
  RECT box{10, 5, 30, 15};
  // No DT_NOCLIP here: the 20 by 10 box is too small for the text, so the drawing has to be cut at
  // its edges.
  DrawTextW(surface.dc(), u"Clipped text", -1, &box, DT_SINGLELINE);
  int ink = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x)
      if (surface.get(x, y) != RGB(255, 255, 255)) {
        ++ink;
        EXPECT_TRUE(x >= 10 && x < 30 && y >= 5 && y < 15) << x << "," << y;
      }
  EXPECT_GT(ink, 0);

  surface.fill(RGB(255, 255, 255));
  SetBkMode(surface.dc(), OPAQUE);
  SetBkColor(surface.dc(), RGB(255, 255, 0));
  SetTextColor(surface.dc(), RGB(0, 0, 0));
  ASSERT_TRUE(TextOutW(surface.dc(), 4, 6, u"Hi", 2));
  TEXTMETRICW tm{};
  GetTextMetricsW(surface.dc(), &tm);
  const LONG w = extent(surface.dc(), u"Hi");
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      // In opaque mode the background fills the text's cell, as wide as the extent and tmHeight
      // high, from (4, 6). Pixels inside must be yellow or black and those outside untouched.
      const bool cell = x >= 4 && x < 4 + w && y >= 6 && y < 6 + tm.tmHeight;
      const COLORREF c = surface.get(x, y);
      if (cell)
        EXPECT_TRUE(c == RGB(255, 255, 0) || c == RGB(0, 0, 0)) << x << "," << y;
      else
        EXPECT_EQ(c, RGB(255, 255, 255)) << x << "," << y;
    }
  // On the baseline: the capital's ink ends on the row above y.
  surface.fill(RGB(255, 255, 255));
  SetBkMode(surface.dc(), TRANSPARENT);
  SetTextAlign(surface.dc(), TA_BASELINE | TA_LEFT);
  // H has no descender, so its lowest ink shows where the baseline lies.
  ASSERT_TRUE(TextOutW(surface.dc(), 4, 30, u"H", 1));
  int lowest = -1;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x)
      if (surface.get(x, y) != RGB(255, 255, 255)) lowest = std::max(lowest, y);
  EXPECT_EQ(lowest, 29);
  // Right and centre alignment place the text's extent before or around x.
  const LONG wide = extent(surface.dc(), u"Wide");
  for (const UINT align : {TA_RIGHT, TA_CENTER}) {
    SCOPED_TRACE(align);
    surface.fill(RGB(255, 255, 255));
    SetTextAlign(surface.dc(), align | TA_TOP);
    ASSERT_TRUE(TextOutW(surface.dc(), 80, 5, u"Wide", 4));
    int left = 1000, right = -1;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 120; ++x)
        if (surface.get(x, y) != RGB(255, 255, 255)) {
          left = std::min(left, x);
          right = std::max(right, x + 1);
        }
    // For an extent of 40 the text would start at 40 when right aligned at x = 80, and at 60 when
    // centred.
    const LONG start = align == TA_RIGHT ? 80 - wide : 80 - wide / 2;
    EXPECT_GE(left, start);
    EXPECT_LE(right, start + wide);
    EXPECT_LE(left - start, 2);
  }
}

// The ink bounds of a text drawn at (60, 60), top-left aligned, by a font
// turned by `escapement`.
RECT ink_bounds(LONG escapement) {
  // The reference point is the middle of the surface, which leaves 60 pixels for the text to run
  // in whichever direction it is turned.
  MemoryDc surface(120, 120);
  surface.fill(RGB(255, 255, 255));
  LOGFONTW lf{};
  lf.lfHeight = -18;
  // Escapement is in tenths of a degree, so 900 is a quarter turn.
  lf.lfEscapement = escapement;
  std::u16string face = u"Arial";
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  Selected font(surface.dc(), CreateFontIndirectW(&lf));
  SetBkMode(surface.dc(), TRANSPARENT);
  EXPECT_TRUE(TextOutW(surface.dc(), 60, 60, u"Stamp", 5));
  // Inverted bounds: if nothing is drawn they come back as they are, with right less than left.
  RECT r{1000, 1000, -1, -1};
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 120; ++x)
      if (surface.get(x, y) != RGB(255, 255, 255)) {
        r.left = std::min<LONG>(r.left, x);
        r.top = std::min<LONG>(r.top, y);
        r.right = std::max<LONG>(r.right, x + 1);
        r.bottom = std::max<LONG>(r.bottom, y + 1);
      }
  return r;
}

TEST(GdiText, TheEscapementTurnsTheTextCounterClockwise) {
  const RECT flat = ink_bounds(0), up = ink_bounds(900), down = ink_bounds(2700);
  // The turned cases are recognised by width and height changing places, which shows only if the
  // flat text is wider than it is high.
  ASSERT_GT(flat.right - flat.left, flat.bottom - flat.top);
  // Turned a quarter: the text runs upwards from the reference point, its
  // cell to the right of it; turned three quarters: downwards, cell to the left.
  EXPECT_NEAR(up.bottom - up.top, flat.right - flat.left, 2);
  EXPECT_NEAR(up.right - up.left, flat.bottom - flat.top, 2);
  // The limits around 60 allow one pixel for rounding when the outlines are turned.
  EXPECT_LE(up.bottom, 61);
  EXPECT_GE(up.left, 60);
  EXPECT_NEAR(down.bottom - down.top, flat.right - flat.left, 2);
  EXPECT_GE(down.top, 59);
  EXPECT_LE(down.right, 61);
}

TEST(GdiText, MetricsFollowTheFontFiles) {
  HDC dc = CreateCompatibleDC(nullptr);
  TEXTMETRICW arial{}, bold{}, cell{}, times{}, unknown{};
  {
    Selected f(dc, make_font(u"Arial", -16));
    ASSERT_TRUE(GetTextMetricsW(dc, &arial));
  }
  {
    Selected f(dc, make_font(u"Arial", -16, 700));
    ASSERT_TRUE(GetTextMetricsW(dc, &bold));
  }
  {
    Selected f(dc, make_font(u"Arial", 20));
    ASSERT_TRUE(GetTextMetricsW(dc, &cell));
  }
  LONG serif_width = 0, sans_width = 0, other_width = 0;
  {
    Selected f(dc, make_font(u"Times New Roman", -16));
    ASSERT_TRUE(GetTextMetricsW(dc, &times));
    serif_width = extent(dc, u"Printer");
  }
  {
    Selected f(dc, make_font(u"Arial", -16));
    sans_width = extent(dc, u"Printer");
  }
  {
    Selected f(dc, make_font(u"No Such Face", -16));
    ASSERT_TRUE(GetTextMetricsW(dc, &unknown));
    other_width = extent(dc, u"Printer");
  }
  EXPECT_EQ(arial.tmAscent + arial.tmDescent, arial.tmHeight);
  EXPECT_EQ(arial.tmHeight - arial.tmInternalLeading, 16);  // the em is the height asked for
  EXPECT_NEAR(cell.tmHeight, 20, 1);                        // the cell is the height asked for
  EXPECT_GT(bold.tmAveCharWidth, arial.tmAveCharWidth);
  EXPECT_EQ(bold.tmWeight, 700);
  EXPECT_NE(serif_width, sans_width);
  EXPECT_EQ(other_width, sans_width);  // an unknown face is drawn as Arial
  EXPECT_EQ(unknown.tmHeight, arial.tmHeight);
  // Despite its name, TMPF_FIXED_PITCH, this bit is set for variable pitch fonts.
  EXPECT_NE(arial.tmPitchAndFamily & 0x01, 0);  // variable pitch
  DeleteDC(dc);
}

// Enumeration callback: data carries the address of the caller's vector. Returning 1 keeps the
// enumeration going, and EnumFontFamiliesW hands back the last value returned, hence the tests for
// 1 below.
int CollectFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
  auto* out = reinterpret_cast<std::vector<std::u16string>*>(data);
  if (type == TRUETYPE_FONTTYPE) out->push_back(font->lfFaceName);
  return 1;
}

TEST(GdiText, TheConfiguredFacesAreTheInstalledFamilies) {
  platform::install_configured_fonts();
  HDC dc = GetDC(nullptr);
  std::vector<std::u16string> families;
  // A null family lists one entry per family, while a named family, as for Arial below, lists each
  // of its styles.
  EXPECT_EQ(EnumFontFamiliesW(dc, nullptr, &CollectFamily, LPARAM(&families)), 1);
  EXPECT_NE(std::find(families.begin(), families.end(), u"Arial"), families.end());
  EXPECT_NE(std::find(families.begin(), families.end(), u"Times New Roman"), families.end());
  std::vector<std::u16string> faces;
  EXPECT_EQ(EnumFontFamiliesW(dc, u"Arial", &CollectFamily, LPARAM(&faces)), 1);
  EXPECT_EQ(faces.size(), 2u);  // regular and bold
  ReleaseDC(nullptr, dc);
  platform::set_installed_fonts({});
}

}  // namespace
