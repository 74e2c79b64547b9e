// Pages that use transparency, printed by printhost on KRT-M35 beside
// Ghostscript's rendering of the same PDF: a faint watermark over text, a
// highlighter band over lines, half-opaque overlapping shapes, an image
// with an alpha channel and a multiply blend come out as Ghostscript draws
// them (the page's ink, and its darkness block by block, so that text under
// a highlighter shows), and a page without transparency prints exactly as
// a plain page does.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gdi/testing/pdf_objects.h"
#include "tests/interop/PbmCompare.h"

namespace {

namespace fs = std::filesystem;
using platform::gdi::testing::pdf_of_objects;
using platform::gdi::testing::stream_object;

// The printable area of A4 on KRT-M35 at 600 dpi, and where it lies on
// Ghostscript's page (the 4.2 mm margins).
constexpr int kPageWidth = 4760;
constexpr int kPageHeight = 6817;
constexpr int kOffsetX = 99;
constexpr int kOffsetY = 100;
// Our page's ink may differ from Ghostscript's by this share of it.
constexpr double kMostInkDifference = 0.10;
// Blocks of this many pixels a side may differ in their share of ink by at
// most this much: halftones by different matrices agree in their blocks'
// darkness, not pixel for pixel.
constexpr int kBlock = 64;
constexpr double kMostBlockDifference = 0.15;

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

long long Ink(const std::vector<unsigned char>& page) {
  long long n = 0;
  for (unsigned char v : page) n += v;
  return n;
}

// The largest difference of ink share between two pages over whole blocks.
double LargestBlockDifference(const std::vector<unsigned char>& a,
                              const std::vector<unsigned char>& b) {
  double largest = 0;
  for (int by = 0; by + kBlock <= kPageHeight; by += kBlock)
    for (int bx = 0; bx + kBlock <= kPageWidth; bx += kBlock) {
      long long ink_a = 0, ink_b = 0;
      for (int y = by; y < by + kBlock; ++y)
        for (int x = bx; x < bx + kBlock; ++x) {
          ink_a += a[std::size_t(y) * kPageWidth + x];
          ink_b += b[std::size_t(y) * kPageWidth + x];
        }
      largest = std::max(largest, std::abs(double(ink_a - ink_b)) / (kBlock * kBlock));
    }
  return largest;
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

class PrintTransparency : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("krt_transparency_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  std::string Write(const std::string& name, const std::string& bytes) {
    std::ofstream(path(name), std::ios::binary) << bytes;
    return path(name);
  }

  // printhost on KRT-M35 at 600 dpi; its exit code, what it said in "said".
  int Print(const std::string& pdf, const std::string& out) {
    return Shell(std::string(KRT_PRINTHOST) + " --root '" + path("root") +
                 "' --model KRT-M35 --dpi 600 -o '" + out + "' '" + pdf + "' > '" + path("said") +
                 "' 2>&1");
  }

  // Our page n (from 0) of a TIFF, through libtiff's and netpbm's tools.
  std::vector<unsigned char> OurPage(const std::string& tiff, int n) {
    const std::string plain = path("plain.tif"), pbm = path("our.pbm");
    EXPECT_EQ(Shell("tiffcp -c none '" + tiff + "," + std::to_string(n) + "' '" + plain + "'"), 0);
    EXPECT_EQ(Shell("tifftopnm '" + plain + "' > '" + pbm + "' 2>/dev/null"), 0);
    return ReadPbm(pbm, kPageWidth, kPageHeight);
  }

  // Ghostscript's page n (from 1) at 600 dpi, cut to the printable area.
  std::vector<unsigned char> TheirPage(const std::string& pdf, int n) {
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

  fs::path dir_;
};

TEST_F(PrintTransparency, PagesOfTransparencyPrintAsGhostscriptDrawsThem) {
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
  const std::string pdf = Write("transparent.pdf", TransparencyPdf(contents));
  const std::string out = path("transparent.tif");
  ASSERT_EQ(Print(pdf, out), 0) << Read(path("said"));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const auto ours = OurPage(out, int(i));
    const auto theirs = TheirPage(pdf, int(i) + 1);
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
// before pages of transparency were rendered.
TEST_F(PrintTransparency, APageWithoutTransparencyPrintsAsItAlwaysDid) {
  const std::string pdf = Write(
      "shapes.pdf",
      platform::gdi::testing::pdf_of_pages(
          {{"0 0 595 842", "0 g 80 150 260 260 re f 0.5 g 240 450 60 40 re f 0 g 6 w 50 50 m "
                           "500 700 l S 300 600 m 400 700 450 500 300 600 c f"}}));
  ASSERT_EQ(Print(pdf, path("shapes.tif")), 0) << Read(path("said"));
  const std::string kept = Read(std::string(KRT_E2E_DATA) + "/opaque_shapes_m35.tif");
  ASSERT_FALSE(kept.empty());
  EXPECT_TRUE(Read(path("shapes.tif")) == kept);
}

// Graphics states of opacity 1 and a normal blend are no transparency: the
// page prints byte for byte as the same page without them, and so does a
// plain page printed beside a page of transparency.
TEST_F(PrintTransparency, PagesWithoutTransparencyPrintAsBefore) {
  const std::string shapes = "0 g 80 150 260 260 re f 0.5 g 240 300 260 260 re f\n";
  const std::string plain = Write("plain.pdf", TransparencyPdf({Lines(780, 12, 10) + shapes}));
  ASSERT_EQ(Print(plain, path("plain.tif")), 0) << Read(path("said"));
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
    ASSERT_EQ(Print(pdf, path(name + ".tif")), 0) << Read(path("said"));
    // The first page alone, as libtiff copies it: the plain job's page.
    ASSERT_EQ(Shell("tiffcp '" + path(name + ".tif") + ",0' '" + path(name + "-1.tif") + "'"), 0);
    EXPECT_TRUE(Read(path(name + "-1.tif")) == want);
  }
}

}  // namespace
