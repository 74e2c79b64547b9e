// What the print host's tests share: PBM pages read one byte a pixel, the
// measures that compare them with Ghostscript's, and a fixture that installs
// the recording test driver's printer in a test root, makes PDFs with
// Ghostscript and prints them through the host.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/print_host.h"
#include "platform/gdi/testing/test_driver_printer.h"
#include "platform/system/system_root.h"

namespace print_host_test {

inline std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool exists(const std::string& path) { return std::ifstream(path).good(); }

// PBM (P4) pages, one byte a pixel (1 for ink).
struct Page {
  int width = 0, height = 0;
  std::vector<unsigned char> ink;
  bool at(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height && ink[std::size_t(y) * width + x];
  }
};

// The next number of a PNM header at `pos`, past white space and comments.
inline bool pnm_number(const std::string& b, std::size_t* pos, int* out) {
  while (*pos < b.size()) {
    char c = b[*pos];
    if (c == '#') {
      while (*pos < b.size() && b[*pos] != '\n') ++*pos;
    } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      ++*pos;
    } else {
      break;
    }
  }
  std::size_t start = *pos;
  long v = 0;
  while (*pos < b.size() && b[*pos] >= '0' && b[*pos] <= '9' && v < 1000000)
    v = v * 10 + (b[(*pos)++] - '0');
  *out = int(v);
  return *pos > start;
}

inline std::vector<Page> read_pbm_pages(const std::string& bytes) {
  std::vector<Page> pages;
  std::size_t pos = 0;
  while (pos + 2 < bytes.size() && bytes.compare(pos, 2, "P4") == 0) {
    Page p;
    pos += 2;
    if (!pnm_number(bytes, &pos, &p.width) || !pnm_number(bytes, &pos, &p.height)) break;
    ++pos;  // one white space byte after the height
    std::size_t rb = std::size_t(p.width + 7) / 8;
    if (pos + rb * p.height > bytes.size()) break;
    p.ink.resize(std::size_t(p.width) * p.height);
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        p.ink[std::size_t(y) * p.width + x] =
            (static_cast<unsigned char>(bytes[pos + y * rb + x / 8]) >> (7 - x % 8)) & 1;
    pos += rb * p.height;
    pages.push_back(std::move(p));
  }
  return pages;
}

inline int run(const std::string& command) { return std::system(command.c_str()); }

// Pixels whose 5x5 neighbourhood is all one colour in `want` but which
// differ in `got`: the inside of a shape, away from its edges, that came out
// wrong.
inline int interior_differences(const Page& want, const Page& got) {
  int bad = 0;
  for (int y = 2; y + 2 < want.height; ++y) {
    for (int x = 2; x + 2 < want.width; ++x) {
      bool v = want.at(x, y), uniform = true;
      for (int dy = -2; dy <= 2 && uniform; ++dy)
        for (int dx = -2; dx <= 2 && uniform; ++dx) uniform = want.at(x + dx, y + dy) == v;
      if (uniform && got.at(x, y) != v && bad++ < 5) ADD_FAILURE() << "pixel " << x << "," << y;
    }
  }
  return bad;
}

// Pixels of `got` whose colour no pixel of `want` within one pixel has.
inline int differences_beyond_one_pixel(const Page& want, const Page& got) {
  int bad = 0;
  for (int y = 0; y < got.height; ++y) {
    for (int x = 0; x < got.width; ++x) {
      bool v = got.at(x, y), found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy)
        for (int dx = -1; dx <= 1 && !found; ++dx) found = want.at(x + dx, y + dy) == v;
      bad += found ? 0 : 1;
    }
  }
  return bad;
}

// Pixels of `got` that differ from `want` where `want` is one colour over
// the (2r + 1) x (2r + 1) square around them: with r = 1 the pixels no pixel
// of `want` within one pixel explains, with r = 2 the wrong insides of shapes.
inline long long differences_in_uniform_squares(const Page& want, const Page& got, int r) {
  const int w = got.width, h = got.height;
  std::vector<unsigned char> row_any(std::size_t(w) * h), row_all(std::size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bool a = false, b = true;
      for (int dx = -r; dx <= r; ++dx) {
        bool v = want.at(x + dx, y);
        a = a || v;
        b = b && v;
      }
      row_any[std::size_t(y) * w + x] = a;
      row_all[std::size_t(y) * w + x] = b;
    }
  long long bad = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bool a = false, b = true;
      for (int dy = -r; dy <= r; ++dy) {
        int yy = y + dy;
        bool inside = yy >= 0 && yy < h;
        a = a || (inside && row_any[std::size_t(yy) * w + x]);
        b = b && inside && row_all[std::size_t(yy) * w + x];
      }
      bool g = got.at(x, y);
      if ((g && !a) || (!g && b)) ++bad;
    }
  return bad;
}

inline int ink_count(const Page& p) {
  int n = 0;
  for (unsigned char b : p.ink) n += b;
  return n;
}

inline constexpr int kDpi = 100;

class PrintHost : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(printer_.install(root_.path(), u"Print Host Printer", KRT_TEST_DRIVER_PATH));
    // The host finds the driver through the printer, in its driver folder.
    std::string link = root_.path() + "/drivers/libkrttestdriver.so";
    ASSERT_EQ(run("ln -sf '" KRT_TEST_DRIVER_PATH "' '" + link + "'"), 0);
  }

  // A PDF made by Ghostscript from a PostScript program on A4.
  std::string make_pdf(const std::string& name, const std::string& postscript,
                       bool fixed_media = true) {
    std::string ps = root_.path() + "/" + name + ".ps", pdf = root_.path() + "/" + name + ".pdf";
    std::ofstream(ps) << "%!PS\n" << postscript;
    EXPECT_EQ(run("gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=a4 " +
                  std::string(fixed_media ? "-dFIXEDMEDIA " : "") + "-sDEVICE=pdfwrite -o '" + pdf +
                  "' '" + ps + "'"),
              0);
    return pdf;
  }

  // Ghostscript's pages of a PDF (or PostScript) at `dpi`.
  std::vector<Page> gs_pages(const std::string& pdf, int dpi = kDpi) {
    std::string out = pdf + ".gs.pbm";
    EXPECT_EQ(run("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pbmraw -r" + std::to_string(dpi) +
                  " -o '" + out + "' '" + pdf + "'"),
              0);
    return read_pbm_pages(file_bytes(out));
  }

  bool print(const std::string& pdf, const std::string& out, const std::u16string& device,
             std::string* error, HANDLE printer = nullptr, LONG dpi = kDpi,
             platform::gdi::PrintOptions o = platform::gdi::PrintOptions()) {
    o.dpi = dpi;
    o.device_name = device;
    return platform::gdi::print_document(printer != nullptr ? printer : printer_.printer(), pdf,
                                         out, o, error);
  }

  platform::ScopedTestRoot root_;
  platform::gdi::testing::TestDriverPrinter printer_;
};

// Mean ink per 32 x 32 block: the largest difference between two pages.
inline double largest_block_difference(const Page& want, const Page& got) {
  double worst = 0;
  for (int by = 0; by + 32 <= std::min(want.height, got.height); by += 32)
    for (int bx = 0; bx + 32 <= std::min(want.width, got.width); bx += 32) {
      int a = 0, b = 0;
      for (int y = by; y < by + 32; ++y)
        for (int x = bx; x < bx + 32; ++x) {
          a += want.at(x, y) ? 1 : 0;
          b += got.at(x, y) ? 1 : 0;
        }
      worst = std::max(worst, std::abs(a - b) / 1024.0);
    }
  return worst;
}

// Ghostscript's page and ours, same sizes within a pixel.
inline void expect_same_drawing(const Page& want, const Page& got) {
  EXPECT_LE(std::abs(got.width - want.width), 1);
  EXPECT_LE(std::abs(got.height - want.height), 1);
  EXPECT_GT(ink_count(got), 1000);
  EXPECT_EQ(interior_differences(want, got), 0);
  EXPECT_LE(differences_beyond_one_pixel(want, got), want.width * want.height / 5000);
}

}  // namespace print_host_test
