/*
 * Plays the driver's side of brush realisation and checks what the engine hands over. FakeRealize
 * records its arguments in g_seen, allocates a block through the exported call and stores it in
 * the brush, while the tests ask for the realised brush and compare the record. The fixture clears
 * that record and locks a 24-bit target before each test. The halftone test needs no driver: it
 * counts the ink bits in the brush's pattern surface directly.
 */
#include "platform/gdi/eng_brush.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/eng_halftone.h"
#include "platform/gdi/eng_surface.h"

namespace {

// What the driver saw at realisation, kept by the fake driver below.
struct Seen {
  int calls = 0;
  ULONG hatch = 0;
  std::vector<ULONG> table;
  SIZEL pattern_size{};
  ULONG pattern_format = 0;
  std::vector<BYTE> pattern_rows;
  // Makes FakeRealize return FALSE after recording the call but before allocating anything.
  bool fail = false;
};
// A global because the driver's entry is a plain function pointer with no room for test state;
// tests that look at several brushes must allow for what the last one left.
Seen g_seen;

BOOL FakeRealize(BRUSHOBJ* brush, SURFOBJ*, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* xlo,
                 ULONG hatch) {
  ++g_seen.calls;
  g_seen.hatch = hatch;
  // Copied, as are the rows below, so that the checks do not rely on the table or the locked
  // pattern after the call returns.
  g_seen.table.assign(xlo->pulXlate, xlo->pulXlate + xlo->cEntries);
  g_seen.pattern_size = pattern->sizlBitmap;
  g_seen.pattern_format = pattern->iBitmapFormat;
  g_seen.pattern_rows.clear();
  // Takes only the first byte of a row: the whole row for an 8-pixel 1-bit pattern, but just one
  // pixel of an 8-bit one.
  for (LONG y = 0; y < pattern->sizlBitmap.cy; ++y)
    g_seen.pattern_rows.push_back(static_cast<BYTE*>(pattern->pvScan0)[y * pattern->lDelta]);
  if (g_seen.fail) return FALSE;
  void* block = BRUSHOBJ_pvAllocRbrush(brush, 44);
  if (block == nullptr) return FALSE;
  // A mark the hatch test reads back to see that the pointer it receives is this very block.
  static_cast<ULONG*>(block)[0] = hatch;
  brush->pvRbrush = block;
  return TRUE;
}

class Brushes : public testing::Test {
 protected:
  void SetUp() override {
    g_seen = Seen{};
    target_ = EngCreateBitmap(SIZEL{16, 16}, 0, BMF_24BPP, 0, nullptr);
    so_ = EngLockSurface(reinterpret_cast<HSURF>(target_));
  }
  // The lock is given back before the surface is deleted.
  void TearDown() override {
    EngUnlockSurface(so_);
    EngDeleteSurface(reinterpret_cast<HSURF>(target_));
  }
  HBITMAP target_{};
  SURFOBJ* so_{};
};

TEST_F(Brushes, AHatchIsRealisedOnceWithBackgroundThenHatchColour) {
  for (ULONG hatch = HS_HORIZONTAL; hatch < HS_DDI_MAX; ++hatch) {
    SCOPED_TRACE(hatch);
    // Cleared for each hatch, so that a count of 1 means one call for this brush.
    g_seen = Seen{};
    auto b = platform::gdi::EngBrush::create_hatch(hatch, 0x0000FF, 0xFFFFFF);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->iSolidColor, 0xFFFFFFFFu);
    b->set_target(so_, &FakeRealize);
    void* r = BRUSHOBJ_pvGetRbrush(b.get());
    ASSERT_NE(r, nullptr);
    // Asking again must return the same block without another driver call, which the count below
    // confirms.
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(b.get()), r);
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(b.get()), r);
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.hatch, hatch);
    EXPECT_EQ(g_seen.table, (std::vector<ULONG>{0xFFFFFF, 0x0000FF}));
    EXPECT_EQ(g_seen.pattern_format, BMF_1BPP);
    EXPECT_EQ(g_seen.pattern_size.cx, 8);
    ASSERT_EQ(g_seen.pattern_rows.size(), 8u);
    EXPECT_EQ(static_cast<ULONG*>(r)[0], hatch);
  }
  // The horizontal hatch is one full row of line pixels (index 1).
  auto h = platform::gdi::EngBrush::create_hatch(HS_HORIZONTAL, 0, 0xFFFFFF);
  h->set_target(so_, &FakeRealize);
  BRUSHOBJ_pvGetRbrush(h.get());
  EXPECT_EQ(g_seen.pattern_rows, (std::vector<BYTE>{0, 0, 0, 0xFF, 0, 0, 0, 0}));
}

TEST_F(Brushes, AMonoPatternHasForegroundThenBackground) {
  HBITMAP pat = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_1BPP, 0, nullptr);
  auto b = platform::gdi::EngBrush::create_mono_pattern(reinterpret_cast<HSURF>(pat), 0x112233,
                                                        0x445566);
  ASSERT_TRUE(b);
  b->set_target(so_, &FakeRealize);
  ASSERT_NE(BRUSHOBJ_pvGetRbrush(b.get()), nullptr);
  EXPECT_EQ(g_seen.calls, 1);
  // The brush passes 0xFFFFFFFF for patterns, outside the hatch range 0 to 5.
  EXPECT_GT(g_seen.hatch, 5u);  // a pattern, not a hatch
  EXPECT_EQ(g_seen.table, (std::vector<ULONG>{0x112233, 0x445566}));
  // The brush goes first and must leave the caller's surface in place, so deleting that surface
  // still succeeds.
  b.reset();
  EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(pat)));
}

TEST_F(Brushes, AColourPatternTranslatesItsPaletteIntoTheDevices) {
  ULONG entries[2] = {0x0000FF, 0x00FF00};
  HPALETTE pal = EngCreatePalette(PAL_INDEXED, 2, entries, 0, 0, 0);
  HPALETTE dev = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  HBITMAP pat = EngCreateBitmap(SIZEL{4, 4}, 0, BMF_8BPP, 0, nullptr);
  auto b = platform::gdi::EngBrush::create_colour_pattern(reinterpret_cast<HSURF>(pat), pal, dev);
  ASSERT_TRUE(b);
  b->set_target(so_, &FakeRealize);
  ASSERT_NE(BRUSHOBJ_pvGetRbrush(b.get()), nullptr);
  // Entry 0 is red, 0x0000FF with red in the low byte, and becomes 0xFF0000 in the BGR device
  // palette. Green sits in the middle byte and stays the same.
  EXPECT_EQ(g_seen.table, (std::vector<ULONG>{0xFF0000, 0x00FF00}));
  EXPECT_EQ(g_seen.pattern_format, BMF_8BPP);
  b.reset();
  EngDeleteSurface(reinterpret_cast<HSURF>(pat));
  EngDeletePalette(pal);
  EngDeletePalette(dev);
}

TEST_F(Brushes, SolidBrushesAndFailedRealisationsAreNotRealisedAgain) {
  auto solid = platform::gdi::EngBrush::create_solid(0x123456);
  solid->set_target(so_, &FakeRealize);
  // A solid brush has nothing to realise: null here is the normal answer, and the driver is not
  // called although one is set.
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(solid.get()), nullptr);
  EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(solid.get()), 0x123456u);
  EXPECT_EQ(g_seen.calls, 0);
  g_seen.fail = true;
  auto hatch = platform::gdi::EngBrush::create_hatch(HS_CROSS, 0, 0xFFFFFF);
  hatch->set_target(so_, &FakeRealize);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(hatch.get()), nullptr);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(hatch.get()), nullptr);
  // Two requests but one call: a failed attempt is remembered and not repeated.
  EXPECT_EQ(g_seen.calls, 1);
  // HS_DDI_MAX is one past the last hatch.
  EXPECT_EQ(platform::gdi::EngBrush::create_hatch(HS_DDI_MAX, 0, 0), nullptr);
  // Sizes beyond the limit are refused; foreign brushes get nothing.
  EXPECT_EQ(BRUSHOBJ_pvAllocRbrush(hatch.get(), 0xFFFFFFFF), nullptr);
  // Built on the stack and so never entered among the live brushes; it has the same field values
  // as an unrealised pattern brush, so only its address gives it away.
  BRUSHOBJ foreign{0xFFFFFFFF, nullptr, 0};
  EXPECT_EQ(BRUSHOBJ_pvAllocRbrush(&foreign, 16), nullptr);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(&foreign), nullptr);
}

}  // namespace

namespace {

// A halftone brush is one tile of the device's matrix holding the grey's
// share of ink to within one cell, ink (0) in the table's first entry.
TEST(HalftoneBrush, ATileHoldsTheGreysShareOfInk) {
  for (ULONG code : {0u, 2u, 6u, 14u, 16u}) {
    // Leaves out 0 and 255 and tests close to both ends, where a tile holds almost no ink or
    // almost only ink.
    for (int dark : {1, 16, 100, 128, 200, 254}) {
      SCOPED_TRACE(std::to_string(code) + " " + std::to_string(dark));
      auto brush = platform::gdi::EngBrush::create_halftone(BYTE(dark), code, 0x11, 0x22);
      ASSERT_TRUE(brush);
      EXPECT_EQ(brush->iSolidColor, 0xFFFFFFFFu);
      std::shared_ptr<platform::gdi::EngSurface> s = platform::gdi::find_surface(brush->pattern());
      ASSERT_TRUE(s);
      const LONG side = s->so.sizlBitmap.cx;
      EXPECT_EQ(side, LONG(platform::gdi::halftone_pattern_side(code)));
      int ink = 0;
      for (LONG y = 0; y < side; ++y)
        for (LONG x = 0; x < side; ++x) {
          // The leftmost pixel is the top bit of its byte: x = 10 is in byte 1, bit 7 - 2 = 5.
          BYTE byte = static_cast<const BYTE*>(s->so.pvScan0)[y * s->so.lDelta + x / 8];
          ink += ((byte >> (7 - x % 8)) & 1) == 0 ? 1 : 0;
        }
      // Cells are whole, so the share is rarely exact: a tile of side 8 at darkness 128 would want
      // 128 × 64 / 255, about 32.1, and 32 or 33 inked cells pass.
      EXPECT_NEAR(ink, dark * side * side / 255.0, 1.0);
      const platform::gdi::EngXlate* xlate = brush->pattern_xlate();
      ASSERT_NE(xlate, nullptr);
      EXPECT_EQ(xlate->pulXlate[0], 0x11u);
      EXPECT_EQ(xlate->pulXlate[1], 0x22u);
    }
  }
}

}  // namespace
