/*
 * Checks the foreground layer from its single stages up to the full chain. The two mask stages are
 * compared with lines drawn as text, the block generator gets its three inputs directly, and
 * RstMakeFore runs against a reference that applies the stated rules to the whole image. The
 * remaining tests cover skip, reset, block types and refusals. A node that was made takes its
 * sources over, so the next one needs new ones, while refused inputs are still owned by the test
 * and readable.
 */
#include "raster/segment/RstMakeFore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/segment/RstGenerateForeFromMask.h"
#include "raster/segment/RstMoveMid.h"
#include "raster/segment/RstShrinkMask.h"
#include "raster/segment/testing/RstLayerTesting.h"

namespace {

using namespace rst_layer_testing;
using Node = std::unique_ptr<RstRead, RstEnd>;

// One line of a mask drawn as text: '#' set, anything else clear.
Bitmap line_of(const std::string& text) { return Bitmap::from_text({text.c_str()}); }

// Only 255 shows as '#', so a value such as 100 would look clear; the test that passes 100 through
// compares bytes instead.
std::string text_of(const Image& image, uint32_t y) {
  std::string s;
  for (uint32_t x = 0; x < image.width; ++x) s += *image.at(x, y) == 255 ? '#' : '.';
  return s;
}

// Pixels are counted from 0 within a run. The run of 12 loses two at each end and keeps 2 to 9,
// while a short run keeps one, so no run vanishes and thin strokes still lend a colour.
TEST(RstShrinkMask, KeepsThePixelsOfEachRunLength) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      // Runs of 1, 2, 3 and 4 keep their first, second, second and third pixel.
      {"..#.....##.....###.....####....", "..#......#......#........#....."},
      // Runs of 5, 6 and 7 keep pixels 2 to L - 3.
      {".#####..######..#######........", "...#......##......###.........."},
      // A long run, and runs touching both ends of the line.
      {"############.....##.......#####", "..########........#.........#.."},
      {"#.##...........................", "#..#..........................."},
      {"..............................#", "..............................#"},
      {"...............................", "..............................."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    Node node(RstShrinkMask::create(widened_source(line_of(c.in))));
    ASSERT_TRUE(node);
    const Image out = read_image(node.get());
    ASSERT_EQ(out.height, 1u);
    EXPECT_EQ(text_of(out, 0), c.out);
  }
}

TEST(RstShrinkMask, TreatsEachLineOnItsOwn) {
  // A vertical bar and lines above and below do not affect a line.
  const Bitmap b = Bitmap::from_text(
      {"..#####...#..", "..#####...#..", "...#.....####", "..#..........", ".......######"});
  const char* expected[] = {"....#.....#..", "....#.....#..", "...#.......#.", "..#..........",
                            ".........##.."};
  Node node(RstShrinkMask::create(widened_source(b)));
  ASSERT_TRUE(node);
  const Image out = read_image(node.get());
  ASSERT_EQ(out.height, 5u);
  for (uint32_t y = 0; y < 5; ++y) EXPECT_EQ(text_of(out, y), expected[y]) << "line " << y;
}

TEST(RstShrinkMask, OtherValuesPassAndKeepTheirNeighboursSet) {
  Image in = Image::blank(6, 1, 1);
  // Values between 0 and 255 cannot be drawn with a Bitmap, so the line is written as bytes.
  const uint8_t line[] = {255, 255, 100, 255, 255, 0};
  std::copy(line, line + 6, in.bytes.begin());
  Node node(RstShrinkMask::create(source(in, RstColorType::gray())));
  ASSERT_TRUE(node);
  // Pixel 0 has a set right neighbour: cleared. Pixel 1 meets 100 as its
  // right neighbour, pixels 3 and 4 meet it on their left: they stay set.
  EXPECT_EQ(read_image(node.get()).bytes, (std::vector<uint8_t>{0, 255, 100, 255, 255, 0}));
}

// For a run starting at s after a gap starting at g, the mark is s - (s - g) / 2, the division
// rounding down. The run at 12 follows a gap from 7, so its mark is 12 - 2 = 10; the run at 15
// follows a gap of one, so its own first pixel is marked. A gap with no run after it gets no mark.
TEST(RstMoveMid, MarksTheMiddleOfTheGapBeforeEachRun) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      // Gaps of 4 (pixel 0 not counted), 5, 1 and 2 before runs at 5, 12, 15, 18.
      {".....##.....##.#..##...", "...#......#....#.#....."},
      // A run at pixel 0 gets no mark; a run at pixel 1 is marked at itself.
      {"###.......#", ".......#..."},
      {".#########.", ".#........."},
      {"...........", "..........."},
      {"##########.", "..........."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    Node node(RstMoveMid::create(widened_source(line_of(c.in))));
    ASSERT_TRUE(node);
    const Image out = read_image(node.get());
    ASSERT_EQ(out.height, 1u);
    EXPECT_EQ(text_of(out, 0), c.out);
  }
}

TEST(RstShrinkMaskAndMoveMid, CreatesRefuseUnsuitableInputs) {
  RstTestReportScope reports;
  using Create = RstRead* (*)(RstRead*);
  const struct {
    Create create;
    const char* text;
  } stages[] = {{RstShrinkMask::create, "RstShrinkMask::create()"},
                {RstMoveMid::create, "RstMoveMid::create()"}};
  for (const auto& s : stages) {
    SCOPED_TRACE(s.text);
    EXPECT_EQ(s.create(nullptr), nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, s.text));
    Node three(source(Image::blank(4, 2, 3), RstColorType::itu_lab()));
    EXPECT_EQ(s.create(three.get()), nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, s.text));
    Node one_bit(rst_label_testing::source1(Bitmap::blank(4, 2)));
    EXPECT_EQ(s.create(one_bit.get()), nullptr);
  }
}

// The three inputs of the generator over one page, a shrunk mask and marks
// given directly (all 0 / 255).
struct ForeInputs {
  Image page;
  Bitmap shrunk;
  Bitmap marks;
  const RstColorType* type = RstColorType::itu_lab();
};

// Builds new sources from the same images each time, so one set of inputs can serve several block
// sizes.
RstRead* generate(const ForeInputs& in, uint32_t bw, uint32_t bh) {
  return RstGenerateForeFromMask::create(
      {source(in.page, in.type), widened_source(in.shrunk), widened_source(in.marks)}, bw, bh);
}

std::vector<uint8_t> colour(uint8_t a, uint8_t b, uint8_t c) { return {a, b, c}; }

// For {1, 2} the sum 3 gives 3 x 4096 / 2 = 6144, and (6144 + 2048) / 4096 = 2. For {255, 254,
// 254} the sum 763 gives 1041749, which with 2048 added comes to 254.
TEST(RstGenerateForeFromMask, BlockMeanIsRoundedInFixedPoint) {
  // One 4 x 2 block; the values of sample 0 under the mask and their mean.
  const struct {
    std::vector<uint8_t> values;
    uint8_t mean;
  } cases[] = {
      {{1, 2}, 2},                    // 1.5 rounds up
      {{0, 0, 1}, 0},                 // 0.33
      {{0, 1, 1}, 1},                 // 0.67
      {{0, 1, 1, 1, 2, 2, 2, 2}, 1},  // 11 / 8 = 1.375
      {{255, 254, 254}, 254},         // 254.33
      {{7}, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.values));
    ForeInputs in{Image::random(4, 2, 3, 5), Bitmap::blank(4, 2), Bitmap::blank(4, 2)};
    for (size_t i = 0; i < c.values.size(); ++i) {
      const uint32_t x = static_cast<uint32_t>(i % 4), y = static_cast<uint32_t>(i / 4);
      in.shrunk.pixels[y][x] = 1;
      in.page.at(x, y)[0] = c.values[i];
      // A constant second sample shows that each sample has a sum of its own.
      in.page.at(x, y)[1] = 10;
    }
    Node node(generate(in, 4, 2));
    ASSERT_TRUE(node);
    const Image out = read_image(node.get());
    ASSERT_EQ(out.height, 2u);
    for (uint32_t y = 0; y < 2; ++y) {
      for (uint32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(out.at(x, y)[0], c.mean);
        EXPECT_EQ(out.at(x, y)[1], 10);
      }
    }
  }
}

TEST(RstGenerateForeFromMask, EmptyBlockRowIsTheWhiteOfTheColourType) {
  const struct {
    const RstColorType* type;
    std::vector<uint8_t> white;
  } cases[] = {{RstColorType::itu_lab(), colour(255, 128, 96)},
               {RstColorType::lab(), colour(255, 128, 128)},
               {RstColorType::ycbcr(), colour(255, 128, 128)}};
  for (const auto& c : cases) {
    // The marks alone colour nothing.
    ForeInputs in{Image::random(20, 8, 3, 1), Bitmap::blank(20, 8), Bitmap::blank(20, 8), c.type};
    // Column 9 lies in block 2 of 5, and with no coloured block in the row the mark has no side to
    // choose.
    in.marks.pixels[3][9] = 1;
    Node node(generate(in, 4, 8));
    ASSERT_TRUE(node);
    const Image out = read_image(node.get());
    ASSERT_EQ(out.height, 8u);
    for (uint32_t y = 0; y < 8; ++y) {
      for (uint32_t x = 0; x < 20; ++x) ASSERT_EQ(out.pixel(x, y), c.white) << x << "," << y;
    }
  }
}

TEST(RstGenerateForeFromMask, EmptyBlocksTakeTheColourOfTheirSideOfTheMark) {
  // Blocks of 4 x 2 along a row of 9 blocks (36 pixels) and 2 more columns.
  // A at block 1, B at block 7, five empty blocks between; the columns past
  // the last whole block and the trailing block take the last colour.
  const struct {
    const char* name;
    // With the mark in block 4, blocks 2 and 3 take A and blocks 4 to 6 take B, so the marked
    // block itself counts to the right. In block 0 or 8 a mark changes nothing, as there is a
    // colour on one side only.
    int mark_block;             // -1: none
    std::vector<int> expected;  // per block: 0 A, 1 B
  } cases[] = {
      {"mark in the third empty block", 4, {0, 0, 0, 0, 1, 1, 1, 1, 1}},
      {"mark in the first empty block", 2, {0, 0, 1, 1, 1, 1, 1, 1, 1}},
      {"no mark", -1, {0, 0, 0, 0, 0, 0, 0, 1, 1}},
      {"mark in a leading block", 0, {0, 0, 0, 0, 0, 0, 0, 1, 1}},
      {"mark in the trailing block", 8, {0, 0, 0, 0, 0, 0, 0, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ForeInputs in{Image::blank(38, 2, 3, 50), Bitmap::blank(38, 2), Bitmap::blank(38, 2)};
    // Column 5 is in block 1 and column 30 in block 7. They lie on different lines, so the colours
    // must come from the whole block row and not from a single line.
    in.shrunk.pixels[1][5] = 1;
    std::copy_n(colour(10, 20, 30).begin(), 3, in.page.at(5, 1));
    in.shrunk.pixels[0][30] = 1;
    std::copy_n(colour(70, 80, 90).begin(), 3, in.page.at(30, 0));
    if (c.mark_block >= 0) in.marks.pixels[1][c.mark_block * 4 + 1] = 1;
    Node node(generate(in, 4, 2));
    ASSERT_TRUE(node);
    const Image out = read_image(node.get());
    ASSERT_EQ(out.height, 2u);
    const std::vector<uint8_t> colours[] = {colour(10, 20, 30), colour(70, 80, 90)};
    for (uint32_t x = 0; x < 38; ++x) {
      // Columns 36 and 37 give an index of 9, which is brought back to block 8, the last whole
      // one.
      const int block = std::min<int>(x / 4, 8);
      EXPECT_EQ(out.pixel(x, 0), colours[c.expected[block]]) << "column " << x;
      EXPECT_EQ(out.pixel(x, 1), out.pixel(x, 0));
    }
  }
}

TEST(RstGenerateForeFromMask, BlocksBeyondThePageHoldNoMoreThanThePage) {
  // No whole block fits: every line repeats the page's first line, whatever
  // the block size, and the block row holds no more lines than the page.
  ForeInputs in{Image::random(6, 5, 3, 3), Bitmap::blank(6, 5), Bitmap::blank(6, 5)};
  in.shrunk.pixels[2][2] = 1;
  // Size 7 is just above the page's 6 columns and 5 lines, and 4294967295 is the largest uint32_t,
  // where a 32-bit sum of a position and the size would wrap.
  for (const uint32_t size : {7u, 1u << 20, 4294967295u}) {
    SCOPED_TRACE(size);
    Node node(generate(in, size, size));
    ASSERT_TRUE(node);
    const Image out = read_image(node.get());
    ASSERT_EQ(out.height, 5u);
    for (uint32_t y = 0; y < 5; ++y) EXPECT_EQ(out.row(y), in.page.row(0));
  }
  // Wide blocks of one row: none across, so every block row is white.
  Node wide(generate(in, 4294967295u, 1));
  // Height 1 gives five whole block rows, each with zero blocks, unlike the loop above, where no
  // block row was whole and a page line came through.
  ASSERT_TRUE(wide);
  const Image out = read_image(wide.get());
  ASSERT_EQ(out.height, 5u);
  for (uint32_t x = 0; x < 6; ++x) EXPECT_EQ(out.pixel(x, 4), colour(255, 128, 96));
}

TEST(RstGenerateForeFromMask, CreateRefusesBadListsAndHeaders) {
  RstTestReportScope reports;
  constexpr const char* kText = "RstGenerateForeFromMask::create()";
  ForeInputs in{Image::random(8, 4, 3, 2), Bitmap::blank(8, 4), Bitmap::blank(8, 4)};
  Node page(source(in.page, in.type));
  Node shrunk(widened_source(in.shrunk));
  Node marks(widened_source(in.marks));
  // A list of two, a null entry and a zero in either block size give one report each, four in
  // total.
  EXPECT_EQ(RstGenerateForeFromMask::create({page.get(), shrunk.get()}, 4, 4), nullptr);
  EXPECT_EQ(RstGenerateForeFromMask::create({page.get(), shrunk.get(), nullptr}, 4, 4), nullptr);
  EXPECT_EQ(RstGenerateForeFromMask::create({page.get(), shrunk.get(), marks.get()}, 0, 4),
            nullptr);
  EXPECT_EQ(RstGenerateForeFromMask::create({page.get(), shrunk.get(), marks.get()}, 4, 0),
            nullptr);
  EXPECT_EQ(reports.errors().size(), 4u);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, kText));

  // Each list replaces one entry with a node of the wrong type, width or sample count.
  Node rgb(source(in.page, RstColorType::rgb()));
  Node narrow(widened_source(Bitmap::blank(7, 4)));
  Node three(source(in.page, in.type));
  const std::vector<std::vector<RstRead*>> bad = {{rgb.get(), shrunk.get(), marks.get()},
                                                  {page.get(), narrow.get(), marks.get()},
                                                  {page.get(), shrunk.get(), three.get()}};
  for (const auto& list : bad) {
    EXPECT_EQ(RstGenerateForeFromMask::create(list, 4, 4), nullptr);
    EXPECT_EQ(reports.last_error(), RST_STATUS_BAD_LINK);
  }
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, kText));
  // The refused inputs stay usable.
  EXPECT_EQ(read_image(page.get()).bytes, in.page.bytes);
}

// ---------------------------------------------------------------------------
// The whole layer against a reference written from the rules as stated
// ("in effect"): which pixels each run keeps, where each gap's mark lies, and
// which colour each block takes.

uint32_t block_of_type(int32_t type) { return type == 1 ? 8 : type == 8 ? 32 : 16; }

// Pixels kept of each run by the shrink, and the gap marks, of one line.
void shrink_and_mark(const std::vector<uint8_t>& line, std::vector<uint8_t>& kept,
                     std::vector<uint8_t>& marks) {
  const uint32_t w = static_cast<uint32_t>(line.size());
  kept.assign(w, 0);
  marks.assign(w, 0);
  uint32_t gap_from = 1;  // pixel 0 never counts in a gap
  for (uint32_t x = 0; x < w;) {
    if (!line[x]) {
      ++x;
      continue;
    }
    const uint32_t s = x;
    while (x < w && line[x]) ++x;
    const uint32_t len = x - s;
    if (len <= 4) {
      kept[s + (len == 1 ? 0 : len == 4 ? 2 : 1)] = 1;
    } else {
      // The length is at least 5 here, so the range holds at least one pixel: a run of 5 from s =
      // 10 keeps only 12.
      for (uint32_t i = s + 2; i <= s + len - 3; ++i) kept[i] = 1;
    }
    // A run at pixel 0 has no gap before it, and s - gap_from would wrap below zero there. For s =
    // 5 and gap_from = 1 the mark is 5 - 2 = 3.
    if (s > 0) marks[s - (s - gap_from) / 2] = 1;
    gap_from = x;
  }
}

Image fore_reference(const Image& page, const Bitmap& mask, uint32_t size,
                     const RstColorType* type) {
  // Only whole blocks are counted: a page of 100 x 100 with size 16 has 6 by 6, and the last 4
  // rows and columns are handled apart.
  const uint32_t w = page.width, h = page.height, nb = w / size, rows = h / size;
  Image out = page;
  std::vector<std::vector<uint8_t>> kept(h), marks(h);
  for (uint32_t y = 0; y < h; ++y) shrink_and_mark(mask.pixels[y], kept[y], marks[y]);
  for (uint32_t b = 0; b < rows; ++b) {
    std::vector<int> coloured(nb, 0), marked(nb, 0);
    std::vector<std::vector<uint8_t>> colours(nb);
    for (uint32_t j = 0; j < nb; ++j) {
      uint64_t k = 0, sums[3] = {0, 0, 0};
      for (uint32_t y = b * size; y < (b + 1) * size; ++y) {
        for (uint32_t x = j * size; x < (j + 1) * size; ++x) {
          // Marks are gathered before the test of the kept pixels, because a mark can lie in a
          // gap, where nothing is kept.
          marked[j] |= marks[y][x];
          if (!kept[y][x]) continue;
          ++k;
          for (int c = 0; c < 3; ++c) sums[c] += page.at(x, y)[c];
        }
      }
      if (k == 0) continue;
      coloured[j] = 1;
      for (int c = 0; c < 3; ++c) {
        // The mean, rounded half up: (sum x 4096 / k + 2048) / 4096.
        colours[j].push_back(static_cast<uint8_t>((sums[c] * 4096 / k + 2048) / 4096));
      }
    }
    std::vector<std::vector<uint8_t>> chosen(nb);
    int first = -1;
    // The index stays -1 when the block row has no colour, or has no blocks at all; the row is
    // then white.
    for (uint32_t j = 0; j < nb && first < 0; ++j) {
      if (coloured[j]) first = static_cast<int>(j);
    }
    std::vector<uint8_t> white =
        type == RstColorType::itu_lab() ? colour(255, 128, 96) : colour(255, 128, 128);
    for (uint32_t j = 0; j < nb; ++j) {
      if (first < 0) {
        chosen[j] = white;
      } else if (coloured[j]) {
        chosen[j] = colours[j];
      } else {
        // The nearest coloured block on the left, and a mark between it and j.
        int left = -1;
        bool mark = false;
        // The search starts at j itself, so a mark in the block being coloured counts, and it
        // stops at the coloured block without looking at that block's own marks.
        for (int i = static_cast<int>(j); i >= 0 && left < 0; --i) {
          if (coloured[i])
            left = i;
          else
            mark = mark || marked[i];
        }
        int right = -1;
        for (uint32_t i = j + 1; i < nb && right < 0; ++i) {
          if (coloured[i]) right = static_cast<int>(i);
        }
        // Leading blocks take the first colour whatever their marks are. After that the left
        // colour holds until a mark is passed, and then the right one follows if there is any.
        if (left < 0)
          chosen[j] = colours[first];
        else if (!mark || right < 0)
          chosen[j] = colours[left];
        else
          chosen[j] = colours[right];
      }
    }
    for (uint32_t y = b * size; y < (b + 1) * size; ++y) {
      for (uint32_t x = 0; x < w; ++x) {
        // Columns beyond the last whole block use its colour: x = 97 with size 16 gives 6, limited
        // to 5. With no blocks, first is -1 and white is taken before nb - 1 could wrap.
        const std::vector<uint8_t>& c = first < 0 ? white
                                        : nb == 0 ? white
                                                  : chosen[std::min(x / size, nb - 1)];
        std::copy(c.begin(), c.end(), out.at(x, y));
      }
    }
  }
  for (uint32_t y = rows * size; y < h; ++y) {
    std::copy_n(page.at(0, rows * size), uint64_t{w} * 3, out.at(0, y));
  }
  return out;
}

TEST(RstMakeFore, EqualsTheReferenceOnRandomMasks) {
  // The sizes leave different remainders: 67 x 41 at size 8 has 8 blocks and 3 spare columns, 5
  // block rows and 1 spare line.
  const struct {
    uint32_t width, height;
    int32_t type;
    int percent;
    const RstColorType* colour_type;
  } cases[] = {
      {100, 100, 4, 20, RstColorType::itu_lab()},  // 16 x 16; rows 96-99, columns 96-99
      {100, 100, 0, 50, RstColorType::ycbcr()},
      {67, 41, 1, 10, RstColorType::itu_lab()},  // 8 x 8
      {70, 70, 8, 30, RstColorType::lab()},      // 32 x 32
      {40, 20, 8, 30, RstColorType::itu_lab()},  // no whole block row
      {37, 33, 1, 3, RstColorType::ycbcr()},     // sparse: empty blocks and rows
      {64, 16, 4, 70, RstColorType::itu_lab()},
  };
  uint32_t seed = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " type " << c.type);
    const Image page = Image::random(c.width, c.height, 3, ++seed);
    Bitmap mask = Bitmap::random(c.width, c.height, c.percent, ++seed);
    // Some longer strokes besides the scattered pixels.
    for (uint32_t y = 3; y < c.height; y += 7) mask.fill(y % 11, y, y % 11 + 9, y);
    Node fore(
        RstMakeFore::create(source(page, c.colour_type), rst_label_testing::source1(mask), c.type));
    ASSERT_TRUE(fore);
    const Image out = read_image(fore.get());
    ASSERT_EQ(out.height, c.height);
    const Image expected = fore_reference(page, mask, block_of_type(c.type), c.colour_type);
    for (uint32_t y = 0; y < c.height; ++y) ASSERT_EQ(out.row(y), expected.row(y)) << "row " << y;
  }
}

TEST(RstMakeFore, PageOf100RepeatsRow96AndColumn95) {
  const Image page = Image::random(100, 100, 3, 3);
  Bitmap mask = Bitmap::blank(100, 100);
  // The run of 11 keeps columns 82 to 88, in the last whole block (80 to 95), so in the first
  // block row the spare columns have a mean to repeat.
  mask.fill(80, 10, 90, 12);
  mask.fill(20, 40, 40, 90);
  Node fore(RstMakeFore::create(source(page, RstColorType::itu_lab()),
                                rst_label_testing::source1(mask), 4));
  ASSERT_TRUE(fore);
  const Image out = read_image(fore.get());
  ASSERT_EQ(out.height, 100u);
  for (uint32_t y = 96; y < 100; ++y) EXPECT_EQ(out.row(y), page.row(96)) << "row " << y;
  for (uint32_t y = 0; y < 96; ++y) {
    for (uint32_t x = 96; x < 100; ++x) ASSERT_EQ(out.pixel(x, y), out.pixel(95, y));
  }
}

TEST(RstMakeFore, SkipThenReadEqualsReadingAndDropping) {
  const Image page = Image::random(50, 45, 3, 4);
  const Bitmap mask = Bitmap::random(50, 45, 25, 5);
  const auto make = [&] {
    return Node(RstMakeFore::create(source(page, RstColorType::itu_lab()),
                                    rst_label_testing::source1(mask), 1));
  };
  Node whole = make();
  const Image all = read_image(whole.get());
  ASSERT_EQ(all.height, 45u);
  const struct {
    std::vector<unsigned> reads_and_skips;  // alternately lines read, lines skipped
  } cases[] = {
      {{0, 8}},  {{0, 13}},       {{3, 2}},       {{5, 11, 2, 1, 3, 16}},
      {{0, 40}}, {{41, 0, 1, 1}}, {{7, 1, 1, 1}},
  };
  std::vector<uint8_t> line(150);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.reads_and_skips));
    Node node = make();
    uint32_t y = 0;
    for (size_t i = 0; i < c.reads_and_skips.size(); ++i) {
      const unsigned n = c.reads_and_skips[i];
      if (i % 2 == 1) {
        ASSERT_EQ(node->skip(n), n);
        y += n;
        continue;
      }
      for (unsigned k = 0; k < n; ++k, ++y) {
        ASSERT_EQ(node->read(line.data()), 150u);
        ASSERT_EQ(line, all.row(y)) << "row " << y;
      }
    }
    // The rest is read after the last skip, so a stage that lost its place shows up even though
    // the list ends with a skip.
    for (; y < 45; ++y) {
      ASSERT_EQ(node->read(line.data()), 150u);
      ASSERT_EQ(line, all.row(y)) << "row " << y;
    }
    EXPECT_EQ(node->read(line.data()), 0u);
  }
}

TEST(RstMakeFore, SkipPastTheEndSkipsEveryRemainingLine) {
  const Image page = Image::random(24, 20, 3, 6);
  Node fore(RstMakeFore::create(source(page, RstColorType::itu_lab()),
                                rst_label_testing::source1(Bitmap::random(24, 20, 30, 7)), 1));
  ASSERT_TRUE(fore);
  std::vector<uint8_t> line(72);
  ASSERT_EQ(fore->read(line.data()), 72u);
  // A skip of 0 must not move: 19 of the 20 lines are still left for the next call. After the end
  // both calls give 0.
  EXPECT_EQ(fore->skip(0), 0u);
  EXPECT_EQ(fore->skip(100), 19u);
  EXPECT_EQ(fore->read(line.data()), 0u);
  EXPECT_EQ(fore->skip(1), 0u);
}

TEST(RstMakeFore, ResetRestartsThePass) {
  const Image page = Image::random(40, 37, 3, 8);
  Node fore(RstMakeFore::create(source(page, RstColorType::ycbcr()),
                                rst_label_testing::source1(Bitmap::random(40, 37, 20, 9)), 1));
  ASSERT_TRUE(fore);
  const Image first = read_image(fore.get());
  fore->reset();
  EXPECT_EQ(read_image(fore.get()).bytes, first.bytes);
  // A reset half way through, too.
  std::vector<uint8_t> line(120);
  fore->reset();
  for (int i = 0; i < 13; ++i) ASSERT_EQ(fore->read(line.data()), 120u);
  fore->reset();
  EXPECT_EQ(read_image(fore.get()).bytes, first.bytes);
}

TEST(RstMakeFore, BlockTypesPickTheBlockSize) {
  // 64 is a multiple of 8, 16 and 32, so no spare rows or columns disturb the blocks.
  const Image page = Image::random(64, 64, 3, 11);
  const Bitmap mask = Bitmap::random(64, 64, 40, 12);
  const struct {
    int32_t type;
    uint32_t size;
  } cases[] = {{1, 8}, {8, 32}, {4, 16}, {0, 16}, {-1, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    Node fore(RstMakeFore::create(source(page, RstColorType::itu_lab()),
                                  rst_label_testing::source1(mask), c.type));
    ASSERT_TRUE(fore);
    const Image out = read_image(fore.get());
    // Each block of the size is one colour, and neighbouring blocks of the
    // random page differ.
    for (uint32_t y = 0; y < 64; ++y) {
      for (uint32_t x = 0; x < 64; ++x) {
        ASSERT_EQ(out.pixel(x, y), out.pixel(x / c.size * c.size, y / c.size * c.size));
      }
    }
    // Equality inside blocks would also hold for larger ones; a change of colour at the next block
    // rules that out.
    EXPECT_NE(out.pixel(0, 0), out.pixel(c.size, 0));
    EXPECT_NE(out.pixel(0, 0), out.pixel(0, c.size));
  }
}

TEST(RstMakeFore, CreateRefusesBadInputs) {
  RstTestReportScope reports;
  constexpr const char* kText = "RstMakeFore::create()";
  const Image page = Image::random(16, 8, 3, 1);
  Node lab(source(page, RstColorType::itu_lab()));
  Node mask(rst_label_testing::source1(Bitmap::blank(16, 8)));
  EXPECT_EQ(RstMakeFore::create(nullptr, mask.get(), 4), nullptr);
  EXPECT_EQ(RstMakeFore::create(lab.get(), nullptr, 4), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, kText));

  Node rgb(source(page, RstColorType::rgb()));
  Node grey(source(Image::random(16, 8, 1, 1), RstColorType::gray()));
  Node short_mask(rst_label_testing::source1(Bitmap::blank(16, 7)));
  Node wide_mask(widened_source(Bitmap::blank(16, 8)));
  Node run_mask(rst_label_testing::source_runs(Bitmap::blank(16, 8)));
  // The last mask carries run-length lines, which RstMakeBack takes but this create does not. The
  // two before it have one line too few and 8 bits a pixel.
  const std::pair<RstRead*, RstRead*> bad[] = {{rgb.get(), mask.get()},
                                               {grey.get(), mask.get()},
                                               {lab.get(), short_mask.get()},
                                               {lab.get(), wide_mask.get()},
                                               {lab.get(), run_mask.get()}};
  for (const auto& [p, m] : bad) {
    EXPECT_EQ(RstMakeFore::create(p, m, 4), nullptr);
    EXPECT_EQ(reports.last_error(), RST_STATUS_BAD_LINK);
  }
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, kText));
  // Refused inputs stay with the caller and read as before.
  EXPECT_EQ(read_image(lab.get()).bytes, page.bytes);
}

}  // namespace
