/*
 * Checks that laying several pages into a grid on one sheet gives the same pixels as doing each
 * step separately. The pixel tests build packed 1-bit pages from fixed seeds, let RstNup::create()
 * combine them, read the result in full and compare it with a sheet on which put() has drawn pages
 * scaled or turned on their own. The refusal tests look at ownership: after a success the test
 * ends just the returned node, while after a failure it still holds the sheet and the sources and
 * must end them itself. RstTestLog counts deletions, and RstTestReportScope collects reported
 * errors.
 */
#include "raster/geometry/RstNup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "raster/codec/RstEncodeRLE.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/geometry/RstRotate90.h"

namespace {

using Lines = std::vector<std::vector<uint8_t>>;
const RstColorType* kInk = RstColorType::gray_reverse();

Lines random_bits(uint32_t width, uint32_t height, uint32_t seed) {
  // The output sequence of mt19937 is fixed by the C++ standard, so a seed gives the same page on
  // each run and platform.
  std::mt19937 random(seed);
  Lines lines(height, std::vector<uint8_t>((width + 7) / 8));
  for (auto& line : lines) {
    for (auto& byte : line) byte = static_cast<uint8_t>(random());
    // Clears the padding after the last pixel: a width of 12 masks the second byte with 0xFF << 4,
    // which keeps 0xF0.
    if (width % 8) line.back() &= static_cast<uint8_t>(0xFF << (8 - width % 8));
  }
  return lines;
}

// Pass a log and a name when a test has to count deletions of this source; the lines are moved
// into it.
RstRead* bits_source(uint32_t width, uint32_t height, Lines lines, RstTestLog* log = nullptr,
                     const std::string& name = "source") {
  RstTestSource::Config config;
  config.header = RstHeader(width, height, 1, 1, 0, kInk);
  config.lines = std::move(lines);
  config.log = log;
  config.name = name;
  return RstTestSource::create(std::move(config));
}

RstRead* blank_sheet(uint32_t width, uint32_t height) {
  return bits_source(width, height, Lines(height, std::vector<uint8_t>((width + 7) / 8, 0)));
}

// Pixel 0 is the highest bit of byte 0. Pixel 10 is in byte 1, shifted right by 5.
int bit(const std::vector<uint8_t>& line, uint32_t x) { return (line[x / 8] >> (7 - x % 8)) & 1; }

// Draws by OR, so it can set bits but not clear them: the target area must still be zero. There is
// no bounds check; the caller keeps x0 + width and y0 + rows inside the sheet.
void put(Lines& sheet, const Lines& image, uint32_t width, uint32_t x0, uint32_t y0) {
  for (uint32_t r = 0; r < image.size(); ++r) {
    for (uint32_t x = 0; x < width; ++x) {
      if (bit(image[r], x))
        sheet[y0 + r][(x0 + x) / 8] |= static_cast<uint8_t>(0x80 >> ((x0 + x) % 8));
    }
  }
}

// The grid cases give -2 and the source cases -3. 17 x 16 makes the 272 cells, and 101 columns on
// a sheet 100 pixels wide leave less than one pixel per cell. An RGB source passes even though the
// sheet has 1 bit.
TEST(RstNup, CheckRefusesLargeGridsSmallSheetsAndOtherFormats) {
  struct Case {
    std::string name;
    int rows, columns;
    uint32_t sheet_width;
    RstHeader source;
    bool run_length;
    int status;
  };
  RstTestReportScope reports;
  RstScale::NearestNeighbor command;
  for (const Case& c : {
           Case{"fits", 2, 2, 100, RstHeader(8, 8, 1, 1, 0, kInk), false, 1},
           Case{"rgb", 2, 2, 100, RstHeader(8, 8, 8, 3, 0, RstColorType::rgb()), false, 1},
           Case{"272 cells", 17, 16, 100, RstHeader(8, 8, 1, 1, 0, kInk), false, -2},
           Case{"no pixel per cell", 1, 101, 100, RstHeader(8, 8, 1, 1, 0, kInk), false, -2},
           Case{"two samples", 1, 1, 100, RstHeader(8, 8, 8, 2, 0, RstColorType::gray()), false,
                -3},
           Case{"run length", 1, 1, 100, RstHeader(8, 8, 1, 1, 0, kInk), true, -3},
           Case{"no pixels", 1, 1, 100, RstHeader(0, 8, 1, 1, 0, kInk), false, -3},
       }) {
    SCOPED_TRACE(c.name);
    RstNupOption option(c.rows, c.columns, nullptr, &command);
    RstRead* sheet = blank_sheet(c.sheet_width, 100);
    RstRead* source = RstTestSource::create(c.source);
    // The encoder takes the place of the source here, so the end() below goes to the encoder.
    if (c.run_length) source = RstEncodeRLE::create(source);
    ASSERT_NE(source, nullptr);
    // The leading null shows that check() passes over an empty cell and still judges the source
    // after it.
    const std::vector<RstRead*> sources = {nullptr, source};
    EXPECT_EQ(RstNup::check(sheet, &sources, &option), c.status);
    sheet->end();
    source->end();
  }
  // check() answers through its status alone; even the refused cases report nothing.
  EXPECT_TRUE(reports.messages().empty());
}

TEST(RstNup, RefusesMissingArgumentsAndLeavesTheSourcesWithTheCaller) {
  RstScale::NearestNeighbor command;
  RstTestLog log;
  RstRead* sheet = blank_sheet(16, 16);
  RstRead* page = bits_source(8, 8, random_bits(8, 8, 1), &log, "page");
  RstRead* wide = RstTestSource::create(RstHeader(8, 8, 8, 2, 0, RstColorType::gray()));
  const std::vector<RstRead*> pages = {page};
  // The good page comes first, so the refusal of the second source must not have used up the
  // first.
  const std::vector<RstRead*> wrong = {page, wide};
  const std::vector<RstRead*> empty;
  struct Case {
    RstRead* sheet;
    const std::vector<RstRead*>* sources;
    int rows;
    int code;
  };
  for (const Case& c :
       {Case{nullptr, &pages, 1, -2}, Case{sheet, nullptr, 1, -2}, Case{sheet, &empty, 1, -2},
        Case{sheet, &pages, 0, -2}, Case{sheet, &wrong, 1, -3}}) {
    // A scope per case, so that an error from an earlier case cannot satisfy this one.
    RstTestReportScope reports;
    EXPECT_EQ(RstNup::create(c.sheet, c.sources, c.rows, 2, nullptr, &command), nullptr);
    EXPECT_TRUE(reports.has_error(c.code, "RstNup::create()"));
  }
  EXPECT_EQ(log.count("page", "deleted"), 0);
  // Reading all 8 lines shows that the refused calls left the page usable, not merely undeleted.
  EXPECT_EQ(rst_test_read_all(page).size(), 8u);
  sheet->end();
  page->end();
  wide->end();
}

TEST(RstNup, FourUpEqualsEachPageScaledAndPastedAlone) {
  RstTestReportScope reports;
  const uint32_t pw = 32, ph = 48, sw = 32, sh = 48;
  std::vector<Lines> pages;
  // A different seed per page makes a swap of two cells visible in the comparison.
  for (uint32_t k = 0; k < 4; ++k) pages.push_back(random_bits(pw, ph, 40 + k));
  std::vector<RstRead*> sources;
  for (const Lines& p : pages) sources.push_back(bits_source(pw, ph, p));
  RstScale::NearestNeighbor command;
  RstNupSpacing spacing;
  // With no margins or gaps the 32 x 48 sheet splits into four cells of exactly 16 x 24, half the
  // page size in both directions.
  RstNupOption::init_spacing(&spacing, 0, 0, 0, 0, 0, 0);
  RstRead* node = RstNup::create(blank_sheet(sw, sh), &sources, 2, 2, &spacing, &command);
  ASSERT_NE(node, nullptr);
  const Lines out = rst_test_read_all(node);
  node->end();

  Lines want(sh, std::vector<uint8_t>(sw / 8, 0));
  for (uint32_t k = 0; k < 4; ++k) {
    RstScale::NearestNeighbor alone;
    RstRead* scaled = alone.make(bits_source(pw, ph, pages[k]), 16, 24);
    ASSERT_NE(scaled, nullptr);
    // Cells fill row by row: page 3 lands at x = 16 * (3 % 2) = 16 and y = 24 * (3 / 2) = 24.
    put(want, rst_test_read_all(scaled), 16, 16 * (k % 2), 24 * (k / 2));
    scaled->end();
  }
  EXPECT_EQ(out, want);
  EXPECT_TRUE(reports.errors().empty());
}

TEST(RstNup, TurnedCellsEqualEachPageRotatedAndPastedAlone) {
  RstTestReportScope reports;
  // Portrait pages in landscape cells of one row: layout mode 2 turns them
  // 270 degrees, and at their cell's size they are not scaled.
  std::vector<Lines> pages = {random_bits(24, 32, 7), random_bits(24, 32, 8)};
  std::vector<RstRead*> sources = {bits_source(24, 32, pages[0]), bits_source(24, 32, pages[1])};
  RstScale::NearestNeighbor command;
  RstNupOption option(1, 2, nullptr, &command);
  option.layout_mode = 2;
  RstRead* node = RstNup::create(blank_sheet(64, 24), &sources, &option);
  ASSERT_NE(node, nullptr);
  const Lines out = rst_test_read_all(node);
  node->end();
  Lines want(24, std::vector<uint8_t>(8, 0));
  for (uint32_t k = 0; k < 2; ++k) {
    RstRead* turned = RstRotate90::create(bits_source(24, 32, pages[k]), 270, false);
    ASSERT_NE(turned, nullptr);
    // A 24 x 32 page turned by 270 degrees is 32 x 24, so the second one starts at x = 32 and ends
    // at the sheet's edge, 64.
    put(want, rst_test_read_all(turned), 32, 32 * k, 0);
    turned->end();
  }
  EXPECT_EQ(out, want);
  EXPECT_TRUE(reports.errors().empty());
}

TEST(RstNup, NullSourcesStayBlankAndSourcesBeyondTheCellsAreEnded) {
  RstTestReportScope reports;
  RstTestLog log;
  const Lines page = random_bits(16, 16, 3);
  // Three sources for two cells: the first is drawn, the null leaves its cell blank and the third
  // has no cell.
  std::vector<RstRead*> sources = {bits_source(16, 16, page), nullptr,
                                   bits_source(16, 16, page, &log, "third")};
  RstScale::NearestNeighbor command;
  RstRead* node = RstNup::create(blank_sheet(32, 16), &sources, 1, 2, nullptr, &command);
  ASSERT_NE(node, nullptr);
  // Checked before any line is read: the surplus source is ended by the create itself, not by the
  // node's end().
  EXPECT_EQ(log.count("third", "deleted"), 1);
  const Lines out = rst_test_read_all(node);
  node->end();
  Lines want(16, std::vector<uint8_t>(4, 0));
  // The page already has the cell's 16 x 16 size, so it appears unscaled in the left half and the
  // right half stays zero.
  put(want, page, 16, 0, 0);
  EXPECT_EQ(out, want);
  EXPECT_TRUE(reports.errors().empty());
}

TEST(RstNup, RgbSourcesOnAOneBitSheetGiveAnRgbSheet) {
  RstTestReportScope reports;
  std::vector<RstRead*> sources = {
      RstTestSource::create(RstHeader(8, 8, 8, 3, 0, RstColorType::rgb())),
      RstTestSource::create(RstHeader(8, 8, 8, 3, 0, RstColorType::rgb()))};
  RstScale::NearestNeighbor command;
  RstRead* node = RstNup::create(blank_sheet(16, 8), &sources, 1, 2, nullptr, &command);
  ASSERT_NE(node, nullptr);
  // The sheet takes the format of the pages, not the reverse; a 1-bit result would lose their
  // colour.
  const RstHeader h(*node);
  EXPECT_EQ(h.bits_per_sample, 8u);
  EXPECT_EQ(h.samples_per_pixel, 3u);
  EXPECT_EQ(h.color_type, RstColorType::rgb());
  EXPECT_EQ(rst_test_read_all(node).size(), 8u);
  node->end();
  EXPECT_TRUE(reports.errors().empty());
}

}  // namespace

namespace {

TEST(RstNup, AFailedPasteEndsItsStagesAndLeavesTheSourcesWithTheCaller) {
  RstTestReportScope reports;
  RstTestLog log;
  // Without conforming, an RGB page cannot be pasted on a 1-bit sheet; the
  // page has been scaled by then.
  RstTestSource::Config config;
  config.header = RstHeader(16, 16, 8, 3, 0, RstColorType::rgb());
  config.lines = RstTestSource::pattern_lines(config.header, 5);
  config.log = &log;
  config.name = "page";
  RstRead* page = RstTestSource::create(config);
  RstRead* sheet = blank_sheet(16, 16);
  std::vector<RstRead*> sources = {page};
  RstScale::NearestNeighbor command;
  // Cells of 8 x 8 for a 16 x 16 page force a scaling stage before the paste is refused.
  RstNupOption option(2, 2, nullptr, &command);
  option.conform_mode = 2;
  EXPECT_EQ(RstNup::create(sheet, &sources, &option), nullptr);
  EXPECT_FALSE(reports.errors().empty());
  EXPECT_EQ(log.count("page", "deleted"), 0);
  // The page still delivers its lines from the first one on, so the abandoned stages consumed none
  // of them.
  EXPECT_EQ(rst_test_read_all(page), config.lines);
  EXPECT_EQ(rst_test_read_all(sheet).size(), 16u);
  page->end();
  sheet->end();
}

}  // namespace
