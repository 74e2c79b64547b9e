// TIFF pages of JPEG strips (tiffcp -c jpeg: grey pages, and RGB pages that
// tiffcp stores as YCbCr with 2x2 chroma sub-sampling), and palette pages of
// LZW strips, read by the TIFF page reader and compared with tifftopnm
// (after tiffcp has made RGB of the YCbCr pages).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstColorType.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "raster/readers/RstReadRaster.h"
#include "raster/readers/RstReadTIFF.h"
#include "raster/readers/testing/RstTestRGBRows.h"

namespace {

[[maybe_unused]] const bool kFormatsRegistered = (rst_register_formats(), true);

using Bytes = std::vector<uint8_t>;
using Reader = std::unique_ptr<RstRead, RstEnd>;

// Soft gradients with a little noise, as JPEG is made for; `colors` above 0
// draws from that many colours instead (a palette page).
RstTestPnm picture(uint32_t width, uint32_t height, uint32_t depth, uint32_t colors) {
  std::mt19937 rng(width * 7 + height);
  std::vector<RstTestPnm::Row> rows;
  for (uint32_t y = 0; y < height; ++y) {
    RstTestPnm::Row row;
    for (uint32_t x = 0; x < width; ++x) {
      for (uint32_t c = 0; c < depth; ++c) {
        if (colors != 0) {
          const uint32_t k = (x / 5 + y / 3 + (x * y) % 3) % colors;
          row.push_back(uint8_t(k * 37 * (c + 1)));
        } else {
          row.push_back(uint8_t(30 + x * 150 / width + y * (c + 1) * 20 / height + rng() % 5));
        }
      }
    }
    rows.push_back(row);
  }
  return depth == 1 ? RstTestPnm::pgm(width, rows) : RstTestPnm::ppm(width, rows);
}

struct Case {
  const char* name;
  uint32_t width, height, depth, colors;
  const char* compression;  // tiffcp -c
  // Largest sample difference from tifftopnm: libjpeg up-samples chroma by
  // interpolation, the JPEG reader by replication.
  int tolerance;
};

TEST(RstReadTIFFCodedStrips, TiffcpPagesEqualTifftopnm) {
  const Case cases[] = {
      {"JPEG grey", 45, 30, 1, 0, "jpeg", 1},
      {"JPEG grey, odd size", 33, 17, 1, 0, "jpeg", 1},
      {"JPEG YCbCr", 48, 32, 3, 0, "jpeg", 6},
      {"JPEG YCbCr, odd size", 37, 21, 3, 0, "jpeg", 6},
      {"LZW palette", 40, 20, 3, 9, "lzw", 0},
      {"LZW palette, predictor 2", 40, 20, 3, 9, "lzw:2", 0},
  };
  RstTestTempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RstTestPnm image = picture(c.width, c.height, c.depth, c.colors);
    const std::string pnm = dir.path("page.pnm"), raw = dir.path("raw.tif"),
                      coded = dir.path("coded.tif");
    ASSERT_TRUE(image.save(pnm));
    const std::string cmd = "pnmtotiff -none '" + pnm + "' > '" + raw +
                            "' 2>/dev/null && tiffcp -c " + c.compression + " -r 16 '" + raw +
                            "' '" + coded + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const Bytes file = RstTestTempDir::read_file(coded);
    // tifftopnm takes no YCbCr page: libtiff's tiffcp turns it into RGB first.
    const std::optional<RstTestRows> theirs =
        rst_test_tool_rgb("tiffcp -c none %i %o.tif && tifftopnm %o.tif > %o", file, ".tif");
    ASSERT_TRUE(theirs);

    ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
    RstTestReportScope reports;
    Reader reader(RstReadRaster::create(&storage, 1));
    ASSERT_TRUE(reader);
    const RstHeader h(*reader);
    if (c.colors != 0) {
      EXPECT_TRUE(h.colormap);
    } else {
      EXPECT_EQ(h.color_type, c.depth == 1 ? RstColorType::gray() : RstColorType::ycbcr());
    }
    const std::optional<RstTestRows> ours = rst_test_rgb_rows(reader.get());
    ASSERT_TRUE(ours);
    const int most = rst_test_max_difference(*ours, *theirs);
    EXPECT_GE(most, 0);
    EXPECT_LE(most, c.tolerance);
    // The tools write no resolution (warning 100); nothing else is reported.
    for (const auto& m : reports.messages()) {
      if (m.code != 100) ADD_FAILURE() << m.code << " " << m.text;
    }
  }
}

TEST(RstReadTIFFCodedStrips, ABrokenJPEGStripIsReportedNotACrash) {
  RstTestTempDir dir;
  const RstTestPnm image = picture(32, 32, 1, 0);
  const std::string pnm = dir.path("page.pgm"), raw = dir.path("raw.tif"),
                    coded = dir.path("coded.tif");
  ASSERT_TRUE(image.save(pnm));
  const std::string cmd = "pnmtotiff -none '" + pnm + "' > '" + raw +
                          "' 2>/dev/null && tiffcp -c jpeg -r 16 '" + raw + "' '" + coded + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  Bytes file = RstTestTempDir::read_file(coded);
  // Spoil the bytes behind the file header: the first strip's markers.
  for (size_t i = 8; i < 40 && i < file.size(); ++i) file[i] = 0x00;
  ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
  RstTestReportScope reports;
  Reader reader(RstReadTIFF::create(&storage, 1u));
  if (reader) rst_test_read_all(reader.get());
  EXPECT_FALSE(reports.messages().empty());
}

}  // namespace
