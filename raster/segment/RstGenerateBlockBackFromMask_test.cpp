/*
 * Checks the block background layer against an independent solver and against small pages whose
 * result can be worked out by hand. BlockReference pads page and mask to whole blocks and solves
 * them in memory, while run() sends the same page and mask through a created node and reads the
 * image back, so the two must agree row by row. Grid builds pages of 3 x 3 blocks on which one
 * block's choice among its neighbours shows as a single grey value. The remaining tests cover
 * padding, repeated passes after a reset, refused arguments, huge blocks and an input that stops
 * early.
 */
#include "raster/segment/RstGenerateBlockBackFromMask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/segment/testing/RstLayerTesting.h"

namespace {

using namespace rst_layer_testing;
using Node = std::unique_ptr<RstRead, RstEnd>;

// A failed create is recorded and gives an empty image, so a height assertion in the caller fails
// instead of a null node being read.
Image run(const Image& page, const RstColorType* type, const Bitmap& mask, uint32_t bw,
          uint32_t bh) {
  Node node(RstGenerateBlockBackFromMask::create(source(page, type), widened_source(mask), bw, bh));
  EXPECT_TRUE(node);
  return node ? read_image(node.get()) : Image{};
}

// ---------------------------------------------------------------------------
// A reference written from the rules over the whole padded image at once.

struct BlockReference {
  // w and h are the page size, nbx and nby the number of blocks across and down, the padded last
  // ones included.
  uint32_t w, h, s, bw, bh, nbx, nby;
  Image page;                 // padded: Wp x Hp
  std::vector<uint8_t> mask;  // padded, 1 masked
  std::vector<uint8_t> dflt;

  // Unmasked pixels of the block, padding included: 0 is a wholly masked block, bw * bh one
  // without mask pixels, a value in between a partly masked one.
  std::vector<uint64_t> counts;               // per block, row order
  // The running colour as it stood once the block was measured. Filling leaves it alone, so a look
  // at a neighbour finds the measured choice and not a fill.
  std::vector<std::vector<uint8_t>> colours;  // recorded per block

  BlockReference(const Image& in, const Bitmap& m, const std::vector<uint8_t>& d, uint32_t bw_,
                 uint32_t bh_)
      : w(in.width), h(in.height), s(in.samples), bw(bw_), bh(bh_), dflt(d) {
    // Rounds up: a width of 37 with bw 8 gives (37 + 7) / 8 = 5 blocks, 40 padded pixels.
    nbx = (w + bw - 1) / bw;
    nby = (h + bh - 1) / bh;
    page = Image::blank(nbx * bw, nby * bh, s);
    mask.assign(uint64_t{nbx} * bw * nby * bh, 0);
    for (uint32_t y = 0; y < page.height; ++y) {
      for (uint32_t x = 0; x < page.width; ++x) {
        const bool inside = x < w && y < h;
        for (uint32_t c = 0; c < s; ++c) page.at(x, y)[c] = inside ? in.at(x, y)[c] : d[c];
        // Padding is never masked, so a block that reaches beyond the page counts as partly masked
        // even when all its page pixels are masked, and has the default colour to choose from.
        mask[uint64_t{y} * page.width + x] = inside && m.pixels[y][x];
      }
    }
  }

  // Works on the padded page in place and overwrites masked pixels as it goes, so an object is
  // meant for one call.
  Image solve() {
    std::vector<uint8_t> current = dflt;
    counts.assign(uint64_t{nbx} * nby, 0);
    colours.assign(uint64_t{nbx} * nby, dflt);
    const uint64_t area = uint64_t{bw} * bh;
    // Measuring, block row by block row, the running colour carried along.
    for (uint32_t by = 0; by < nby; ++by) {
      for (uint32_t bx = 0; bx < nbx; ++bx) {
        uint64_t k = 0;
        double sums[3] = {0, 0, 0};
        each(bx, by, [&](uint32_t x, uint32_t y) {
          if (masked(x, y)) return;
          ++k;
          for (uint32_t c = 0; c < s; ++c) sums[c] += page.at(x, y)[c];
        });
        // Only a partly masked block changes the running colour here. Other blocks record the
        // colour they inherit from the block measured before them, or from a fill in between.
        if (k > 0 && k < area) {
          // The start value, 195075, is above any distance that can occur: a candidate is itself
          // part of the mean, so no sample is a full 255 away from it, and the first candidate
          // always replaces it.
          double best = 3.0 * 255 * 255;
          each(bx, by, [&](uint32_t x, uint32_t y) {
            if (masked(x, y)) return;
            double d = 0;
            for (uint32_t c = 0; c < s; ++c) {
              const double e = page.at(x, y)[c] - sums[c] / k;
              d += e * e;
            }
            if (d < best) {
              best = d;
              current = page.pixel(x, y);
            }
          });
          each(bx, by, [&](uint32_t x, uint32_t y) {
            if (masked(x, y)) std::copy(current.begin(), current.end(), page.at(x, y));
          });
        }
        counts[by * nbx + bx] = k;
        colours[by * nbx + bx] = current;
      }
      // Filling the wholly masked blocks of the row above, once this row is
      // measured, the running colour carried along too.
      if (by > 0) fill_row(by - 1, current, area);
    }
    // The last block row has no row below to wait for; count_at() answers 0 there, so the lower
    // neighbours drop out.
    fill_row(nby - 1, current, area);
    Image out = Image::blank(w, h, s);
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) {
        std::copy_n(page.at(x, y), s, out.at(x, y));
      }
    }
    return out;
  }

 private:
  bool masked(uint32_t x, uint32_t y) const { return mask[uint64_t{y} * page.width + x]; }
  // Visits the pixels in row order, which the choice among equally near pixels relies on.
  template <class F>
  void each(uint32_t bx, uint32_t by, F f) {
    for (uint32_t y = by * bh; y < (by + 1) * bh; ++y) {
      for (uint32_t x = bx * bw; x < (bx + 1) * bw; ++x) f(x, y);
    }
  }
  // Count of block (bx, by), 0 outside the grid.
  uint64_t count_at(int64_t bx, int64_t by) const {
    // The signed coordinates let x - 1 at the left edge arrive as -1. The 0 returned fails the k >
    // 0 test in fill_row(), so a place outside the grid is never taken.
    if (bx < 0 || by < 0 || bx >= nbx || by >= nby) return 0;
    return counts[by * nbx + bx];
  }
  // Needs the counts and colours of row by + 1 as well, which is why solve() calls it one row
  // late. The last colour used goes back through current, and the next row to be measured starts
  // from it.
  void fill_row(uint32_t by, std::vector<uint8_t>& current, uint64_t area) {
    for (uint32_t bx = 0; bx < nbx; ++bx) {
      if (counts[by * nbx + bx] != 0) continue;
      const int64_t x = bx, y = by;
      const int64_t around[][2] = {{x - 1, y},     {x + 1, y},     {x, y - 1},     {x, y + 1},
                                   {x - 1, y - 1}, {x + 1, y - 1}, {x - 1, y + 1}, {x + 1, y + 1}};
      // The fallback when no neighbour is partly masked. At the start of a row it is the default,
      // not the record that ended the row above.
      std::vector<uint8_t> colour = bx == 0 ? dflt : colours[by * nbx + bx - 1];
      for (const auto& a : around) {
        const uint64_t k = count_at(a[0], a[1]);
        if (k > 0 && k < area) {
          colour = colours[a[1] * nbx + a[0]];
          break;
        }
      }
      // Reaches the records of the next measured row: an unmasked block at its start keeps this
      // colour, and a wholly masked block to the right may fall back on it.
      current = colour;
      each(bx, by, [&](uint32_t px, uint32_t py) {
        std::copy(colour.begin(), colour.end(), page.at(px, py));
      });
    }
  }
};

// An accepted colour type with its sample count and the default colour expected for it. The tests
// pass no default colour to the node, so these values check the one it works out itself.
struct PageKind {
  const RstColorType* type;
  uint32_t samples;
  std::vector<uint8_t> dflt;
};

const PageKind kKinds[] = {{RstColorType::gray(), 1, {255}},
                           {RstColorType::gray_reverse(), 1, {0}},
                           {RstColorType::itu_lab(), 3, {255, 128, 96}},
                           {RstColorType::ycbcr(), 3, {255, 128, 128}}};

TEST(RstGenerateBlockBackFromMask, EqualsTheReferenceOnRandomMasks) {
  // Sizes with and without padding: 48 x 32 divides evenly, 100 x 100 leaves 4 pixels for the
  // seventh block, and 16 x 16 is a single block without neighbours. With 0 percent the masked
  // pixels come from the two rectangles alone.
  const struct {
    uint32_t w, h, bw, bh;
    int percent;
    bool blobs;  // add wholly masked areas
  } cases[] = {{100, 100, 16, 16, 5, true}, {48, 32, 16, 16, 30, false}, {37, 29, 8, 4, 60, true},
               {20, 50, 5, 16, 2, true},    {16, 16, 16, 16, 50, false}, {33, 17, 32, 32, 10, true},
               {64, 48, 16, 16, 0, true}};
  uint32_t seed = 20;
  for (const auto& c : cases) {
    for (const PageKind& kind : kKinds) {
      SCOPED_TRACE(testing::Message()
                   << c.w << " x " << c.h << " blocks " << c.bw << " x " << c.bh << " samples "
                   << kind.samples << " default " << int(kind.dflt[0]));
      const Image page = Image::random(c.w, c.h, kind.samples, ++seed);
      Bitmap mask = Bitmap::random(c.w, c.h, c.percent, ++seed);
      if (c.blobs) {
        // The corners are inclusive: with 16 x 16 blocks this is 16 to 35 across and 16 to 33
        // down, which covers block (1, 1) and runs into the blocks right of it and below it.
        mask.fill(c.bw, c.bh, 2 * c.bw + 3, 2 * c.bh + 1);
        // The upper part of block (0, 0). On the 33 x 17 page with 32 x 32 blocks it takes rows 0
        // to 16, all that the page has there, so the block's only background is padding.
        mask.fill(0, 0, c.bw - 1, c.bh / 2);
      }
      const Image out = run(page, kind.type, mask, c.bw, c.bh);
      // Stops before the row comparison, which would index lines that an empty or short image does
      // not have.
      ASSERT_EQ(out.height, c.h);
      BlockReference ref(page, mask, kind.dflt, c.bw, c.bh);
      const Image expected = ref.solve();
      for (uint32_t y = 0; y < c.h; ++y) ASSERT_EQ(out.row(y), expected.row(y)) << "row " << y;
    }
  }
}

TEST(RstGenerateBlockBackFromMask, PageWithoutMaskComesOutUnchanged) {
  for (const PageKind& kind : kKinds) {
    // 37 x 21 is no multiple of 16, so the padding has to be cut off again without a trace.
    const Image page = Image::random(37, 21, kind.samples, 3);
    EXPECT_EQ(run(page, kind.type, Bitmap::blank(37, 21), 16, 16).bytes, page.bytes);
  }
}

TEST(RstGenerateBlockBackFromMask, MaskedPixelTakesTheBackgroundPixelNearestTheMean) {
  // A grey 16 x 16 block, one pixel masked: the background is 100 but for a
  // 90 and a 104, the mean about 99.98, and a 100 is taken; with 150 in place
  // of 100 the mean is about 149.6 and a 150 is taken.
  for (const bool with_hundred : {true, false}) {
    Image page = Image::blank(16, 16, 1, 100);
    if (!with_hundred) {
      for (uint8_t& b : page.bytes) b = 150;
    }
    *page.at(3, 0) = 90;
    *page.at(9, 5) = 104;
    Bitmap mask = Bitmap::blank(16, 16);
    mask.pixels[7][7] = 1;
    *page.at(7, 7) = 0;
    const Image out = run(page, RstColorType::gray(), mask, 16, 16);
    ASSERT_EQ(out.height, 16u);
    // Only the masked pixel may differ; the 90 and the 104 are background and stay.
    Image expected = page;
    *expected.at(7, 7) = with_hundred ? 100 : 150;
    EXPECT_EQ(out.bytes, expected.bytes);
  }
  // Three samples: the distance sums over the samples.
  Image page = Image::blank(4, 1, 3);
  const uint8_t pixels[] = {10, 10, 10, 30, 30, 30, 0, 0, 0, 14, 30, 10};
  std::copy(pixels, pixels + 12, page.bytes.begin());
  Bitmap mask = Bitmap::blank(4, 1);
  mask.pixels[0][2] = 1;
  // Mean of the rest (18, 23.3, 16.7): (14, 30, 10) is nearest.
  const Image out = run(page, RstColorType::ycbcr(), mask, 4, 1);
  // The squared distances of the three unmasked pixels to the mean are about 286, 366 and 105. The
  // last pixel wins on the sum, although in its second and third samples it is no nearer than one
  // of the others.
  EXPECT_EQ(out.pixel(2, 0), (std::vector<uint8_t>{14, 30, 10}));
}

// Blocks of 4 x 4 on a grey page of 3 x 3 blocks, background 100 in every
// block and a partly masked block chosen by its one unmasked pixel.
struct Grid {
  Image page = Image::blank(12, 12, 1, 100);
  Bitmap mask = Bitmap::blank(12, 12);
  void whole(uint32_t bx, uint32_t by) { mask.fill(bx * 4, by * 4, bx * 4 + 3, by * 4 + 3); }
  // Partly masked: every pixel but one, whose value the block then takes.
  void partly(uint32_t bx, uint32_t by, uint8_t value) {
    // With one unmasked pixel out of 16 the mean is that pixel itself, so its distance is 0 and
    // its value goes to the other 15.
    whole(bx, by);
    mask.pixels[by * 4 + 1][bx * 4 + 2] = 0;
    *page.at(bx * 4 + 2, by * 4 + 1) = value;
  }
  Image run_it() { return run(page, RstColorType::gray(), mask, 4, 4); }
};

// Requires the 16 pixels of the block to be equal, so that the one value returned stands for the
// whole block.
uint8_t block_value(const Image& out, uint32_t bx, uint32_t by) {
  const uint8_t v = *out.at(bx * 4, by * 4);
  for (uint32_t y = by * 4; y < by * 4 + 4; ++y) {
    for (uint32_t x = bx * 4; x < bx * 4 + 4; ++x) EXPECT_EQ(*out.at(x, y), v);
  }
  return v;
}

TEST(RstGenerateBlockBackFromMask, WhollyMaskedBlockPrefersItsLeftNeighbour) {
  Grid g;
  // The middle block, the only one of the grid with all eight neighbours.
  g.whole(1, 1);
  g.partly(0, 1, 40);  // left
  g.partly(1, 0, 60);  // above
  g.partly(2, 1, 70);  // right
  const Image out = g.run_it();
  ASSERT_EQ(out.height, 12u);
  EXPECT_EQ(block_value(out, 1, 1), 40);
}

// The partly masked blocks of a case hold 10 and 20 in list order, so the expected value names the
// winner. Where two compete, the winner is listed second except in the first case.
TEST(RstGenerateBlockBackFromMask, NeighbourOrderIsLeftRightAboveBelowThenDiagonals) {
  const struct {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> partly;  // blocks, in rising value
    uint8_t expected;
  } cases[] = {
      {"right before above", {{2, 1}, {1, 0}}, 10},
      {"above before below", {{1, 2}, {1, 0}}, 20},
      {"below before the diagonals", {{0, 0}, {1, 2}}, 20},
      {"upper left before upper right", {{2, 0}, {0, 0}}, 20},
      {"upper right before lower left", {{0, 2}, {2, 0}}, 20},
      {"lower left before lower right", {{2, 2}, {0, 2}}, 20},
      {"lower right alone", {{2, 2}}, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Grid g;
    g.whole(1, 1);
    uint8_t value = 10;
    for (const auto& [bx, by] : c.partly) {
      g.partly(bx, by, value);
      value += 10;
    }
    // The lower right case shows the look-ahead: block (0, 1) has recorded the default 255 before
    // block row 2 is measured, yet the 10 from that row is expected.
    EXPECT_EQ(block_value(g.run_it(), 1, 1), c.expected);
  }
}

TEST(RstGenerateBlockBackFromMask, WithoutQualifyingNeighbourTheLeftRecordIsTaken) {
  // Row 1: block 0 partly masked (chooses 40), block 1 unmasked (records
  // 40), block 2 wholly masked with only unmasked neighbours: it takes 40.
  Grid g;
  g.partly(0, 1, 40);
  g.whole(2, 1);
  EXPECT_EQ(block_value(g.run_it(), 2, 1), 40);
  // Block 0 of a row, wholly masked among unmasked blocks: the default.
  Grid first;
  first.whole(0, 1);
  // The page is 100 throughout, so 255 can only be the default.
  EXPECT_EQ(block_value(first.run_it(), 0, 1), 255);
}

TEST(RstGenerateBlockBackFromMask, WhollyMaskedPageTakesTheDefaultColour) {
  for (const PageKind& kind : kKinds) {
    SCOPED_TRACE(int(kind.dflt[0]));
    const Image page = Image::random(20, 20, kind.samples, 4);
    Bitmap mask = Bitmap::blank(20, 20);
    // Blocks are 16 wide on a page of 20, so only block (0, 0) has no background at all. The other
    // three hold unmasked padding, count as partly masked and choose the default from it; block
    // (0, 0) then takes it from its right neighbour.
    mask.fill(0, 0, 19, 19);
    const Image out = run(page, kind.type, mask, 16, 16);
    ASSERT_EQ(out.height, 20u);
    for (uint32_t y = 0; y < 20; ++y) {
      for (uint32_t x = 0; x < 20; ++x) ASSERT_EQ(out.pixel(x, y), kind.dflt);
    }
  }
}

TEST(RstGenerateBlockBackFromMask, PaddingBeyondThePageIsDefaultBackground) {
  // 100 x 100 in 16 x 16 blocks: 7 x 7 blocks. Every page pixel of the last
  // block masked: its only background is the padding, 255.
  const Image page = Image::random(100, 100, 1, 5, 0, 200);
  // Page values stop at 200, which keeps the 255 of the padding apart from every page pixel.
  Bitmap mask = Bitmap::blank(100, 100);
  mask.fill(96, 96, 99, 99);
  // Rows 10 to 20 cross from block row 0 into block row 1; only the part in block (6, 0) is
  // checked below.
  mask.fill(96, 10, 99, 20);  // a partly masked block of the last column
  const Image out = run(page, RstColorType::gray(), mask, 16, 16);
  ASSERT_EQ(out.height, 100u);
  ASSERT_EQ(out.width, 100u);
  for (uint32_t y = 96; y < 100; ++y) {
    for (uint32_t x = 96; x < 100; ++x) EXPECT_EQ(*out.at(x, y), 255);
  }
  // Block (6, 0) has rows 10 to 15 masked; its background is page pixels
  // (below 201) and the padding (255), and its masked pixels take one of them.
  const uint8_t v = *out.at(96, 10);
  for (uint32_t y = 10; y < 16; ++y) {
    for (uint32_t x = 96; x < 100; ++x) EXPECT_EQ(*out.at(x, y), v);
  }
  // Block (6, 0) has 12 x 16 = 192 padding pixels and 4 x 10 = 40 unmasked page pixels. With page
  // values averaging about 100 the mean is near 228, roughly as far from 200 as from 255, so
  // either kind of pixel may win.
  EXPECT_TRUE(v <= 200 || v == 255);
}

TEST(RstGenerateBlockBackFromMask, ResetRepeatsThePass) {
  const Image page = Image::random(40, 40, 3, 6);
  Bitmap mask = Bitmap::random(40, 40, 20, 7);
  // Blocks (0, 1) and (1, 1) become wholly masked, so the result also depends on neighbour records
  // and the running colour, which a reset has to bring back to their start.
  mask.fill(0, 16, 31, 31);
  Node node(RstGenerateBlockBackFromMask::create(source(page, RstColorType::itu_lab()),
                                                 widened_source(mask), 16, 16));
  ASSERT_TRUE(node);
  const Image first = read_image(node.get());
  ASSERT_EQ(first.height, 40u);
  node->reset();
  EXPECT_EQ(read_image(node.get()).bytes, first.bytes);
  std::vector<uint8_t> line(120);
  node->reset();
  for (int i = 0; i < 20; ++i) ASSERT_EQ(node->read(line.data()), 120u);
  node->reset();
  EXPECT_EQ(read_image(node.get()).bytes, first.bytes);
}

TEST(RstGenerateBlockBackFromMask, CreateRefusesBadInputs) {
  RstTestReportScope reports;
  constexpr const char* kText = "RstGenerateBlockBackFromMask::create()";
  const Image page = Image::random(16, 8, 3, 1);
  // The nodes keep ownership through the refusals: create gets raw pointers and must leave them
  // alive, as the same inputs go into later calls.
  Node lab(source(page, RstColorType::itu_lab()));
  Node mask(widened_source(Bitmap::blank(16, 8)));
  EXPECT_EQ(RstGenerateBlockBackFromMask::create(nullptr, mask.get(), 16, 16), nullptr);
  EXPECT_EQ(RstGenerateBlockBackFromMask::create(lab.get(), nullptr, 16, 16), nullptr);
  EXPECT_EQ(RstGenerateBlockBackFromMask::create(lab.get(), mask.get(), 0, 16), nullptr);
  EXPECT_EQ(RstGenerateBlockBackFromMask::create(lab.get(), mask.get(), 16, 0), nullptr);
  // One report for each refused call.
  EXPECT_EQ(reports.errors().size(), 4u);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, kText));

  Node cie(source(page, RstColorType::lab()));
  Node rgb(source(page, RstColorType::rgb()));
  Node grey3(source(page, RstColorType::gray()));
  Node ycc1(source(Image::random(16, 8, 1, 1), RstColorType::ycbcr()));
  Node narrow(widened_source(Bitmap::blank(15, 8)));
  Node one_bit(rst_label_testing::source1(Bitmap::blank(16, 8)));
  // In order: two colour types that are not accepted, grey with 3 samples, YCbCr with 1 sample, a
  // mask one pixel narrower than the page, and a 1-bit mask.
  const std::pair<RstRead*, RstRead*> bad[] = {
      {cie.get(), mask.get()},  {rgb.get(), mask.get()},   {grey3.get(), mask.get()},
      {ycc1.get(), mask.get()}, {lab.get(), narrow.get()}, {lab.get(), one_bit.get()}};
  for (const auto& [p, m] : bad) {
    EXPECT_EQ(RstGenerateBlockBackFromMask::create(p, m, 16, 16), nullptr);
    EXPECT_EQ(reports.last_error(), RST_STATUS_BAD_LINK);
  }
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, kText));
  // A refusal must not consume lines either: the page still comes out whole from its first line.
  EXPECT_EQ(read_image(lab.get()).bytes, page.bytes);
}

TEST(RstGenerateBlockBackFromMask, BlocksFarBeyondThePageAreRefusedOrWork) {
  const Image page = Image::random(5, 4, 3, 2);
  Bitmap mask = Bitmap::blank(5, 4);
  mask.pixels[1][1] = 1;
  {
    // One block of 64 x 64 around the page: its background is mostly
    // padding of the default colour, which the masked pixel takes.
    const Image out = run(page, RstColorType::itu_lab(), mask, 64, 64);
    // The block has 4096 pixels, one of them masked; 4076 of the other 4095 are padding, so the
    // mean lies close to the default.
    ASSERT_EQ(out.height, 4u);
    Image expected = page;
    std::copy_n(kKinds[2].dflt.begin(), 3, expected.at(1, 1));
    EXPECT_EQ(out.bytes, expected.bytes);
  }
  // Sizes whose buffers run to gigabytes even when one side is 1. In 32 bits 5 + 4294967295 - 1
  // would wrap to 3 and give no blocks at all, so the sizes need 64-bit arithmetic to end in the
  // refusal.
  for (const auto& [bw, bh] : {std::pair<uint32_t, uint32_t>{1u << 20, 1u << 20},
                               {4294967295u, 4294967295u},
                               {4294967295u, 1},
                               {1, 4294967295u}}) {
    SCOPED_TRACE(testing::Message() << bw << " x " << bh);
    RstTestReportScope reports;
    Node p(source(page, RstColorType::itu_lab()));
    Node m(widened_source(mask));
    EXPECT_EQ(RstGenerateBlockBackFromMask::create(p.get(), m.get(), bw, bh), nullptr);
    EXPECT_TRUE(
        reports.has_error(RST_STATUS_NO_MEMORY, "RstGenerateBlockBackFromMask::initiate()"));
    // This refusal comes from initiate(), after the headers were accepted, and still has to leave
    // the page unread and with the caller.
    EXPECT_EQ(read_image(p.get()).bytes, page.bytes);
  }
}

TEST(RstGenerateBlockBackFromMask, ShortInputEndsTheLayer) {
  // The page gives 20 of its 40 lines: the layer ends, it never runs on.
  RstTestSource::Config config;
  config.header = RstHeader(8, 40, 8, 1, RstEncodeType::kRaw, RstColorType::gray());
  config.lines.assign(20, std::vector<uint8_t>(8, 9));
  Node node(RstGenerateBlockBackFromMask::create(RstTestSource::create(std::move(config)),
                                                 widened_source(Bitmap::blank(8, 40)), 8, 8));
  ASSERT_TRUE(node);
  const Image out = read_image(node.get());
  EXPECT_LT(out.height, 20u);
  // Reading on after the end has to keep answering 0.
  EXPECT_EQ(node->read(std::vector<uint8_t>(8).data()), 0u);
}

}  // namespace
