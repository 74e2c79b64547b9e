/*
 * Checks the grey judgement from single pixels up to whole images, and the conversion to inverted
 * grey. The scans are driven directly with small tables and with pages long enough to reach the
 * block-wise path. The judgement of an image is then run on a PDEV with an open page, where the
 * answer, the result code, the page's colour state and the page colour set are told apart. Result
 * codes are 1 colour, 2 grey by the strict test, 3 grey by the tolerant one and 4 not judged.
 */
#include "driver/render/ColorJud.h"

#include <gtest/gtest.h>

#include <vector>

#include "driver/common/RmPdev.h"
#include "driver/job/ColorSet.h"

namespace {

using Bytes = std::vector<BYTE>;

TEST(ColorJudPixel, TolerantTestFollowsTheQuarterOfTheMean) {
  struct Case {
    BYTE b0, b1, b2;
    int nearGrey;
  };
  // The limits are inclusive: 63, 68, 58 has mean 63, quarter 0 and tolerance 5, and both extremes
  // lie exactly 5 away. The last row has mean 191.67, which is cut to 191 and so falls in quarter
  // 2 with tolerance 5; quarter 3 would allow only 2 and refuse 195.
  const Case cases[] = {
      {100, 104, 96, 1},   // mean 100, quarter 1, tolerance 5
      {100, 106, 94, 0},   // 6 from the mean
      {250, 252, 248, 1},  // quarter 3, tolerance 2
      {250, 253, 247, 0}, {64, 66, 62, 1}, {63, 68, 58, 1},    {0, 0, 0, 1},
      {255, 255, 255, 1}, {0, 255, 0, 0},  {190, 195, 190, 1},
  };
  for (const Case& c : cases) {
    // The braces turn the bytes into int, since a BYTE would be printed as a character.
    SCOPED_TRACE(testing::Message() << int{c.b0} << "," << int{c.b1} << "," << int{c.b2});
    EXPECT_EQ(ColorJudPixelIsNearGrey(c.b0, c.b1, c.b2), c.nearGrey);
  }
}

TEST(ColorJudScan, DirectPixelsTable) {
  const Bytes greys = {10, 10, 10, 200, 200, 200, 0, 0, 0, 255, 255, 255};
  Bytes tolerant = greys;
  // The second pixel becomes near grey: the strict test calls it colour, the tolerant one passes
  // it.
  tolerant[3] = 100, tolerant[4] = 104, tolerant[5] = 96;
  Bytes coloured = greys;
  coloured[11] = 0;  // the last pixel's red byte
  struct Case {
    const char* name;
    const Bytes* pixels;
    LONG width, height;
    int mode, result;
  };
  // Twelve bytes are less than a block, so these rows take the pixel-by-pixel path. An empty size
  // gives the grey code of its mode, and an unknown mode gives 4. With size 3x1 the scan stops
  // before the coloured fourth pixel.
  const Case cases[] = {
      {"grey strict", &greys, 2, 2, kColorJudStrict, 2},
      {"grey tolerant", &greys, 2, 2, kColorJudTolerant, 3},
      {"near grey strict", &tolerant, 4, 1, kColorJudStrict, 1},
      {"near grey tolerant", &tolerant, 4, 1, kColorJudTolerant, 3},
      {"last pixel coloured", &coloured, 2, 2, kColorJudTolerant, 1},
      {"last pixel outside the size", &coloured, 3, 1, kColorJudStrict, 2},
      {"zero width", &coloured, 0, 2, kColorJudStrict, 2},
      {"zero height", &coloured, 4, 0, kColorJudTolerant, 3},
      {"other mode", &greys, 2, 2, 3, 4},
      {"mode 0", &greys, 2, 2, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ColorJudScanDirect24(c.pixels->data(), c.width, c.height, c.mode), c.result);
  }
}

// The scan reads whole blocks of pixels at once: one pixel off grey is found
// at every position and in every byte of rows longer than a block, as the
// only such pixel and after a tolerated one.
TEST(ColorJudScan, DirectPixelsFoundAtEveryPosition) {
  // A block is 8 pixels, but it is taken whole only when a byte follows it. So 8 pixels go one by
  // one, 9 leave a tail of one, and in 16 only the first block is taken whole. With two rows of 9,
  // 17 or 37, a block crosses the row border, as rows have no padding.
  for (LONG width : {8, 9, 16, 17, 37}) {
    for (LONG height : {1, 2}) {
      const LONG n = width * height;
      Bytes page(static_cast<size_t>(n) * 3);
      // Neighbouring pixels differ by one, so comparing bytes across a pixel border, which the
      // masks leave out, would make a grey page look coloured. Values run from 90 to at most 163,
      // where the tolerance is 5.
      for (LONG i = 0; i < n; ++i)
        page[i * 3] = page[i * 3 + 1] = page[i * 3 + 2] = static_cast<BYTE>(90 + i);
      EXPECT_EQ(ColorJudScanDirect24(page.data(), width, height, kColorJudStrict), 2);
      EXPECT_EQ(ColorJudScanDirect24(page.data(), width, height, kColorJudTolerant), 3);
      for (LONG at = 0; at < n; ++at) {
        for (int k = 0; k < 3; ++k) {
          SCOPED_TRACE(testing::Message()
                       << width << "x" << height << " pixel " << at << " byte " << k);
          Bytes changed = page;
          // One byte raised by 2 lifts the mean by 0.67 and lies 1.33 above it, within the
          // tolerance.
          changed[at * 3 + k] += 2;  // near grey
          EXPECT_EQ(ColorJudScanDirect24(changed.data(), width, height, kColorJudStrict), 1);
          EXPECT_EQ(ColorJudScanDirect24(changed.data(), width, height, kColorJudTolerant), 3);
          // Now 10 in total: the mean rises by 3.33 and the byte lies 6.67 above it, past the
          // tolerance of 5.
          changed[at * 3 + k] += 8;  // coloured
          EXPECT_EQ(ColorJudScanDirect24(changed.data(), width, height, kColorJudTolerant), 1);
          // The pixel is restored, the one before it made near grey, and the colour put back. A
          // tolerated pixel makes its block fail the quick grey test, so the scan has to go on
          // past it and still find the colour.
          if (at > 0) {
            changed[at * 3 + k] -= 10;
            changed[(at - 1) * 3 + k] += 2;  // near grey, then colour
            changed[at * 3 + k] += 10;
            EXPECT_EQ(ColorJudScanDirect24(changed.data(), width, height, kColorJudTolerant), 1);
          }
        }
      }
    }
  }
}

TEST(ColorJudScan, IndexedPixelsTable) {
  // Entry 2 is coloured; the others are grey.
  const Bytes palette = {0, 0, 0, 255, 255, 255, 0, 0, 255, 128, 128, 128};
  const Bytes nearGreyPalette = {0, 0, 0, 100, 104, 96};
  struct Case {
    const char* name;
    Bytes pixels;
    LONG width, height;
    const Bytes* palette;
    WORD count, bits;
    int mode, result;
  };
  // In the 4-bit rows 0x13 0x02 reads as entries 1, 3, 0 and a pad nibble naming entry 2, which
  // must not count; changing the last byte from 0x32 to 0x22 puts entry 2 into the third pixel. In
  // the 1-bit rows the highest bit comes first: 0x40 names entry 1 in its second pixel, while the
  // first three bits of 0x1F are 0. With 0xFF in tolerant mode both entries pass, so the palette
  // alone decides.
  const Case cases[] = {
      {"8-bit, coloured entry unused", {0, 1, 3, 1, 0, 3}, 3, 2, &palette, 4, 8, 1, 2},
      {"8-bit, coloured entry used", {0, 1, 3, 1, 2, 3}, 3, 2, &palette, 4, 8, 1, 1},
      {"8-bit tolerant unused", {0, 1, 3}, 3, 1, &palette, 4, 8, 2, 3},
      // 4 bits: 3 pixels a row of 2 bytes; the pad nibble names entry 2.
      {"4-bit unused, pad nibble ignored", {0x13, 0x02, 0x01, 0x32}, 3, 2, &palette, 4, 4, 1, 2},
      {"4-bit used in the last pixel", {0x13, 0x02, 0x01, 0x22}, 3, 2, &palette, 4, 4, 1, 1},
      // 1 bit over a palette whose second entry is near grey.
      {"1-bit near grey strict", {0x40}, 3, 1, &nearGreyPalette, 2, 1, 1, 1},
      {"1-bit near grey, only entry 0 used", {0x1F}, 3, 1, &nearGreyPalette, 2, 1, 1, 2},
      {"1-bit near grey tolerant", {0xFF}, 8, 1, &nearGreyPalette, 2, 1, 2, 3},
      {"empty palette", {0xFF}, 8, 1, &palette, 0, 1, 1, 2},
      {"index beyond the palette", {7, 7}, 2, 1, &palette, 2, 8, 1, 2},
      {"zero height", {2}, 1, 0, &palette, 4, 8, 1, 2},
      {"zero width", {2}, 0, 1, &palette, 4, 8, 2, 3},
      {"2-bit depth", {0}, 1, 1, &palette, 4, 2, 1, 4},
      {"24-bit depth", {0, 0, 0}, 1, 1, &palette, 4, 24, 1, 4},
      {"other mode", {0}, 1, 1, &palette, 4, 8, 5, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ColorJudScanIndexed(c.pixels.data(), c.width, c.height, c.palette->data(), c.count,
                                  c.bits, c.mode),
              c.result);
  }
}

// A PDEV whose job has a page open, with the page's colour state and the
// judgement strength of the job as given.
struct JudgedPage {
  RmPdev pdev{};
  PageColorSet set{};
  // A pageColour of 0 leaves the page undecided, so objects are judged; 1 and 2 count as decided.
  // The page flags are set because a judgement may mark the page. collect makes the colour set
  // active, which is what lets pixels reach it.
  explicit JudgedPage(LONG pageColour, INT tolerant, bool collect = false) {
    pdev.job.state.flags = kJobStarted | kJobPageOutputBegun | kJobPhysicalPageOpen;
    pdev.job.state.pageColour = pageColour;
    pdev.job.settings.tolerantJudgement = tolerant;
    ColorSetInit(&set, collect ? 1 : 0, 8, 0);
  }
};

TEST(ColorJudJudgeImage, ResultsPageMarkAndColourSet) {
  const Bytes nearGrey = {100, 104, 96, 30, 30, 30};
  const Bytes coloured = {0, 0, 255, 30, 30, 30};
  const Bytes palette = {0, 0, 0, 0, 255, 0};
  const Bytes unusedGreen = {0x00};
  const Bytes indices = {0, 1};
  struct Case {
    const char* name;
    LONG pageColour;
    INT tolerant;
    const Bytes* pixels;
    const Bytes* palette;
    WORD format, bits;
    int answer;
    LONG result, pageAfter;
  };
  // On an undecided page an object that cannot be judged fails with -1 and result 4. On a decided
  // page no judgement is tried, so result 4 comes with success, even for an unknown format. Colour
  // moves the page from 0 to 2; grey leaves it at 0.
  const Case cases[] = {
      {"strict, near grey is colour", 0, 0, &nearGrey, nullptr, 4, 24, 0, 1, 2},
      {"tolerant, near grey", 0, 1, &nearGrey, nullptr, 4, 24, 0, 3, 0},
      {"strict, green entry unused", 0, 0, &unusedGreen, &palette, 11, 1, 0, 2, 0},
      {"indexed colour", 0, 1, &indices, &palette, 11, 8, 0, 1, 2},
      {"direct, depth 32", 0, 0, &coloured, nullptr, 4, 32, -1, 4, 0},
      {"indexed without palette", 0, 0, &indices, nullptr, 11, 8, -1, 4, 0},
      {"other format", 0, 0, &coloured, nullptr, 3, 8, -1, 4, 0},
      {"page decided colour", 2, 0, &coloured, nullptr, 4, 24, 0, 4, 2},
      {"page decided, unhandled format", 1, 0, &coloured, nullptr, 7, 24, 0, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh page for each row, since a coloured object changes the page state the next row would
    // start from.
    JudgedPage page(c.pageColour, c.tolerant);
    LONG result = 0;
    const BYTE* pal = c.palette != nullptr ? c.palette->data() : nullptr;
    EXPECT_EQ(ColorJudJudgeImage(&result, &page.set, &page.pdev, c.pixels->data(), 2, 1, pal, 2,
                                 c.format, c.bits),
              c.answer);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(page.pdev.job.state.pageColour, c.pageAfter);
  }
}

TEST(ColorJudJudgeImage, ColoursReachAnActiveSetEvenOnADecidedPage) {
  const Bytes pixels = {0, 0, 255, 0, 255, 0};
  for (LONG pageColour : {0, 2}) {
    SCOPED_TRACE(pageColour);
    JudgedPage page(pageColour, 0, true);
    LONG result = 0;
    ASSERT_EQ(
        ColorJudJudgeImage(&result, &page.set, &page.pdev, pixels.data(), 2, 1, nullptr, 0, 4, 24),
        0);
    // Red and green are both collected whether or not the page was judged; the page ends at 2,
    // marked in the first round and already so in the second.
    EXPECT_EQ(page.set.count, 2);
    EXPECT_EQ(page.pdev.job.state.pageColour, 2);
  }
  // An indexed image with a short palette: the missing entries are black.
  JudgedPage page(0, 0, true);
  const Bytes palette = {0, 0, 255};
  const Bytes indices = {0, 200};
  LONG result = 0;
  // Index 0 is red and makes the result colour. Index 200 has no entry: the judgement ignores it,
  // but the colour scan reads it from the padded palette as black.
  ASSERT_EQ(ColorJudJudgeImage(&result, &page.set, &page.pdev, indices.data(), 2, 1, palette.data(),
                               1, 11, 8),
            0);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(page.set.count, 2);  // red, and black for the index without an entry
}

TEST(ColorJudJudgeImage, MissingArguments) {
  JudgedPage page(0, 0);
  const Bytes pixels = {1, 2, 3};
  LONG result = 0;
  EXPECT_EQ(
      ColorJudJudgeImage(nullptr, &page.set, &page.pdev, pixels.data(), 1, 1, nullptr, 0, 4, 24),
      -1);
  EXPECT_EQ(
      ColorJudJudgeImage(&result, nullptr, &page.pdev, pixels.data(), 1, 1, nullptr, 0, 4, 24), -1);
  EXPECT_EQ(result, 4);
  // Reset so that the 4 checked next must have been written by that call and is not left from the
  // one before.
  result = 0;
  EXPECT_EQ(ColorJudJudgeImage(&result, &page.set, nullptr, pixels.data(), 1, 1, nullptr, 0, 4, 24),
            -1);
  EXPECT_EQ(result, 4);
  EXPECT_EQ(ColorJudJudgeImage(&result, &page.set, &page.pdev, nullptr, 1, 1, nullptr, 0, 4, 24),
            -1);
  // None of the refused calls may have marked the page.
  EXPECT_EQ(page.pdev.job.state.pageColour, 0);
}

TEST(ColorJudState, CreateAndDestroy) {
  ColorJudState* state = nullptr;
  EXPECT_EQ(ColorJudCreate(nullptr), -1);
  ASSERT_EQ(ColorJudCreate(&state), 0);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->lastResult, 0);
  EXPECT_EQ(ColorJudDestroy(&state), 0);
  EXPECT_EQ(state, nullptr);
  // The first destroy sets the pointer to null, so repeating it is harmless and still answers 0.
  EXPECT_EQ(ColorJudDestroy(&state), 0);
  EXPECT_EQ(ColorJudDestroy(nullptr), -1);
}

TEST(BgrToInvertedGrey, WeightsBlueGreenRed) {
  const Bytes source = {255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
  Bytes grey(6, 0xAA);
  BgrToInvertedGrey(source.data(), grey.data(), 3, 2);
  // The weights add up to 256, so white reaches the full 255 and inverts to 0. Blue gives (28 *
  // 255) >> 8 = 27 and 228, green 150 and 105, red 76 and 179. The last pixel sums to 5610, which
  // gives 21 and 234.
  const Bytes expected = {0,   255, 228,
                          105, 179, static_cast<BYTE>(255 - ((28 * 10 + 151 * 20 + 77 * 30) >> 8))};
  EXPECT_EQ(grey, expected);
}

}  // namespace
