// Text too large for glyph bitmaps (over 2000 pixels an em at 600 dpi) goes
// to the driver as the glyphs' outlines, filled in the text's colour under
// the clip: upright, turned and slanted, of Type 1, CFF and TrueType fonts,
// cut by a clip, grey; a Type 3 font's glyph is drawn by its procedure.
// The pages are Ghostscript's, whatever the band height and whether the
// driver hooks DrvFillPath or the engine fills; text of normal sizes stays
// glyph bitmaps through DrvTextOut.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/testing/print_host_pages.h"

namespace {

using namespace print_host_test;

constexpr int kHighDpi = 600;

// Page 1: large black glyphs, each over 2000 pixels an em at 600 dpi, and a
// line of 12-point text; page 2: large grey glyphs, and a slanted black one
// of 1943 pixels an em whose bitmap would be over 4096 pixels wide.
constexpr const char* kLargeText =
    "/Helvetica findfont 260 scalefont setfont 40 600 moveto (Ag) show\n"
    "gsave 420 560 translate 30 rotate /Times-Roman findfont 250 scalefont setfont\n"
    " 0 0 moveto (R) show grestore\n"
    "/Helvetica-Bold findfont [250 0 100 250 0 0] makefont setfont 40 330 moveto (S) show\n"
    "/DejaVuSans findfont 260 scalefont setfont 300 330 moveto (g) show\n"
    "gsave 40 60 200 110 rectclip /Times-Bold findfont 260 scalefont setfont\n"
    " 40 60 moveto (W) show grestore\n"
    "8 dict begin /FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def\n"
    " /FontBBox [0 0 1000 1000] def /Encoding 256 array def\n"
    " 0 1 255 {Encoding exch /.notdef put} for Encoding 66 /box put\n"
    " /BuildChar {pop pop 1000 0 0 0 1000 1000 setcachedevice\n"
    "  100 100 moveto 900 100 lineto 900 900 lineto 100 900 lineto closepath\n"
    "  300 300 moveto 300 700 lineto 700 700 lineto 700 300 lineto closepath eofill} def\n"
    " currentdict end /Boxes exch definefont pop\n"
    "/Boxes findfont 250 scalefont setfont 330 40 moveto (B) show\n"
    "/Helvetica findfont 12 scalefont setfont 40 20 moveto\n"
    " (Twelve points of Helvetica stay glyph bitmaps) show\n"
    "showpage\n"
    "0.5 setgray /Helvetica-Bold findfont 300 scalefont setfont 60 400 moveto (OH) show\n"
    "0 setgray /DejaVuSans findfont [235 0 200 120 0 0] makefont setfont 50 120 moveto\n"
    " /uni2A0C.display glyphshow\n"
    "showpage\n";

class PrintHostLargeText : public PrintHost {};

TEST_F(PrintHostLargeText, GlyphsTooLargeForBitmapsAreFilledAsOutlines) {
  const std::string pdf = make_pdf("large", kLargeText);
  const std::vector<Page> want = gs_pages(pdf, kHighDpi);
  ASSERT_EQ(want.size(), 2u);
  struct Run {
    const char* what;
    const char16_t* device;
    bool hooks_fills;
  };
  // A band of the whole page, and bands of 700 rows that cut the glyphs.
  const Run runs[] = {
      {"the engine fills, one band", u"surface=bitmap;band=8000;htpattern=14", false},
      {"the driver hooks DrvFillPath and DrvTextOut, bands of 700 rows",
       u"surface=device;band=700;htpattern=14;hooks=0x449", true},
  };
  std::string first;
  for (const Run& r : runs) {
    SCOPED_TRACE(r.what);
    std::vector<std::string> warnings;
    platform::gdi::PrintOptions o;
    o.warn = [&](const std::string& w) { warnings.push_back(w); };
    const std::string out = root_.path() + "/large.pbm";
    std::string error;
    printer_.take_log();
    ASSERT_TRUE(print(pdf, out, r.device, &error, nullptr, kHighDpi, o)) << error;
    const std::string log = printer_.take_log();
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    const std::string bytes = file_bytes(out);
    const std::vector<Page> got = read_pbm_pages(bytes);
    ASSERT_EQ(got.size(), 2u);
    // Black glyphs: their insides exact, their edges within a pixel.
    const long long pixels = (long long)(want[0].width) * want[0].height;
    EXPECT_LE(std::abs(got[0].width - want[0].width), 3);
    EXPECT_LE(std::abs(got[0].height - want[0].height), 3);
    EXPECT_NEAR(ink_count(got[0]), ink_count(want[0]), ink_count(want[0]) / 100);
    EXPECT_EQ(differences_in_uniform_squares(want[0], got[0], 2), 0);
    EXPECT_LE(differences_in_uniform_squares(want[0], got[0], 1), pixels / 10000);
    // Page 2 block by block: the grey glyphs a halftone of about
    // Ghostscript's darkness (the screens differ: Ghostscript's gives a grey
    // of one half 7/16 ink at 600 dpi, ours 8/16), neither solid nor blank;
    // the slanted glyph black where Ghostscript's is.
    EXPECT_GT(ink_count(got[1]), ink_count(want[1]) / 2);
    EXPECT_LE(largest_block_difference(want[1], got[1]), 0.12);
    if (first.empty()) {
      first = bytes;
    } else {
      EXPECT_TRUE(bytes == first) << "the pages differ from the first run's";
    }
    if (!r.hooks_fills) continue;
    // The driver fills the outlines, black ones with the solid black brush
    // and grey ones with a halftone; the text of 12 points is all that
    // reaches DrvTextOut, its 45 glyphs.
    int black_fills = 0, grey_fills = 0;
    unsigned text_glyphs = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("DrvFillPath ", 0) == 0) {
        black_fills += line.rfind("DrvFillPath 0 ", 0) == 0 ? 1 : 0;
        grey_fills += line.rfind("DrvFillPath pattern ", 0) == 0 ? 1 : 0;
        long l, t, rt, b;
        ASSERT_EQ(
            std::sscanf(line.c_str() + line.find(' ', 12), " %ld,%ld,%ld,%ld", &l, &t, &rt, &b), 4)
            << line;
        // Band-relative paths that reach into the band.
        EXPECT_LT(t, 700) << line;
        EXPECT_GT(b, 0) << line;
      } else if (line.rfind("DrvTextOut ", 0) == 0) {
        unsigned glyphs = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "DrvTextOut %u", &glyphs), 1) << line;
        text_glyphs += glyphs;
      }
    }
    // Seven glyphs of black outlines and the Type 3 box, each in two bands
    // or more; two grey glyphs.
    EXPECT_GE(black_fills, 16) << log;
    EXPECT_GE(grey_fills, 4) << log;
    EXPECT_EQ(text_glyphs, 45u) << log;
  }
}

}  // namespace
