// CIE L*a*b* TIFF pages written by ImageMagick, read through the reader
// factory: L* is the stored sample, a* and b* the stored signed samples
// offset by half the code range, and every sample lies within one code of
// ImageMagick's own reading of the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "raster/readers/RstReadRaster.h"
#include "tests/interop/TiffStrips.h"
#include "tests/interop/ToolRun.h"

namespace {

// The comma operator turns the call into an initializer, so the formats are registered during
// static initialization, before a test body asks the factory for a reader.
[[maybe_unused]] const bool kFormatsRegistered = (rst_register_formats(), true);

using Bytes = std::vector<uint8_t>;

struct LabCase {
  uint32_t bits;
  const char* endian;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe the parameter in
// failure messages instead of dumping the struct's bytes.
void PrintTo(const LabCase& c, std::ostream* os) { *os << c.bits << " bits, " << c.endian; }

class CieLabPage : public testing::TestWithParam<LabCase> {};

TEST_P(CieLabPage, ChromaIsOffsetFromTheStoredSamples) {
  const LabCase& c = GetParam();
  const std::string im = "convert-im6.q16 -limit memory 1GiB ";
  RstTestTempDir dir;
  const std::string depth = std::to_string(c.bits);
  // The fixed seed keeps the plasma image repeatable. Setting the colorspace to sRGB only relabels
  // the Lab pixels, so im.raw holds their codes unconverted, always low byte first whatever the
  // byte order of lab.tif. The && chain makes one exit code cover both conversions.
  const ToolRun make = run(
      "cd '" + dir.path() + "' && " + im + "-seed 7 -size 61x17 plasma: -colorspace Lab -depth " +
          depth + " -endian " + c.endian + " -compress none lab.tif && " + im +
          "lab.tif -set colorspace sRGB -depth " + depth + " -endian LSB rgb:im.raw",
      dir.path());
  ASSERT_EQ(make.exit_code, 0) << make.err;
  TiffStrips tiff;
  ASSERT_TRUE(tiff.load(dir.path("lab.tif")));
  ASSERT_EQ(tiff.samples, 3u);
  ASSERT_EQ(tiff.bits, c.bits);
  Bytes stored;
  // With no compression the strips join into one run of interleaved samples, which the loop below
  // can index without regard to strip borders.
  for (const Bytes& s : tiff.strips) stored.insert(stored.end(), s.begin(), s.end());
  const Bytes im_raw = RstTestTempDir::read_file(dir.path("im.raw"));
  const Bytes file = RstTestTempDir::read_file(dir.path("lab.tif"));
  // A TIFF file opens with MM for big-endian or II for little-endian; this matters only for the
  // 16-bit samples.
  const bool big = file.at(0) == 'M';

  ByteArrayInputStorage storage(file.data(), static_cast<int64_t>(file.size()));
  RstTestReportScope reports;
  // Declared after the storage and the report scope, so the reader is ended before either is
  // destroyed.
  std::unique_ptr<RstRead, RstEnd> reader(RstReadRaster::create(&storage, 1));
  ASSERT_NE(reader, nullptr) << reports.last_error();
  const RstHeader h(*reader);
  EXPECT_EQ(h.color_type, RstColorType::lab());
  EXPECT_EQ(h.bits_per_sample, c.bits);
  std::vector<Bytes> rows = rst_test_read_all(reader.get());
  ASSERT_EQ(rows.size(), tiff.height);

  const uint32_t bytes = c.bits / 8;
  const uint32_t half = 1u << (c.bits - 1);
  const uint32_t mask = (1u << c.bits) - 1;
  ASSERT_GE(stored.size(), std::size_t{tiff.width} * tiff.height * 3 * bytes);
  ASSERT_EQ(im_raw.size(), std::size_t{tiff.width} * tiff.height * 3 * bytes);
  int worst = 0;
  for (uint32_t y = 0; y < tiff.height; ++y) {
    ASSERT_EQ(rows[y].size(), std::size_t{tiff.width} * 3 * bytes);
    for (uint32_t i = 0; i < tiff.width * 3; ++i) {
      const std::size_t at = (std::size_t{y} * tiff.width * 3 + i) * bytes;
      const uint8_t* s = &stored[at];
      const uint32_t sample = bytes == 1 ? s[0] : big ? (s[0] << 8 | s[1]) : (s[0] | s[1] << 8);
      // Adding half the range modulo the range maps signed to offset codes: at 8 bits a stored a*
      // of -10 is 246, and (246 + 128) & 255 = 118, which is 128 - 10. L* comes first in each
      // triple and stays as it is.
      const uint32_t want = i % 3 == 0 ? sample : (sample + half) & mask;
      const uint8_t* o = &rows[y][i * bytes];
      const uint32_t ours = bytes == 1 ? o[0] : (o[0] | o[1] << 8);  // machine order
      ASSERT_EQ(ours, want) << "row " << y << ", sample " << i;
      const uint8_t* m = &im_raw[at];
      const int theirs = bytes == 1 ? m[0] : (m[0] | m[1] << 8);
      // The stored samples must match exactly, while the difference from ImageMagick is gathered
      // over the whole page and judged once after the loop.
      worst = std::max(worst, std::abs(static_cast<int>(ours) - theirs));
    }
  }
  EXPECT_LE(worst, 1) << "ImageMagick reads the same colours";
  EXPECT_TRUE(reports.errors().empty()) << reports.last_error();
}

INSTANTIATE_TEST_SUITE_P(ImageMagick, CieLabPage,
                         testing::Values(LabCase{8, "LSB"}, LabCase{8, "MSB"}, LabCase{16, "LSB"},
                                         LabCase{16, "MSB"}),
                         [](const testing::TestParamInfo<LabCase>& info) {
                           // Test names may hold only letters, digits and underscores, and must be
                           // unique, as in 16bitMSB.
                           return std::to_string(info.param.bits) + "bit" + info.param.endian;
                         });

}  // namespace
