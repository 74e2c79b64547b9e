// The decoder against djpeg on streams cjpeg and jpegtran make from seeded
// pictures: every sampling, restart intervals, progressive scans and sizes
// from 1 x 1 to an A4 page at 300 dpi; reduced sizes; direct RGB.
#include "raster/jpeg/codec/JPEGDecoder.h"

#include <gtest/gtest.h>

#include <cmath>

#include "raster/jpeg/codec/testing/JPEGTestSupport.h"

namespace {

// One stream to make and compare. The cjpeg and jpegtran strings are the command options, and name
// becomes the test's suffix.
struct OracleCase {
  std::string name;
  uint32_t width;
  uint32_t height;
  uint32_t channels;
  std::string cjpeg;
  std::string jpegtran;  // empty: none
};

std::string PrintCase(const testing::TestParamInfo<OracleCase>& info) { return info.param.name; }

class JPEGDecoderOracle : public testing::TestWithParam<OracleCase> {
 protected:
  TempDir dir_;
};

// Our samples equal djpeg's (fast transform, plain upsampling) within 1 on at
// least 99.9% of the samples and within 4 on all.
TEST_P(JPEGDecoderOracle, EqualsDjpegWithinOne) {
  const OracleCase& c = GetParam();
  // The seed depends on the width, so different widths get different pictures while each run
  // repeats the same ones.
  const RstTestPnm image = jpeg_test_photo(c.width, c.height, c.channels, 7 + c.width);
  Bytes stream = jpeg_test_cjpeg(image, c.cjpeg, dir_);
  ASSERT_FALSE(stream.empty()) << "cjpeg " << c.cjpeg;
  if (!c.jpegtran.empty()) {
    stream = jpeg_test_jpegtran(stream, c.jpegtran, dir_);
    ASSERT_FALSE(stream.empty()) << "jpegtran " << c.jpegtran;
  }
  // The oracle gets the stream marked as stored components, so djpeg leaves out its colour
  // conversion and both sides compare YCbCr samples.
  const auto oracle =
      jpeg_test_djpeg(jpeg_test_as_stored_components(stream), "-dct fast -nosmooth", dir_);
  ASSERT_TRUE(oracle.has_value());
  const JPEGDecodeResult ours = jpeg_test_decode(stream);
  ASSERT_GT(ours.create_status, 0);
  EXPECT_EQ(ours.header.width, c.width);
  EXPECT_EQ(ours.header.height, c.height);
  EXPECT_EQ(ours.header.format, c.channels == 1 ? 0x00080048u : 0x00180028u);
  // Status 3, a row that ended early, fails here as well: a whole stream has to decode without
  // lost blocks.
  for (int32_t s : ours.line_status) ASSERT_EQ(s, 1);
  const Bytes theirs = jpeg_test_samples(*oracle);
  ASSERT_EQ(ours.pixels.size(), theirs.size());
  const JPEGDiff d = jpeg_test_diff(ours.pixels, theirs);
  // The allowance is a whole-number division. A 101 x 51 colour picture has 15453 samples, of
  // which 15 may be off by more than 1; the 1 x 1 picture has 3, and none may.
  EXPECT_GE(d.within1, d.samples - d.samples / 1000) << "samples " << d.samples;
  EXPECT_LE(d.max, 4);
}

// 101 x 51 is a multiple of neither 8 nor 16, so the right and bottom MCUs are partly outside the
// picture: 4:2:0 needs 7 MCUs across and 4 down. A plain -restart number counts MCU rows and one
// with B counts MCUs, so the cases place markers both at row ends and inside rows.
const OracleCase kOracleCases[] = {
    {"grey", 101, 51, 1, "-grayscale -quality 83", ""},
    {"s444", 101, 51, 3, "-sample 1x1 -quality 83", ""},
    {"s422", 101, 51, 3, "-sample 2x1 -quality 83", ""},
    {"s420", 101, 51, 3, "-sample 2x2 -quality 83", ""},
    {"s411", 101, 51, 3, "-sample 4x1 -quality 83", ""},
    {"s420_1x1", 1, 1, 3, "-sample 2x2", ""},
    {"s420_7x9", 7, 9, 3, "-sample 2x2", ""},
    {"grey_7x9", 7, 9, 1, "-grayscale", ""},
    {"s411_7x9", 7, 9, 3, "-sample 4x1", ""},
    {"restart1", 101, 51, 3, "-sample 2x2 -restart 1", ""},
    {"restart4", 101, 51, 3, "-sample 2x1 -restart 4", ""},
    {"restart_4_blocks", 101, 51, 3, "-sample 2x2 -restart 4B", ""},
    {"grey_restart1", 101, 51, 1, "-grayscale -restart 1", ""},
    {"progressive420", 101, 51, 3, "-sample 2x2 -progressive", ""},
    {"progressive444", 101, 51, 3, "-sample 1x1 -progressive", ""},
    {"progressive_grey", 101, 51, 1, "-grayscale -progressive", ""},
    {"progressive_7x9", 7, 9, 3, "-sample 2x2 -progressive", ""},
    {"progressive_restart", 101, 51, 3, "-sample 2x1 -progressive -restart 1", ""},
    {"jpegtran_progressive411", 101, 51, 3, "-sample 4x1", "-progressive"},
    {"jpegtran_progressive_1x1", 1, 1, 1, "-grayscale", "-progressive"},
    {"jpegtran_restart", 101, 51, 3, "-sample 2x2", "-restart 2B"},
    {"a4_150dpi_420", 1241, 1755, 3, "-sample 2x2 -quality 83", ""},
    {"a4_150dpi_progressive", 1241, 1755, 3, "-sample 2x2 -quality 83 -progressive", ""},
};

INSTANTIATE_TEST_SUITE_P(Streams, JPEGDecoderOracle, testing::ValuesIn(kOracleCases), PrintCase);

// The comparison catches a real fault: one block displaced fails it.
TEST(JPEGDecoderOracleCheck, ShiftedBlockFails) {
  TempDir dir;
  const Bytes stream = jpeg_test_cjpeg(jpeg_test_photo(64, 64, 1, 3), "-grayscale", dir);
  const auto oracle = jpeg_test_djpeg(stream, "-dct fast -nosmooth", dir);
  ASSERT_TRUE(oracle.has_value());
  JPEGDecodeResult ours = jpeg_test_decode(stream);
  // Has to stop the test on a wrong size, because the loop below indexes the pixels as 64 samples
  // a line.
  ASSERT_EQ(ours.pixels.size(), 64u * 64u);
  // Block (1, 1) takes the samples of the block two to its right.
  for (int y = 8; y < 16; ++y) {
    // Columns 8 to 15 are overwritten from columns 24 to 31 of the same lines, which stay inside
    // the picture.
    for (int x = 8; x < 16; ++x) ours.pixels[y * 64 + x] = ours.pixels[y * 64 + x + 16];
  }
  const JPEGDiff d = jpeg_test_diff(ours.pixels, jpeg_test_samples(*oracle));
  // This is the exact opposite of the two limits in EqualsDjpegWithinOne. Of 4096 samples 4 may
  // miss, while the moved block touches 64.
  EXPECT_TRUE(d.max > 4 || d.within1 < d.samples - d.samples / 1000);
}

// Peak signal-to-noise ratio in decibels over the top left w x h pixels. Each picture has its own
// line width, so two sizes that differ by a column can be compared. A mean squared error of 1
// gives about 48 dB; identical pictures return 99, which avoids dividing by zero.
double psnr(const Bytes& a, uint32_t aw, const Bytes& b, uint32_t bw, uint32_t w, uint32_t h,
            uint32_t channels) {
  double se = 0;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t i = 0; i < w * channels; ++i) {
      const double e =
          static_cast<double>(a[size_t{y} * aw * channels + i]) - b[size_t{y} * bw * channels + i];
      se += e * e;
    }
  }
  const double mse = se / (static_cast<double>(w) * h * channels);
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// out_width and out_height are written out instead of computed, so the rounding itself is tested:
// 101 / 4 = 25.25 gives 25, 51 / 4 = 12.75 gives 13, and 4 / 8 = 0.5 gives 1.
struct ScaleCase {
  std::string name;
  uint32_t width, height, channels;
  std::string cjpeg;
  int scale;
  uint32_t out_width, out_height;
};

std::string PrintScale(const testing::TestParamInfo<ScaleCase>& info) { return info.param.name; }

class JPEGDecoderScale : public testing::TestWithParam<ScaleCase> {};

// Reduced sizes come out at the width and height divided by the scale,
// rounded to nearest, and look like djpeg's reduced decoding (4:1:1 chroma is
// reduced by averaging rows, where djpeg scales the transform: 28 dB).
TEST_P(JPEGDecoderScale, MatchesDjpegScale) {
  const ScaleCase& c = GetParam();
  TempDir dir;
  const Bytes stream =
      jpeg_test_cjpeg(jpeg_test_photo(c.width, c.height, c.channels, 11), c.cjpeg, dir);
  ASSERT_FALSE(stream.empty());
  JPEGDecodeOptions o;
  o.scale = c.scale;
  const JPEGDecodeResult ours = jpeg_test_decode(stream, o);
  ASSERT_GT(ours.create_status, 0);
  EXPECT_EQ(ours.header.width, c.out_width);
  EXPECT_EQ(ours.header.height, c.out_height);
  const auto oracle = jpeg_test_djpeg(jpeg_test_as_stored_components(stream),
                                      "-nosmooth -scale 1/" + std::to_string(c.scale), dir);
  ASSERT_TRUE(oracle.has_value());
  // djpeg rounds reduced sizes up, so it gives 26 columns for 101 at 1/4 where this decoder gives
  // 25. The comparison covers the part both have.
  const uint32_t w = std::min(oracle->width, ours.header.width);
  const uint32_t h = std::min(oracle->height, ours.header.height);
  // The limit of 27 dB corresponds to a mean squared error of about 130, or a typical difference
  // of 11 levels.
  EXPECT_GT(psnr(ours.pixels, ours.header.width, jpeg_test_samples(*oracle), oracle->width, w, h,
                 c.channels),
            27.0);
}

const ScaleCase kScaleCases[] = {
    {"grey_2", 101, 51, 1, "-grayscale", 2, 51, 26},
    {"grey_8_4x4", 4, 4, 1, "-grayscale", 8, 1, 1},
    {"s420_2", 101, 51, 3, "-sample 2x2", 2, 51, 26},
    {"s420_4", 101, 51, 3, "-sample 2x2", 4, 25, 13},
    {"s420_8", 101, 51, 3, "-sample 2x2", 8, 13, 6},
    {"s444_4", 101, 51, 3, "-sample 1x1", 4, 25, 13},
    {"s422_2", 101, 51, 3, "-sample 2x1", 2, 51, 26},
    {"s422_8", 101, 51, 3, "-sample 2x1", 8, 13, 6},
    {"s411_2", 101, 51, 3, "-sample 4x1", 2, 51, 26},
    {"s411_4", 101, 51, 3, "-sample 4x1", 4, 25, 13},
    {"s411_8", 101, 51, 3, "-sample 4x1", 8, 13, 6},
};

INSTANTIATE_TEST_SUITE_P(Scales, JPEGDecoderScale, testing::ValuesIn(kScaleCases), PrintScale);

// Direct RGB output against djpeg's own colour conversion of the same stream.
TEST(JPEGDecoderRGB, DirectRGBNearDjpeg) {
  // These are the samplings that create sends to the direct RGB row decoder; 4x1 would come out as
  // YCbCr.
  for (const char* sampling : {"1x1", "2x1", "2x2"}) {
    SCOPED_TRACE(sampling);
    TempDir dir;
    const Bytes stream =
        jpeg_test_cjpeg(jpeg_test_photo(101, 51, 3, 5), std::string("-sample ") + sampling, dir);
    JPEGDecodeOptions o;
    o.rgb = 1;
    const JPEGDecodeResult ours = jpeg_test_decode(stream, o);
    ASSERT_GT(ours.create_status, 0);
    // Code 0x08 proves that the direct path was taken, since a decoder that fell back to
    // sequential_row would report 0x28.
    EXPECT_EQ(ours.header.format, 0x00180008u);
    // Unlike the tests above, the stream goes to djpeg as it is, so that djpeg converts to RGB
    // too.
    const auto oracle = jpeg_test_djpeg(stream, "-dct fast -nosmooth", dir);
    ASSERT_TRUE(oracle.has_value());
    const JPEGDiff d = jpeg_test_diff(ours.pixels, jpeg_test_samples(*oracle));
    EXPECT_EQ(d.samples, size_t{101} * 51 * 3);
    // The conversion runs on coefficients, before the transform's rounding.
    EXPECT_GE(d.within1, d.samples * 90 / 100);
    EXPECT_LE(d.max, 4);
  }
}

}  // namespace
