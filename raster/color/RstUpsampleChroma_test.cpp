/*
 * Compares up-sampled lines with pixels worked out by hand or by a separate per-pixel formula.
 * Each test packs a byte stream of data units into source lines, puts the up-sampling node on top
 * and reads it back, either draining it to the end or line by line when it has to be reset or
 * ended afterwards. A report scope opened before the reads collects the warnings, so a test can
 * also tell whether the data ran out. The remaining checks cover restarting in the middle of a
 * line pair and the inputs and codes that create refuses.
 */
#include "raster/color/RstUpsampleChroma.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "raster/color/ColorTestKit.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A YCbCr source of width x height whose lines, read one after the other,
// carry `stream` (the last one short, the ones after it empty).
RstRead* stream_source(std::uint32_t width, std::uint32_t height, const Bytes& stream) {
  // The header describes full-size pixels, three bytes each, although the stream holds fewer bytes
  // per pixel. Source lines therefore do not line up with rows of units, and the node has to read
  // across their ends.
  const RstHeader h = color_test_header(width, height, 8, 3, RstColorType::ycbcr());
  const std::size_t line = std::size_t{width} * 3;
  Lines lines;
  // Cuts the stream every width x 3 bytes. At width 3, 16 bytes become lines of 9 and 7, so the
  // third unit, bytes 8 to 11, is split between them. A narrow image can give more lines than its
  // height: 4:1:1 at 1 x 2 needs 12 bytes, which is four lines of 3.
  for (std::size_t at = 0; at < stream.size(); at += line)
    lines.emplace_back(stream.begin() + at, stream.begin() + std::min(stream.size(), at + line));
  return color_test_source(h, lines);
}

// Reads `n` lines (line_bytes each) of a node.
Lines read_lines(RstRead* node, unsigned n) {
  // Asks for exactly n lines and does not end the node, so the caller can still reset it and must
  // call end() itself.
  Lines lines;
  for (unsigned i = 0; i < n; ++i) lines.push_back(color_test_read(node));
  return lines;
}

// Counts the reports with this code, because the tests need to know how often a warning came and
// not just that it did.
std::size_t warnings(const RstTestReportScope& reports, int code) {
  const auto all = reports.messages();
  return static_cast<std::size_t>(
      std::count_if(all.begin(), all.end(), [code](const auto& r) { return r.code == code; }));
}

TEST(RstUpsampleChroma, ByteExamples) {
  struct Case {
    const char* name;
    std::uint32_t code, width, height;
    Bytes stream;
    Lines want;
  };
  // In the 4:1:1 case both units, 6 bytes each, sit in the first 12-byte source line, so the
  // second output line must start in the middle of a source line. At width 3 a 4:2:2 line still
  // uses two whole units, 8 bytes, and the luma samples 4 and 8 are dropped.
  const Case cases[] = {
      {"4:2:2",
       RstUpsampleChroma::k422,
       4,
       1,
       {10, 20, 100, 150, 30, 40, 110, 160},
       {{10, 100, 150, 20, 100, 150, 30, 110, 160, 40, 110, 160}}},
      {"4:1:1, the next line from the seventh byte",
       RstUpsampleChroma::k411,
       4,
       2,
       {10, 20, 30, 40, 100, 150, 1, 2, 3, 4, 5, 6},
       {{10, 100, 150, 20, 100, 150, 30, 100, 150, 40, 100, 150},
        {1, 5, 6, 2, 5, 6, 3, 5, 6, 4, 5, 6}}},
      {"4:2:0",
       RstUpsampleChroma::k420,
       2,
       2,
       {10, 20, 30, 40, 100, 150},
       {{10, 100, 150, 20, 100, 150}, {30, 100, 150, 40, 100, 150}}},
      {"4:2:2 at width 3: two units a line, the last pixel dropped",
       RstUpsampleChroma::k422,
       3,
       2,
       {1, 2, 50, 60, 3, 4, 70, 80, 5, 6, 90, 91, 7, 8, 92, 93},
       {{1, 50, 60, 2, 50, 60, 3, 70, 80}, {5, 90, 91, 6, 90, 91, 7, 92, 93}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    RstRead* node = RstUpsampleChroma::create(stream_source(c.width, c.height, c.stream), c.code);
    ASSERT_NE(nullptr, node);
    const RstHeader h(*node);
    EXPECT_EQ(c.width, h.width);
    EXPECT_EQ(c.height, h.height);
    EXPECT_EQ(8u, h.bits_per_sample);
    EXPECT_EQ(3u, h.samples_per_pixel);
    EXPECT_EQ(c.width * 3, node->line_bytes());
    EXPECT_EQ(c.want, color_test_drain(node)) << "as many lines as the height, then the end";
    // A warning here would mean that the node asked for more bytes than the units of the image
    // hold.
    EXPECT_EQ(0u, warnings(reports, 3));
  }
}

// The units of a random image and the pixels they stand for, built pixel by
// pixel: pixel (x, y) takes the luma sample of its place in its unit and the
// unit's chroma.
struct Subsampled {
  Bytes stream;
  Lines pixels;
};

Subsampled random_image(std::uint32_t width, std::uint32_t height, unsigned across, unsigned down,
                        std::uint32_t seed) {
  std::mt19937 rng(seed);
  // Rounds up, since a partly used unit is still stored whole: width 5 with 4 across gives 2
  // units, and the last three luma samples of the second go unused.
  const std::uint32_t units_across = (width + across - 1) / across;
  const std::uint32_t unit_rows = (height + down - 1) / down;
  const unsigned unit_bytes = across * down + 2;
  Subsampled s;
  s.stream.resize(std::size_t{units_across} * unit_rows * unit_bytes);
  for (auto& b : s.stream) b = static_cast<std::uint8_t>(rng());
  for (std::uint32_t y = 0; y < height; ++y) {
    Bytes line;
    for (std::uint32_t x = 0; x < width; ++x) {
      // Units run left to right, then down. For 4:2:0 at width 4 (2 units across, 6 bytes each),
      // pixel (3, 1) lies in unit 1 at byte 6; its luma is at 6 + 1 x 2 + 1 = 9, and its chroma at
      // 10 and 11.
      const std::size_t unit = (std::size_t{y / down} * units_across + x / across) * unit_bytes;
      const std::size_t luma = unit + (y % down) * across + x % across;
      line.push_back(s.stream[luma]);
      line.push_back(s.stream[unit + across * down]);
      line.push_back(s.stream[unit + across * down + 1]);
    }
    s.pixels.push_back(line);
  }
  return s;
}

TEST(RstUpsampleChroma, RandomImagesGiveTheirPerPixelExpansion) {
  struct Case {
    const char* name;
    std::uint32_t code;
    unsigned across, down;
  };
  const Case cases[] = {
      {"4:2:2", RstUpsampleChroma::k422, 2, 1},
      {"4:1:1", RstUpsampleChroma::k411, 4, 1},
      {"4:2:0", RstUpsampleChroma::k420, 2, 2},
  };
  for (const Case& c : cases) {
    // The widths include ones smaller than a unit, exact multiples and ones that leave a partial
    // unit at the right edge.
    for (std::uint32_t width : {1u, 2u, 3u, 5u, 8u, 37u}) {
      for (std::uint32_t height : {2u, 6u, 11u}) {
        if (c.down == 2 && height % 2 != 0) continue;  // pairs of lines
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(width) + "x" +
                     std::to_string(height));
        // The seed depends only on the size, so a failing case gives the same bytes on every run.
        const Subsampled s = random_image(width, height, c.across, c.down, width * 31 + height);
        RstTestReportScope reports;
        RstRead* node = RstUpsampleChroma::create(stream_source(width, height, s.stream), c.code);
        ASSERT_NE(nullptr, node);
        EXPECT_EQ(s.pixels, color_test_drain(node));
        EXPECT_EQ(0u, warnings(reports, 3)) << "the units fill the image";
      }
    }
  }
}

TEST(RstUpsampleChroma, MissingDataReadsAs0xFFWithOneWarning) {
  RstTestReportScope reports;
  // 4:2:2 of width 4 and 3 lines needs 24 bytes; 6 are there.
  RstRead* node = RstUpsampleChroma::create(stream_source(4, 3, {10, 20, 100, 150, 30, 40}),
                                            RstUpsampleChroma::k422);
  ASSERT_NE(nullptr, node);
  // The six bytes end after the luma of the second unit. Its chroma therefore reads as 0xFF, and
  // the two lines after it, 4 pixels of 3 bytes, are 0xFF throughout.
  const Bytes white(12, 0xFF);
  EXPECT_EQ((Lines{{10, 100, 150, 20, 100, 150, 30, 0xFF, 0xFF, 40, 0xFF, 0xFF}, white, white}),
            read_lines(node, 3));
  EXPECT_EQ(1u, warnings(reports, 3));
  EXPECT_TRUE(reports.errors().empty());
  // Reset starts again from the first line, and may warn again.
  node->reset();
  EXPECT_EQ((Bytes{10, 100, 150, 20, 100, 150, 30, 0xFF, 0xFF, 40, 0xFF, 0xFF}),
            color_test_read(node));
  // The count covers the whole scope: one warning from the first pass and one more after the
  // reset, which must also clear the record of having warned.
  EXPECT_EQ(2u, warnings(reports, 3));
  node->end();
}

TEST(RstUpsampleChroma, ResetRestartsTheLinePairs) {
  const Subsampled s = random_image(4, 4, 2, 2, 5);
  RstRead* node = RstUpsampleChroma::create(stream_source(4, 4, s.stream), RstUpsampleChroma::k420);
  ASSERT_NE(nullptr, node);
  EXPECT_EQ(s.pixels[0], color_test_read(node));
  node->reset();
  EXPECT_EQ(s.pixels, read_lines(node, 4));
  EXPECT_TRUE(color_test_read(node).empty()) << "the height has been read";
  node->reset();
  // Skipping one line uses up only half a pair: the next read must give the waiting lower line,
  // and the one after it must come from the second row of units.
  EXPECT_EQ(1u, node->skip(1));
  EXPECT_EQ(s.pixels[1], color_test_read(node));
  EXPECT_EQ(s.pixels[2], color_test_read(node));
  node->end();
}

TEST(RstUpsampleChroma, CodesAndInputs) {
  RstRead* src = stream_source(2, 1, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(src, RstUpsampleChroma::create(src, RstUpsampleChroma::kNone));
  {
    RstTestReportScope reports;
    // Mixes the first half of k411 with the second half of k420, so it matches none of the known
    // codes.
    EXPECT_EQ(nullptr, RstUpsampleChroma::create(src, 0x14401220));
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstUpsampleChroma::create()"));
    // The refused call must leave the source unattached, which is why the test can still end it
    // directly.
    EXPECT_TRUE(src->outputs().empty());
  }
  src->end();

  RstHeader mapped = color_test_header(2, 1, 8, 3, RstColorType::ycbcr(), new RstColormap(8, 3, 4));
  RstHeader coded = color_test_header(2, 1, 8, 3, RstColorType::ycbcr());
  coded.encode_type = RstEncodeType::kJPEG;
  struct Case {
    const char* name;
    RstHeader header;
  };
  const Case cases[] = {
      {"16 bits", color_test_header(2, 1, 16, 3, RstColorType::ycbcr())},
      {"one sample", color_test_header(2, 1, 8, 1, RstColorType::gray())},
      {"colour map", mapped},
      {"coded", coded},
  };
  const auto create = [](RstRead* in) {
    return RstUpsampleChroma::create(in, RstUpsampleChroma::k422);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same header goes through the general create and through a variant's own create, because
    // each must report under its own name.
    color_test_expect_refused(c.header, create, RST_STATUS_BAD_LINK, "RstUpsampleChroma::create()");
    color_test_expect_refused(c.header, RstUpsampleChroma420::create, RST_STATUS_BAD_LINK,
                              "RstUpsampleChroma420::create()");
  }
  // A fresh scope, so that the error found below comes from the null input and not from the bad
  // code tried earlier under the same text.
  RstTestReportScope reports;
  EXPECT_EQ(nullptr, RstUpsampleChroma::create(nullptr, RstUpsampleChroma::k422));
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstUpsampleChroma::create()"));
  EXPECT_EQ(nullptr, RstUpsampleChroma411::create(nullptr));
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstUpsampleChroma411::create()"));
}

}  // namespace
