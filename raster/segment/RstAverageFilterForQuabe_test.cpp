// The stroke extractor's box mean: against a brute-force mean over the part
// of the window inside the image, on random images and windows; flat pages,
// corners, windows far larger than the image, skips and resets, the 1 x 1
// window and refusals.
#include "raster/segment/RstAverageFilterForQuabe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "raster/core/RstColorType.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"

namespace {

using Image = std::vector<std::vector<uint8_t>>;

// The header's size comes from the row count and the first row, so `rows` needs at least one row
// and all rows the same length.
RstTestSource* gray_source(const Image& rows, RstTestLog* log = nullptr) {
  RstTestSource::Config config;
  config.header =
      RstHeader(static_cast<uint32_t>(rows[0].size()), static_cast<uint32_t>(rows.size()), 8, 1,
                RstEncodeType::kRaw, RstColorType::gray());
  config.lines = rows;
  config.log = log;
  return RstTestSource::create(std::move(config));
}

// The mean of the window pixels inside the image, rounded half up.
Image brute_mean(const Image& in, uint32_t ww, uint32_t wh) {
  const int64_t h = static_cast<int64_t>(in.size());
  const int64_t w = static_cast<int64_t>(in[0].size());
  Image out(in.size(), std::vector<uint8_t>(in[0].size()));
  for (int64_t y = 0; y < h; ++y) {
    for (int64_t x = 0; x < w; ++x) {
      uint64_t s = 0, n = 0;
      // Signed, as the window may start before the image: a width of 4 at x = 0 gives left = -2
      // and covers columns -2 to 1, of which the loops below visit 0 and 1.
      const int64_t top = y - wh / 2, left = x - ww / 2;
      for (int64_t j = std::max<int64_t>(top, 0); j < std::min<int64_t>(top + wh, h); ++j) {
        for (int64_t i = std::max<int64_t>(left, 0); i < std::min<int64_t>(left + ww, w); ++i) {
          s += in[j][i];
          ++n;
        }
      }
      // n is at least 1 for a window of one pixel or more, because the window of (x, y) contains
      // (x, y) itself.
      out[y][x] = static_cast<uint8_t>((s + n / 2) / n);
    }
  }
  return out;
}

Image random_image(uint32_t w, uint32_t h, uint32_t seed) {
  // The generator starts from the given seed, so a failing case shows the same picture on the next
  // run.
  std::mt19937 rng(seed);
  Image rows(h, std::vector<uint8_t>(w));
  for (auto& row : rows)
    for (auto& p : row) p = static_cast<uint8_t>(rng());
  return rows;
}

Image mean_of(const Image& in, const RstFilterWindow& window) {
  RstRead* node = RstAverageFilterForQuabe::create(gray_source(in), window);
  EXPECT_NE(node, nullptr);
  // The empty image makes the caller's comparison fail, where reading through a null node would
  // crash the test run.
  if (!node) return {};
  Image out = rst_test_read_all(node);
  node->end();
  return out;
}

struct MeanCase {
  uint32_t width, height;  // image
  RstFilterWindow window;  // its origin is not used
};

// Several windows carry an origin away from their centre, such as 7 x 2 with origin (6, 1).
// brute_mean() gets the width and height alone, so equality also shows that the origin has no
// effect. The sizes mix odd and even sides, single rows and columns, and windows larger than the
// image, where rows or columns may never leave the sums.
TEST(RstAverageFilterForQuabe, EqualsTheMeanOverTheWindowInsideTheImage) {
  RstTestReportScope reports;
  const MeanCase cases[] = {
      {23, 17, {3, 3, 1, 1}},     {23, 17, {5, 5, 2, 2}},     {23, 17, {4, 4, 2, 2}},
      {23, 17, {2, 6, 0, 0}},     {23, 17, {7, 2, 6, 1}},     {23, 17, {1, 9, 0, 4}},
      {23, 17, {9, 1, 4, 0}},     {23, 17, {31, 31, 15, 15}}, {23, 17, {40, 3, 0, 0}},
      {1, 1, {151, 151, 75, 75}}, {5, 40, {6, 11, 0, 0}},     {64, 3, {121, 121, 60, 60}},
  };
  uint32_t seed = 1;
  for (const MeanCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " window " +
                 std::to_string(c.window.width) + "x" + std::to_string(c.window.height));
    const Image in = random_image(c.width, c.height, seed++);
    EXPECT_EQ(mean_of(in, c.window), brute_mean(in, c.window.width, c.window.height));
  }
  EXPECT_EQ(reports.last_error(), 1);
}

// Over n pixels of 200 the result is (200n + n / 2) / n = 200 whatever n is, so a border that
// differs means that pixels outside were counted. With side 3 a corner has 4 pixels inside: 802 /
// 4 = 200, whereas dividing by 9 would give 89. Side 121 covers the whole page from every pixel.
TEST(RstAverageFilterForQuabe, FlatPageStaysFlatUpToTheBorders) {
  const Image flat(30, std::vector<uint8_t>(41, 200));
  for (uint32_t side : {2u, 3u, 15u, 121u}) {
    SCOPED_TRACE(side);
    EXPECT_EQ(mean_of(flat, {side, side, side / 2, side / 2}), flat);
  }
}

// The expected 26 tells the rules apart: cutting off the fraction would give 25, dividing by all
// nine window pixels 11, and repeating the edge pixels 20.
TEST(RstAverageFilterForQuabe, CornerMeanCountsTheFourPixelsInside) {
  const Image in = {{10, 21, 0}, {30, 42, 0}, {0, 0, 0}};
  // (10 + 21 + 30 + 42 + 2) / 4 = 26.
  EXPECT_EQ(mean_of(in, {3, 3, 1, 1})[0][0], 26);
}

TEST(RstAverageFilterForQuabe, SkipAndResetKeepTheSumsInStep) {
  const Image in = random_image(19, 25, 77);
  const Image expected = brute_mean(in, 7, 5);
  RstRead* node = RstAverageFilterForQuabe::create(gray_source(in), {7, 5, 3, 2});
  ASSERT_NE(node, nullptr);
  std::vector<uint8_t> line(19);
  // Six rows are enough for rows to leave the sums as well as enter. With two window rows above
  // the centre, row 0 leaves at output row 3; the read of row 6 then drops row 3 and adds row 8,
  // so a slip during the skip shows in its values.
  EXPECT_EQ(node->skip(6), 6u);
  ASSERT_EQ(node->read(line.data()), 19u);
  EXPECT_EQ(line, expected[6]);
  // The reset comes in mid-image, with sums of rows 4 to 8 in hand; they must be rebuilt from row
  // 0 for the full read to match.
  node->reset();
  EXPECT_EQ(rst_test_read_all(node), expected);
  // All 25 rows have been read, so there is nothing left to pass over.
  EXPECT_EQ(node->skip(3), 0u);
  node->end();
}

// The 1-bit source would be refused for any larger window; create() returns it before it looks at
// the format. As the result is the source itself, one end() call serves for both.
TEST(RstAverageFilterForQuabe, OneByOneWindowReturnsTheInputWhateverItsFormat) {
  RstTestReportScope reports;
  RstTestSource* source = RstTestSource::create(
      RstHeader(9, 4, 1, 1, RstEncodeType::kRaw, RstColorType::gray_reverse()));
  EXPECT_EQ(RstAverageFilterForQuabe::create(source, {1, 1, 0, 0}), source);
  source->end();
  EXPECT_EQ(reports.last_error(), 1);
}

// Each case breaks one rule, so the expected code can only come from that check. A refused input
// stays with the caller: nothing may have been deleted when create() returns null, and the test
// ends the source itself.
TEST(RstAverageFilterForQuabe, Refusals) {
  struct Refusal {
    const char* name;
    RstHeader header;
    RstFilterWindow window;
    int code;
  };
  const RstHeader gray(9, 4, 8, 1, RstEncodeType::kRaw, RstColorType::gray());
  const Refusal refusals[] = {
      {"no pixels", gray, {0, 3, 0, 1}, RST_STATUS_BAD_ARGUMENT},
      // 4112 x 4097 x 255 passes 2^32; 4111 x 4097 x 255 does not.
      {"sums past 32 bits", gray, {4112, 4097, 0, 0}, RST_STATUS_BAD_ARGUMENT},
      {"three samples",
       RstHeader(9, 4, 8, 3, RstEncodeType::kRaw, RstColorType::rgb()),
       {3, 3, 1, 1},
       RST_STATUS_BAD_LINK},
      {"one bit",
       RstHeader(9, 4, 1, 1, RstEncodeType::kRaw, RstColorType::gray()),
       {3, 3, 1, 1},
       RST_STATUS_BAD_LINK},
      {"coded lines",
       RstHeader(9, 4, 8, 1, RstEncodeType::kPackBits, RstColorType::gray()),
       {3, 3, 1, 1},
       RST_STATUS_BAD_LINK},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    // A fresh scope and log for each case, so that a report from an earlier refusal cannot satisfy
    // the checks of this one.
    RstTestReportScope reports;
    RstTestLog log;
    RstTestSource* source = RstTestSource::create(r.header, &log);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(RstAverageFilterForQuabe::create(source, r.window), nullptr);
    EXPECT_TRUE(reports.has_error(r.code, "RstAverageFilterForQuabe::create()"));
    EXPECT_TRUE(log.deleted().empty());
    source->end();
  }
  // A null input has no source to log or end, so it is checked apart from the table, with a valid
  // window to leave the input as the only reason.
  RstTestReportScope reports;
  EXPECT_EQ(RstAverageFilterForQuabe::create(nullptr, {3, 3, 1, 1}), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstAverageFilterForQuabe::create()"));
}

// 4111 x 4097 x 255 is 4294905585, which is 61711 below 2^32; one more column passes it. The
// window covers the whole 5 x 3 image from every pixel, so all results are the same mean of 15
// pixels, and brute_mean() stays quick because its loops are cut to the image.
TEST(RstAverageFilterForQuabe, LargestWindowWhoseSumsFitIsAccepted) {
  RstTestReportScope reports;
  const Image in = random_image(5, 3, 9);
  // 4111 x 4097 x 255 is just under 2^32.
  EXPECT_EQ(mean_of(in, {4111, 4097, 0, 0}), brute_mean(in, 4111, 4097));
  EXPECT_EQ(reports.last_error(), 1);
}

}  // namespace
