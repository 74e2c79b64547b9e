// The TIFF files our page writers write, read back by libtiff's tools:
// tiffinfo -D decodes every strip without a message, tifftopnm and tiffcp
// give back exactly the source pixels, and tiffsplit cuts a multi-page file
// into its pages.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "raster/core/FileOutputStorage.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "raster/tiff/RstWriteTIFF.h"
#include "raster/tiff/RstWriteTIFFMultiPageManager.h"
#include "raster/tiff/testing/TiffReadBack.h"
#include "tests/interop/TiffStrips.h"

namespace {

// The formats above the TIFF writer's page choice register once, before any
// test runs.
[[maybe_unused]] const bool kFormatsRegistered = (rst_register_formats(), true);

using Rows = std::vector<std::vector<uint8_t>>;

// The exit code starts at -1, which no normal exit gives, so a run that never finished cannot pass
// for success.
struct ToolRun {
  int exit_code = -1;
  std::string err;
};

// Runs a command line with stdout discarded; stderr is kept.
ToolRun run(const std::string& command, const RstTestTempDir& dir) {
  const std::string err_file = dir.path("stderr.txt");
  // The redirections bind to the last command of the line only. In "cd ... && tiffsplit ..." it is
  // tiffsplit whose messages are kept. Each run overwrites the same stderr file.
  const int rc = std::system((command + " >/dev/null 2>'" + err_file + "'").c_str());
  ToolRun r;
  // std::system returns a wait status, not an exit code. The code can be taken out only after a
  // normal exit; a shell killed by a signal gives -1.
  r.exit_code = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  std::ifstream in(err_file);
  std::stringstream ss;
  ss << in.rdbuf();
  r.err = ss.str();
  return r;
}

// Random 1-bit rows with white rows and stretches in between (1 = black,
// bits past the width 0).
Rows random_rows(uint32_t width, uint32_t height, uint32_t seed) {
  std::mt19937 rng(seed);
  const uint32_t bytes = (width + 7) / 8;
  Rows rows(height, std::vector<uint8_t>(bytes));
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < bytes; ++x) {
      // Every second of four bands of five rows is white, for example rows 5 to 9 and 25 to 29.
      // The AND of two random words keeps about a quarter of the bits black.
      rows[y][x] = (y / 5) % 4 == 1 ? 0 : static_cast<uint8_t>(rng() & rng());
    }
    // Width 9 leaves one pixel in the second byte and the mask 0x80. A width that is a multiple of
    // 8 must skip this, as the mask would be 0 and wipe eight real pixels.
    if (width % 8 != 0) rows[y][bytes - 1] &= static_cast<uint8_t>(0xFF00 >> (width % 8));
  }
  return rows;
}

// The reversed grey type matches rows in which 1 is black. The lines are copied, so the caller's
// rows remain for the comparison after writing.
RstRead* page_source(uint32_t width, const Rows& rows) {
  RstTestSource::Config config;
  config.header = RstHeader(width, static_cast<uint32_t>(rows.size()), 1, 1, RstEncodeType::kRaw,
                            RstColorType::gray_reverse());
  config.lines = rows;
  return RstTestSource::create(std::move(config));
}

void write_page(RstWrite* writer) {
  // The writer is owned from here on and ended when the function returns, whichever check fails.
  std::unique_ptr<RstWrite, RstEnd> w(writer);
  ASSERT_NE(w, nullptr);
  // A return of 0 means that the page is finished; only then is the status read.
  while (w->write() != 0) {
  }
  EXPECT_EQ(w->status(), 1);
}

void write_file(const std::string& path, uint32_t width, const Rows& rows,
                const RstWriteTIFFOption& option) {
  FileOutputStorage out;
  ASSERT_TRUE(out.open(path));
  // write_page ends the writer before it returns, so the storage is closed only after the page has
  // been completed.
  write_page(RstWriteTIFF::create(page_source(width, rows), &out, &option));
  out.close();
}

// The rows of a PBM file (1 = black); empty when it is no raw PBM.
Rows read_pbm(const std::string& path, uint32_t& width) {
  const auto pbm = RstTestPnm::load(path);
  // On failure width is left as it was. The caller starts it at 0, so a file that cannot be read
  // shows up as a wrong width and not only as missing rows.
  if (!pbm || pbm->format != RstTestPnm::Format::kPbm) return {};
  width = pbm->width;
  return pbm->rows;
}

// tiffinfo -D decodes every strip of every page without a word; tifftopnm
// gives back `rows`.
void expect_decodes_to(const std::string& path, uint32_t width, const Rows& rows,
                       const RstTestTempDir& dir) {
  const ToolRun info = run("tiffinfo -D '" + path + "'", dir);
  EXPECT_EQ(info.exit_code, 0);
  // libtiff tools can print a warning and still exit with 0, so silence on stderr is checked
  // separately.
  EXPECT_EQ(info.err, "");
  const std::string pbm = path + ".pbm";
  // The line's exit code is that of test -s, so what is checked is that a non-empty PBM came out.
  // tifftopnm needs its own redirection, because run() redirects only the last command.
  const ToolRun topnm =
      run("tifftopnm '" + path + "' >'" + pbm + "' 2>/dev/null; test -s '" + pbm + "'", dir);
  ASSERT_EQ(topnm.exit_code, 0);
  uint32_t decoded_width = 0;
  const Rows decoded = read_pbm(pbm, decoded_width);
  EXPECT_EQ(decoded_width, width);
  // Comparing to a bool keeps a mismatch from printing two whole pictures.
  EXPECT_TRUE(decoded == rows) << "pixels differ";
}

TEST(TiffWriteInteropTest, MMRPagesOfEveryWidthReadBackBitExactly) {
  RstTestTempDir dir;
  // Widths 1 and 7 stay within one byte, 9 spills one pixel into a second, 1727 leaves one padding
  // bit, and 2480 fills its bytes exactly.
  for (uint32_t width : {1u, 7u, 9u, 1727u, 2480u}) {
    SCOPED_TRACE(width);
    const Rows rows = random_rows(width, 120, width);
    const std::string file = dir.path("g4_" + std::to_string(width) + ".tif");
    write_file(file, width, rows, RstWriteTIFFOption(300, 300, 3));
    expect_decodes_to(file, width, rows, dir);
    // tiffcp decodes the strips into an uncompressed file.
    const std::string raw = dir.path("none_" + std::to_string(width) + ".tif");
    ASSERT_EQ(run("tiffcp -c none '" + file + "' '" + raw + "'", dir).exit_code, 0);
    TiffStrips strips;
    ASSERT_TRUE(strips.load(raw));
    // Compression 1 is TIFF's value for uncompressed data, which is what allows the strips to be
    // cut into rows below.
    EXPECT_EQ(strips.compression, 1u);
    Rows copied;
    const size_t row_bytes = (width + 7) / 8;
    for (const auto& strip : strips.strips) {
      // Uncompressed rows start on byte boundaries, so a strip is cut every row_bytes. Leftover
      // bytes shorter than a row are dropped; a missing row then shows as a difference in the
      // comparison.
      for (size_t at = 0; at + row_bytes <= strip.size(); at += row_bytes) {
        copied.emplace_back(strip.begin() + static_cast<long>(at),
                            strip.begin() + static_cast<long>(at + row_bytes));
      }
    }
    EXPECT_TRUE(copied == rows) << "pixels differ";
  }
}

struct MatrixCase {
  int encode_type;  // of RstWriteTIFFOption
  uint32_t t4_options;
};

TEST(TiffWriteInteropTest, EveryCompressionStripingFillOrderAndByteOrderDecodes) {
  RstTestTempDir dir;
  const MatrixCase codings[] = {{0, 0}, {1, 0}, {2, 1}, {3, 0}, {10, 0}};
  // 301 pixels take 38 bytes with 5 pixels in the last. Of the strip heights below, 64 gives
  // strips of 64, 64 and 22 rows, and 1 gives 150 strips.
  const uint32_t width = 301, height = 150;
  const Rows rows = random_rows(width, height, 77);
  for (const auto& coding : codings) {
    for (uint32_t rows_per_strip : {0u, 1u, 64u}) {
      for (uint32_t fill_order : {1u, 2u}) {
        // The two numbers are the TIFF byte order marks, "II" for little-endian and "MM" for
        // big-endian.
        for (int order : {0x4949, 0x4D4D}) {
          SCOPED_TRACE(testing::Message()
                       << "encode type " << coding.encode_type << ", rows " << rows_per_strip
                       << ", fill order " << fill_order << ", order " << order);
          RstWriteTIFFOption option(200, 200, coding.encode_type, rows_per_strip);
          option.fill_order = fill_order;
          option.byte_order = order;
          // All four settings go into the name, so the 60 files do not overwrite each other.
          const std::string file = dir.path(
              "m" + std::to_string(coding.encode_type) + "_" + std::to_string(rows_per_strip) +
              "_" + std::to_string(fill_order) + "_" + std::to_string(order) + ".tif");
          write_file(file, width, rows, option);
          TiffReadBack back;
          ASSERT_TRUE(back.parse(RstTestTempDir::read_file(file)));
          EXPECT_EQ(back.little_endian, order == 0x4949);
          expect_decodes_to(file, width, rows, dir);
        }
      }
    }
  }
}

TEST(TiffWriteInteropTest, ThreePagesOnOneManagerSplitIntoThreeValidPages) {
  RstTestTempDir dir;
  const std::string file = dir.path("three.tif");
  std::vector<Rows> pages;
  std::vector<uint32_t> widths = {1728, 999, 2480};
  {
    FileOutputStorage out;
    ASSERT_TRUE(out.open(file));
    std::unique_ptr<RstWriteTIFFMultiPageManager> manager(
        RstWriteTIFFMultiPageManager::create(&out, 3, 0x4949));
    ASSERT_NE(manager, nullptr);
    for (uint32_t p = 0; p < 3; ++p) {
      // The pages are 200, 231 and 262 rows high and differ in width and seed, so pages that were
      // swapped or mixed cannot pass.
      pages.push_back(random_rows(widths[p], 200 + 31 * p, 100 + p));
      RstWriteTIFFOption option(200, 200, 3);
      // In TIFF this bit marks one page of a multi-page document.
      option.new_subfile_type = 2;
      write_page(RstWriteTIFF::create(page_source(widths[p], pages[p]), manager.get(), &option));
    }
    // The manager was created on the storage, so it goes first and the storage is closed after it.
    // The file is read only after both steps.
    manager.reset();
    out.close();
  }
  TiffReadBack back;
  ASSERT_TRUE(back.parse(RstTestTempDir::read_file(file)));
  ASSERT_EQ(back.pages.size(), 3u);
  // TIFF requires a directory to begin on an even offset.
  for (const auto& d : back.pages) EXPECT_EQ(d.offset % 2, 0u);
  const ToolRun info = run("tiffinfo -D '" + file + "'", dir);
  EXPECT_EQ(info.exit_code, 0);
  EXPECT_EQ(info.err, "");
  ASSERT_EQ(run("cd '" + dir.path() + "' && tiffsplit three.tif part", dir).exit_code, 0);
  // tiffsplit counts its output files in letters after the prefix, so the order of these names is
  // the page order.
  const char* parts[] = {"partaaa.tif", "partaab.tif", "partaac.tif"};
  for (uint32_t p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    expect_decodes_to(dir.path(parts[p]), widths[p], pages[p], dir);
  }
  // A fourth part would mean that the directory chain runs on past the last page.
  EXPECT_NE(run("test -e '" + dir.path("partaad.tif") + "'", dir).exit_code, 0);
}

TEST(TiffWriteInteropTest, AFailingSecondPageLeavesAValidOnePageFile) {
  RstTestTempDir dir;
  const std::string file = dir.path("one.tif");
  const Rows first = random_rows(640, 100, 5);
  {
    FileOutputStorage out;
    ASSERT_TRUE(out.open(file));
    std::unique_ptr<RstWriteTIFFMultiPageManager> manager(
        RstWriteTIFFMultiPageManager::create(&out, 0, 0x4D4D));
    const RstWriteTIFFOption option(200, 200, 0);
    write_page(RstWriteTIFF::create(page_source(640, first), manager.get(), &option));
    // The second page's source ends after 10 of its 100 lines.
    RstTestSource::Config config;
    config.header = RstHeader(640, 100, 1, 1, RstEncodeType::kRaw, RstColorType::gray_reverse());
    config.lines = random_rows(640, 10, 6);
    std::unique_ptr<RstWrite, RstEnd> second(
        RstWriteTIFF::create(RstTestSource::create(std::move(config)), manager.get(), &option));
    ASSERT_NE(second, nullptr);
    // The missing lines must show as a thrown RstStatus; a loop that ended quietly would fail
    // here.
    EXPECT_THROW(
        {
          while (second->write() != 0) {
          }
        },
        RstStatus);
    // The failed writer is ended while its manager still exists, then the manager, then the
    // storage. The checks below read the file as this order leaves it.
    second.reset();
    manager.reset();
    out.close();
  }
  expect_decodes_to(file, 640, first, dir);
  ASSERT_EQ(run("cd '" + dir.path() + "' && tiffsplit one.tif part", dir).exit_code, 0);
  EXPECT_EQ(run("test -e '" + dir.path("partaaa.tif") + "'", dir).exit_code, 0);
  // A second part would mean that the broken page had been linked into the file.
  EXPECT_NE(run("test -e '" + dir.path("partaab.tif") + "'", dir).exit_code, 0);
}

}  // namespace
