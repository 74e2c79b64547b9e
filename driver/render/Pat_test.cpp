/*
 * Checks the brush code against bits and colours worked out by hand. Some tests go through
 * PatSelectBrush with an EngBrush, which the driver realises on demand; others build the realised
 * block in memory with MakeRealized and call one Pat function directly, which gives them control
 * over row order and table entries. Tests that need driver state create a fresh DrawTestJob,
 * inside the loop where there are several cases, so no settings or page state carry over. Setting
 * 1326 switches a job to page-file mode and must be made before the brush call.
 */
#include "driver/render/Pat.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "driver/render/Cmd.h"
#include "driver/render/RealizeBrush.h"
#include "driver/render/testing/DrawTestJob.h"
#include "platform/gdi/eng_brush.h"
#include "platform/gdi/eng_palette.h"
#include "platform/gdi/eng_surface.h"
#include "platform/gdi/testing/test_bitmap.h"

namespace {

using draw_test::DrawTestJob;
using platform::gdi::EngBrush;
using platform::gdi::EngXlate;
using platform::gdi::testing::TestBitmap;

int Bits(const PatTile& tile) {
  int n = 0;
  for (BYTE b : tile) n += std::popcount(b);
  return n;
}

TEST(PatHalftoneTile, CountsNestingAndTheSecondTile) {
  // Level 1 stands out with 102 bits. From level 2 on the counts rise by 32 up to 544, then by 24
  // and 8.
  const int expected[kPatTileCount] = {0,   102, 32,  64,  96,  128, 160, 192, 224, 256, 288,
                                       320, 352, 384, 416, 448, 480, 512, 544, 568, 576};
  for (int level = 0; level < kPatTileCount; ++level) {
    SCOPED_TRACE(level);
    EXPECT_EQ(Bits(PatHalftoneTile(level)), expected[level]);
    // Nesting is checked from level 3, as tile 2 has fewer bits than tile 1 and cannot contain it.
    if (level >= 3) {
      const PatTile& below = PatHalftoneTile(level - 1);
      const PatTile& tile = PatHalftoneTile(level);
      // A bit left over by the mask would be paper in the lighter count but ink in the tile above
      // it.
      for (int i = 0; i < kPatTileBytes; ++i) EXPECT_EQ(below[i] & ~tile[i], 0) << "byte " << i;
    }
  }
  const PatTile& two = PatHalftoneTile(2);
  for (int row = 0; row < 24; ++row) {
    SCOPED_TRACE(row);
    const BYTE* r = two.data() + row * 3;
    // Paper at columns 2, 8, 14 and 20: column 2 is 0x20 of the first byte, 8 and 14 make 0x82,
    // and 20 is 0x08.
    if (row % 6 == 0) {
      EXPECT_EQ(r[0], 0x20);
      EXPECT_EQ(r[1], 0x82);
      EXPECT_EQ(r[2], 0x08);
    } else if (row % 6 == 3) {
      EXPECT_EQ(r[0], 0x04);
      EXPECT_EQ(r[1], 0x10);
      EXPECT_EQ(r[2], 0x41);
    } else {
      EXPECT_EQ(r[0] | r[1] | r[2], 0);
    }
  }
}

TEST(PatGreyLevel, LuminanceInFiftiesWithLevelOneTakenAsZero) {
  struct Case {
    DWORD packed;  // red in the low byte
    // Pure red gives 300 / 50 = 6, green 590 / 50 = 11 and blue 110 / 50 = 2. 0x8C8C8C and
    // 0x8D8D8D lie on either side of the step at 550, with 549 and 552. 0x101010 gives 62, which
    // is level 1 and so taken as 0.
    int level;
  } const cases[] = {{0x000000, 0},  {0xFFFFFF, 20}, {0x0000FF, 6}, {0x00FF00, 11},
                     {0xFF0000, 2},  {0x1A1A1A, 2},  {0x101010, 0}, {0x808080, 10},
                     {0x8C8C8C, 10}, {0x8D8D8D, 11}, {0x0D0D0D, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packed);
    EXPECT_EQ(PatGreyLevel(c.packed), c.level);
  }
  const BYTE bgr[3] = {0x11, 0x22, 0x33};
  EXPECT_EQ(PatPack(bgr), 0x112233u);
  EXPECT_EQ(PatPackDevice(0x00332211), 0x112233u);
}

// A realised brush built in memory: head, rows, colour table.
std::vector<DWORD> MakeRealized(LONG width, LONG height, DWORD format, WORD flags,
                                const std::vector<BYTE>& rows, const std::vector<DWORD>& table,
                                DWORD hatch = 6) {
  // Rows are rounded up to whole DWORDs and the table follows them, so the table stays aligned.
  // The returned vector owns the block and must outlive every RealizedBrush pointer into it.
  std::vector<DWORD> block((kRealizedHeadBytes + rows.size() + 3) / 4 + table.size());
  auto* brush = reinterpret_cast<RealizedBrush*>(block.data());
  brush->width = width;
  brush->height = height;
  brush->format = format;
  brush->flags = flags;
  brush->hatch = hatch;
  brush->colourCount = static_cast<DWORD>(table.size());
  // The offset counts bytes from the start of the block, hence the factor 4.
  brush->tableOffset = static_cast<DWORD>(block.size() - table.size()) * 4;
  std::memcpy(reinterpret_cast<BYTE*>(block.data()) + kRealizedHeadBytes, rows.data(), rows.size());
  if (!table.empty())
    std::memcpy(block.data() + block.size() - table.size(), table.data(), table.size() * 4);
  return block;
}

TEST(DrvRealizeBrushImpl, PatternRowsFormatsAndHatchTables) {
  DrawTestJob t;
  ASSERT_TRUE(t.ok());
  // A 16-bit pattern of width 5: 15 bytes of BGR and one pad byte a row.
  HBITMAP bitmap = EngCreateBitmap(SIZEL{5, 3}, 0, BMF_16BPP, BMF_TOPDOWN, nullptr);
  ASSERT_NE(bitmap, nullptr);
  SURFOBJ* pattern = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  auto xlate = EngXlate::create_table({0x000000, 0x00FF8040});
  auto brush = EngBrush::create_solid(0);
  // At 16 bits a pixel, byte 2 is the low byte of the second pixel. The translation turns its
  // value 1 into 0x00FF8040, expected below as 0x40, 0x80, 0xFF with blue first.
  static_cast<BYTE*>(pattern->pvScan0)[2] = 1;  // pixel (1, 0) is value 1
  ASSERT_TRUE(DrvRealizeBrushImpl(brush.get(), t.surface(), pattern, nullptr, xlate.get(), 7));
  const auto* r = static_cast<const RealizedBrush*>(brush->pvRbrush);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->format, kRealizedFormatBgr);
  EXPECT_EQ(r->flags & 1, 1);
  EXPECT_EQ(r->width, 5);
  // Three rows of 16 bytes lie between the head and the table.
  EXPECT_EQ(r->tableOffset, kRealizedHeadBytes + 16 * 3);
  EXPECT_EQ(r->colourCount, 2u);
  const BYTE* rows = RealizedBrushRows(r);
  EXPECT_EQ(rows[3], 0x40);
  EXPECT_EQ(rows[4], 0x80);
  EXPECT_EQ(rows[5], 0xFF);
  // The pad byte that fills the row up to 16.
  EXPECT_EQ(rows[15], 0);
  EngUnlockSurface(pattern);
  EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));

  // A hatch brush: no rows, its table straight after the head.
  auto hatch = EngBrush::create_hatch(HS_CROSS, 0x000000, 0xFFFFFF);
  // Gives the brush the surface and the function through which BRUSHOBJ_pvGetRbrush realises it.
  hatch->set_target(t.surface(), &DrvRealizeBrushImpl);
  const auto* h = static_cast<const RealizedBrush*>(BRUSHOBJ_pvGetRbrush(hatch.get()));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->tableOffset, kRealizedHeadBytes);
  EXPECT_EQ(h->hatch, HS_CROSS);
  // Background first, then line colour: the order in which PatSelectBrush reads a hatch's table.
  EXPECT_EQ(RealizedBrushTable(h)[0], 0xFFFFFFu);
  EXPECT_EQ(RealizedBrushTable(h)[1], 0u);

  // Missing arguments and formats that cannot be stored.
  SetLastError(0);
  EXPECT_FALSE(DrvRealizeBrushImpl(nullptr, t.surface(), pattern, nullptr, xlate.get(), 7));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  TestBitmap one(8, 8, BMF_1BPP);
  // A copy, so that changing the format does not touch the bitmap's own surface object.
  SURFOBJ odd = *one.so();
  odd.iBitmapFormat = BMF_8RLE;
  auto other = EngBrush::create_solid(0);
  EXPECT_FALSE(DrvRealizeBrushImpl(other.get(), t.surface(), &odd, nullptr, xlate.get(), 6));
}

TEST(PatSelectBrush, SolidWhiteUnderAStrokeOfVectorPaths) {
  struct Case {
    bool item463;
    // White keeps its grey of 255 unless item 463 is set; with it, white is treated like any other
    // colour and the grey is forced to 0.
    int grey;
  } const cases[] = {{false, 255}, {true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item463);
    DrawTestJob t;
    ASSERT_TRUE(t.ok());
    ASSERT_EQ(t.base.t->set(1326, 1), 0);  // page-file mode
    ASSERT_EQ(t.base.t->set(1311, 1), 0);  // vector paths
    ASSERT_EQ(t.base.t->set(1345, 1), 0);
    ASSERT_EQ(t.base.t->set(463, c.item463 ? 1 : 0), 0);
    // PatSelectBrush forces the fill grey only when the path state is not 0.
    t.page().pathState = 1;
    auto white = EngBrush::create_solid(0xFFFFFF);
    EXPECT_EQ(PatSelectBrush(t.pdev(), 2, nullptr, white.get(), nullptr), 1);
    EXPECT_EQ(t.page().fillGrey, c.grey);
  }
}

TEST(PatSelectBrush, HatchWithATransparentBackground) {
  DrawTestJob t;
  ASSERT_TRUE(t.ok());
  auto hatch = EngBrush::create_hatch(HS_DIAGCROSS, 0x000000, 0xFFFFFF);
  hatch->set_target(t.surface(), &DrvRealizeBrushImpl);
  // The high byte is the background operation. 0xAA leaves the destination as it is, so the
  // background MIX is R2_NOP and PatSetHatchColour takes its branch without conversion. The low
  // byte 0xF0 copies the brush.
  ROP4 rop = 0xAAF0;
  EXPECT_EQ(PatSelectBrush(t.pdev(), 2, nullptr, hatch.get(), &rop), 1);
  const CmdDrawState st = CmdGetDrawState(&t.page());
  EXPECT_EQ(st.rasterOp, kCmdOpOr);
  EXPECT_EQ(st.fillKind, 1);
  EXPECT_EQ(st.hatchBackGrey, 255);
  // HS_DIAGCROSS is 5, so the style is 7, the last of the hatches.
  EXPECT_EQ(st.hatchStyle, 2 + static_cast<int>(HS_DIAGCROSS));
  // An opaque background takes the converted background colour.
  rop = 0xF0F0;
  EXPECT_EQ(PatSelectBrush(t.pdev(), 2, nullptr, hatch.get(), &rop), 1);
  EXPECT_EQ(CmdGetDrawState(&t.page()).rasterOp, kCmdOpCopy);
  EXPECT_EQ(t.page().hatchBackGrey, 255);
  // No brush, or a brush the driver cannot realise.
  EXPECT_EQ(PatSelectBrush(t.pdev(), 2, nullptr, nullptr, nullptr), 0);
  // Without set_target there is nothing to realise the brush, so its realisation is null.
  auto unrealised = EngBrush::create_hatch(HS_CROSS, 0, 0xFFFFFF);
  EXPECT_EQ(PatSelectBrush(t.pdev(), 2, nullptr, unrealised.get(), nullptr), 0);
}

TEST(PatSetMonoPattern, TiffTileIsThePatternsZeroBitsThreeByThree) {
  DrawTestJob t;
  ASSERT_TRUE(t.ok());
  // All eight rows differ, so a wrong row order shows up, and the last four are not symmetric, so
  // mirrored bits do too.
  const BYTE pattern[8] = {0x81, 0x42, 0x24, 0x18, 0xF0, 0x0F, 0xAA, 0x55};
  std::vector<BYTE> rows(32, 0);
  // Stored bottom-up: display row y is stored row 7 - y.
  for (int y = 0; y < 8; ++y) rows[(7 - y) * 4] = pattern[y];
  // Flags 0 marks the rows as bottom-up. Entry 0 is black and entry 1 white.
  auto block = MakeRealized(8, 8, kRealizedFormat1, 0, rows, {0x000000, 0xFFFFFF});
  auto* r = reinterpret_cast<const RealizedBrush*>(block.data());
  const BYTE black[3] = {0, 0, 0};
  ASSERT_EQ(PatSetMonoPattern(t.pdev(), black, 0x000000, 0xFFFFFF, 2, r, nullptr), 1);
  EXPECT_EQ(t.page().hatchStyle, 1);
  EXPECT_EQ(t.job()->brushTileWidth, 8);
  for (int y = 0; y < 24; ++y) {
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(y * 3 + k);
      // Black on white uses tiles 0 and 20, which are empty and full, so no halftone dots blur the
      // result: 0x81 gives 0x7E in all three bytes of the row.
      EXPECT_EQ(t.job()->realizedBrush[y * 3 + k], static_cast<BYTE>(~pattern[y % 8]));
      EXPECT_EQ(t.job()->brushTile[y * 3 + k], static_cast<BYTE>(~pattern[y % 8]));
    }
  }
  // The band fills with the tile.
  RECTL all{0, 0, 24, 8};
  BltFillClipped(t.pdev(), nullptr, all);
  // Row 0 is 0x81, so pixels 0 and 7 of each group of eight stay paper and the six between them
  // are ink.
  for (int x = 0; x < 24; ++x) EXPECT_EQ(t.ink(x, 0), (pattern[0] & (0x80 >> (x % 8))) == 0);
}

// In page-file mode the tile is the pattern in full ink for a white
// foreground, else the inverted tile of the foreground over white.
TEST(PatSetMonoPattern, PageFileTiles) {
  struct Case {
    DWORD fore;
    DWORD back;
    bool patternBitsAreInk;
  } const cases[] = {{0xFFFFFF, 0x000000, true}, {0x000000, 0x0000FF, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fore);
    DrawTestJob t;
    ASSERT_TRUE(t.ok());
    ASSERT_EQ(t.base.t->set(1326, 1), 0);
    std::vector<BYTE> rows(32, 0);
    // Gives 0x0F, 0x1E, 0x3C and 0x78, then the same again. With flags 1 the stored order is the
    // display order.
    for (int y = 0; y < 8; ++y) rows[y * 4] = static_cast<BYTE>(0x0F << (y % 4));
    auto block = MakeRealized(8, 8, kRealizedFormat1, 1, rows, {c.fore, c.back});
    auto* r = reinterpret_cast<const RealizedBrush*>(block.data());
    const BYTE colour[3] = {0, 0, 0};
    ASSERT_EQ(PatSetMonoPattern(t.pdev(), colour, c.fore, c.back, 2, r, nullptr), 1);
    for (int y = 0; y < 24; ++y) {
      const BYTE bits = rows[(y % 8) * 4];
      EXPECT_EQ(t.job()->realizedBrush[y * 3], c.patternBitsAreInk ? bits : BYTE(~bits & 0xFF))
          << y;
    }
  }
}

TEST(PatColourPattern, RowsFreeBitsAndSecondColour) {
  struct Case {
    LONG width;
    BYTE first;  // grey of the first pixels
    std::vector<BYTE> row;
  } const cases[] = {
      {3, 0, {0xA0}},                // ink, paper, ink; bits 4 to 0 stay 0
      {10, 0, {0xAA, 0x80 | 0x2A}},  // free bits 5 to 0 repeat pixels 0 to 5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    DrawTestJob t;
    ASSERT_TRUE(t.ok());
    ASSERT_EQ(t.base.t->set(1326, 1), 0);
    // Rows are padded to 4 bytes: 3 pixels take 12 bytes, 10 pixels take 32.
    const DWORD stored = (static_cast<DWORD>(c.width) * 24 + 31) / 32 * 4;
    std::vector<BYTE> rows(stored * 2, 0xFF);
    for (LONG y = 0; y < 2; ++y) {
      // Only even columns are made dark; the odd ones keep the 0xFF fill and stay white, hence the
      // alternating bits expected.
      for (LONG x = 0; x < c.width; x += 2) {
        BYTE* p = rows.data() + y * stored + x * 3;
        p[0] = 0x10;  // dark blue-ish ink
        p[1] = 0x20;
        // Red grows with x, so column 0 holds the lowest packed value and later pixels must not
        // replace it as the second colour.
        p[2] = static_cast<BYTE>(0x30 + x);
      }
    }
    auto block = MakeRealized(c.width, 2, kRealizedFormatBgr, 1, rows, {});
    auto* r = reinterpret_cast<const RealizedBrush*>(block.data());
    ASSERT_EQ(PatColourPattern(t.pdev(), r, 2, nullptr), 1);
    EXPECT_EQ(t.page().hatchStyle, 12);
    ASSERT_NE(t.job()->bitmapBrush, nullptr);
    EXPECT_EQ(t.job()->bitmapBrushWidth, c.width);
    for (std::size_t k = 0; k < c.row.size(); ++k) {
      EXPECT_EQ(t.job()->bitmapBrush[k], c.row[k]) << k;
      // The second row follows directly, as bitmap rows are padded to whole bytes only.
      EXPECT_EQ(t.job()->bitmapBrush[c.row.size() + k], c.row[k]) << k;
    }
    // The darkest pixel is the second colour (red in the low byte).
    EXPECT_EQ(t.page().secondColour, 0x102030u);
  }
  DrawTestJob t;
  ASSERT_TRUE(t.ok());
  ASSERT_EQ(t.base.t->set(1326, 1), 0);
  std::vector<BYTE> white(16 * 4, 0xFF);
  auto block = MakeRealized(4, 4, kRealizedFormatBgr, 1, white, {});
  ASSERT_EQ(
      PatColourPattern(t.pdev(), reinterpret_cast<const RealizedBrush*>(block.data()), 2, nullptr),
      1);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(t.job()->bitmapBrush[k], 0);
  // White pixels are skipped, so the second colour stays at the fresh job's 0.
  EXPECT_EQ(t.page().secondColour, 0u);
  // Only 4-, 8- and 24-bit patterns become bitmaps.
  auto mono = MakeRealized(8, 8, kRealizedFormat1, 0, std::vector<BYTE>(32), {0, 0xFFFFFF});
  EXPECT_EQ(
      PatColourPattern(t.pdev(), reinterpret_cast<const RealizedBrush*>(mono.data()), 2, nullptr),
      0);
}

TEST(PatBrushToBgr, IndexedPatternsThroughTheirTable) {
  // 4-bit, high nibble first, bottom-up.
  std::vector<BYTE> rows = {0x10, 0, 0, 0, 0x01, 0, 0, 0};
  auto block = MakeRealized(2, 2, kRealizedFormat4, 0, rows, {0x00112233, 0x00445566});
  auto* r = reinterpret_cast<const RealizedBrush*>(block.data());
  DWORD bytes = 0;
  ASSERT_EQ(PatBrushToBgr(r, &bytes, nullptr), 1);
  // The size asked for is 6 x stored row x height, more than the 12 bytes of actual pixels.
  EXPECT_EQ(bytes, 6u * 4u * 2u);
  std::vector<BYTE> out(bytes);
  // A buffer size below the 48 bytes needed must be refused.
  DWORD small = 3;
  EXPECT_EQ(PatBrushToBgr(r, &small, out.data()), 0);
  ASSERT_EQ(PatBrushToBgr(r, &bytes, out.data()), 1);
  // Display row 0 is stored row 1: pixels 0, 1.
  const std::vector<BYTE> expected = {0x33, 0x22, 0x11, 0x66, 0x55, 0x44,
                                      0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
  // Only the first 12 bytes are compared, since the rest of the buffer is never written. Table
  // entry 0x00112233 appears as 0x33, 0x22, 0x11, low byte first.
  EXPECT_EQ(std::vector<BYTE>(out.begin(), out.begin() + 12), expected);
}

}  // namespace
