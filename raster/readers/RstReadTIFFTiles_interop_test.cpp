// Tiled pages written by libtiff's tiffcp (tiles of 64 x 48, so that the
// right and bottom tiles reach past the image) read through the TIFF page
// reader give the pixels libtiff's tifftopnm reads from the same file, and
// those of the stripped page they were made from: Group 4, uncompressed,
// PackBits and LZW, bilevel, grey and RGB.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "raster/readers/RstReadTIFF.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct TileCase {
  const char* name;
  char format;  // '4' PBM, '5' PGM, '6' PPM
  const char* compression;
  uint32_t width;
  uint32_t height;
};

// The page of a TIFF file as the reader gives it, as a PNM image.
std::optional<RstTestPnm> read_page(const std::string& path, std::string* error) {
  Bytes tiff = RstTestTempDir::read_file(path);
  ByteArrayInputStorage storage(tiff.data(), static_cast<int64_t>(tiff.size()));
  std::unique_ptr<RstRead, RstEnd> reader(RstReadTIFF::create(&storage, 1u));
  if (!reader) {
    *error = "no reader";
    return std::nullopt;
  }
  return RstTestPnm::from_node(reader.get(), error);
}

// PBM rows end in padding bits, which carry no pixels.
void clear_padding(RstTestPnm& image) {
  if (image.width % 8 == 0) return;
  for (auto& row : image.rows)
    if (!row.empty()) row.back() &= static_cast<uint8_t>(0xFF00 >> (image.width % 8));
}

class TiledPagesFromTiffcp : public ::testing::TestWithParam<TileCase> {};

TEST_P(TiledPagesFromTiffcp, ReadAsLibtiffReadsThem) {
  const TileCase& c = GetParam();
  RstTestReportScope reports;
  RstTestTempDir dir;
  const uint32_t samples = c.format == '6' ? 3 : 1;
  const uint32_t row_bytes = c.format == '4' ? (c.width + 7) / 8 : c.width * samples;
  // Blocks of ink and of noise, so that the coded tiles differ.
  std::mt19937 rng(c.width * 7 + c.height);
  std::vector<RstTestPnm::Row> rows(c.height, RstTestPnm::Row(row_bytes));
  for (uint32_t y = 0; y < c.height; ++y)
    for (uint32_t x = 0; x < row_bytes; ++x)
      rows[y][x] = ((x / 5 + y / 9) % 3 == 0) ? static_cast<uint8_t>(rng()) : 0;
  RstTestPnm image = c.format == '4'   ? RstTestPnm::pbm(c.width, rows)
                     : c.format == '6' ? RstTestPnm::ppm(c.width, rows)
                                       : RstTestPnm::pgm(c.width, rows);
  clear_padding(image);
  const std::string pnm = dir.path("in.pnm"), strips = dir.path("strips.tif"),
                    tiles = dir.path("tiles.tif"), oracle = dir.path("oracle.pnm");
  ASSERT_TRUE(image.save(pnm));
  const std::string make = "pnmtotiff -none '" + pnm + "' > '" + strips + "' 2>/dev/null && " +
                           "tiffcp -t -w 64 -l 48 -c " + c.compression + " '" + strips + "' '" +
                           tiles + "' && tiffinfo '" + tiles +
                           "' 2>/dev/null | grep -q 'Tile Width: 64' && tifftopnm '" + tiles +
                           "' > '" + oracle + "' 2>/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0) << make;

  std::string error;
  std::optional<RstTestPnm> tiled = read_page(tiles, &error);
  std::string all;
  for (const auto& r : reports.errors()) all += std::to_string(r.code) + " " + r.text + "; ";
  ASSERT_TRUE(tiled) << error << ": " << all;
  std::optional<RstTestPnm> stripped = read_page(strips, &error);
  ASSERT_TRUE(stripped) << error;
  std::optional<RstTestPnm> expected = RstTestPnm::load(oracle, &error);
  ASSERT_TRUE(expected) << error;
  for (RstTestPnm* p : {&*tiled, &*stripped, &*expected}) clear_padding(*p);
  ASSERT_EQ(tiled->width, c.width);
  ASSERT_EQ(tiled->rows.size(), c.height);
  EXPECT_TRUE(tiled->rows == expected->rows) << "the tiled page differs from tifftopnm's";
  EXPECT_TRUE(tiled->rows == stripped->rows) << "the tiled page differs from the stripped one";
  EXPECT_TRUE(reports.errors().empty()) << reports.last_error();
}

INSTANTIATE_TEST_SUITE_P(Tiles, TiledPagesFromTiffcp,
                         ::testing::Values(TileCase{"Group4", '4', "g4", 150, 100},
                                           TileCase{"UncompressedGrey", '5', "none", 70, 50},
                                           TileCase{"PackBitsBilevel", '4', "packbits", 129, 97},
                                           TileCase{"LzwRgb", '6', "lzw", 65, 49},
                                           TileCase{"OneTile", '5', "none", 64, 48}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
