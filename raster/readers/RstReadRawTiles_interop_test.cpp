// Strips written by netpbm's pnmtotiff, found through our TIFF header reader
// and read back with the raw tile reader, give the pixels of the PNM image
// they were made from. (pnmtotiff marks FillOrder 2 without reversing the
// bits of uncompressed data, so it cannot check bit reversal.)
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "raster/readers/RstReadRawTiles.h"
#include "raster/tiff/RstReadTIFFHeader.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct ToolCase {
  const char* name;
  char format;  // '4' PBM, '5' PGM, '6' PPM
  uint32_t width;
  uint32_t height;
  // May exceed the height, which gives a single strip, as with 100 rows allowed for a height of
  // 10.
  uint32_t rows_per_strip;
};

class RawStripsFromPnmtotiff : public ::testing::TestWithParam<ToolCase> {};

TEST_P(RawStripsFromPnmtotiff, ReadBackThePixels) {
  const ToolCase& c = GetParam();
  RstTestReportScope reports;
  RstTestTempDir dir;
  const uint32_t samples = c.format == '6' ? 3 : 1;
  // PBM packs eight pixels to a byte and rounds the row up: a width of 37 takes (37 + 7) / 8 = 5
  // bytes. An RGB row of width 17 takes 17 * 3 = 51.
  const uint32_t row_bytes = c.format == '4' ? (c.width + 7) / 8 : c.width * samples;
  // The seed depends only on the case, so a failure comes back with the same pixels.
  std::mt19937 rng(c.width * 131 + c.height);
  std::vector<Bytes> rows(c.height, Bytes(row_bytes));
  for (auto& row : rows) {
    for (auto& b : row) b = static_cast<uint8_t>(rng());
    // PBM rows end in padding bits, which carry no pixels.
    if (c.format == '4' && c.width % 8) row.back() &= uint8_t(0xFF00 >> (c.width % 8));
  }
  const RstTestPnm image = c.format == '4'   ? RstTestPnm::pbm(c.width, rows)
                           : c.format == '6' ? RstTestPnm::ppm(c.width, rows)
                                             : RstTestPnm::pgm(c.width, rows);
  const std::string in = dir.path("in.pnm");
  ASSERT_TRUE(image.save(in));
  const std::string out = dir.path("out.tif");
  // The raw tile reader takes only uncompressed strips, hence -none. With -truecolor an RGB image
  // is not turned into palette indexes, which would change the bytes of a row.
  const std::string cmd = "pnmtotiff -none -rowsperstrip " + std::to_string(c.rows_per_strip) +
                          (c.format == '6' ? " -truecolor" : "") + " '" + in + "' > '" + out +
                          "' 2>/dev/null";
  // A missing tool fails the test here rather than skipping it; the message shows the command, as
  // the tool's own errors are discarded.
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  Bytes tiff = RstTestTempDir::read_file(out);
  ASSERT_FALSE(tiff.empty());

  ByteArrayInputStorage storage(tiff.data(), int64_t(tiff.size()));
  RstReadTIFFHeader page(storage, 1, false, 2);
  ASSERT_EQ(page.status, 1);
  RstHeader header;
  ASSERT_TRUE(page.rst_header(header));
  CountedPointer<RstTileSpecArray> strips = page.tile_specs();
  ASSERT_TRUE(strips);
  // Rounded up because the last strip may be short: 23 rows at 5 per strip make 27 / 5 = 5 strips,
  // the last with 3 rows.
  EXPECT_EQ(strips->size(), (c.height + c.rows_per_strip - 1) / c.rows_per_strip);
  // The reader seeks in the storage as it opens each strip, so the storage is declared first and
  // outlives it.
  std::unique_ptr<RstRead, RstEnd> reader(
      RstReadRawTiles::create(&storage, header, strips, page.fill_order == 2));
  ASSERT_NE(reader, nullptr);
  auto lines = rst_test_read_all(reader.get());
  ASSERT_EQ(lines.size(), c.height);
  // A 1-bit page stored black-is-zero holds the inverse of the PBM bits.
  const bool invert = c.format == '4' && page.photometric_interpretation == 1;
  for (uint32_t y = 0; y < c.height; ++y) {
    Bytes& line = lines[y];
    ASSERT_EQ(line.size(), row_bytes);
    if (invert) {
      for (auto& b : line) b = static_cast<uint8_t>(~b);
    }
    // This has to follow the inversion, which would turn cleared padding into ones. For a width of
    // 37, 0xFF00 >> 5 is 0x7F8, whose low byte 0xF8 keeps the five pixels of the last byte.
    if (c.format == '4' && c.width % 8) line.back() &= uint8_t(0xFF00 >> (c.width % 8));
    EXPECT_EQ(line, rows[y]) << "row " << y;
  }
  // Ended before the check so that a report made while the reader closes is seen too.
  reader.reset();
  EXPECT_TRUE(reports.errors().empty());
}

// Widths 37 and 9 leave padding bits while 64 fills its bytes. Heights 23, 11 and 9 leave a short
// last strip, and strips of one row make every line cross a strip boundary.
INSTANTIATE_TEST_SUITE_P(Images, RawStripsFromPnmtotiff,
                         ::testing::Values(ToolCase{"BilevelStrips", '4', 37, 23, 5},
                                           ToolCase{"BilevelOneStrip", '4', 64, 10, 100},
                                           ToolCase{"BilevelOneRowStrips", '4', 9, 6, 1},
                                           ToolCase{"GrayStrips", '5', 29, 11, 4},
                                           ToolCase{"RgbStrips", '6', 17, 9, 2},
                                           ToolCase{"RgbOneRowStrips", '6', 5, 4, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
