// printhost on the sample printers: one stroke of hundreds of page-tall
// crossing lines (straight, dashed, curved, hairlines) prints with about
// Ghostscript's ink, and TIFF greys follow Grey Halftoning (item 1311) and
// Thin-Line Emphasis (item 356) as the driver's own rules say.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/interop/PbmCompare.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDpi = 600;
// The printable area of A4 on the sample models at 600 dpi, and where it lies
// on Ghostscript's page (the 4.2 mm margins).
constexpr int kWidth = 4760;
constexpr int kHeight = 6817;
constexpr int kLeft = 99;
constexpr int kTop = 100;

// The exit code of a shell command.
int Exit(const std::string& command) {
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

long long Ink(const std::vector<unsigned char>& page) {
  long long n = 0;
  for (unsigned char v : page) n += v;
  return n;
}

// The share of ink in a box of the page, in points from the page's lower
// left corner, `in` points inside its edges.
double InkShare(const std::vector<unsigned char>& page, double x, double y, double w, double h,
                double in) {
  const int left = int((x + in) * kDpi / 72) - kLeft, right = int((x + w - in) * kDpi / 72) - kLeft;
  const int top = int((842 - y - h + in) * kDpi / 72) - kTop;
  const int bottom = int((842 - y - in) * kDpi / 72) - kTop;
  long long ink = 0;
  for (int r = top; r < bottom; ++r)
    for (int c = left; c < right; ++c) ink += page[std::size_t(r) * kWidth + c];
  return double(ink) / (double(right - left) * (bottom - top));
}

class PrintPathsAndGreys : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("krt_paths_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // A one-page A4 PDF of a PostScript page, made by Ghostscript.
  std::string Pdf(const std::string& name, const std::string& ps) {
    std::ofstream(path(name + ".ps")) << "%!PS\n" << ps << "showpage\n";
    const std::string pdf = path(name + ".pdf");
    EXPECT_EQ(Exit("gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=a4 -dFIXEDMEDIA -sDEVICE=pdfwrite "
                   "-o '" +
                   pdf + "' '" + path(name + ".ps") + "'"),
              0);
    return pdf;
  }

  // The one page printhost prints of `pdf` on `model` (with `more`), one
  // byte a pixel; empty, with what it said in `said_`, when the job does
  // not end with 0.
  std::vector<unsigned char> Printed(const std::string& model, const std::string& more,
                                     const std::string& pdf) {
    const std::string out = path("out.tif"), plain = path("plain.tif"), pbm = path("our.pbm");
    fs::remove(out);
    const int code = Exit(std::string(KRT_PRINTHOST) + " --root '" + path("root") + "' --model " +
                          model + " --dpi " + std::to_string(kDpi) + " " + more + " -o '" + out +
                          "' '" + pdf + "' > '" + path("said") + "' 2>&1");
    said_ = Text(path("said"));
    if (code != 0) return {};
    EXPECT_EQ(Exit("tiffcp -c none '" + out + ",0' '" + plain + "'"), 0);
    EXPECT_EQ(Exit("tifftopnm '" + plain + "' > '" + pbm + "' 2>/dev/null"), 0);
    return ReadPbm(pbm, kWidth, kHeight);
  }

  // Ghostscript's page cut to the printable area.
  std::vector<unsigned char> Ghostscript(const std::string& pdf) {
    const std::string full = path("gs.pbm"), cut = path("gscut.pbm");
    EXPECT_EQ(Exit("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pbmraw -r" + std::to_string(kDpi) +
                   " -o '" + full + "' '" + pdf + "'"),
              0);
    EXPECT_EQ(Exit("pamcut -left " + std::to_string(kLeft) + " -top " + std::to_string(kTop) +
                   " -width " + std::to_string(kWidth) + " -height " + std::to_string(kHeight) +
                   " '" + full + "' > '" + cut + "'"),
              0);
    return ReadPbm(cut, kWidth, kHeight);
  }

  fs::path dir_;
  std::string said_;
};

// One stroke of 300 lines from the page's foot to its head, each crossing
// the others: 1 point wide (pen of 8 pixels), dashed, curved, and as
// hairlines. Its region is millions of rectangles, more than a clip holds
// at once; each printer, in TIFF output, prints it whole (exit 0), with
// Ghostscript's ink within 15 %. So does one path of 30,000 lines, chords
// of an ellipse walked a hundred times round, with a [6 3] dash: some
// 800,000 dashes.
TEST_F(PrintPathsAndGreys, OneStrokeOfHundredsOfPageTallLinesPrints) {
  const std::string lines =
      "newpath 0 1 299 { /i exch def i 1.9 mul 10 add 0 moveto 585 i 1.9 mul sub 842 lineto } for "
      "stroke\n";
  const std::string curves =
      "newpath 0 1 299 { /i exch def i 1.9 mul 10 add 0 moveto 100 i add 300 500 i sub 540 585 i "
      "1.9 mul sub 842 curveto } for stroke\n";
  const std::string chords =
      "/pt { 1.2 mul dup cos 250 mul 297 add exch sin 370 mul 421 add } def "
      "newpath 0 pt moveto 1 1 30000 { 41 mul 300 mod pt lineto } for stroke\n";
  struct Kind {
    const char* what;
    std::string ps;
  };
  const Kind kinds[] = {
      {"lines", "1 setlinewidth " + lines},
      {"30000 dashed chords", "1 setlinewidth [6 3] 0 setdash " + chords},
      {"dashed", "1 setlinewidth [6 3] 0 setdash " + lines},
      {"curves", "1 setlinewidth " + curves},
      {"hairlines", "0 setlinewidth " + lines},
  };
  struct Printer {
    const char* model;
    const char* settings;
  };
  const Printer printers[] = {
      {"KRT-M35", ""},
      {"KRT-C55F", "--set 1326=0"},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.what);
    const std::string pdf = Pdf(k.what, "0 setgray " + k.ps);
    const long long theirs = Ink(Ghostscript(pdf));
    ASSERT_GT(theirs, 100000);
    for (const Printer& p : printers) {
      SCOPED_TRACE(std::string(p.model) + " " + p.settings);
      const std::vector<unsigned char> ours = Printed(p.model, p.settings, pdf);
      ASSERT_FALSE(ours.empty()) << said_;
      EXPECT_EQ(said_.find("warning"), std::string::npos) << said_;
      EXPECT_NEAR(double(Ink(ours)), double(theirs), 0.15 * double(theirs));
    }
  }
}

// KRT-M35 in TIFF output: a 50 % grey square is halftoned on a fresh printer
// and with Grey Halftoning on, solid with it off. Hairlines of that grey,
// which the driver strokes itself, print as the grey's halftone with
// Thin-Line Emphasis off (356 = 0), solid with it at Solid (1), and at half
// the grey, darker than the halftone but not solid, at Half Grey (2);
// without grey halftoning they are solid whatever the emphasis.
TEST_F(PrintPathsAndGreys, TiffGreysFollowGreyHalftoningAndThinLineEmphasis) {
  // The square at (100, 500), 150 points a side; 60 hairlines 2 points
  // apart in the box (300, 300) to (420, 500), across and down.
  std::string ps = "0.5 setgray 100 500 150 150 rectfill 0 setlinewidth newpath\n";
  for (int i = 0; i < 30; ++i) {
    const std::string at = std::to_string(301 + 2 * i);
    ps +=
        "300 " + at + " moveto 420 " + at + " lineto " + at + " 440 moveto " + at + " 500 lineto\n";
  }
  const std::string pdf = Pdf("greys", ps + "stroke\n");
  struct Case {
    const char* settings;
    bool square_solid;
    double lines;  // the hairlines' ink against solid hairlines'; 0: any
  };
  const Case cases[] = {
      {"--set 1311=0", true, 1},
      {"", false, 0},
      {"--set 1311=1", false, 0},
      {"--set 1311=1 --set 356=0", false, 0.5},
      {"--set 1311=1 --set 356=1", false, 1},
      {"--set 1311=1 --set 356=2", false, 0.75},
      {"--set 1311=0 --set 356=2", true, 1},
  };
  double solid_lines = 0;
  std::vector<double> lines;
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.settings == '\0' ? "a fresh printer" : c.settings);
    const std::vector<unsigned char> page = Printed("KRT-M35", c.settings, pdf);
    ASSERT_FALSE(page.empty()) << said_;
    const double square = InkShare(page, 100, 500, 150, 150, 4);
    if (c.square_solid) {
      EXPECT_EQ(square, 1.0);
    } else {
      EXPECT_NEAR(square, 0.5, 0.05);
    }
    // The hairlines' box; the first case's hairlines are solid.
    lines.push_back(InkShare(page, 298, 298, 125, 205, 0));
    if (solid_lines == 0) solid_lines = lines.back();
    ASSERT_GT(solid_lines, 0.01);
    if (c.lines > 0) {
      EXPECT_NEAR(lines.back() / solid_lines, c.lines, 0.1);
    }
  }
  // The three emphases differ.
  EXPECT_LT(lines[3], lines[5]);
  EXPECT_LT(lines[5], lines[4]);
}

}  // namespace
