// TIFF pages of LZW strips made by libtiff's tools, read by the TIFF page
// reader: every line equals the page tiffcp writes uncompressed, and the
// picture the page was made from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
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

// Makes `pnm` into a TIFF page of one LZW strip with libtiff's tools.
Bytes lzw_page(const RstTestTempDir& dir, const RstTestPnm& image) {
  const std::string pnm = dir.path("page.pgm"), raw = dir.path("raw.tif"),
                    lzw = dir.path("lzw.tif");
  EXPECT_TRUE(image.save(pnm));
  const std::string rows = std::to_string(image.rows.size());
  const std::string cmd = "pnmtotiff -none '" + pnm + "' > '" + raw +
                          "' 2>/dev/null && tiffcp -c lzw -r " + rows + " '" + raw + "' '" + lzw +
                          "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return RstTestTempDir::read_file(lzw);
}

// The value field of a tag of the first IFD of a little-endian TIFF file.
uint8_t* tag_value(Bytes& file, uint16_t tag) {
  const auto u16 = [&](size_t at) { return uint32_t(file[at] | file[at + 1] << 8); };
  const size_t ifd = u16(4) | u16(6) << 16;
  for (size_t i = 0; i < u16(ifd); ++i) {
    const size_t entry = ifd + 2 + 12 * i;
    if (u16(entry) == tag) return &file[entry + 8];
  }
  return nullptr;
}

// A strip spoiled or cut short keeps the page's height: the lines up to the
// one in which the data broke as the picture has them, every later line
// zeros, each line from the broken one on with the warning 4 and nothing
// else reported but the tools' missing resolution (100).
TEST(RstReadTIFFLZW, CutOrSpoiledStripKeepsTheHeightWithWarnings) {
  RstTestTempDir dir;
  const RstTestPnm image = picture(40, 20, 1, 3);
  const Bytes whole = lzw_page(dir, image);
  ASSERT_EQ(whole[0], 'I');
  // tiffcp puts the strip right after the 8-byte file header.
  struct Case {
    const char* name;
    std::function<void(Bytes&)> edit;
  } cases[] = {
      {"second half spoiled",
       [](Bytes& f) {
         for (size_t i = 8 + 150; i < 8 + 300 && i < f.size(); ++i) f[i] = 0xFF;
       }},
      {"byte count halved",
       [](Bytes& f) {
         uint8_t* count = tag_value(f, 279);  // StripByteCounts, one strip
         ASSERT_NE(count, nullptr);
         const uint32_t half = uint32_t(count[0] | count[1] << 8) / 2;
         count[0] = uint8_t(half), count[1] = uint8_t(half >> 8);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = whole;
    c.edit(file);
    ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
    RstTestReportScope reports;
    std::unique_ptr<RstRead, RstEnd> reader(RstReadTIFF::create(&storage, 1u));
    ASSERT_NE(reader, nullptr);
    const Rows rows = rst_test_read_all(reader.get());
    ASSERT_EQ(rows.size(), 20u);
    size_t warnings = 0;
    for (const auto& m : reports.messages()) {
      if (m.code == 100) continue;
      EXPECT_EQ(m.code, 4) << m.text;
      EXPECT_EQ(m.text, "RstReadTamsel::read()");
      ++warnings;
    }
    ASSERT_GT(warnings, 0u);
    ASSERT_LT(warnings, 20u);
    const size_t broken = 20 - warnings;
    for (size_t y = 0; y < broken; ++y) EXPECT_EQ(rows[y], image.rows[y]) << y;
    for (size_t y = broken + 1; y < 20; ++y) EXPECT_EQ(rows[y], Bytes(40, 0)) << y;
  }
}

// A flat page, LZW's best case as libtiff codes it, is within the bound a
// strip's bytes put on its stated lines, and reads whole.
TEST(RstReadTIFFLZW, FlatPageOfTiffcpReadsWhole) {
  RstTestTempDir dir;
  const RstTestPnm image = RstTestPnm::pgm(2000, Rows(2000, Bytes(2000, 255)));
  const Bytes file = lzw_page(dir, image);
  const Rows rows = read_page(file);
  ASSERT_EQ(rows.size(), 2000u);
  EXPECT_TRUE(rows == image.rows);
}

}  // namespace
