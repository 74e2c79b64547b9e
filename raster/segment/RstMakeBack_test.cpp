/*
 * Checks the background stages first by themselves and then as RstMakeBack links them. Random
 * pages and masks go through the nodes and through slow references that work on whole images, and
 * the two must agree byte for byte. Small drawn cases pin single rules, and further tests cover
 * skip, reset, tiny pages and refused inputs. Seeds are fixed, so a failure repeats. A node that
 * was created takes over its sources, while refused ones stay with the test, which can read them
 * again.
 */
#include "raster/segment/RstMakeBack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/segment/RstExpandMask.h"
#include "raster/segment/RstGenerateBackFromMask.h"
#include "raster/segment/RstGenerateBlockBackFromMask.h"
#include "raster/segment/RstMakeFore.h"
#include "raster/segment/RstMultiRingBuffer.h"
#include "raster/segment/testing/RstLayerTesting.h"

namespace {

using namespace rst_layer_testing;
using rst_label_testing::source1;
using rst_label_testing::source_runs;
using Node = std::unique_ptr<RstRead, RstEnd>;

const std::vector<uint8_t> kLabWhite = {255, 128, 96};

// Coordinates outside the image count as clear, so the neighbour loops need no edge tests of their
// own.
bool set_at(const Bitmap& b, int64_t x, int64_t y) {
  return x >= 0 && y >= 0 && x < b.width && y < b.height && b.pixels[y][x];
}

// The grown mask from the group rules, over the whole image: the group of
// row c is a copy of rows c - 2 to c + 2, stamped with a set or a cleared
// 5 x 5 square for each set pixel of row c, left to right; a pixel is set
// when any group covering its row holds it set.
Bitmap expand_reference(const Bitmap& in) {
  const int64_t w = in.width, h = in.height;
  Bitmap out = Bitmap::blank(in.width, in.height);
  // Groups centred up to two rows outside the image stamp nothing but still hold copies of edge
  // rows. In an image of one row, group 0 erases an isolated pixel from its own copy, and groups
  // -2, -1, 1 and 2 keep it.
  for (int64_t c = -2; c < h + 2; ++c) {
    // Two spare columns on each side let a square be stamped at the edge without clipping: for x =
    // 0 it fills columns 0 to 4 of g, which are image columns -2 to 2.
    std::vector<std::vector<uint8_t>> g(5, std::vector<uint8_t>(w + 4, 0));
    for (int i = 0; i < 5; ++i) {
      for (int64_t x = 0; x < w; ++x) g[i][x + 2] = set_at(in, x, c - 2 + i);
    }
    // Order matters: where squares overlap, the one of the pixel further right overwrites the
    // earlier one, whether it sets or clears.
    for (int64_t x = 0; x < w; ++x) {
      if (!set_at(in, x, c)) continue;
      bool grows = false;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) grows |= (dx || dy) && set_at(in, x + dx, c + dy);
      }
      for (int i = 0; i < 5; ++i) std::fill_n(g[i].begin() + x, 5, grows);
    }
    for (int i = 0; i < 5; ++i) {
      const int64_t y = c - 2 + i;
      if (y < 0 || y >= h) continue;
      // Joining the groups with "or" lets an isolated pixel survive: its own group clears it, but
      // a neighbouring group holds the copied row and keeps the pixel unless it is stamped there
      // too.
      for (int64_t x = 0; x < w; ++x) out.pixels[y][x] |= g[i][x + 2];
    }
  }
  return out;
}

// The smoothed background from the rules, over the whole image, edges
// repeating.
Image back_reference(const Image& page, const Image& grown, const Image& mask,
                     const RstRingBufferSpec& win) {
  Image out = page;
  const auto clamp = [](int64_t v, uint32_t n) {
    return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, n - 1));
  };
  for (uint32_t y = 0; y < page.height; ++y) {
    // Each row starts white. The colour then carries along the row, so a pixel with no clear
    // neighbour takes the last mean found to its left, and nothing passes from row to row.
    std::vector<uint8_t> fill = kLabWhite;
    for (uint32_t x = 0; x < page.width; ++x) {
      if (*grown.at(x, y) != 255) continue;
      // First the pixels clear in the grown mask are averaged. Only when the window holds none of
      // them are those clear in the plain mask tried.
      for (const Image* m : {&grown, &mask}) {
        uint64_t k = 0, sums[3] = {0, 0, 0};
        for (int64_t j = 0; j < win.height; ++j) {
          for (int64_t i = 0; i < win.width; ++i) {
            // Near an edge the nearest pixel is counted once for each window position beyond it as
            // well: at x = 0 with centre 2 and width 5, column 0 enters three times.
            const uint32_t px = clamp(int64_t{x} - win.centre_x + i, page.width);
            const uint32_t py = clamp(int64_t{y} - win.centre_y + j, page.height);
            if (*m->at(px, py) != 0) continue;
            ++k;
            for (int c = 0; c < 3; ++c) sums[c] += page.at(px, py)[c];
          }
        }
        if (k == 0) continue;
        for (int c = 0; c < 3; ++c)
          fill[c] = static_cast<uint8_t>((sums[c] * 4096 / k + 2048) / 4096);
        break;
      }
      std::copy(fill.begin(), fill.end(), out.at(x, y));
    }
  }
  return out;
}

TEST(RstExpandMask, EqualsTheReferenceOnRandomMasks) {
  const struct {
    uint32_t w, h;
    int percent;
  } cases[] = {{40, 30, 2}, {40, 30, 8}, {23, 17, 20}, {64, 9, 50},
               {5, 5, 30},  {1, 12, 40}, {17, 1, 40},  {3, 2, 60}};
  uint32_t seed = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " " << c.percent << "%");
    const Bitmap mask = Bitmap::random(c.w, c.h, c.percent, ++seed);
    Node node(RstExpandMask::create(widened_source(mask)));
    ASSERT_TRUE(node);
    const Image out = read_image(node.get());
    ASSERT_EQ(out.height, c.h);
    EXPECT_EQ(out.bytes, widened(expand_reference(mask)).bytes);
  }
}

// The stroke's squares span columns 10 to 14, 11 to 15 and 12 to 16, each over rows 4 to 8, which
// join to 7 x 5. The lone pixel has no set neighbour and keeps its size.
TEST(RstExpandMask, IsolatedPixelStaysAndStrokeGrowsToFiveRows) {
  Bitmap mask = Bitmap::blank(20, 12);
  mask.pixels[5][4] = 1;    // isolated
  mask.fill(12, 6, 14, 6);  // a stroke of 3: grows to 7 x 5
  Bitmap expected = Bitmap::blank(20, 12);
  expected.pixels[5][4] = 1;
  expected.fill(10, 4, 16, 8);
  Node node(RstExpandMask::create(widened_source(mask)));
  ASSERT_TRUE(node);
  EXPECT_EQ(read_image(node.get()).bytes, widened(expected).bytes);
}

TEST(RstExpandMask, SkipAndResetFollowTheLines) {
  const Bitmap mask = Bitmap::random(30, 25, 10, 3);
  Node node(RstExpandMask::create(widened_source(mask)));
  ASSERT_TRUE(node);
  const Image all = read_image(node.get());
  node->reset();
  std::vector<uint8_t> line(30);
  ASSERT_EQ(node->read(line.data()), 30u);
  EXPECT_EQ(line, all.row(0));
  EXPECT_EQ(node->skip(10), 10u);
  ASSERT_EQ(node->read(line.data()), 30u);
  EXPECT_EQ(line, all.row(11));
  EXPECT_EQ(node->skip(100), 13u);
  EXPECT_EQ(node->read(line.data()), 0u);
}

TEST(RstGenerateBackFromMask, EqualsTheReferenceOnRandomMasks) {
  // The window {7, 3, 6, 0} reaches from x - 6 to x and from y to y + 2, so a mix-up of centre and
  // size would show. With {1, 1, 0, 0} a grown pixel sees only itself, and just the plain mask can
  // give it a colour.
  const RstRingBufferSpec windows[] = {
      {5, 5, 2, 2}, {3, 3, 1, 1}, {4, 2, 0, 1}, {1, 1, 0, 0}, {7, 3, 6, 0}};
  const struct {
    uint32_t w, h;
    int grown_percent, mask_percent;
  } cases[] = {
      {30, 20, 50, 30}, {30, 20, 95, 90}, {12, 40, 80, 10}, {8, 3, 100, 60}, {1, 6, 70, 50}};
  uint32_t seed = 60;
  for (const auto& win : windows) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << "window " << win.width << " x " << win.height << " at " << win.centre_x << ","
                   << win.centre_y << "; " << c.w << " x " << c.h << " " << c.grown_percent << "% "
                   << c.mask_percent << "%");
      const Image page = Image::random(c.w, c.h, 3, ++seed);
      const Image grown = widened(Bitmap::random(c.w, c.h, c.grown_percent, ++seed));
      const Image mask = widened(Bitmap::random(c.w, c.h, c.mask_percent, ++seed));
      Node node(RstGenerateBackFromMask::create(source(page, RstColorType::itu_lab()),
                                                source(grown, RstColorType::gray()),
                                                source(mask, RstColorType::gray()), win));
      ASSERT_TRUE(node);
      const Image out = read_image(node.get());
      ASSERT_EQ(out.height, c.h);
      const Image expected = back_reference(page, grown, mask, win);
      for (uint32_t y = 0; y < c.h; ++y) ASSERT_EQ(out.row(y), expected.row(y)) << "row " << y;
    }
  }
}

// RstMakeBack refuses CIE L*a*b*, so the white of that type can be reached only by making the
// stage directly.
TEST(RstGenerateBackFromMask, LinesStartWithTheWhiteOfTheLabType) {
  // Everything masked: no mean anywhere, every pixel keeps the white the
  // line starts with.
  const struct {
    const RstColorType* type;
    std::vector<uint8_t> white;
  } cases[] = {{RstColorType::itu_lab(), kLabWhite}, {RstColorType::lab(), {255, 128, 128}}};
  for (const auto& c : cases) {
    const Image page = Image::random(6, 3, 3, 2);
    const Image all = Image::blank(6, 3, 1, 255);
    Node node(RstGenerateBackFromMask::create(
        source(page, c.type), source(all, RstColorType::gray()), source(all, RstColorType::gray()),
        RstRingBufferSpec{5, 5, 2, 2}));
    ASSERT_TRUE(node);
    const Image out = read_image(node.get());
    ASSERT_EQ(out.height, 3u);
    for (uint32_t y = 0; y < 3; ++y) {
      for (uint32_t x = 0; x < 6; ++x) EXPECT_EQ(out.pixel(x, y), c.white);
    }
  }
}

TEST(RstGenerateBackFromMask, CreateRefusesBadInputs) {
  RstTestReportScope reports;
  constexpr const char* kText = "RstGenerateBackFromMask::create()";
  const Image page = Image::random(10, 6, 3, 1);
  const Image mask = Image::blank(10, 6, 1);
  Node lab(source(page, RstColorType::itu_lab()));
  Node grown(source(mask, RstColorType::gray()));
  Node widened_mask(source(mask, RstColorType::gray()));
  const RstRingBufferSpec ok{5, 5, 2, 2};
  EXPECT_EQ(RstGenerateBackFromMask::create(nullptr, grown.get(), widened_mask.get(), ok), nullptr);
  EXPECT_EQ(RstGenerateBackFromMask::create(lab.get(), grown.get(), nullptr, ok), nullptr);
  // The centre must lie inside the window: 0 to 4 for a size of 5. A width of 0 has no valid
  // centre at all.
  for (const RstRingBufferSpec& bad : {RstRingBufferSpec{0, 5, 0, 2}, RstRingBufferSpec{5, 5, 5, 2},
                                       RstRingBufferSpec{5, 5, 2, 5}}) {
    EXPECT_EQ(RstGenerateBackFromMask::create(lab.get(), grown.get(), widened_mask.get(), bad),
              nullptr);
  }
  EXPECT_EQ(reports.errors().size(), 5u);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, kText));
  Node ycc(source(page, RstColorType::ycbcr()));
  Node short_mask(source(Image::blank(10, 5, 1), RstColorType::gray()));
  EXPECT_EQ(RstGenerateBackFromMask::create(ycc.get(), grown.get(), widened_mask.get(), ok),
            nullptr);
  EXPECT_EQ(RstGenerateBackFromMask::create(lab.get(), short_mask.get(), widened_mask.get(), ok),
            nullptr);
  EXPECT_EQ(RstGenerateBackFromMask::create(lab.get(), grown.get(), lab.get(), ok), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, kText));
  // Reading the page from its first line shows that the refusals neither ended it nor took lines
  // from it.
  EXPECT_EQ(read_image(lab.get()).bytes, page.bytes);
}

TEST(RstMultiRingBuffer, RefusesSpecsOfAnotherCount) {
  RstTestReportScope reports;
  Node a(source(Image::blank(4, 4, 1), RstColorType::gray()));
  // A constructor cannot return null, so valid() tells whether the lists matched; here one source
  // meets no spec. The node keeps the source alive for both objects.
  RstMultiRingBuffer rings({a.get()}, {});
  EXPECT_FALSE(rings.valid());
  EXPECT_TRUE(
      reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstMultiRingBuffer::RstMultiRingBuffer()"));
  RstMultiRingBuffer good({a.get()}, {RstRingBufferSpec{3, 3, 1, 1}});
  EXPECT_TRUE(good.valid());
  EXPECT_EQ(good.count(), 1u);
}

// ---------------------------------------------------------------------------

Node make_back(const Image& page, const RstColorType* type, const Bitmap& mask, int32_t mode,
               bool runs = false) {
  return Node(
      RstMakeBack::create(source(page, type), runs ? source_runs(mask) : source1(mask), mode));
}

TEST(RstMakeBack, SmoothedEqualsTheReferenceOnRandomMasks) {
  const struct {
    uint32_t w, h;
    int percent;
  } cases[] = {{40, 30, 3}, {33, 21, 10}, {20, 20, 40}, {64, 7, 15}};
  uint32_t seed = 80;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " " << c.percent << "%");
    const Image page = Image::random(c.w, c.h, 3, ++seed);
    Bitmap mask = Bitmap::random(c.w, c.h, c.percent, ++seed);
    // At 3 percent most set pixels stand alone and would not grow, so a block of 11 x 2 makes the
    // grown mask differ from the plain one.
    mask.fill(2, 3, 12, 4);
    const Image expected = back_reference(page, widened(expand_reference(mask)), widened(mask),
                                          RstRingBufferSpec{5, 5, 2, 2});
    for (const bool runs : {false, true}) {
      Node back = make_back(page, RstColorType::itu_lab(), mask, 0, runs);
      ASSERT_TRUE(back);
      EXPECT_EQ(read_image(back.get()).bytes, expected.bytes) << (runs ? "run-length" : "raw");
    }
  }
}

TEST(RstMakeBack, SmoothedPinnedCases) {
  const Image page = Image::random(30, 14, 3, 7);
  {
    SCOPED_TRACE("no mask: the page unchanged");
    Node back = make_back(page, RstColorType::itu_lab(), Bitmap::blank(30, 14), 0);
    ASSERT_TRUE(back);
    EXPECT_EQ(read_image(back.get()).bytes, page.bytes);
  }
  {
    SCOPED_TRACE("an isolated pixel takes the mean of the other 24 of its window");
    Bitmap mask = Bitmap::blank(30, 14);
    // No neighbour is set, so the grown mask is this one pixel. Its window covers columns 7 to 11
    // and rows 4 to 8, 25 pixels less itself.
    mask.pixels[6][9] = 1;
    Node back = make_back(page, RstColorType::itu_lab(), mask, 0);
    ASSERT_TRUE(back);
    const Image out = read_image(back.get());
    Image expected = page;
    for (int c = 0; c < 3; ++c) {
      uint64_t sum = 0;
      for (uint32_t y = 4; y <= 8; ++y) {
        for (uint32_t x = 7; x <= 11; ++x) sum += (x == 9 && y == 6) ? 0 : page.at(x, y)[c];
      }
      expected.at(9, 6)[c] = static_cast<uint8_t>((sum * 4096 / 24 + 2048) / 4096);
    }
    EXPECT_EQ(out.bytes, expected.bytes);
  }
  {
    SCOPED_TRACE("a large masked area: lines start white");
    Bitmap mask = Bitmap::blank(30, 14);
    // Columns 0 to 19 are set and growth adds 20 and 21. For column 17 the window ends at 19, so
    // neither mask has a clear pixel and the starting white stays. Column 18 reaches column 20,
    // which is clear in the plain mask. Columns from 22 on are outside the grown mask and pass
    // unchanged.
    mask.fill(0, 0, 19, 13);
    Node back = make_back(page, RstColorType::itu_lab(), mask, 0);
    ASSERT_TRUE(back);
    const Image out = read_image(back.get());
    ASSERT_EQ(out.height, 14u);
    for (uint32_t y = 0; y < 14; ++y) {
      for (uint32_t x = 0; x < 18; ++x) ASSERT_EQ(out.pixel(x, y), kLabWhite) << x << "," << y;
      // Pixels whose window reaches the clear part take means.
      for (uint32_t x = 22; x < 30; ++x) ASSERT_EQ(out.pixel(x, y), page.pixel(x, y));
    }
  }
}

// The bitmap dilated by one pixel (a 3 x 3 square), pixels outside clear.
Bitmap dilate(const Bitmap& in) {
  Bitmap out = Bitmap::blank(in.width, in.height);
  for (int64_t y = 0; y < in.height; ++y) {
    for (int64_t x = 0; x < in.width; ++x) {
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) out.pixels[y][x] |= set_at(in, x + dx, y + dy);
      }
    }
  }
  return out;
}

TEST(RstMakeBack, BlockModeIsTheBlockBackgroundOfTheDilatedMask) {
  const struct {
    const RstColorType* type;
    uint32_t samples;
  } kinds[] = {{RstColorType::gray(), 1},
               {RstColorType::gray_reverse(), 1},
               {RstColorType::itu_lab(), 3},
               {RstColorType::ycbcr(), 3}};
  uint32_t seed = 90;
  for (const auto& kind : kinds) {
    const Image page = Image::random(50, 37, kind.samples, ++seed);
    Bitmap mask = Bitmap::random(50, 37, 3, ++seed);
    // Dilation turns columns 17 to 40 into 16 to 41, so the block of columns 16 to 31 and rows 16
    // to 31 becomes fully masked only when the mask was dilated first.
    mask.fill(17, 16, 40, 31);
    // The expected lines come from the same block stage fed with a mask dilated by dilate(), so
    // this test pins the links before that stage and not the block rule itself.
    Node expected_node(RstGenerateBlockBackFromMask::create(source(page, kind.type),
                                                            widened_source(dilate(mask)), 16, 16));
    ASSERT_TRUE(expected_node);
    const Image expected = read_image(expected_node.get());
    ASSERT_EQ(expected.height, 37u);
    for (const bool runs : {false, true}) {
      SCOPED_TRACE(runs ? "run-length mask" : "raw mask");
      Node back = make_back(page, kind.type, mask, 1, runs);
      ASSERT_TRUE(back);
      EXPECT_EQ(read_image(back.get()).bytes, expected.bytes);
    }
  }
}

TEST(RstMakeBack, SkipAndResetInBothModes) {
  const Image page = Image::random(36, 40, 3, 5);
  Bitmap mask = Bitmap::random(36, 40, 8, 6);
  mask.fill(3, 10, 30, 12);
  for (const int32_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    Node back = make_back(page, RstColorType::itu_lab(), mask, mode);
    ASSERT_TRUE(back);
    const Image all = read_image(back.get());
    ASSERT_EQ(all.height, 40u);
    back->reset();
    EXPECT_EQ(read_image(back.get()).bytes, all.bytes);
    back->reset();
    std::vector<uint8_t> line(108);
    ASSERT_EQ(back->read(line.data()), 108u);
    EXPECT_EQ(back->skip(20), 20u);
    ASSERT_EQ(back->read(line.data()), 108u);
    EXPECT_EQ(line, all.row(21));
    EXPECT_EQ(back->skip(100), 18u);
    EXPECT_EQ(back->read(line.data()), 0u);
  }
}

TEST(RstColourLayers, SmallAndEmptyPagesGiveTheirLinesOrAReportedRefusal) {
  const struct {
    uint32_t w, h;
  } sizes[] = {{1, 1}, {3, 1}, {1, 3}, {2, 2}, {0, 4}, {4, 0}, {0, 0}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(testing::Message() << s.w << " x " << s.h);
    const Image page = Image::random(s.w, s.h, 3, 9);
    Bitmap mask = Bitmap::blank(s.w, s.h);
    if (s.w > 0 && s.h > 0) mask.pixels[0][0] = 1;
    for (int32_t layer = 0; layer < 3; ++layer) {
      SCOPED_TRACE(layer);
      RstTestReportScope reports;
      Node page_node(source(page, RstColorType::itu_lab()));
      Node mask_node(source1(mask));
      // Layer 0 is the foreground with 8 x 8 blocks; 1 and 2 are the background in modes 0 and 1.
      RstRead* made = layer == 0 ? RstMakeFore::create(page_node.get(), mask_node.get(), 1)
                                 : RstMakeBack::create(page_node.get(), mask_node.get(), layer - 1);
      if (!made) {
        // Either outcome is accepted, but a null must come with a negative status.
        EXPECT_LT(reports.last_error(), 0);
        continue;
      }
      // The new node owns its inputs now; ending them here as well would end them twice.
      page_node.release();
      mask_node.release();
      Node layer_node(made);
      // A line without columns has no bytes, and read() also returns 0 after the last line, so at
      // width 0 no line is counted.
      EXPECT_EQ(read_image(layer_node.get()).height, s.w == 0 ? 0u : s.h);
      EXPECT_TRUE(reports.errors().empty());
    }
  }
}

TEST(RstMakeBack, CreateRefusesBadModesAndHeaders) {
  RstTestReportScope reports;
  constexpr const char* kText = "RstMakeBack::create()";
  const Image page = Image::random(16, 8, 3, 1);
  Node lab(source(page, RstColorType::itu_lab()));
  Node mask(source1(Bitmap::blank(16, 8)));
  EXPECT_EQ(RstMakeBack::create(nullptr, mask.get(), 0), nullptr);
  EXPECT_EQ(RstMakeBack::create(lab.get(), nullptr, 1), nullptr);
  for (const int32_t mode : {2, -1, 3}) {
    EXPECT_EQ(RstMakeBack::create(lab.get(), mask.get(), mode), nullptr);
    EXPECT_EQ(reports.last_error(), RST_STATUS_BAD_ARGUMENT);
  }
  EXPECT_EQ(reports.errors().size(), 5u);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, kText));

  Node cie(source(page, RstColorType::lab()));
  Node ycc(source(page, RstColorType::ycbcr()));
  Node rgb(source(page, RstColorType::rgb()));
  Node grey(source(Image::random(16, 8, 1, 2), RstColorType::gray()));
  Node wide_mask(widened_source(Bitmap::blank(16, 8)));
  Node short_mask(source1(Bitmap::blank(16, 7)));
  // Page types come first: mode 0 refuses CIE L*a*b*, YCbCr and grey, mode 1 refuses RGB and CIE
  // L*a*b*. The last two pairs have a mask of 8 bits and one that is a line too short.
  const struct {
    RstRead* page;
    RstRead* mask;
    int32_t mode;
  } bad[] = {{cie.get(), mask.get(), 0},      {ycc.get(), mask.get(), 0},
             {grey.get(), mask.get(), 0},     {rgb.get(), mask.get(), 1},
             {cie.get(), mask.get(), 1},      {lab.get(), wide_mask.get(), 0},
             {lab.get(), short_mask.get(), 1}};
  for (const auto& b : bad) {
    EXPECT_EQ(RstMakeBack::create(b.page, b.mask, b.mode), nullptr);
    EXPECT_EQ(reports.last_error(), RST_STATUS_BAD_LINK);
  }
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, kText));
  // The refused inputs stay with the caller; grey and YCbCr pages are fine in
  // block mode.
  EXPECT_EQ(read_image(lab.get()).bytes, page.bytes);
  // The grey page was refused in mode 0 above and is accepted here with the same mask, so the
  // refusal depended on the mode alone.
  Node grey_back(RstMakeBack::create(grey.release(), mask.release(), 1));
  EXPECT_TRUE(grey_back);
}

}  // namespace
