/*
 * Checks the screen table, the rotated kernel made from it, and the dither node that applies a
 * kernel to grey lines. grey_image builds input from a formula and dither runs the whole chain for
 * an image at a given page position, so most tests compare complete outputs. The central property
 * is phase: an image cut into parts, or read with skips and resets, must give the same bits as one
 * uninterrupted pass.
 */
#include "raster/color/RstConvertBits8To1Dither.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "raster/color/ColorTestKit.h"
#include "raster/color/RstScreenTable.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

// Pixel 0 is the top bit of byte 0; pixel 9 is bit 6 of byte 1.
bool bit(const std::vector<std::uint8_t>& line, std::uint32_t i) {
  return (line[i / 8] >> (7 - i % 8)) & 1;
}

// `rows` lines of `width` pixels, pixel (i, j) = f(i, j).
template <class F>
Lines grey_image(std::uint32_t width, std::uint32_t rows, F f) {
  Lines lines(rows, std::vector<std::uint8_t>(width));
  for (std::uint32_t j = 0; j < rows; ++j)
    for (std::uint32_t i = 0; i < width; ++i) lines[j][i] = static_cast<std::uint8_t>(f(i, j));
  return lines;
}

// Runs an image through a screen made for position (x, y) and returns the packed lines. The kernel
// is local, and the node is drained before it goes out of scope.
Lines dither(const Lines& image, std::uint32_t width, std::uint32_t x, std::uint32_t y) {
  RstKernel kernel;
  EXPECT_TRUE(rst_make_screen_kernel(kernel, x, y));
  RstRead* src =
      color_test_source(color_test_header(width, static_cast<std::uint32_t>(image.size()), 8, 1,
                                          RstColorType::gray_reverse()),
                        image);
  RstRead* node = RstConvertBits8To1Dither::create(src, kernel);
  EXPECT_NE(nullptr, node);
  return color_test_drain(node);
}

// The counts matter to the tile test below: with 255 present twice, black leaves two cells clear,
// and with no 0 cell a threshold is at least 1.
TEST(RstScreenTable, HoldsTheDuplicatedCellsAndNeitherZeroNor102) {
  EXPECT_EQ(2, std::count(rst_screen_table.begin(), rst_screen_table.end(), 255));
  EXPECT_EQ(2, std::count(rst_screen_table.begin(), rst_screen_table.end(), 10));
  EXPECT_EQ(0, std::count(rst_screen_table.begin(), rst_screen_table.end(), 0));
  EXPECT_EQ(0, std::count(rst_screen_table.begin(), rst_screen_table.end(), 102));
  // The two 255 cells sit 8 rows and 8 columns apart in the tile.
  EXPECT_EQ(255, rst_screen_table[5 * 16 + 8]);
  EXPECT_EQ(255, rst_screen_table[13 * 16 + 0]);
  EXPECT_EQ(10, rst_screen_table[8 * 16 + 9]);
  EXPECT_EQ(10, rst_screen_table[15 * 16 + 15]);
}

TEST(RstMakeScreenKernel, RotatesTheTableByThePosition) {
  struct Case {
    std::uint32_t x, y, shift;
  };
  // x = 7 gives no shift because x counts in steps of 8 pixels, and 128 = 16 x 8 comes round to 0
  // again. (127, 15) reaches the largest shift, 16 x 15 + 15 = 255.
  const Case cases[] = {
      {0, 0, 0},    {8, 1, 17}, {7, 0, 0},      {128, 0, 0},
      {120, 0, 15}, {0, 16, 0}, {127, 15, 255}, {1000, 333, (16 * 13 + 13) % 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    RstKernel k;
    ASSERT_TRUE(rst_make_screen_kernel(k, c.x, c.y));
    EXPECT_EQ(16u, k.width);
    EXPECT_EQ(16u, k.height);
    EXPECT_EQ(0u, k.origin_x);
    EXPECT_EQ(0u, k.origin_y);
    // The rotation runs through the table as one ring of 256 cells, so a column shift carries the
    // end of one row into the next.
    for (std::uint32_t i = 0; i < 256; ++i)
      ASSERT_EQ(rst_screen_table[(i + c.shift) % 256], k.weights[i]) << i;
  }
}

TEST(RstConvertBits8To1Dither, ConvertsTheEdgeCases) {
  struct Case {
    const char* name;
    std::uint32_t width;
    std::uint8_t value;
    std::uint32_t want_clear;  // per 16 x 16 tile
  };
  // A bit needs a cell strictly below the pixel. For 128, the values 1 to 127 without 102 but with
  // a second 10 make 127 cells, which leaves 256 - 127 = 129 clear.
  const Case cases[] = {
      {"white gives no ink", 16, 0, 256},
      {"black leaves the two 255 cells", 16, 255, 2},
      {"grey 128 sets the cells below 128", 16, 128, 129},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Position (0, 0) means no rotation, so output bit (i, j) can be compared directly with table
    // cell j x 16 + i.
    const Lines out = dither(grey_image(c.width, 16, [&](int, int) { return c.value; }), 16, 0, 0);
    ASSERT_EQ(16u, out.size());
    std::uint32_t clear = 0;
    for (std::uint32_t j = 0; j < 16; ++j)
      for (std::uint32_t i = 0; i < 16; ++i) {
        clear += !bit(out[j], i);
        EXPECT_EQ(rst_screen_table[j * 16 + i] < c.value, bit(out[j], i));
      }
    EXPECT_EQ(c.want_clear, clear);
  }
}

TEST(RstConvertBits8To1Dither, Width10GivesTwoByteRowsWithClearPadBits) {
  // Twenty rows go past the 16-row tile, so the kernel's return to its first row is covered too.
  const Lines out = dither(grey_image(10, 20, [](int, int) { return 255; }), 10, 0, 0);
  ASSERT_EQ(20u, out.size());
  for (const auto& row : out) {
    ASSERT_EQ(2u, row.size());
    // Ten pixels fill 8 bits and then 2 more; the mask 0x3F covers the 6 padding bits of the
    // second byte.
    EXPECT_EQ(0, row[1] & 0x3F);
  }
}

// Split between any two lines, or side by side at a multiple of 128 pixels,
// two parts converted at their own positions equal the whole.
TEST(RstConvertBits8To1Dither, PhaseFollowsThePosition) {
  // The start position is off the origin in both directions: (24, 5) gives a shift of 16 x 5 + 3 =
  // 83. A height of 37 covers more than two tiles.
  const std::uint32_t w = 300, h = 37, x0 = 24, y0 = 5;
  const Lines image = grey_image(w, h, [](int i, int j) { return (i * 7 + j * 13) % 256; });
  const Lines whole = dither(image, w, x0, y0);
  for (std::uint32_t split = 1; split < h; ++split) {
    SCOPED_TRACE(split);
    Lines top(image.begin(), image.begin() + split), bottom(image.begin() + split, image.end());
    Lines parts = dither(top, w, x0, y0);
    // The lower part starts its own line count at 0, so its larger y has to supply the rows
    // already used: a split of 10 adds 160 cells to the shift, just what 10 lines add in the whole
    // image.
    const Lines rest = dither(bottom, w, x0, y0 + split);
    parts.insert(parts.end(), rest.begin(), rest.end());
    ASSERT_EQ(whole, parts);
  }
  // 128 pixels are 16 steps of 8, which leave the shift unchanged, and also 8 full tiles of 16
  // columns. Both parts of the phase therefore agree at the cut.
  for (std::uint32_t split : {128u, 256u}) {
    SCOPED_TRACE(split);
    Lines left, right;
    for (const auto& row : image) {
      left.emplace_back(row.begin(), row.begin() + split);
      right.emplace_back(row.begin() + split, row.end());
    }
    const Lines l = dither(left, split, x0, y0), r = dither(right, w - split, x0 + split, y0);
    for (std::uint32_t j = 0; j < h; ++j)
      for (std::uint32_t i = 0; i < w; ++i)
        ASSERT_EQ(bit(whole[j], i), i < split ? bit(l[j], i) : bit(r[j], i - split))
            << i << "," << j;
  }
}

TEST(RstConvertBits8To1Dither, SkipAndResetKeepThePhase) {
  const Lines image = grey_image(16, 40, [](int i, int j) { return (i * 17 + j * 5) % 256; });
  const Lines whole = dither(image, 16, 0, 0);
  RstKernel kernel;
  ASSERT_TRUE(rst_make_screen_kernel(kernel, 0, 0));
  RstRead* src =
      color_test_source(color_test_header(16, 40, 8, 1, RstColorType::gray_reverse()), image);
  std::unique_ptr<RstRead, RstEnd> node(RstConvertBits8To1Dither::create(src, kernel));
  ASSERT_TRUE(node);
  EXPECT_EQ(0u, node->skip(0));
  EXPECT_EQ(whole[0], color_test_read(node.get()));
  EXPECT_EQ(21u, node->skip(21));
  EXPECT_EQ(whole[22], color_test_read(node.get()));
  node->reset();
  EXPECT_EQ(whole[0], color_test_read(node.get()));
}

TEST(RstConvertBits8To1Dither, KeepsItsOwnCopyOfTheKernel) {
  const Lines image = grey_image(16, 16, [](int i, int j) { return (i * 16 + j) % 256; });
  const Lines want = dither(image, 16, 0, 0);
  RstKernel kernel;
  ASSERT_TRUE(rst_make_screen_kernel(kernel, 0, 0));
  RstRead* src =
      color_test_source(color_test_header(16, 16, 8, 1, RstColorType::gray_reverse()), image);
  RstRead* node = RstConvertBits8To1Dither::create(src, kernel);
  ASSERT_NE(nullptr, node);
  // Dropping the caller's weights before the first read shows that the node uses its own. A node
  // that shared them would have no thresholds left for the drain.
  kernel.weights.reset();
  EXPECT_EQ(want, color_test_drain(node));
}

TEST(RstConvertBits8To1Dither, CreateRefusals) {
  RstKernel screen;
  ASSERT_TRUE(rst_make_screen_kernel(screen, 0, 0));
  {
    // The input comes back as the same pointer with no node around it, so the test ends it
    // directly.
    RstRead* one_bit = color_test_source(color_test_header(8, 1, 1, 1, RstColorType::gray()), {});
    EXPECT_EQ(one_bit, RstConvertBits8To1Dither::create(one_bit, screen));
    one_bit->end();
  }
  RstHeader coded = color_test_header(8, 1, 8, 1, RstColorType::gray());
  coded.encode_type = RstEncodeType::kJPEG;
  struct Case {
    const char* name;
    RstHeader header;
    int code;
  };
  const Case cases[] = {
      {"3 samples", color_test_header(8, 1, 8, 3, RstColorType::rgb()), RST_STATUS_BAD_LINK},
      {"16 bits", color_test_header(8, 1, 16, 1, RstColorType::gray()), RST_STATUS_BAD_LINK},
      {"colour map", color_test_header(8, 1, 8, 1, RstColorType::gray(), new RstColormap(8, 1, 2)),
       RST_STATUS_BAD_LINK},
      {"coded", coded, RST_STATUS_BAD_LINK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    color_test_expect_refused(
        c.header, [&](RstRead* in) { return RstConvertBits8To1Dither::create(in, screen); }, c.code,
        "RstConvertBits8To1Dither::create()");
  }
  // The header is acceptable here, so BAD_ARGUMENT comes from the kernel, which is checked before
  // the header is looked at.
  RstKernel empty;
  color_test_expect_refused(
      color_test_header(8, 1, 8, 1, RstColorType::gray()),
      [&](RstRead* in) { return RstConvertBits8To1Dither::create(in, empty); },
      RST_STATUS_BAD_ARGUMENT, "RstConvertBits8To1Dither::create()");
  RstTestReportScope reports;
  EXPECT_EQ(nullptr, RstConvertBits8To1Dither::create(nullptr, screen));
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstConvertBits8To1Dither::create()"));
}

}  // namespace
