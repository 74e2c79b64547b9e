// Printing end to end: PDFs made by Ghostscript from small PostScript
// programs, printed by printhost through libfenmora.so on the sample
// printers, read back with libtiff's and netpbm's tools and compared with
// Ghostscript's own rendering of the same PDF; pages of transparency are
// PDFs written object by object.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/testing/pdf_objects.h"
#include "tests/interop/PbmCompare.h"
#include "tiffops/tarnel/testing/ZNMMRTestReader.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDpi = 600;
// The printable area of A4 on the sample models at 600 dpi, and where it lies
// on Ghostscript's page (the 4.2 mm margins).
constexpr int kPageWidth = 4760;
constexpr int kPageHeight = 6817;
constexpr int kOffsetX = 99;
constexpr int kOffsetY = 100;
// At most this share of a page's pixels may differ beyond one pixel.
constexpr double kMostDiffering = 0.0002;
// At most this difference of ink share in any block of a halftoned page.
constexpr double kMostBlockDifference = 0.15;
// Shadings: at most this difference of ink share in a block, and on average
// over the blocks that hold ink.
constexpr double kMostShadingBlockDifference = 0.08;
constexpr double kMostShadingMeanDifference = 0.02;

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A rectangle of the documents in points from the page's lower left corner.
struct Box {
  int x, y, w, h;
};
constexpr Box kBoxes[] = {{72, 72, 144, 144}, {300, 200, 120, 40}, {100, 400, 20, 200}};

// A document of `pages` pages: a heading, lines of text and the boxes, with
// `word` as the heading's first word (the same text otherwise).
std::string Document(int pages, const std::string& word) {
  std::string ps = "%!PS\n";
  for (int p = 1; p <= pages; ++p) {
    ps += "/Helvetica-Bold findfont 36 scalefont setfont 72 760 moveto (" + word +
          " report, page " + std::to_string(p) + ") show\n";
    ps += "/Times-Roman findfont 12 scalefont setfont\n";
    for (int line = 0; line < 12; ++line)
      ps += "72 " + std::to_string(700 - 16 * line) +
            " moveto (The quick brown fox jumps over the lazy dog, line " +
            std::to_string(line + 1) + ".) show\n";
    ps += "0 setgray\n";
    for (const Box& b : kBoxes)
      ps += std::to_string(b.x) + " " + std::to_string(b.y) + " " + std::to_string(b.w) + " " +
            std::to_string(b.h) + " rectfill\n";
    ps += "showpage\n";
  }
  return ps;
}

class PrintEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("krt_e2e_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // A file of these bytes in the test's folder; its path.
  std::string Write(const std::string& name, const std::string& bytes) {
    std::ofstream(path(name), std::ios::binary) << bytes;
    return path(name);
  }

  // The PDF of a PostScript program, made by Ghostscript.
  std::string Pdf(const std::string& name, const std::string& ps) {
    std::ofstream(path(name + ".ps")) << ps;
    const std::string pdf = path(name + ".pdf");
    EXPECT_EQ(Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=a4 -dFIXEDMEDIA -sDEVICE=pdfwrite "
                    "-o '" +
                    pdf + "' '" + path(name + ".ps") + "'"),
              0);
    return pdf;
  }

  // printhost on a sample model with its arguments; its exit code.
  int Print(const std::string& model, const std::string& pdf, const std::string& out,
            const std::string& more = "") {
    return Shell(std::string(KRT_PRINTHOST) + " --root '" + path("root") + "' --model " + model +
                 " --dpi " + std::to_string(kDpi) + " " + more + " -o '" + out + "' '" + pdf +
                 "' > '" + path("said") + "' 2>&1");
  }

  // KRT-M35 declares monochrome output (colour mode 1); before it did, each
  // of its pages was judged for colour (colour mode 0, which its data no
  // longer offers: given unchecked). What it printed of `pdf` into `out`
  // (with `more`) is byte for byte what it prints with its pages judged:
  // monochrome output leaves its pages as they were.
  void ExpectSameAsPagesJudged(const std::string& pdf, const std::string& out,
                               const std::string& more = "") {
    const std::string judged =
        (fs::path(out).parent_path() / ("judged_" + fs::path(out).filename().string())).string();
    ASSERT_EQ(Print("KRT-M35", pdf, judged, more + " --set-unchecked 270=0"), 0)
        << Read(path("said"));
    const std::string ours = Read(out);
    EXPECT_FALSE(ours.empty());
    EXPECT_TRUE(ours == Read(judged)) << out << " differs from the pages judged one by one";
  }

  // Ghostscript's page n (1-based) cut to the printable area, one byte a
  // pixel.
  std::vector<unsigned char> GsPage(const std::string& pdf, int n) {
    const std::string full = path("gs.pbm"), cut = path("gscut.pbm");
    EXPECT_EQ(Shell("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pbmraw -r600 -dFirstPage=" +
                    std::to_string(n) + " -dLastPage=" + std::to_string(n) + " -o '" + full +
                    "' '" + pdf + "'"),
              0);
    EXPECT_EQ(Shell("pamcut -left " + std::to_string(kOffsetX) + " -top " +
                    std::to_string(kOffsetY) + " -width " + std::to_string(kPageWidth) +
                    " -height " + std::to_string(kPageHeight) + " '" + full + "' > '" + cut + "'"),
              0);
    return ReadPbm(cut, kPageWidth, kPageHeight);
  }

  // Our page n of a multi-page TIFF, through libtiff's tools.
  std::vector<unsigned char> OurPage(const std::string& tiff, int n) {
    const std::string plain = path("plain.tif"), page = path("page.tif"), pbm = path("our.pbm");
    EXPECT_EQ(Shell("tiffcp -c none '" + tiff + "," + std::to_string(n - 1) + "' '" + plain + "'"),
              0);
    EXPECT_EQ(Shell("tifftopnm '" + plain + "' > '" + pbm + "' 2>/dev/null"), 0);
    return ReadPbm(pbm, kPageWidth, kPageHeight);
  }

  fs::path dir_;
};

int TiffPages(const std::string& tiff, const std::string& listing) {
  if (Shell("tiffinfo -D '" + tiff + "' > '" + listing + "' 2>&1") != 0) return -1;
  const std::string text = Read(listing);
  int n = 0;
  for (std::size_t at = text.find("TIFF Directory"); at != std::string::npos;
       at = text.find("TIFF Directory", at + 1))
    ++n;
  return n;
}

TEST_F(PrintEndToEnd, TiffModePagesMatchGhostscript) {
  const std::string pdf = Pdf("doc", Document(3, "Quarterly"));
  const std::string out = path("out.tif");
  ASSERT_EQ(Print("KRT-M35", pdf, out), 0) << Read(path("said"));
  EXPECT_NE(Read(path("said")).find(out), std::string::npos) << "the output is not named";
  ExpectSameAsPagesJudged(pdf, out);
  const int pages = TiffPages(out, path("info"));
  ASSERT_GT(pages, 0) << "tiffinfo -D refuses the output";
  const std::string g4 = path("gs.tif");
  ASSERT_EQ(
      Shell("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r600 -o '" + g4 + "' '" + pdf + "'"),
      0);
  EXPECT_EQ(pages, TiffPages(g4, path("gsinfo")));
  EXPECT_NE(Read(path("info")).find("CCITT Group 4"), std::string::npos);
  const std::string missing = Pdf("missing", Document(3, ""));
  for (int n = 1; n <= pages; ++n) {
    SCOPED_TRACE("page " + std::to_string(n));
    const auto ours = OurPage(out, n);
    const auto theirs = GsPage(pdf, n);
    ASSERT_FALSE(ours.empty());
    ASSERT_FALSE(theirs.empty());
    const double total = double(kPageWidth) * kPageHeight;
    EXPECT_LE(double(Differences(ours, theirs, kPageWidth, kPageHeight)) / total, kMostDiffering);
    // The boxes' interiors are ink, pixel for pixel.
    for (const Box& b : kBoxes) {
      const int left = b.x * kDpi / 72 - kOffsetX + 2,
                right = (b.x + b.w) * kDpi / 72 - kOffsetX - 2;
      const int top = (842 - b.y - b.h) * kDpi / 72 - kOffsetY + 2;
      const int bottom = (842 - b.y) * kDpi / 72 - kOffsetY - 2;
      long long blank = 0;
      for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) blank += ours[std::size_t(y) * kPageWidth + x] == 0;
      EXPECT_EQ(blank, 0) << "box at " << b.x << "," << b.y;
    }
    // The comparison sees a word left out.
    const auto without = GsPage(missing, n);
    EXPECT_GT(double(Differences(ours, without, kPageWidth, kPageHeight)) / total, kMostDiffering);
  }
}

// A page of pictures: a grey ramp upright and turned, and a black stencil
// (a 1-bit picture painted with the current colour); `pictures` false leaves
// them out and keeps the heading.
std::string PicturePage(bool pictures) {
  std::string ps =
      "%!PS\n/Helvetica-Bold findfont 24 scalefont setfont 72 760 moveto (Pictures) show\n";
  if (pictures) {
    ps +=
        "/ramp <00102030405060708090a0b0c0d0e0f0 10203040506070809\n"
        "0a0b0c0d0e0f0ff 2030405060708090a0b0c0d0e0f0ffff 30405060708090a0b0c0d0e0f0ffffff> def\n"
        "gsave 72 440 translate 240 240 scale 16 4 8 [16 0 0 -4 0 4] ramp image grestore\n"
        "gsave 380 300 translate 30 rotate 150 120 scale 16 4 8 [16 0 0 -4 0 4] ramp image "
        "grestore\n"
        "gsave 0 setgray 72 80 translate 160 160 scale 8 8 true [8 0 0 -8 0 8]\n"
        "  {<183C7EFFFF7E3C18>} imagemask grestore\n";
  }
  return ps + "showpage\n";
}

constexpr int kBlock = 64;

// Calls visit(ink of a, ink of b) for every whole kBlock x kBlock block of
// two pages.
template <typename Visit>
void ForEachBlockInk(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b,
                     Visit visit) {
  for (int by = 0; by + kBlock <= kPageHeight; by += kBlock) {
    for (int bx = 0; bx + kBlock <= kPageWidth; bx += kBlock) {
      long long ink_a = 0, ink_b = 0;
      for (int y = by; y < by + kBlock; ++y) {
        for (int x = bx; x < bx + kBlock; ++x) {
          ink_a += a[std::size_t(y) * kPageWidth + x];
          ink_b += b[std::size_t(y) * kPageWidth + x];
        }
      }
      visit(ink_a, ink_b);
    }
  }
}

// The largest difference of ink share between two pages over blocks of
// kBlock x kBlock pixels: halftones by different matrices agree in their
// blocks' darkness, not pixel for pixel.
double LargestBlockDifference(const std::vector<unsigned char>& a,
                              const std::vector<unsigned char>& b) {
  double largest = 0.0;
  ForEachBlockInk(a, b, [&](long long ink_a, long long ink_b) {
    largest = std::max(largest, std::abs(double(ink_a - ink_b)) / (kBlock * kBlock));
  });
  return largest;
}

// Pictures reach the driver as 24-bit images and come back from the
// engine's halftoning as 1-bit strips; the page's darkness follows
// Ghostscript's rendering block by block.
TEST_F(PrintEndToEnd, PicturesAreHalftonedLikeGhostscript) {
  const std::string pdf = Pdf("pictures", PicturePage(true));
  const std::string out = path("out.tif");
  ASSERT_EQ(Print("KRT-M35", pdf, out), 0) << Read(path("said"));
  ExpectSameAsPagesJudged(pdf, out);
  ASSERT_EQ(TiffPages(out, path("info")), 1);
  const auto ours = OurPage(out, 1);
  const auto theirs = GsPage(pdf, 1);
  ASSERT_FALSE(ours.empty());
  ASSERT_FALSE(theirs.empty());
  EXPECT_LE(LargestBlockDifference(ours, theirs), kMostBlockDifference);
  // Ink where the pictures are: the page is not blank but for its heading.
  const auto without = GsPage(Pdf("none", PicturePage(false)), 1);
  EXPECT_GT(LargestBlockDifference(ours, without), kMostBlockDifference);
}

// Grey fills reach a 1-bit device as halftones at about their grey level,
// not as solid ink: block by block the page is as dark as Ghostscript's
// halftoned rendering, and the boxes are neither solid nor blank.
TEST_F(PrintEndToEnd, GreyFillsAreHalftonedLikeGhostscript) {
  struct Grey {
    double level;  // setgray
    Box box;
  };
  constexpr Grey kGreys[] = {
      {0.5, {72, 480, 200, 200}}, {0.75, {320, 480, 200, 200}}, {0.25, {72, 200, 200, 200}}};
  std::string ps = "%!PS\n";
  for (const Grey& g : kGreys)
    ps += std::to_string(g.level) + " setgray " + std::to_string(g.box.x) + " " +
          std::to_string(g.box.y) + " " + std::to_string(g.box.w) + " " + std::to_string(g.box.h) +
          " rectfill\n";
  ps += "showpage\n";
  const std::string pdf = Pdf("greys", ps);
  const std::string out = path("out.tif");
  ASSERT_EQ(Print("KRT-M35", pdf, out), 0) << Read(path("said"));
  ASSERT_EQ(TiffPages(out, path("info")), 1);
  const auto ours = OurPage(out, 1);
  const auto theirs = GsPage(pdf, 1);
  ASSERT_FALSE(ours.empty());
  ASSERT_FALSE(theirs.empty());
  EXPECT_LE(LargestBlockDifference(ours, theirs), kMostBlockDifference);
  for (const Grey& g : kGreys) {
    SCOPED_TRACE("grey " + std::to_string(g.level));
    const int left = g.box.x * kDpi / 72 - kOffsetX + 8;
    const int right = (g.box.x + g.box.w) * kDpi / 72 - kOffsetX - 8;
    const int top = (842 - g.box.y - g.box.h) * kDpi / 72 - kOffsetY + 8;
    const int bottom = (842 - g.box.y) * kDpi / 72 - kOffsetY - 8;
    long long ink = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) ink += ours[std::size_t(y) * kPageWidth + x];
    const double share = double(ink) / (double(right - left) * (bottom - top));
    EXPECT_NEAR(share, 1.0 - g.level, kMostBlockDifference);
  }
}

// The tone of fills: a grey wedge (0 to 100 % in 5 % steps) and ramps of red,
// green, blue and yellow in the same steps. The fills reach the driver in
// their own colours, and it halftones a colour by its grey level (its 8-bit
// red, green and blue weighted 0.3, 0.59 and 0.11; a grey is its own level)
// on its ordered dither of 256 levels, black solid: the ink is
// 1 − level / 256 within 3 % in every step, rising step by step.
TEST_F(PrintEndToEnd, WedgeAndColourRampsFollowTheDriversGreyLevels) {
  struct Ramp {
    double r, g, b;   // the colour at the ramp's end; a ramp runs from white...
    bool from_white;  // ...or from black (a grey wedge from white to black)
  };
  constexpr Ramp kRamps[] = {
      {0, 0, 0, true}, {1, 0, 0, false}, {0, 1, 0, false}, {0, 0, 1, false}, {1, 1, 0, false}};
  constexpr int kSteps = 21;
  auto colour_of = [&](const Ramp& ramp, int i, double rgb[3]) {
    const double t = i / 20.0;
    const double end[3] = {ramp.r, ramp.g, ramp.b};
    for (int c = 0; c < 3; ++c) rgb[c] = ramp.from_white ? 1 - t * (1 - end[c]) : t * end[c];
  };
  auto box_of = [](int ramp, int i) { return Box{30 + 26 * i, 700 - 100 * ramp, 24, 60}; };
  std::string ps = "%!PS\n";
  for (int k = 0; k < 5; ++k) {
    for (int i = 0; i < kSteps; ++i) {
      double rgb[3];
      colour_of(kRamps[k], i, rgb);
      const Box b = box_of(k, i);
      char line[160];
      std::snprintf(line, sizeof line, "%.4f %.4f %.4f setrgbcolor %d %d %d %d rectfill\n", rgb[0],
                    rgb[1], rgb[2], b.x, b.y, b.w, b.h);
      ps += line;
    }
  }
  const std::string pdf = Pdf("wedge", ps + "showpage\n");
  const std::string out = path("out.tif");
  ASSERT_EQ(Print("KRT-M35", pdf, out), 0) << Read(path("said"));
  ExpectSameAsPagesJudged(pdf, out);
  const auto ours = OurPage(out, 1);
  ASSERT_FALSE(ours.empty());
  for (int k = 0; k < 5; ++k) {
    double last = -1;
    for (int i = 0; i < kSteps; ++i) {
      SCOPED_TRACE("ramp " + std::to_string(k) + " step " + std::to_string(i));
      double rgb[3];
      colour_of(kRamps[k], i, rgb);
      auto byte = [](double c) { return std::lround(c * 255); };
      const long level = (300 * byte(rgb[0]) + 590 * byte(rgb[1]) + 110 * byte(rgb[2])) * 10 / 9996;
      const double shown = level == 0 ? 0.0 : level >= 255 ? 1.0 : level / 256.0;
      const Box b = box_of(k, i);
      const int left = b.x * kDpi / 72 - kOffsetX + 8;
      const int right = (b.x + b.w) * kDpi / 72 - kOffsetX - 8;
      const int top = (842 - b.y - b.h) * kDpi / 72 - kOffsetY + 8;
      const int bottom = (842 - b.y) * kDpi / 72 - kOffsetY - 8;
      long long ink = 0;
      for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) ink += ours[std::size_t(y) * kPageWidth + x];
      const double share = double(ink) / (double(right - left) * (bottom - top));
      EXPECT_NEAR(share, 1 - shown, 0.03);
      if (kRamps[k].from_white) {
        EXPECT_GE(share, last);
      } else {
        EXPECT_LE(share, last < 0 ? 1.0 : last);
      }
      last = share;
    }
  }
}

// Block by block ink of two pages where either inks: the largest
// difference of a block's ink share and the mean difference (ours less
// theirs).
struct BlockInk {
  double largest = 0;
  double mean = 0;
};
BlockInk CompareBlockInk(const std::vector<unsigned char>& ours,
                         const std::vector<unsigned char>& theirs) {
  BlockInk r;
  long long blocks = 0;
  ForEachBlockInk(ours, theirs, [&](long long a, long long b) {
    if (a + b <= kBlock * kBlock / 50) return;
    const double d = double(a - b) / (kBlock * kBlock);
    r.largest = std::max(r.largest, std::abs(d));
    r.mean += d;
    ++blocks;
  });
  if (blocks > 0) r.mean /= double(blocks);
  return r;
}

// Smooth shadings (axial, radial with and without their extends, nested and
// apart, function-based; through shfill under a clip or none) are drawn as
// pictures of their colours: block by block the page is as dark as
// Ghostscript's rendering of the same PDF, and ink lies only where the
// shading paints.
TEST_F(PrintEndToEnd, ShadingsAreDrawnLikeGhostscript) {
  struct Case {
    const char* name;
    const char* ps;
  };
  const Case cases[] = {
      {"axial_extended_clipped",
       "newpath 60 500 moveto 540 500 lineto 540 760 lineto 60 760 lineto closepath clip\n"
       "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [100 0 500 0] /Function\n"
       "<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0 0 0] /N 1 >> /Extend [true true] >>\n"
       "shfill\n"},
      {"axial_slanted_not_extended",
       "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [150 300 450 600] /Function\n"
       "<< /FunctionType 2 /Domain [0 1] /C0 [0.9 0.2 0.1] /C1 [0.1 0.3 0.9] /N 1 >>\n"
       "/Extend [false false] >> shfill\n"},
      {"radial_ball_first_extended",
       "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [280 470 15 300 450 300] /Function\n"
       "<< /FunctionType 2 /Domain [0 1] /C0 [1 0.95 0.6] /C1 [0.1 0.2 0.55] /N 1 >>\n"
       "/Extend [true false] >> shfill\n"},
      {"radial_ring_not_extended",
       "<< /ShadingType 3 /ColorSpace /DeviceGray /Coords [300 420 50 300 420 250] /Function\n"
       "<< /FunctionType 2 /Domain [0 1] /C0 [0.9] /C1 [0.1] /N 1 >> /Extend [false false] >>\n"
       "shfill\n"},
      {"radial_cone_extended_clipped",
       "newpath 100 100 moveto 500 100 lineto 500 700 lineto 100 700 lineto closepath clip\n"
       "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [200 300 40 400 550 120] /Function\n"
       "<< /FunctionType 2 /Domain [0 1] /C0 [0.2 0.8 0.2] /C1 [0.6 0.1 0.6] /N 1 >>\n"
       "/Extend [true true] >> shfill\n"},
      {"function_in_a_disc",
       "newpath 300 420 200 0 360 arc clip\n"
       "<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [400 0 0 400 100 220]\n"
       "/Function << /FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Size [2 2]\n"
       "/BitsPerSample 8 /DataSource <ffffff ff0000 0000ff 000000> >> >> shfill\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pdf = Pdf(c.name, std::string("%!PS\n") + c.ps + "showpage\n");
    const std::string out = path(std::string(c.name) + ".tif");
    ASSERT_EQ(Print("KRT-M35", pdf, out), 0) << Read(path("said"));
    ASSERT_EQ(TiffPages(out, path("info")), 1);
    const auto ours = OurPage(out, 1);
    const auto theirs = GsPage(pdf, 1);
    ASSERT_FALSE(ours.empty());
    ASSERT_FALSE(theirs.empty());
    const BlockInk ink = CompareBlockInk(ours, theirs);
    EXPECT_LE(ink.largest, kMostShadingBlockDifference);
    EXPECT_LE(std::abs(ink.mean), kMostShadingMeanDifference);
  }
}

// Coloured text follows the driver's rules for text colours: with item 1311
// off (greys not halftoned) it prints as solid as black text; by default, as
// with item 1311 on (greys halftoned on the black plane), a mid-grey or
// coloured text prints as a halftone of its grey, lighter than black text
// but not blank.
TEST_F(PrintEndToEnd, ColouredTextFollowsTheTextColourRules) {
  auto text_page = [](const std::string& colour) {
    return "%!PS\n/Helvetica-Bold findfont 60 scalefont setfont " + colour +
           " 72 600 moveto (Coloured words) show showpage\n";
  };
  auto ink_of = [&](const std::string& name, const std::string& colour, const std::string& more) {
    const std::string pdf = Pdf(name, text_page(colour));
    const std::string out = path(name + ".tif");
    EXPECT_EQ(Print("KRT-M35", pdf, out, more), 0) << Read(path("said"));
    const auto page = OurPage(out, 1);
    long long ink = 0;
    for (unsigned char v : page) ink += v;
    return ink;
  };
  const long long black = ink_of("words_black", "0 setgray", "");
  ASSERT_GT(black, 10000);
  for (const char* colour : {"0.5 setgray", "0.2 0.4 0.9 setrgbcolor"}) {
    SCOPED_TRACE(colour);
    EXPECT_EQ(ink_of("words_solid", colour, "--set 1311=0"), black);
    for (const char* halftoning : {"", "--set 1311=1"}) {
      SCOPED_TRACE(*halftoning == '\0' ? "by default" : halftoning);
      const long long halftoned = ink_of("words_halftoned", colour, halftoning);
      EXPECT_GT(halftoned, black / 10);
      EXPECT_LT(halftoned, black * 9 / 10);
    }
  }
}

// Curves (arcs as Bézier segments, stroked with round caps and joins, and
// filled) print as curves: the page matches Ghostscript's within a pixel
// as rectangles and text do, where the polygons of the curves' control
// points would stray by many pixels.
TEST_F(PrintEndToEnd, CurvesMatchGhostscript) {
  const std::string ps =
      "%!PS\n0 setgray 1 setlinecap 1 setlinejoin 6 setlinewidth\n"
      "newpath 380 560 150 0 360 arc closepath stroke\n"
      "newpath 180 250 110 0 360 arc fill\n"
      "newpath 330 120 moveto 380 260 480 -20 530 160 curveto stroke\n"
      "2 setlinewidth newpath 80 700 40 30 200 arc stroke\n"
      "showpage\n";
  const std::string pdf = Pdf("curves", ps);
  const std::string out = path("out.tif");
  ASSERT_EQ(Print("KRT-M35", pdf, out), 0) << Read(path("said"));
  ASSERT_EQ(TiffPages(out, path("info")), 1);
  const auto ours = OurPage(out, 1);
  const auto theirs = GsPage(pdf, 1);
  ASSERT_FALSE(ours.empty());
  ASSERT_FALSE(theirs.empty());
  const double total = double(kPageWidth) * kPageHeight;
  EXPECT_LE(double(Differences(ours, theirs, kPageWidth, kPageHeight)) / total, kMostDiffering);
  // The same path as the polygon of its control points is told apart.
  const auto polygon =
      GsPage(Pdf("polygon",
                 "%!PS\n0 setgray 1 setlinecap 1 setlinejoin 6 setlinewidth\n"
                 "newpath 330 120 moveto 380 260 lineto 480 -20 lineto 530 160 lineto stroke\n"
                 "showpage\n"),
             1);
  const auto bezier =
      GsPage(Pdf("bezier",
                 "%!PS\n0 setgray 1 setlinecap 1 setlinejoin 6 setlinewidth\n"
                 "newpath 330 120 moveto 380 260 480 -20 530 160 curveto stroke\nshowpage\n"),
             1);
  EXPECT_GT(double(Differences(polygon, bezier, kPageWidth, kPageHeight)) / total, kMostDiffering);
}

TEST_F(PrintEndToEnd, PageFileModeWritesOneRecordPerPage) {
  for (int pages : {1, 3}) {
    SCOPED_TRACE(std::to_string(pages) + " pages");
    const std::string pdf = Pdf("doc" + std::to_string(pages), Document(pages, "Quarterly"));
    const std::string out = path("out" + std::to_string(pages) + ".pf");
    ASSERT_EQ(Print("KRT-C55F", pdf, out), 0) << Read(path("said"));
    const std::string bytes = Read(out);
    const znmmr_test::Bytes file(bytes.begin(), bytes.end());
    const auto records = znmmr_test::parse_records(file);
    ASSERT_TRUE(records.has_value()) << "the page file does not parse";
    EXPECT_EQ(int(records->size()), pages);
  }
}

TEST_F(PrintEndToEnd, PrivateSettingsChooseTheOutputMode) {
  const std::string pdf = Pdf("doc", Document(2, "Quarterly"));
  // Page-file mode on the TIFF-mode model by its item.
  const std::string out = path("out.pf");
  ASSERT_EQ(Print("KRT-M35", pdf, out, "--set 1326=1"), 0) << Read(path("said"));
  ExpectSameAsPagesJudged(pdf, out, "--set 1326=1");
  const std::string bytes = Read(out);
  const auto records = znmmr_test::parse_records(znmmr_test::Bytes(bytes.begin(), bytes.end()));
  ASSERT_TRUE(records.has_value());
  EXPECT_EQ(records->size(), 2u);
  // An item that does not exist is refused and nothing is written.
  EXPECT_EQ(Print("KRT-M35", pdf, path("bad.tif"), "--set 999=1"), 1);
  EXPECT_FALSE(fs::exists(path("bad.tif")));
  EXPECT_NE(Read(path("said")).find("no setting item 999"), std::string::npos);
}

// Page-file mode binds the colour-to-monochrome library at the document's
// start: a library without its conversion, or none, fails the job there with
// no output; TIFF mode does not need it.
TEST_F(PrintEndToEnd, PageFileModeNeedsTheColourConversionLibrary) {
  const std::string pdf = Pdf("doc", Document(1, "Quarterly"));
  struct Case {
    const char* what;
    const char* model;
    bool replace;  // the library without its conversion, else none at all
    bool prints;
  };
  const Case cases[] = {{"page-file mode, library lacks its export", "KRT-C55F", true, false},
                        {"page-file mode, no library", "KRT-C55F", false, false},
                        {"TIFF mode, no library", "KRT-M35", false, true}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = path("drivers" + std::to_string(++n));
    fs::copy(std::string(KRT_DRIVER_FOLDERS) + "/" + c.model, folder, fs::copy_options::recursive);
    fs::remove(folder + "/libgaltie.so");
    if (c.replace) fs::copy_file(folder + "/libhesket.so", folder + "/libgaltie.so");
    const std::string out = path("out" + std::to_string(n));
    const int rc = Shell(std::string(KRT_PRINTHOST) + " --root '" + path("root") + "' --printer '" +
                         c.what + "' --driver-folder '" + folder + "' --dpi 600 -o '" + out +
                         "' '" + pdf + "' > '" + path("said") + "' 2>&1");
    if (c.prints) {
      EXPECT_EQ(rc, 0) << Read(path("said"));
      EXPECT_TRUE(fs::exists(out));
    } else {
      EXPECT_EQ(rc, 1) << Read(path("said"));
      EXPECT_NE(Read(path("said")).find("DrvStartDoc failed"), std::string::npos)
          << Read(path("said"));
      EXPECT_FALSE(fs::exists(out));
      EXPECT_FALSE(fs::exists(out + ".part"));
    }
  }
}

// Print to file with save type 0: the job file itself is the result, copied
// over the chosen file in the save folder (named after the document), and
// nothing goes to the port; it is the file the port gets otherwise.
TEST_F(PrintEndToEnd, PrintToFileWithSaveType0IsTheJobFile) {
  const std::string pdf = Pdf("doc", Document(2, "Quarterly"));
  const std::string printed = path("printed.tif");
  ASSERT_EQ(Print("KRT-M35", pdf, printed), 0) << Read(path("said"));
  const std::string folder = path("root") + "/saved";
  fs::create_directories(folder);
  const std::string port = path("port.out");
  ASSERT_EQ(Print("KRT-M35", pdf, port,
                  "--set 1303=1 --set 4623=1 --set 4624=0 --set 4635='" + folder + "'"),
            0)
      << Read(path("said"));
  const std::string chosen = folder + "/doc.tif";
  ASSERT_TRUE(fs::exists(chosen)) << Read(path("said"));
  EXPECT_EQ(Shell("cmp -s '" + chosen + "' '" + printed + "'"), 0);
  EXPECT_TRUE(!fs::exists(port) || fs::file_size(port) == 0);
}

// Print to file into a folder that cannot be used: the job is refused as a
// whole, before it starts, naming the folder and why it cannot be used;
// printhost exits 1, and nothing is left that could pass for the document:
// no port file, no chosen file, no temporary file.
TEST_F(PrintEndToEnd, PrintToFileIntoAnUnusableFolderFails) {
  const std::string pdf = Pdf("doc", Document(2, "Quarterly"));
  const std::string root = path("root");
  fs::create_directories(root);
  fs::create_directories(path("elsewhere"));
  std::ofstream(root + "/afile") << "not a folder";
  struct Case {
    const char* what;
    std::string folder;
    int saveType;
    const char* why;
  };
  const Case cases[] = {
      {"a folder that does not exist, job file", root + "/missing", 0, "it does not exist"},
      {"a folder that does not exist, stream", root + "/missing", 1, "it does not exist"},
      {"a folder outside the system root, job file", path("elsewhere"), 0,
       "it lies outside the system root"},
      {"a file where the folder should be, stream", root + "/afile", 1,
       "it is a file, not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = path("port.out");
    EXPECT_EQ(Print("KRT-M35", pdf, out,
                    "--set 1303=1 --set 4623=1 --set 4624=" + std::to_string(c.saveType) +
                        " --set 4635='" + c.folder + "'"),
              1)
        << Read(path("said"));
    const std::string said = Read(path("said"));
    EXPECT_NE(said.find("save folder \"" + c.folder + "\" (item 4635): " + c.why),
              std::string::npos)
        << said;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(out + ".part"));
    EXPECT_FALSE(fs::exists(root + "/missing"));
    EXPECT_TRUE(fs::is_empty(path("elsewhere")));
    EXPECT_EQ(Read(root + "/afile"), "not a folder");
    int left = 0;
    if (fs::exists(root + "/tmp"))
      for (const auto& entry : fs::recursive_directory_iterator(root + "/tmp"))
        left += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(left, 0) << "temporary files left";
  }
}

// Preview through a stand-in of the preview program placed in the driver's
// folder: its exit code 0 sends nothing (printhost says the job wrote
// nothing and exits 1, leaving no file), 1 sends the job; neither leaves a
// temporary file.
TEST_F(PrintEndToEnd, PreviewExitCodeDecidesWhetherTheJobIsSent) {
  const std::string pdf = Pdf("doc", Document(2, "Quarterly"));
  const std::string printed = path("printed.tif");
  ASSERT_EQ(Print("KRT-M35", pdf, printed), 0) << Read(path("said"));
  const std::string folder = path("drivers");
  fs::copy(std::string(KRT_DRIVER_FOLDERS) + "/KRT-M35", folder, fs::copy_options::recursive);
  fs::copy_file(KRT_PREVIEW_STANDIN, folder + "/Pivlen");
  const std::string temp = path("root") + "/tmp";
  for (int code : {0, 1}) {
    SCOPED_TRACE("preview exit code " + std::to_string(code));
    const std::string out = path("preview" + std::to_string(code) + ".out");
    const std::string log = path("preview.log");
    fs::remove(log);
    ASSERT_EQ(Shell("KRT_PREVIEW_EXIT=" + std::to_string(code) + " KRT_PREVIEW_LOG='" + log + "' " +
                    KRT_PRINTHOST + " --root '" + path("root") +
                    "' --printer Previewing --driver-folder '" + folder +
                    "' --dpi 600 --set-unchecked 271=1 --set 1307=1 -o '" + out + "' '" + pdf +
                    "' > '" + path("said") + "' 2>&1"),
              code == 0 ? 1 : 0)
        << Read(path("said"));
    EXPECT_NE(Read(log).find("Pivlen"), std::string::npos) << "the preview program did not run";
    if (code == 0) {
      EXPECT_FALSE(fs::exists(out));
      EXPECT_NE(Read(path("said")).find("the job wrote nothing"), std::string::npos)
          << Read(path("said"));
    } else {
      EXPECT_EQ(Shell("cmp -s '" + out + "' '" + printed + "'"), 0);
    }
    int left = 0;
    if (fs::exists(temp))
      for (const auto& entry : fs::recursive_directory_iterator(temp))
        left += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(left, 0) << "temporary files left in " << temp;
  }
}

// Each sample model's driver folder holds the preview program with its
// resources, and the driver starts it from there: without a display the
// preview says so in one line and ends as one closed without printing, so
// the job sends nothing and leaves no temporary file.
TEST_F(PrintEndToEnd, ThePreviewStartsFromTheDriversFolder) {
  const std::string pdf = Pdf("doc", Document(1, "Preview"));
  for (const char* model : {"KRT-M35", "KRT-C55F"}) {
    SCOPED_TRACE(model);
    const std::string folder = std::string(KRT_DRIVER_FOLDERS) + "/" + model;
    EXPECT_TRUE(fs::is_regular_file(folder + "/pivlen"));
    EXPECT_TRUE(fs::is_regular_file(folder + "/Pivlen.krs"));
    const std::string root = path(std::string("root-") + model);
    const std::string out = path(std::string("previewed-") + model + ".out");
    ASSERT_EQ(Shell(std::string("env -u DISPLAY -u KRT_UI_HEADLESS ") + KRT_PRINTHOST +
                    " --root '" + root + "' --model " + model + " --set 1307=1 -o '" + out +
                    "' '" + pdf + "' > '" + path("said") + "' 2>&1"),
              1)
        << Read(path("said"));
    const std::string said = Read(path("said"));
    EXPECT_FALSE(fs::exists(out));
    const std::size_t told = said.find("pivlen: no display could be opened");
    EXPECT_NE(told, std::string::npos) << said;
    EXPECT_EQ(said.find("pivlen:", told + 1), std::string::npos) << said;
    EXPECT_NE(said.find("the job wrote nothing"), std::string::npos) << said;
    int left = 0;
    if (fs::exists(root + "/tmp"))
      for (const auto& entry : fs::recursive_directory_iterator(root + "/tmp"))
        left += entry.is_regular_file() && entry.path().filename() != "Marlet.ini" ? 1 : 0;
    EXPECT_EQ(left, 0) << "temporary files left";
  }
}

// A landscape page between portrait ones: the host resets the device for it
// (DrvResetPDEV inside the document) and each page comes out in its own
// orientation.
TEST_F(PrintEndToEnd, OrientationChangesMidDocument) {
  std::string ps = "%!PS\n";
  const char* sizes[] = {"595 842", "842 595", "595 842"};
  for (const char* size : sizes)
    ps += std::string("<< /PageSize [") + size +
          "] >> setpagedevice /Helvetica findfont 30 scalefont setfont 72 400 moveto (Page) "
          "show showpage\n";
  std::ofstream(path("orient.ps")) << ps;
  const std::string pdf = path("orient.pdf");
  ASSERT_EQ(Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -o '" + pdf + "' '" +
                  path("orient.ps") + "'"),
            0);
  const std::string out = path("out.tif");
  ASSERT_EQ(Print("KRT-M35", pdf, out, "--page-orientation"), 0) << Read(path("said"));
  ASSERT_EQ(TiffPages(out, path("info")), 3);
  const std::string info = Read(path("info"));
  std::vector<std::pair<int, int>> dims;
  for (std::size_t at = info.find("Image Width: "); at != std::string::npos;
       at = info.find("Image Width: ", at + 1)) {
    int w = 0, h = 0;
    ASSERT_EQ(std::sscanf(info.c_str() + at, "Image Width: %d Image Length: %d", &w, &h), 2);
    dims.emplace_back(w, h);
  }
  ASSERT_EQ(dims.size(), 3u);
  EXPECT_LT(dims[0].first, dims[0].second);
  EXPECT_GT(dims[1].first, dims[1].second);
  EXPECT_LT(dims[2].first, dims[2].second);
}

// 2-up with three pages: two landscape sheets, the pages side by side in
// reading order, the second sheet's right half empty.
TEST_F(PrintEndToEnd, TwoUpPutsThreePagesOnTwoSheets) {
  const std::string pdf = Pdf("doc", Document(3, "Quarterly"));
  const std::string out = path("out.tif");
  ASSERT_EQ(Print("KRT-M35", pdf, out, "--set 295=2"), 0) << Read(path("said"));
  ASSERT_EQ(TiffPages(out, path("info")), 2);
  // Landscape sheets of the portrait page's printable area.
  const int width = kPageHeight, height = kPageWidth;
  auto ink = [&](const std::vector<unsigned char>& sheet, int left, int right) {
    long long n = 0;
    for (int y = 0; y < height; ++y)
      for (int x = left; x < right; ++x) n += sheet[std::size_t(y) * width + x];
    return n;
  };
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE("sheet " + std::to_string(n));
    const std::string plain = path("plain.tif"), pbm = path("sheet.pbm");
    ASSERT_EQ(Shell("tiffcp -c none '" + out + "," + std::to_string(n - 1) + "' '" + plain + "'"),
              0);
    ASSERT_EQ(Shell("tifftopnm '" + plain + "' > '" + pbm + "' 2>/dev/null"), 0);
    const auto sheet = ReadPbm(pbm, width, height);
    ASSERT_FALSE(sheet.empty()) << "not a landscape sheet of " << width << " x " << height;
    EXPECT_GT(ink(sheet, 0, width / 2), 10000);
    if (n == 1) {
      EXPECT_GT(ink(sheet, width / 2, width), 10000);
    } else {
      EXPECT_EQ(ink(sheet, width / 2, width), 0);
    }
  }
}

// A document cancelled after its second page of three ends as aborted: no
// output is left that could pass for the job, neither the port's file nor a
// file printed to, nor a temporary file.
TEST_F(PrintEndToEnd, ACancelledDocumentLeavesNoOutput) {
  const std::string pdf = Pdf("doc", Document(3, "Quarterly"));
  const std::string folder = path("root") + "/saved";
  fs::create_directories(folder);
  const std::string toFile = "--set 1303=1 --set 4623=1 --set 4624=1 --set 4635='" + folder + "'";
  struct Case {
    const char* what;
    const char* model;
    std::string more;
    std::string complete;  // the file a complete job leaves
  };
  const Case cases[] = {
      {"TIFF mode to the port", "KRT-M35", "", path("out1")},
      {"page-file mode to the port", "KRT-C55F", "", path("out2")},
      {"page-file mode printed to a file", "KRT-C55F", toFile, folder + "/doc.pjl"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = path("out" + std::to_string(++n));
    // Complete, the job leaves its file.
    ASSERT_EQ(Print(c.model, pdf, out, c.more), 0) << Read(path("said"));
    ASSERT_TRUE(fs::exists(c.complete));
    EXPECT_GT(fs::file_size(c.complete), 0u);
    fs::remove(c.complete);
    fs::remove(out);
    EXPECT_EQ(Print(c.model, pdf, out, c.more + " --cancel-after 2"), 1) << Read(path("said"));
    EXPECT_NE(Read(path("said")).find("cancelled after page 2"), std::string::npos);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(out + ".part"));
    EXPECT_FALSE(fs::exists(c.complete));
    EXPECT_TRUE(fs::is_empty(folder));
    int left = 0;
    for (const auto& entry : fs::recursive_directory_iterator(path("root") + "/tmp"))
      left += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(left, 0) << "temporary files left";
  }
}

// Three copies are the printer's to make: with PJL framing the job asks for
// them in its header and carries its pages once.
TEST_F(PrintEndToEnd, CopiesAreAskedOfThePrinter) {
  const std::string pdf = Pdf("doc", Document(2, "Quarterly"));
  std::string jobs[2];
  const int copies[2] = {1, 3};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(std::to_string(copies[i]) + " copies");
    const std::string out = path("out" + std::to_string(copies[i]));
    ASSERT_EQ(Print("KRT-M35", pdf, out, "--set 4616=1 --copies " + std::to_string(copies[i])), 0)
        << Read(path("said"));
    jobs[i] = Read(out);
    EXPECT_NE(jobs[i].find("@PJL DEFAULT COPIES = " + std::to_string(copies[i]) + "\n"),
              std::string::npos);
  }
  EXPECT_EQ(jobs[0].size(), jobs[1].size());
}

// ---- Transparency -------------------------------------------------------------

using platform::gdi::testing::pdf_of_objects;
using platform::gdi::testing::stream_object;

// A page of transparency's ink may differ from Ghostscript's by this share
// of it.
constexpr double kMostInkDifference = 0.10;

long long Ink(const std::vector<unsigned char>& page) {
  long long n = 0;
  for (unsigned char v : page) n += v;
  return n;
}

// Lines of text from `top` down, `size` points, `count` of them.
std::string Lines(int top, int size, int count, const char* font = "/F1") {
  std::string s = "BT " + std::string(font) + " " + std::to_string(size) + " Tf " +
                  std::to_string(size + 4) + " TL 60 " + std::to_string(top) + " Td";
  for (int i = 0; i < count; ++i)
    s += " (Line " + std::to_string(i + 1) + ": the quarterly figures stand as agreed.) '";
  return s + " ET\n";
}

// A PDF of A4 pages of the contents given, with the fonts /F1 (Helvetica)
// and /F2 (Helvetica-Bold), the graphics states /A20, /A40 and /A50 (fill
// and stroke at that opacity), /Normal (opacity 1, normal blend) and /Mul
// (a multiply blend), and /Im, a black image under a soft mask whose
// opacity runs from 0 at its left to 0.6 at its right.
std::string TransparencyPdf(const std::vector<std::string>& contents) {
  std::string mask;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) mask += char(x * 153 / 63);
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "",
      "<< /Font << /F1 4 0 R /F2 5 0 R >> /XObject << /Im 6 0 R >> /ExtGState << "
      "/A20 << /ca 0.2 /CA 0.2 >> /A40 << /ca 0.4 /CA 0.4 >> /A50 << /ca 0.5 /CA 0.5 >> "
      "/Normal << /ca 1 /CA 1 /BM /Normal >> /Mul << /BM /Multiply >> >> >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>",
      stream_object("<< /Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace "
                    "/DeviceGray /BitsPerComponent 8 /SMask 7 0 R >>",
                    std::string(64 * 64, '\0')),
      stream_object("<< /Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace "
                    "/DeviceGray /BitsPerComponent 8 >>",
                    mask)};
  std::string kids;
  for (const std::string& content : contents) {
    const std::size_t page = objects.size() + 1;
    kids += std::to_string(page) + " 0 R ";
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources 3 0 R "
        "/Contents " +
        std::to_string(page + 1) + " 0 R >>");
    objects.push_back(stream_object("<< >>", content));
  }
  objects[1] =
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>";
  return pdf_of_objects(objects);
}

// Pages that use transparency beside Ghostscript's rendering of the same
// PDF: a faint watermark over text, a highlighter band over lines,
// half-opaque overlapping shapes, an image with an alpha channel and a
// multiply blend come out with Ghostscript's ink, and as dark block by block
// (text under a highlighter shows).
TEST_F(PrintEndToEnd, PagesOfTransparencyPrintAsGhostscriptDrawsThem) {
  const std::string text = Lines(780, 12, 40);
  struct Case {
    const char* what;
    std::string content;
  };
  const Case cases[] = {
      {"a 20 % watermark over text",
       text + "q /A20 gs 0 g BT /F2 96 Tf 0.7071 0.7071 -0.7071 0.7071 130 180 Tm "
              "(CONFIDENTIAL) Tj ET Q\n"},
      {"a 40 % highlighter over lines",
       Lines(700, 20, 6, "/F2") + "q /A40 gs 1 0.9 0 rg 50 590 500 50 re f Q\n"},
      {"50 % overlapping shapes",
       text + "q /A50 gs 0 g 80 150 260 260 re f 240 300 260 260 re f 0 0 1 RG 12 w "
              "100 600 m 500 700 l S Q\n"},
      {"an image with an alpha channel", text + "q 420 0 0 420 90 200 cm /Im Do Q\n"},
      {"a multiply blend", text + "q /Mul gs 0.5 g 60 300 470 200 re f Q\n"},
  };
  std::vector<std::string> contents;
  for (const Case& c : cases) contents.push_back(c.content);
  const std::string pdf = path("transparent.pdf");
  std::ofstream(pdf, std::ios::binary) << TransparencyPdf(contents);
  const std::string out = path("transparent.tif");
  ASSERT_EQ(Print("KRT-M35", pdf, out), 0) << Read(path("said"));
  ExpectSameAsPagesJudged(pdf, out);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const auto ours = OurPage(out, int(i) + 1);
    const auto theirs = GsPage(pdf, int(i) + 1);
    ASSERT_FALSE(ours.empty());
    ASSERT_FALSE(theirs.empty());
    const double ink = double(Ink(ours)), want = double(Ink(theirs));
    ASSERT_GT(want, 0);
    EXPECT_LE(std::abs(ink - want) / want, kMostInkDifference) << ink << " against " << want;
    EXPECT_LE(LargestBlockDifference(ours, theirs), kMostBlockDifference);
  }
}

// A page without transparency is played call by call as it always was: its
// TIFF is byte for byte the one kept in data/opaque_shapes_m35.tif, printed
// before pages of transparency were rendered (its grey box printed again
// since, when greys came to the driver to halftone by its own rules; the
// rest of the page is as it was).
TEST_F(PrintEndToEnd, APageWithoutTransparencyPrintsAsItAlwaysDid) {
  const std::string pdf =
      Write("shapes.pdf", platform::gdi::testing::pdf_of_pages(
                              {{"0 0 595 842",
                                "0 g 80 150 260 260 re f 0.5 g 240 450 60 40 re f 0 g 6 w 50 50 m "
                                "500 700 l S 300 600 m 400 700 450 500 300 600 c f"}}));
  ASSERT_EQ(Print("KRT-M35", pdf, path("shapes.tif")), 0) << Read(path("said"));
  const std::string kept = Read(std::string(KRT_E2E_DATA) + "/opaque_shapes_m35.tif");
  ASSERT_FALSE(kept.empty());
  EXPECT_TRUE(Read(path("shapes.tif")) == kept);
}

// Graphics states of opacity 1 and a normal blend are no transparency: the
// page prints byte for byte as the same page without them, and so does a
// plain page printed beside a page of transparency.
TEST_F(PrintEndToEnd, PagesWithoutTransparencyPrintAsBefore) {
  const std::string shapes = "0 g 80 150 260 260 re f 0.5 g 240 300 260 260 re f\n";
  const std::string plain = Write("plain.pdf", TransparencyPdf({Lines(780, 12, 10) + shapes}));
  ASSERT_EQ(Print("KRT-M35", plain, path("plain.tif")), 0) << Read(path("said"));
  ASSERT_EQ(Shell("tiffcp '" + path("plain.tif") + ",0' '" + path("plain-1.tif") + "'"), 0);
  const std::string want = Read(path("plain-1.tif"));
  ASSERT_FALSE(want.empty());
  struct Case {
    const char* what;
    std::vector<std::string> pages;
  };
  const Case cases[] = {
      {"opacity 1 and a normal blend", {"q /Normal gs " + Lines(780, 12, 10) + shapes + "Q\n"}},
      {"a page of transparency after it",
       {Lines(780, 12, 10) + shapes, "q /A50 gs 0 g 80 150 260 260 re f Q\n"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "case" + std::to_string(++n);
    const std::string pdf = Write(name + ".pdf", TransparencyPdf(c.pages));
    ASSERT_EQ(Print("KRT-M35", pdf, path(name + ".tif")), 0) << Read(path("said"));
    // The first page alone, as libtiff copies it: the plain job's page.
    ASSERT_EQ(Shell("tiffcp '" + path(name + ".tif") + ",0' '" + path(name + "-1.tif") + "'"), 0);
    EXPECT_TRUE(Read(path(name + "-1.tif")) == want);
  }
}

}  // namespace
