// printhost on the sample printer KRT-M35: each page on the printer's paper
// of its size, or fitted to the job's paper, with its ink where Ghostscript
// puts it after the same fit; text too large for glyph bitmaps as
// Ghostscript draws it; and the jobs that cannot print whole say why, in
// words and in the exit code, leaving nothing that looks complete.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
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
#include "tests/interop/TiffStrips.h"
#include "tiffops/tarnel/testing/ZNMMRTestReader.h"

namespace {

namespace fs = std::filesystem;
using platform::gdi::testing::pdf_of_pages;

constexpr int kDpi = 600;
// The sample models' margins: 4.2 mm all round.
constexpr int kMarginTenths = 42;
// Ghostscript's ink may lie this far from ours.
constexpr int kReach = 2;

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int Pixels(double tenths) { return int(std::lround(tenths * kDpi / 254.0)); }

// Pixels of ink in `theirs` with no ink of `ours` within kReach pixels.
long long InkMissing(const std::vector<unsigned char>& theirs,
                     const std::vector<unsigned char>& ours, int width, int height) {
  long long missing = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (!theirs[std::size_t(y) * width + x]) continue;
      bool found = false;
      for (int dy = -kReach; dy <= kReach && !found; ++dy)
        for (int dx = -kReach; dx <= kReach && !found; ++dx) {
          const int nx = x + dx, ny = y + dy;
          found = nx >= 0 && ny >= 0 && nx < width && ny < height &&
                  ours[std::size_t(ny) * width + nx] != 0;
        }
      missing += found ? 0 : 1;
    }
  return missing;
}

long long Ink(const std::vector<unsigned char>& page) {
  long long n = 0;
  for (unsigned char v : page) n += v;
  return n;
}

// The ink of a TIFF's first image, 1-bit and uncompressed with black as 1:
// its pixel count and bounding box.
struct InkBox {
  long long pixels = 0;
  int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; right < left: none
  bool read = false;
};

InkBox InkBoxOf(const std::string& tiff) {
  TiffStrips t;
  InkBox ink;
  if (!t.load(tiff) || t.bits != 1 || t.samples != 1 || t.compression != 1 || t.fill_order != 1)
    return ink;
  const std::size_t row = (std::size_t(t.width) + 7) / 8;
  ink.read = true;
  ink.left = int(t.width);
  ink.top = int(t.height);
  int y = 0;
  for (std::size_t s = 0; s < t.strips.size(); ++s) {
    const std::vector<uint8_t>& strip = t.strips[s];
    if (strip.size() < row * t.strip_rows(s)) return InkBox{};
    for (uint32_t r = 0; r < t.strip_rows(s); ++r, ++y) {
      for (std::size_t i = 0; i < row; ++i) {
        // Bits past the width are padding.
        const int valid = int(std::min<std::size_t>(8, t.width - i * 8));
        const auto byte = static_cast<uint8_t>(strip[r * row + i] & (0xFF00 >> valid));
        if (byte == 0) continue;
        ink.pixels += std::popcount(byte);
        ink.left = std::min(ink.left, int(i * 8) + std::countl_zero(byte));
        ink.right = std::max(ink.right, int(i * 8) + 7 - std::countr_zero(byte));
        ink.top = std::min(ink.top, y);
        ink.bottom = y;
      }
    }
  }
  return y == int(t.height) ? ink : InkBox{};
}

// A page of w x h points: a frame 40 points in, a box and a cross.
std::string Shapes(int w, int h) {
  std::string ps = "<< /PageSize [" + std::to_string(w) + " " + std::to_string(h) +
                   "] >> setpagedevice 0 setgray 6 setlinewidth\n";
  ps += "40 40 " + std::to_string(w - 80) + " " + std::to_string(h - 80) + " rectstroke\n";
  ps += "80 80 " + std::to_string(w / 3) + " " + std::to_string(h / 5) + " rectfill\n";
  ps += "2 setlinewidth 40 40 moveto " + std::to_string(w - 40) + " " + std::to_string(h - 40) +
        " lineto stroke\n";
  return ps + "showpage\n";
}

class PrintPaperAndMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("krt_paper_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // printhost on KRT-M35; its exit code, what it said in said_.
  int Print(const std::string& pdf, const std::string& out, const std::string& more = "",
            const std::string& said = "said") {
    return Shell(std::string(KRT_PRINTHOST) + " --root '" + path("root") +
                 "' --model KRT-M35 --dpi " + std::to_string(kDpi) + " " + more + " -o '" + out +
                 "' '" + pdf + "' > '" + path(said) + "' 2>&1");
  }

  std::string Pdf(const std::string& name, const std::string& ps) {
    std::ofstream(path(name + ".ps")) << "%!PS\n" << ps;
    const std::string pdf = path(name + ".pdf");
    EXPECT_EQ(Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -o '" + pdf + "' '" +
                    path(name + ".ps") + "'"),
              0);
    return pdf;
  }

  // The sizes of a TIFF's pages, through tiffinfo.
  std::vector<std::pair<int, int>> PageSizes(const std::string& tiff) {
    std::vector<std::pair<int, int>> sizes;
    if (Shell("tiffinfo '" + tiff + "' > '" + path("info") + "' 2>&1") != 0) return sizes;
    const std::string info = Read(path("info"));
    for (std::size_t at = info.find("Image Width: "); at != std::string::npos;
         at = info.find("Image Width: ", at + 1)) {
      int w = 0, h = 0;
      if (std::sscanf(info.c_str() + at, "Image Width: %d Image Length: %d", &w, &h) == 2)
        sizes.emplace_back(w, h);
    }
    return sizes;
  }

  // Our page n (from 0) of a TIFF, through libtiff's and netpbm's tools.
  std::vector<unsigned char> OurPage(const std::string& tiff, int n, int w, int h) {
    const std::string plain = path("plain.tif"), pbm = path("our.pbm");
    EXPECT_EQ(Shell("tiffcp -c none '" + tiff + "," + std::to_string(n) + "' '" + plain + "'"), 0);
    EXPECT_EQ(Shell("tifftopnm '" + plain + "' > '" + pbm + "' 2>/dev/null"), 0);
    return ReadPbm(pbm, w, h);
  }

  // The first page of a TIFF uncompressed by libtiff's tiffcp.
  std::string Plain(const std::string& tiff) {
    const std::string plain = tiff + ".plain.tif";
    EXPECT_EQ(Shell("tiffcp -c none '" + tiff + ",0' '" + plain + "'"), 0);
    return plain;
  }

  // Files in a folder, hidden ones too.
  int FilesIn(const std::string& folder) {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(folder)) n += entry.is_regular_file() ? 1 : 0;
    return n;
  }

  fs::path dir_;
};

// Letter, Legal, A3 and a landscape A4 page go on their papers (the TIFF
// page is the paper's printable area), a page of no paper's size is shrunk
// to A4's printable area and centred; every ink pixel Ghostscript draws,
// on the same paper or after the same fit, lies within two pixels of ours.
TEST_F(PrintPaperAndMessages, PagesGoOnTheirPapersWithGhostscriptsInk) {
  struct Case {
    const char* what;
    int w, h;              // the page in points
    int paper_w, paper_h;  // the paper it goes on, tenths of a millimetre, as printed
    bool fitted;
  };
  const Case cases[] = {
      {"Letter", 612, 792, 2159, 2794, false},
      {"Legal", 612, 1008, 2159, 3556, false},
      {"A3", 842, 1191, 2970, 4200, false},
      {"A4 landscape", 842, 595, 2100, 2970, false},
      {"no paper of its size", 700, 1000, 2100, 2970, true},
  };
  std::string ps;
  for (const Case& c : cases) ps += Shapes(c.w, c.h);
  const std::string pdf = Pdf("papers", ps), out = path("papers.tif");
  ASSERT_EQ(Print(pdf, out), 0) << Read(path("said"));
  const std::string said = Read(path("said"));
  EXPECT_NE(said.find("warning: page 5 (247 x 353 mm) matches no paper of the printer: shrunk"),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("page 1 ("), std::string::npos) << said;
  const auto sizes = PageSizes(out);
  ASSERT_EQ(sizes.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    // A landscape page is turned onto the portrait paper.
    const bool turned = c.w > c.h;
    const int area_w = Pixels(c.paper_w - 2 * kMarginTenths);
    const int area_h = Pixels(c.paper_h - 2 * kMarginTenths);
    const auto [w, h] = sizes[i];
    // The driver's bands are a whole number of bytes wide.
    EXPECT_NEAR(w, area_w / 8 * 8, 2);
    EXPECT_NEAR(h, area_h, 2);
    const auto ours = OurPage(out, int(i), w, h);
    ASSERT_FALSE(ours.empty());
    // Ghostscript's page on the same paper, cut to the printable area; or
    // fitted to the printable area itself.
    const std::string theirs_full = path("gs.pbm"), theirs = path("gscut.pbm");
    const std::string page =
        " -dFirstPage=" + std::to_string(i + 1) + " -dLastPage=" + std::to_string(i + 1) + " ";
    if (c.fitted) {
      // Ghostscript fits the page to a paper of the printable area's size,
      // whose left part (the whole bytes of the driver's bands) we print.
      ASSERT_EQ(Shell("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pbmraw -r" + std::to_string(kDpi) +
                      page + "-dDEVICEWIDTHPOINTS=" + std::to_string(area_w * 72.0 / kDpi) +
                      " -dDEVICEHEIGHTPOINTS=" + std::to_string(area_h * 72.0 / kDpi) +
                      " -dFIXEDMEDIA -dPDFFitPage -o '" + theirs_full + "' '" + pdf + "'"),
                0);
      ASSERT_EQ(Shell("pamcut -left 0 -top 0 -width " + std::to_string(w) + " -height " +
                      std::to_string(h) + " '" + theirs_full + "' > '" + theirs + "'"),
                0);
    } else {
      ASSERT_EQ(Shell("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pbmraw -r" + std::to_string(kDpi) +
                      page + "-o '" + theirs_full + "' '" + pdf + "'"),
                0);
      const std::string turn =
          turned ? "pamflip -r270 '" + theirs_full + "' | " : "cat '" + theirs_full + "' | ";
      ASSERT_EQ(Shell(turn + "pamcut -left " + std::to_string(Pixels(kMarginTenths)) + " -top " +
                      std::to_string(Pixels(kMarginTenths)) + " -width " + std::to_string(w) +
                      " -height " + std::to_string(h) + " > '" + theirs + "'"),
                0);
    }
    const auto gs = ReadPbm(theirs, w, h);
    ASSERT_FALSE(gs.empty());
    EXPECT_GT(Ink(gs), 10000);
    EXPECT_EQ(InkMissing(gs, ours, w, h), 0);
    EXPECT_EQ(InkMissing(ours, gs, w, h), 0);
  }
  // A page of no size prints nothing.
  const std::string empty = path("empty.pdf"), none = path("none.tif");
  std::ofstream(empty, std::ios::binary)
      << pdf_of_pages({{"0 0 595 842", "0 g 100 100 50 50 re f"}, {"0 0 0 0", ""}});
  EXPECT_EQ(Print(empty, none), 1) << Read(path("said"));
  EXPECT_NE(Read(path("said")).find("page 2 has no size"), std::string::npos) << Read(path("said"));
  EXPECT_FALSE(fs::exists(none));
}

// A page's ink in our TIFF page against Ghostscript's rendering of the
// page's crop box placed as the rule says: at full size or shrunk, centred
// on the printable area, or with its top-left corner (as the page is read)
// at the paper's, turned a quarter clockwise onto a paper of the other
// orientation. Whatever the page draws past its box is not printed: the
// ink is Ghostscript's within a tenth and lies where Ghostscript's lies.
TEST_F(PrintPaperAndMessages, PagesAreCutToTheirOwnBoxesWhereverTheyArePlaced) {
  // Paints past the box on every side, a white hole inside the box, and a
  // black mark at the page's top-left.
  auto past = [](int w, int h) {
    return "0 g -200 -200 " + std::to_string(w + 400) + " " + std::to_string(h + 400) +
           " re f 1 g 60 60 " + std::to_string(w - 120) + " " + std::to_string(h - 120) +
           " re f 0 g 90 " + std::to_string(h - 170) + " 200 80 re f";
  };
  struct Case {
    const char* what;
    int w, h;           // the crop box in points
    std::string boxes;  // the page's boxes
    std::string content;
    std::string more;      // printhost's options
    int paper_w, paper_h;  // the paper, tenths of a millimetre
    bool fit;              // centred on the printable area (else top-left)
    bool matches;          // the page is of the paper's size
  };
  const Case cases[] = {
      // groff's slide: a 792 x 445.5 point page whose black background runs
      // from -36 to 756 points up.
      {"a slide centred at full size", 792, 445,
       "/MediaBox [0 0 792 445.5] /CropBox [0 0 792 445.5]",
       "0 g -36 -36 864 792 re f 1 g 300 150 200 100 re f", "", 2100, 2970, true, false},
      {"a page shrunk to the paper", 1000, 1000, "/MediaBox [0 0 1000 1000]", past(1000, 1000), "",
       2100, 2970, true, false},
      {"a page cut off without fitting", 1000, 1000, "/MediaBox [0 0 1000 1000]", past(1000, 1000),
       "--no-fit", 2100, 2970, false, false},
      {"a landscape page cut off without fitting", 1000, 700, "/MediaBox [0 0 1000 700]",
       past(1000, 700), "--no-fit", 2100, 2970, false, false},
      {"an A4 landscape page on the A5 asked for, without fitting", 842, 595,
       "/MediaBox [0 0 842 595]", "0 g 40 480 300 80 re f", "--paper a5 --no-fit", 1480, 2100,
       false, false},
      {"a page of transparency shrunk to the paper", 1000, 1000,
       "/MediaBox [0 0 1000 1000] /Group << /S /Transparency >>",
       "/Multiply gs " + past(1000, 1000), "", 2100, 2970, true, false},
      {"a crop box inside the media box", 595, 842,
       "/MediaBox [0 0 842 1191] /CropBox [123 174 718 1016]",
       "0 g 0 0 842 1191 re f 1 g 173 224 495 742 re f", "", 2100, 2970, false, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "cut" + std::to_string(++n), pdf = path(name + ".pdf");
    std::ofstream(pdf, std::ios::binary) << platform::gdi::testing::pdf_of_objects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R " + c.boxes +
             " /Contents 4 0 R /Resources << /ExtGState << /Multiply << /BM /Multiply >> >> >> >>",
         platform::gdi::testing::stream_object("<< >>", c.content)});
    const std::string out = path(name + ".tif");
    ASSERT_EQ(Print(pdf, out, c.more), 0) << Read(path("said"));
    const InkBox ours = InkBoxOf(Plain(out));
    ASSERT_TRUE(ours.read);
    const auto sizes = PageSizes(out);
    ASSERT_EQ(sizes.size(), 1u);
    const auto [w, h] = sizes[0];
    // Where the page lies on our page (the paper's printable area), in
    // pixels, at its scale.
    const bool turned = c.w > c.h;
    const double pw = (turned ? c.h : c.w) * kDpi / 72.0, ph = (turned ? c.w : c.h) * kDpi / 72.0;
    const double area_w = Pixels(c.paper_w - 2 * kMarginTenths);
    const double area_h = Pixels(c.paper_h - 2 * kMarginTenths);
    const int margin = Pixels(kMarginTenths);
    double scale = 1.0;
    long left = 0, top = 0;
    if (c.fit) {
      scale = std::min({1.0, area_w / pw, area_h / ph});
      left = std::lround((area_w - pw * scale) / 2);
      top = std::lround((area_h - ph * scale) / 2);
    } else {
      left = (turned ? Pixels(c.paper_w) - std::lround(pw) : 0) - margin;
      top = -margin;
    }
    // Ghostscript's page of the crop box at the same scale, turned and put
    // in the same place.
    const std::string gs = path("gs.pbm"), placed = path("placed.pbm");
    ASSERT_EQ(Shell("gs -q -dNOPAUSE -dBATCH -dSAFER -dUseCropBox -sDEVICE=pbmraw -r" +
                    std::to_string(kDpi * scale) + " -o '" + gs + "' '" + pdf + "'"),
              0);
    ASSERT_EQ(
        Shell(std::string(turned ? "pamflip -cw '" : "cat '") + gs + "' | pnmpad -white -left " +
              std::to_string(std::max(0L, left)) + " -top " + std::to_string(std::max(0L, top)) +
              " -right " + std::to_string(w) + " -bottom " + std::to_string(h) +
              " | pamcut -left " + std::to_string(std::max(0L, -left)) + " -top " +
              std::to_string(std::max(0L, -top)) + " -width " + std::to_string(w) + " -height " +
              std::to_string(h) + " > '" + placed + "'"),
        0);
    const auto theirs = ReadPbm(placed, w, h);
    ASSERT_FALSE(theirs.empty());
    const long long want = Ink(theirs);
    ASSERT_GT(want, 100000);
    EXPECT_NEAR(double(ours.pixels), double(want), want / 10.0);
    int left_ink = w, top_ink = h, right_ink = -1, bottom_ink = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (theirs[std::size_t(y) * w + x]) {
          left_ink = std::min(left_ink, x), right_ink = std::max(right_ink, x);
          top_ink = std::min(top_ink, y), bottom_ink = y;
        }
    // Centring on a printable area cut to whole bytes may move a page by a
    // few pixels.
    EXPECT_NEAR(ours.left, left_ink, 4);
    EXPECT_NEAR(ours.right, right_ink, 4);
    EXPECT_NEAR(ours.top, top_ink, 4);
    EXPECT_NEAR(ours.bottom, bottom_ink, 4);
    // What the rule says of the page: a paper of its size, or a warning.
    EXPECT_EQ(Read(path("said")).find("page 1 (") == std::string::npos, c.matches)
        << Read(path("said"));
  }
}

// What keeps a job from printing whole is named, with exit code 1 when
// nothing printed (and nothing left in the output's folder) and 2 when a
// page printed incompletely.
TEST_F(PrintPaperAndMessages, FailuresAreNamedWithTheirExitCodes) {
  const std::string box = "0 g 100 100 300 300 re f BT /F1 24 Tf 100 600 Td (Words) Tj ET";
  const std::string good = path("good.pdf");
  std::ofstream(good, std::ios::binary)
      << pdf_of_pages({{"0 0 595 842", box}, {"0 0 595 842", box}, {"0 0 595 842", box}});
  // A document that needs a password.
  const std::string locked = path("locked.pdf");
  ASSERT_EQ(Shell("qpdf --encrypt secret owner 256 -- '" + good + "' '" + locked + "'"), 0);
  fs::create_directories(path("out"));
  EXPECT_EQ(Print(locked, path("out/locked.tif")), 1) << Read(path("said"));
  EXPECT_NE(Read(path("said")).find("needs a password"), std::string::npos) << Read(path("said"));
  EXPECT_EQ(FilesIn(path("out")), 0);
  // A damaged content stream on page 2: the job prints, and says which page
  // came out incomplete, without the interpreter's noise.
  const std::string damaged = path("damaged.pdf");
  std::ofstream(damaged, std::ios::binary) << pdf_of_pages(
      {{"0 0 595 842", box},
       {"0 0 595 842", "0 g 100 100 300 300 re f ]]>> 7 7 (unclosed <<<< 300 300 50 50 re f"},
       {"0 0 595 842", box}});
  EXPECT_EQ(Print(damaged, path("out/damaged.tif")), 2) << Read(path("said"));
  const std::string said = Read(path("said"));
  EXPECT_NE(said.find("warning: page 2: damaged content ("), std::string::npos) << said;
  EXPECT_EQ(said.find("page 1 could not"), std::string::npos) << said;
  EXPECT_LT(std::count(said.begin(), said.end(), '\n'), 6) << said;
  EXPECT_EQ(PageSizes(path("out/damaged.tif")).size(), 3u);

  // A read-only folder and a full disk: small file systems of a private
  // mount namespace, gone when the job ends; what the host left in them is
  // listed before they go. unshare's own failure ends with 1 too, the code of
  // a job that printed nothing: a machine that cannot make the namespaces
  // skips these cases, and each case checks that its shell ran.
  if (Shell("unshare -rm true > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "no user and mount namespace can be made here (unshare -rm true fails)";
  const std::string mount = path("mnt");
  fs::create_directories(mount);
  struct Case {
    const char* what;
    const char* options;
    const char* message;
  } cases[] = {
      {"read-only folder", "ro,size=1m", "is not writable"},
      {"full disk", "size=64k", "the disk is full"},
  };
  // Fine stripes: pages of several hundred kilobytes.
  std::string stripes = "0 g 0.5 w";
  for (int x = 50; x < 550; x += 2)
    stripes += " " + std::to_string(x) + " 50 m " + std::to_string(x) + " 800 l S";
  std::ofstream(good, std::ios::binary)
      << pdf_of_pages({{"0 0 595 842", stripes}, {"0 0 595 842", stripes}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = mount + "/out.tif";
    fs::remove(path("left"));
    const int rc = Shell(
        "unshare -rm sh -c 'mount -t tmpfs -o " + std::string(c.options) + " tmpfs \"" + mount +
        "\" || exit 99; \"$0\" --root \"$1\" --model KRT-M35 --dpi 600 -o \"$2\" \"$3\"; rc=$?; "
        "ls -A \"" +
        mount + "\" > \"$4\"; exit $rc' '" + KRT_PRINTHOST + "' '" + path("root") + "' '" + out +
        "' '" + good + "' '" + path("left") + "' > '" + path("said") + "' 2>&1");
    ASSERT_NE(rc, 99) << "no file system could be mounted";
    ASSERT_TRUE(fs::exists(path("left")))
        << "the namespace's shell did not run: " << Read(path("said"));
    EXPECT_EQ(rc, 1) << Read(path("said"));
    EXPECT_NE(Read(path("said")).find(c.message), std::string::npos) << Read(path("said"));
    EXPECT_NE(Read(path("said")).find(mount), std::string::npos) << Read(path("said"));
    EXPECT_EQ(Read(path("left")), "");
  }
}

// --paper puts every page on the paper it names, in any case, when the
// model offers it (the TIFF page is that paper's printable area); a paper
// the model does not offer is refused before anything prints, naming the
// names --paper takes of the papers it does; a name --paper does not know
// is told in one line.
TEST_F(PrintPaperAndMessages, PapersAskedForArePrintedOnOrRefused) {
  std::ofstream(path("doc.pdf"), std::ios::binary)
      << pdf_of_pages({{"0 0 595 842", "0 g 100 100 300 300 re f"}});
  struct Case {
    const char* model;
    const char* paper;
    int rc;
    int paper_w, paper_h;  // tenths of a millimetre, when printed on KRT-M35
    const char* said;      // what the message says
  };
  const Case cases[] = {
      {"KRT-M35", "a6", 0, 1050, 1480, "fitted to the 105 x 148 mm paper asked for"},
      {"KRT-M35", "A5", 0, 1480, 2100, "fitted to the 148 x 210 mm paper asked for"},
      {"KRT-M35", "Statement", 0, 1397, 2159, "fitted to the 140 x 216 mm paper asked for"},
      {"KRT-M35", "LETTER", 0, 2159, 2794, "fitted to the 216 x 279 mm paper asked for"},
      {"KRT-C55F", "b5", 0, 0, 0, "fitted to the 182 x 257 mm paper asked for"},
      {"KRT-C55F", "a6", 1, 0, 0,
       "--paper takes a3, a4, a5, b4, b5, letter, legal, executive or tabloid (in any case) on "
       "\"KRT-C55F\"; not \"a6\""},
      {"KRT-C55F", "STATEMENT", 1, 0, 0, "on \"KRT-C55F\"; not \"STATEMENT\""},
      {"KRT-M35", "folio", 1, 0, 0, "--paper takes a3, a4, a5, a6, b4, b5, letter, legal"},
      {"KRT-M35", "a4x", 1, 0, 0, "--paper takes a3, a4"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " --paper " + c.paper);
    const bool page_file = std::string(c.model) == "KRT-C55F";
    const std::string out = path("out" + std::to_string(++n) + (page_file ? ".znm" : ".tif"));
    const int rc =
        Shell(std::string(KRT_PRINTHOST) + " --root '" + path("root") + "' --model " + c.model +
              " --dpi " + std::to_string(kDpi) + " --paper " + c.paper + " -o '" + out + "' '" +
              path("doc.pdf") + "' > '" + path("said") + "' 2>&1");
    const std::string said = Read(path("said"));
    EXPECT_EQ(rc, c.rc) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    if (c.rc != 0) {
      // One line, no usage text, and no output.
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
      EXPECT_FALSE(fs::exists(out));
      continue;
    }
    if (page_file) continue;
    const auto sizes = PageSizes(out);
    ASSERT_EQ(sizes.size(), 1u);
    // The paper's printable area, a whole number of bytes wide.
    EXPECT_NEAR(sizes[0].first, Pixels(c.paper_w - 2 * kMarginTenths) / 8 * 8, 2);
    EXPECT_NEAR(sizes[0].second, Pixels(c.paper_h - 2 * kMarginTenths), 2);
  }
}

// --dpi prints at the resolutions the model offers, the page at its true
// size and the TIFF saying so; another is refused before anything prints,
// naming the model's.
TEST_F(PrintPaperAndMessages, ResolutionsAreTheModelsOrRefused) {
  std::ofstream(path("doc.pdf"), std::ios::binary)
      << pdf_of_pages({{"0 0 595 842", "0 g 100 100 300 300 re f"}});
  struct Case {
    const char* model;
    int dpi;
    bool prints;
  };
  const Case cases[] = {{"KRT-M35", 600, true},   {"KRT-M35", 1200, true},
                        {"KRT-M35", 300, false},  {"KRT-M35", 2400, false},
                        {"KRT-C55F", 1200, true}, {"KRT-C55F", 300, false},
                        {"KRT-C55F", 150, false}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " at " + std::to_string(c.dpi) + " dpi");
    const bool page_file = std::string(c.model) == "KRT-C55F";
    const std::string out = path("out" + std::to_string(++n) + (page_file ? ".znm" : ".tif"));
    const int rc = Shell(std::string(KRT_PRINTHOST) + " --root '" + path("root") + "' --model " +
                         c.model + " --dpi " + std::to_string(c.dpi) + " -o '" + out + "' '" +
                         path("doc.pdf") + "' > '" + path("said") + "' 2>&1");
    const std::string said = Read(path("said"));
    if (!c.prints) {
      EXPECT_EQ(rc, 1) << said;
      EXPECT_NE(said.find("--dpi takes 600 or 1200 on \"" + std::string(c.model) + "\"; not " +
                          std::to_string(c.dpi)),
                std::string::npos)
          << said;
      EXPECT_FALSE(fs::exists(out));
      continue;
    }
    ASSERT_EQ(rc, 0) << said;
    EXPECT_EQ(said.find("matches no paper"), std::string::npos) << said;
    if (page_file) {
      // The driver brings the page file's planes to its own resolution.
      const std::string bytes = Read(out);
      const auto records = znmmr_test::parse_records(znmmr_test::Bytes(bytes.begin(), bytes.end()));
      ASSERT_TRUE(records.has_value()) << "the page file does not parse";
      EXPECT_EQ(records->size(), 1u);
      continue;
    }
    const auto sizes = PageSizes(out);
    ASSERT_EQ(sizes.size(), 1u);
    // The printable area of A4 at this resolution, a whole number of bytes
    // wide.
    const int area_w = int(std::lround((2100 - 2 * kMarginTenths) * c.dpi / 254.0));
    const int area_h = int(std::lround((2970 - 2 * kMarginTenths) * c.dpi / 254.0));
    EXPECT_NEAR(sizes[0].first, area_w / 8 * 8, 2 * c.dpi / kDpi);
    EXPECT_NEAR(sizes[0].second, area_h, 2 * c.dpi / kDpi);
    const std::string tag =
        "Resolution: " + std::to_string(c.dpi) + ", " + std::to_string(c.dpi) + " pixels/inch";
    EXPECT_NE(Read(path("info")).find(tag), std::string::npos) << Read(path("info"));
  }
}

// --copies 3 of a document of two pages gives its pages three times, each
// copy whole (1 2 1 2 1 2), in the TIFF of KRT-M35 and the page file of
// KRT-C55F.
TEST_F(PrintPaperAndMessages, CopiesComeCollated) {
  std::ofstream(path("doc.pdf"), std::ios::binary)
      << pdf_of_pages({{"0 0 595 842", "0 g 100 100 300 300 re f"},
                       {"0 0 595 842", "0 g 300 500 100 50 re f 80 80 20 20 re f"}});
  struct Case {
    const char* model;
    const char* out;
  };
  const Case cases[] = {{"KRT-M35", "copies.tif"}, {"KRT-C55F", "copies.znm"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    const std::string out = path(c.out);
    ASSERT_EQ(Shell(std::string(KRT_PRINTHOST) + " --root '" + path("root") + "' --model " +
                    c.model + " --copies 3 -o '" + out + "' '" + path("doc.pdf") + "' > '" +
                    path("said") + "' 2>&1"),
              0)
        << Read(path("said"));
    EXPECT_NE(Read(path("said")).find("(6 pages"), std::string::npos) << Read(path("said"));
    // Each page's pixels, in the order printed.
    std::vector<std::string> pages;
    if (std::string(c.model) == "KRT-M35") {
      for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(Shell("tiffcp -c none '" + out + "," + std::to_string(i) + "' '" +
                        path("page.tif") + "' && tifftopnm '" + path("page.tif") + "' > '" +
                        path("page.pbm") + "' 2>/dev/null"),
                  0);
        pages.push_back(Read(path("page.pbm")));
      }
    } else {
      const std::string bytes = Read(out);
      const auto records = znmmr_test::parse_records(znmmr_test::Bytes(bytes.begin(), bytes.end()));
      ASSERT_TRUE(records.has_value()) << "the page file does not parse";
      for (const auto& record : *records) {
        std::string planes;
        for (const auto& plane : record) planes.append(plane.stream.begin(), plane.stream.end());
        pages.push_back(planes);
      }
    }
    ASSERT_EQ(pages.size(), 6u);
    EXPECT_NE(pages[0], pages[1]);
    for (std::size_t i = 2; i < pages.size(); ++i) EXPECT_EQ(pages[i], pages[i % 2]) << i;
  }
}

// A model that writes the driver's page file names its output as one: the
// default name ends in .znm and the message says what the file is, and a
// name of a TIFF is refused before anything prints, leaving no file.
TEST_F(PrintPaperAndMessages, PageFilesAreNamedAsThemselves) {
  std::ofstream(path("doc.pdf"), std::ios::binary)
      << pdf_of_pages({{"0 0 595 842", "0 g 100 100 300 300 re f"}});
  fs::create_directories(path("out"));
  for (const char* name : {"x.tif", "x.tiff"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Shell(std::string(KRT_PRINTHOST) + " --root '" + path("root") +
                    "' --model KRT-C55F -o '" + path(std::string("out/") + name) + "' '" +
                    path("doc.pdf") + "' > '" + path("said") + "' 2>&1"),
              1);
    EXPECT_NE(Read(path("said")).find("page file, not a TIFF"), std::string::npos)
        << Read(path("said"));
    EXPECT_EQ(FilesIn(path("out")), 0);
  }
  // Without -o: the document's name with .znm, told as the driver's page
  // file.
  ASSERT_EQ(Shell(std::string(KRT_PRINTHOST) + " --root '" + path("root") + "' --model KRT-C55F '" +
                  path("doc.pdf") + "' > '" + path("said") + "' 2>&1"),
            0)
      << Read(path("said"));
  EXPECT_NE(Read(path("said")).find(path("doc.znm")), std::string::npos) << Read(path("said"));
  EXPECT_NE(Read(path("said")).find("page file"), std::string::npos) << Read(path("said"));
  const std::string bytes = Read(path("doc.znm"));
  const auto records = znmmr_test::parse_records(znmmr_test::Bytes(bytes.begin(), bytes.end()));
  ASSERT_TRUE(records.has_value());
  EXPECT_EQ(records->size(), 1u);
  EXPECT_FALSE(fs::exists(path("doc.tif")));
}

// Documents that cannot be read whole: a wrong cross-reference offset is
// repaired and prints every page with a warning; a file cut short and a
// file that is no PDF are refused with messages of their own, in words; a
// content stream that cannot be decompressed is told in one line for its
// page, exit 2; a page fitted to the paper asked for says so.
TEST_F(PrintPaperAndMessages, DamagedDocumentsAreToldInWords) {
  const std::string box = "0 g 100 100 300 300 re f BT /F1 24 Tf 100 600 Td (Words) Tj ET";
  std::vector<platform::gdi::testing::PdfPage> four(4, {"0 0 595 842", box});
  const std::string good = pdf_of_pages(four);
  std::string moved = good;
  moved.replace(moved.rfind("startxref"), std::string::npos, "startxref\n17\n%%EOF\n");
  fs::create_directories(path("out"));
  std::ofstream(path("moved.pdf"), std::ios::binary) << moved;
  ASSERT_EQ(Print(path("moved.pdf"), path("out/moved.tif")), 0) << Read(path("said"));
  EXPECT_NE(Read(path("said")).find("repaired"), std::string::npos) << Read(path("said"));
  EXPECT_EQ(PageSizes(path("out/moved.tif")).size(), 4u);
  fs::remove(path("out/moved.tif"));

  struct Refused {
    const char* what;
    std::string bytes;
    const char* message;
  };
  const Refused refused[] = {
      {"cut short", good.substr(0, good.size() * 2 / 3), "damaged or cut short"},
      {"a PNG file", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(200, 'x'),
       "not a PDF file"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.what);
    std::ofstream(path("bad.pdf"), std::ios::binary) << r.bytes;
    EXPECT_EQ(Print(path("bad.pdf"), path("out/bad.tif")), 1);
    const std::string said = Read(path("said"));
    EXPECT_NE(said.find(r.message), std::string::npos) << said;
    EXPECT_EQ(said.find("(error "), std::string::npos) << said;
    EXPECT_EQ(FilesIn(path("out")), 0);
  }

  // Page 2's content stream claims Flate but is not.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [4 0 R 6 0 R 8 0 R] /Count 3 >>",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  const std::string contents[] = {box, "", box};
  for (int i = 0; i < 3; ++i) {
    const int page = int(objects.size()) + 1;
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " +
                      std::to_string(page + 1) + " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
    objects.push_back(
        i == 1 ? platform::gdi::testing::stream_object("<< /Filter /FlateDecode >>",
                                                       "x\x9c" + std::string(300, '\x5a') + box)
               : platform::gdi::testing::stream_object("<< >>", contents[i]));
  }
  std::ofstream(path("flate.pdf"), std::ios::binary)
      << platform::gdi::testing::pdf_of_objects(objects);
  EXPECT_EQ(Print(path("flate.pdf"), path("out/flate.tif")), 2) << Read(path("said"));
  const std::string said = Read(path("said"));
  EXPECT_NE(said.find("warning: page 2: damaged content ("), std::string::npos) << said;
  std::size_t lines_of_page = 0;
  for (std::size_t at = said.find("page 2"); at != std::string::npos;
       at = said.find("page 2", at + 1))
    ++lines_of_page;
  EXPECT_EQ(lines_of_page, 1u) << said;
  EXPECT_LT(std::count(said.begin(), said.end(), '\n'), 4) << said;
  EXPECT_EQ(PageSizes(path("out/flate.tif")).size(), 3u);

  // A Letter page on the A4 asked for.
  std::ofstream(path("letter.pdf"), std::ios::binary) << pdf_of_pages({{"0 0 612 792", box}});
  ASSERT_EQ(Print(path("letter.pdf"), path("out/letter.tif"), "--paper a4"), 0)
      << Read(path("said"));
  EXPECT_NE(Read(path("said"))
                .find("page 1 (216 x 279 mm) is fitted to the 210 x 297 mm paper "
                      "asked for"),
            std::string::npos)
      << Read(path("said"));
  EXPECT_EQ(Read(path("said")).find("matches no paper"), std::string::npos) << Read(path("said"));
}

// A relative system root, document and output: the paths are the current
// folder's.
TEST_F(PrintPaperAndMessages, RelativePathsPrint) {
  std::ofstream(path("doc.pdf"), std::ios::binary)
      << pdf_of_pages({{"0 0 595 842", "0 g 100 100 300 300 re f"}});
  fs::create_directories(path("out"));
  EXPECT_EQ(Shell("cd '" + dir_.string() + "' && " + KRT_PRINTHOST +
                  " --root myroot --model KRT-M35 -o out/doc.tif doc.pdf > said 2>&1"),
            0)
      << Read(path("said"));
  EXPECT_EQ(PageSizes(path("out/doc.tif")).size(), 1u);
  EXPECT_TRUE(fs::is_directory(path("myroot")));
}

// Two hosts print to one output at once, a long job and a short one: the
// output is one job's pages whole, and each host tells its own job's pages.
TEST_F(PrintPaperAndMessages, TwoHostsOnOneOutputNeverMix) {
  std::vector<platform::gdi::testing::PdfPage> long_pages(12, {"0 0 595 842", ""});
  for (std::size_t i = 0; i < long_pages.size(); ++i)
    long_pages[i].content = "0 g 50 " + std::to_string(50 + 40 * i) + " 400 20 re f";
  std::ofstream(path("long.pdf"), std::ios::binary) << pdf_of_pages(long_pages);
  std::ofstream(path("short.pdf"), std::ios::binary) << pdf_of_pages(
      {{"0 0 595 842", "0 g 300 300 30 30 re f"}, {"0 0 595 842", "0 g 300 300 30 30 re f"}});
  // The printer is installed first, so that both hosts find it.
  ASSERT_EQ(Print(path("short.pdf"), path("first.tif")), 0) << Read(path("said"));
  const std::string out = path("shared.tif"), host = KRT_PRINTHOST;
  const std::string common = " --root '" + path("root") + "' --model KRT-M35 -o '" + out + "' ";
  const int rc = Shell("(" + host + common + "'" + path("long.pdf") + "' > '" + path("said-long") +
                       "' 2>&1; echo $? > '" + path("rc-long") + "') & (" + host + common + "'" +
                       path("short.pdf") + "' > '" + path("said-short") + "' 2>&1; echo $? > '" +
                       path("rc-short") + "'); wait");
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(Read(path("rc-long")), "0\n") << Read(path("said-long"));
  EXPECT_EQ(Read(path("rc-short")), "0\n") << Read(path("said-short"));
  EXPECT_NE(Read(path("said-long")).find("(12 pages, MMR TIFF)"), std::string::npos)
      << Read(path("said-long"));
  EXPECT_NE(Read(path("said-short")).find("(2 pages, MMR TIFF)"), std::string::npos)
      << Read(path("said-short"));
  const std::size_t pages = PageSizes(out).size();
  EXPECT_TRUE(pages == 12 || pages == 2) << pages << " pages";
  EXPECT_EQ(Shell("tiffinfo -D '" + out + "' > /dev/null 2>&1"), 0);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir_))
    files += entry.path().filename().string().rfind(".shared.tif", 0) == 0 ? 1 : 0;
  EXPECT_EQ(files, 0) << "temporary files left";
}

// Text too large for glyph bitmaps (over 2000 pixels an em): "12" in
// Helvetica on an A5 page at 600 and 1200 dpi, also with the driver's
// fill-path hook on (vector paths, items 1311 and 1345), prints with exit
// code 0 and no warning, its ink within a few percent of Ghostscript's Group
// 4 page of the same PDF and in the same place within a few pixels.
TEST_F(PrintPaperAndMessages, LargeTextPrintsAsGhostscriptDrawsIt) {
  struct Case {
    const char* what;
    int dpi;
    int points;
    const char* more;
  };
  const Case cases[] = {
      {"268 points at 600 dpi", 600, 268, ""},
      {"150 points at 1200 dpi", 1200, 150, ""},
      {"150 points at 1200 dpi, the driver hooking fills", 1200, 150, "--set 1311=1 --set 1345=1"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "doc" + std::to_string(++n), pdf = path(name + ".pdf");
    std::ofstream(path(name + ".ps"))
        << "%!PS\n<< /PageSize [420 595] >> setpagedevice\n/Helvetica findfont " << c.points
        << " scalefont setfont 40 250 moveto (12) show showpage\n";
    ASSERT_EQ(Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -o '" + pdf + "' '" +
                    path(name + ".ps") + "'"),
              0);
    const std::string out = path(name + ".tif"), gs = path(name + ".gs.tif");
    const int rc =
        Shell(std::string(KRT_PRINTHOST) + " --root '" + path("root") + "' --model KRT-M35 --dpi " +
              std::to_string(c.dpi) + " " + c.more + " -o '" + out + "' '" + pdf + "' > '" +
              path("said") + "' 2> '" + path("warned") + "'");
    EXPECT_EQ(rc, 0) << Read(path("said")) << Read(path("warned"));
    EXPECT_EQ(Read(path("warned")), "");
    ASSERT_EQ(Shell("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r" + std::to_string(c.dpi) +
                    " -o '" + gs + "' '" + pdf + "'"),
              0);
    const InkBox ours = InkBoxOf(Plain(out)), theirs = InkBoxOf(Plain(gs));
    ASSERT_TRUE(ours.read);
    ASSERT_TRUE(theirs.read);
    // The glyphs' ink: more than an em's square's tenth, as Ghostscript's.
    const double em = c.points * c.dpi / 72.0;
    EXPECT_GT(double(theirs.pixels), em * em / 10);
    EXPECT_NEAR(double(ours.pixels), double(theirs.pixels), 0.03 * double(theirs.pixels));
    // In the same place: Ghostscript's page less the margins is our page.
    const int margin = int(std::lround(kMarginTenths * c.dpi / 254.0));
    const int reach = 2 + c.dpi / 600;
    EXPECT_NEAR(ours.left, theirs.left - margin, reach);
    EXPECT_NEAR(ours.top, theirs.top - margin, reach);
    EXPECT_NEAR(ours.right, theirs.right - margin, reach);
    EXPECT_NEAR(ours.bottom, theirs.bottom - margin, reach);
  }
}

}  // namespace
