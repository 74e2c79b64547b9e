// Unpacking of 16-bit pixels: channel widths, the masks it takes, and the
// lines it sizes from its input.
#include "raster/pixelops/RstUnpackPixel16To24.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "raster/core/RstColorType.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/pixelops/testing/PixelTestLines.h"

namespace {

// Three 5-bit samples make 15 bits a pixel: 3 pixels are 45 bits, rounded up to 6 bytes, just what
// three words need. At 8 pixels it would be 15 bytes against 16, so a line sized from this header
// must stay below that width.
RstHeader words(std::uint32_t width, std::uint32_t height = 1) {
  return RstHeader(width, height, 5, 3, RstEncodeType::kRaw, RstColorType::rgb());
}

// Low byte first, as the packed lines hold them.
std::vector<std::uint8_t> packed(const std::vector<std::uint16_t>& pixels) {
  // 0x0421 becomes 0x21, 0x04; the cast cuts the word to its low byte and the shift brings the
  // high byte down.
  std::vector<std::uint8_t> line;
  for (std::uint16_t w : pixels) {
    line.push_back(static_cast<std::uint8_t>(w));
    line.push_back(static_cast<std::uint8_t>(w >> 8));
  }
  return line;
}

TEST(RstUnpackPixel16To24, ChannelsLandInTheHighBitsOfTheirByte) {
  struct Case {
    const char* name;
    std::uint16_t r, g, b;
    std::vector<std::uint16_t> pixels;
    std::vector<std::uint8_t> want;
  };
  // In 5-5-5, 0x0421 has a 1 in each channel, which lands at 1 << 3 = 8, and 0x8000 lies outside
  // all masks and gives 0. For the mask 0x0FF0, 0xABCD takes 0xB0 from its high byte and 0x0C from
  // its low byte, together 0xBC.
  const Case cases[] = {
      {"5-5-5",
       0x7C00,
       0x03E0,
       0x001F,
       {0x7FFF, 0x0421, 0x7C00, 0x8000},
       {248, 248, 248, 8, 8, 8, 248, 0, 0, 0, 0, 0}},
      {"5-6-5",
       0xF800,
       0x07E0,
       0x001F,
       {0xFFFF, 0x0821, 0x07E0},
       {248, 252, 248, 8, 4, 8, 0, 252, 0}},
      {"8-bit channels across the bytes",
       0x0FF0,
       0xF000,
       0x000F,
       {0xABCD, 0x1234},
       {0xBC, 0xA0, 0xD0, 0x23, 0x10, 0x40}},
      {"a zero mask gives 0", 0x7C00, 0x0000, 0x001F, {0x7FFF}, {248, 0, 248}},
      {"one-bit channels", 0x8000, 0x0100, 0x0001, {0x8101, 0x0100}, {128, 128, 128, 0, 128, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto width = static_cast<std::uint32_t>(c.pixels.size());
    RstRead* node = RstUnpackPixel16To24::create(
        pixel_test_source(words(width), {packed(c.pixels)}), c.r, c.g, c.b);
    ASSERT_NE(nullptr, node);
    const RstHeader out(*node);
    EXPECT_EQ(8u, out.bits_per_sample);
    EXPECT_EQ(3u, out.samples_per_pixel);
    EXPECT_EQ(RstColorType::rgb(), out.color_type);
    EXPECT_EQ(3 * width, node->line_bytes());
    EXPECT_EQ((Lines{c.want}), pixel_test_drain(node));
  }
}

TEST(RstUnpackPixel16To24, RefusesMasksAndInputsItCannotUnpack) {
  RstHeader coded = words(2);
  coded.encode_type = RstEncodeType::kPackBits;
  struct Case {
    const char* name;
    RstHeader header;
    unsigned line_bytes;
    std::uint16_t r, g, b;
    int code;
  };
  // The masks 0x7C01, 0x03E1 and 0x001F share bit 0. 0x8080 has only two bits set, but they span
  // bits 7 to 15, which is 9, and it is the span that counts. Four pixels need 8 bytes, so a line
  // size of 7 is refused.
  const Case cases[] = {
      {"a bit in all three masks", words(2), 0, 0x7C01, 0x03E1, 0x001F, RST_STATUS_BAD_ARGUMENT},
      {"a mask of 9 bits", words(2), 0, 0xFF80, 0x0070, 0x000F, RST_STATUS_BAD_ARGUMENT},
      {"a mask spanning 9 bits with gaps", words(2), 0, 0x8080, 0x0000, 0x001F,
       RST_STATUS_BAD_ARGUMENT},
      {"one sample", RstHeader(2, 1, 16, 1, RstEncodeType::kRaw, RstColorType::gray()), 0, 0x7C00,
       0x03E0, 0x001F, RST_STATUS_BAD_LINK},
      {"coded lines", coded, 0, 0x7C00, 0x03E0, 0x001F, RST_STATUS_BAD_LINK},
      {"a line shorter than two bytes a pixel",
       RstHeader(2, 1, 1, 3, RstEncodeType::kRaw, RstColorType::rgb()), 0, 0x7C00, 0x03E0, 0x001F,
       RST_STATUS_BAD_LINK},
      {"a line size short of the width", words(4), 7, 0x7C00, 0x03E0, 0x001F, RST_STATUS_BAD_LINK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    RstRead* src = pixel_test_source(c.header, {}, c.line_bytes);
    EXPECT_EQ(nullptr, RstUnpackPixel16To24::create(src, c.r, c.g, c.b));
    EXPECT_TRUE(reports.has_error(c.code, "RstUnpackPixel16To24::create"));
    EXPECT_EQ(1u, reports.errors().size());
    // A refused input must be left with no output attached, so that the caller can still end it on
    // its own.
    EXPECT_TRUE(src->outputs().empty());
    src->end();
  }
  // The null input stands apart from the table because every row there builds a source.
  RstTestReportScope reports;
  EXPECT_EQ(nullptr, RstUnpackPixel16To24::create(nullptr, 0x7C00, 0x03E0, 0x001F));
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstUnpackPixel16To24::create"));
}

TEST(RstUnpackPixel16To24, PaddedInputLinesAreReadWholeAndThePadIgnored) {
  // Rows padded to 8 bytes (as stored rows of a 3-pixel bitmap are): the
  // stage takes the input's whole line and unpacks the first three words.
  std::vector<std::uint8_t> row = packed({0x7FFF, 0x0000, 0x0421});
  // If the stage unpacked a fourth word, 0xEEEE would give a non-zero pixel. The pad still has to
  // be read, as read() returns 0 unless the input delivers its full 8 bytes.
  row.push_back(0xEE);
  row.push_back(0xEE);
  RstRead* node = RstUnpackPixel16To24::create(pixel_test_source(words(3, 2), {row, row}, 8),
                                               0x7C00, 0x03E0, 0x001F);
  ASSERT_NE(nullptr, node);
  const std::vector<std::uint8_t> want = {248, 248, 248, 0, 0, 0, 8, 8, 8};
  EXPECT_EQ((Lines{want, want}), pixel_test_drain(node));
}

TEST(RstUnpackPixel16To24, ShortReadEndsTheImageAndSkipAndResetReachTheInput) {
  RstTestLog log;
  const std::vector<std::uint8_t> a = packed({0x7FFF, 0x0421});
  const std::vector<std::uint8_t> b = packed({0x0421, 0x7FFF});
  // The last row has 3 bytes where the input's line size is 4, so read() finds a different count
  // and returns 0.
  RstRead* node = RstUnpackPixel16To24::create(
      pixel_test_source(words(2, 4), {a, b, a, std::vector<std::uint8_t>(3, 0)}, 0, &log), 0x7C00,
      0x03E0, 0x001F);
  ASSERT_NE(nullptr, node);
  std::vector<std::uint8_t> line(node->line_bytes());
  // Skipping moves past row `a`, so the next line read is `b`, whose first pixel is the dark one.
  EXPECT_EQ(1u, node->skip(1));
  ASSERT_EQ(6u, node->read(line.data()));
  EXPECT_EQ((std::vector<std::uint8_t>{8, 8, 8, 248, 248, 248}), line);
  EXPECT_EQ(6u, node->read(line.data()));
  EXPECT_EQ(0u, node->read(line.data())) << "the fourth line is short";
  node->reset();
  ASSERT_EQ(6u, node->read(line.data()));
  EXPECT_EQ((std::vector<std::uint8_t>{248, 248, 248, 8, 8, 8}), line);
  // Each call reaches the source exactly once: the stage passes skip and reset straight on and
  // keeps no row position of its own.
  EXPECT_EQ(1, log.count("source", "reset"));
  EXPECT_EQ(1, log.count("source", "skip"));
  node->end();
}

TEST(RstUnpackPixel16To24, MaskShiftAndSpan) {
  struct Case {
    std::uint16_t mask;
    std::uint32_t shift, span;
  };
  // 0x8001 has only its two end bits set and still spans 15 - 0 + 1 = 16. The zero mask is a case
  // of its own because counting the trailing zeros of 0 is undefined for the builtin.
  const Case cases[] = {{0x7C00, 10, 5}, {0x07E0, 5, 6},  {0x001F, 0, 5},
                        {0x0000, 16, 0}, {0x8001, 0, 16}, {0x0100, 8, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(c.shift, RstUnpackPixel16To24::mask_shift(c.mask));
    EXPECT_EQ(c.span, RstUnpackPixel16To24::mask_span(c.mask));
  }
}

}  // namespace
