// TIFF pages of LZW strips made by libtiff's tools, read by the TIFF page
// reader: every line equals the page tiffcp writes uncompressed, and the
// picture the page was made from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstColorType.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "raster/readers/RstReadTIFF.h"

namespace {

[[maybe_unused]] const bool kFormatsRegistered = (rst_register_formats(), true);

using Bytes = std::vector<uint8_t>;
using Rows = std::vector<Bytes>;

// Smooth gradients with noise and flat patches: long LZW strings, and enough
// codes on the larger pictures to make libtiff clear its table.
RstTestPnm picture(uint32_t width, uint32_t height, uint32_t depth, uint32_t seed) {
  std::mt19937 rng(seed);
  Rows rows;
  for (uint32_t y = 0; y < height; ++y) {
    Bytes row;
    for (uint32_t x = 0; x < width; ++x) {
      for (uint32_t c = 0; c < depth; ++c) {
        const bool flat = (x / 16 + y / 16) % 3 == 0;
        row.push_back(flat ? uint8_t(c * 60) : uint8_t(x * (c + 1) + y * 2 + rng() % 9));
      }
    }
    rows.push_back(row);
  }
  return depth == 1 ? RstTestPnm::pgm(width, rows) : RstTestPnm::ppm(width, rows);
}

Rows read_page(const Bytes& file, RstHeader* header = nullptr) {
  ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
  RstTestReportScope reports;
  std::unique_ptr<RstRead, RstEnd> reader(RstReadTIFF::create(&storage, 1u));
  EXPECT_NE(reader, nullptr);
  if (!reader) return {};
  if (header) *header = RstHeader(*reader);
  Rows rows = rst_test_read_all(reader.get());
  // The tools write no resolution (warning 100); nothing else is reported.
  for (const auto& m : reports.messages()) {
    if (m.code != 100) ADD_FAILURE() << m.code << " " << m.text;
  }
  return rows;
}

struct Case {
  const char* name;
  uint32_t width, height, depth, rows_per_strip;
  const char* compression;  // tiffcp -c
};

TEST(RstReadTIFFLZW, StripsOfTiffcpDecodeToTheUncompressedPage) {
  const Case cases[] = {
      {"grey, one strip", 33, 17, 1, 17, "lzw"},
      {"grey, several strips", 33, 40, 1, 7, "lzw"},
      {"RGB, several strips", 45, 30, 3, 8, "lzw"},
      {"grey, predictor 2", 64, 30, 1, 8, "lzw:2"},
      {"RGB, predictor 2", 45, 30, 3, 8, "lzw:2"},
      {"RGB, large strips with table clears", 600, 96, 3, 64, "lzw"},
      {"grey, large, predictor 2", 1000, 130, 1, 64, "lzw:2"},
  };
  RstTestTempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RstTestPnm image = picture(c.width, c.height, c.depth, c.width + c.height);
    const std::string pnm = dir.path("page.pnm"), raw = dir.path("raw.tif"),
                      lzw = dir.path("lzw.tif"), none = dir.path("none.tif");
    ASSERT_TRUE(image.save(pnm));
    const std::string rows = std::to_string(c.rows_per_strip);
    const std::string cmd = "pnmtotiff -none '" + pnm + "' > '" + raw +
                            "' 2>/dev/null && tiffcp -c " + c.compression + " -r " + rows + " '" +
                            raw + "' '" + lzw + "' && tiffcp -c none -r " + rows + " '" + lzw +
                            "' '" + none + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const Bytes lzw_file = RstTestTempDir::read_file(lzw);
    // Compression 5 really is in the file: tag 259, type SHORT, count 1, value 5.
    RstHeader header;
    const Rows got = read_page(lzw_file, &header);
    EXPECT_EQ(header.width, c.width);
    EXPECT_EQ(header.height, c.height);
    EXPECT_EQ(header.samples_per_pixel, c.depth);
    EXPECT_EQ(header.encode_type, RstEncodeType::kRaw);
    const Rows plain = read_page(RstTestTempDir::read_file(none));
    ASSERT_EQ(got.size(), size_t(c.height));
    EXPECT_TRUE(got == plain);
    EXPECT_TRUE(got == image.rows);
    const std::string check =
        "tiffinfo '" + lzw + "' 2>/dev/null | grep -q 'Compression Scheme: LZW'";
    EXPECT_EQ(std::system(check.c_str()), 0);
  }
}

TEST(RstReadTIFFLZW, SpoiledStripEndsThePageWithAnError) {
  RstTestTempDir dir;
  const RstTestPnm image = picture(40, 20, 1, 3);
  const std::string pnm = dir.path("page.pgm"), raw = dir.path("raw.tif"),
                    lzw = dir.path("lzw.tif");
  ASSERT_TRUE(image.save(pnm));
  const std::string cmd = "pnmtotiff -none '" + pnm + "' > '" + raw +
                          "' 2>/dev/null && tiffcp -c lzw -r 20 '" + raw + "' '" + lzw + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  Bytes file = RstTestTempDir::read_file(lzw);
  // tiffcp puts the strip right after the 8-byte file header; spoil its
  // second half.
  for (size_t i = 8 + 150; i < 8 + 300 && i < file.size(); ++i) file[i] = 0xFF;
  ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
  RstTestReportScope reports;
  std::unique_ptr<RstRead, RstEnd> reader(RstReadTIFF::create(&storage, 1u));
  ASSERT_NE(reader, nullptr);
  const Rows rows = rst_test_read_all(reader.get());
  ASSERT_GE(rows.size(), 1u);
  EXPECT_LT(rows.size(), 20u);
  EXPECT_EQ(rows.front(), image.rows.front());
  EXPECT_LE(reports.last_error(), 0);
}

}  // namespace
