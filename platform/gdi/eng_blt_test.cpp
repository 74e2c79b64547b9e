/*
 * Checks the engine's blits on engine bitmaps against answers worked out one pixel at a time. The
 * parameterised test fills target, source and mask with seeded noise, keeps a copy of the target,
 * draws once through EngBitBlt, then recomputes the result from that copy with rop_value and
 * compares. The other tests build small cases by hand: colour translation, a copy within one
 * surface, overhanging rectangles, missing operands and a colour fill.
 */
#include "platform/gdi/eng_blt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "platform/gdi/eng_brush.h"
#include "platform/gdi/eng_clip.h"
#include "platform/gdi/eng_palette.h"
#include "platform/gdi/eng_surface.h"
#include "platform/gdi/testing/test_bitmap.h"

namespace {

using platform::gdi::EngBrush;
using platform::gdi::EngClip;
using platform::gdi::EngXlate;
using Bitmap = platform::gdi::testing::TestBitmap;

// Works bit by bit: the pattern, source and target bits form a number from 0 to 7 that picks one
// bit of the ROP3. With 0xB8 (bits 3, 4, 5 and 7 set), p=1 s=0 d=0 gives 4 and so 1, while p=1 s=1
// d=0 gives 6 and so 0.
ULONG rop_value(BYTE rop3, ULONG p, ULONG s, ULONG d, int bits) {
  ULONG out = 0;
  for (int b = 0; b < bits; ++b) {
    int i = int((p >> b) & 1) << 2 | int((s >> b) & 1) << 1 | int((d >> b) & 1);
    out |= ULONG((rop3 >> i) & 1) << b;
  }
  return out;
}

// Depths other than 1 and 8 come out as 24 bits, so a new depth in blt_cases needs its own branch
// here.
ULONG format_of(int bpp) { return bpp == 1 ? BMF_1BPP : bpp == 8 ? BMF_8BPP : BMF_24BPP; }

struct BltCase {
  int bpp;
  ROP4 rop4;
  bool pattern_brush;
  bool complex_clip;
};

class EngBitBltModel : public ::testing::TestWithParam<BltCase> {};

// Every pixel of the target equals the ROP4 of the model's pattern, source,
// mask and old target inside the clip, and is unchanged outside.
TEST_P(EngBitBltModel, MatchesPixelModel) {
  const BltCase& k = GetParam();
  std::mt19937 rng(k.rop4 * 31 + k.bpp);
  const LONG W = 77, H = 23;
  Bitmap dst(W, H, format_of(k.bpp), 0);  // rows bottom-up
  Bitmap src(W + 9, H + 5, format_of(k.bpp));
  Bitmap mask(W + 3, H + 3, BMF_1BPP);
  dst.randomise(rng);
  src.randomise(rng);
  mask.randomise(rng);
  // The blit overwrites its target, so the model must take the old pixels from this copy.
  Bitmap before(W, H, format_of(k.bpp));
  for (LONG y = 0; y < H; ++y)
    for (LONG x = 0; x < W; ++x) before.set(x, y, dst.get(x, y));

  Bitmap pat(8, 8, BMF_1BPP);
  pat.randomise(rng);
  const ULONG ones = k.bpp == 1 ? 1 : k.bpp == 8 ? 0xFF : 0xFFFFFF;
  // Cut to the depth so that the expected values fit in a pixel: at 1 bit, fore is 0, back 1 and
  // solid 0.
  const ULONG fore = 0x5A & ones, back = 0xC3A5 & ones, solid = 0x123456 & ones;
  std::unique_ptr<EngBrush> brush = k.pattern_brush
                                        ? EngBrush::create_mono_pattern(pat.handle(), fore, back)
                                        : EngBrush::create_solid(solid);
  ASSERT_TRUE(brush);
  std::unique_ptr<EngClip> clip;
  if (k.complex_clip) {
    // The first two rectangles overlap, row 20 lies in none of them, and the third reaches past
    // the blit's rectangle.
    clip = EngClip::create({RECTL{3, 2, 40, 9}, RECTL{20, 5, 70, 20}, RECTL{0, 21, 77, 23}});
    ASSERT_TRUE(clip);
  }
  // On a 1-bit target both edges fall inside a byte: columns 0 to 4 are kept beside 5 to 7, and 74
  // to 76 beside 72 and 73.
  RECTL rect{5, 1, 74, 22};
  // The offsets differ so that mixing them up would show. The 69 columns drawn end within the
  // source (7 + 69 = 76 of 86) and the mask (2 + 69 = 71 of 80), so the model needs no cutting
  // there.
  POINTL sp{7, 3}, mp{2, 1}, org{3, 5};
  ASSERT_TRUE(EngBitBlt(dst.so(), src.so(), mask.so(), clip.get(), nullptr, &rect, &sp, &mp,
                        brush.get(), &org, k.rop4));
  auto inside = [&](LONG x, LONG y) {
    if (x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom) return false;
    if (!clip) return true;
    for (const RECTL& r : clip->rectangles())
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
  };
  for (LONG y = 0; y < H; ++y) {
    for (LONG x = 0; x < W; ++x) {
      ULONG d = before.get(x, y);
      ULONG want = d;
      if (inside(x, y)) {
        LONG sx = sp.x + x - rect.left, sy = sp.y + y - rect.top;
        LONG mx = mp.x + x - rect.left, my = mp.y + y - rect.top;
        ULONG p = solid;
        if (k.pattern_brush) {
          // The remainder keeps the sign of a negative distance, hence the second step: row 2 with
          // origin 5 gives -3, then 5.
          LONG px = ((x - org.x) % 8 + 8) % 8, py = ((y - org.y) % 8 + 8) % 8;
          p = pat.get(px, py) != 0 ? back : fore;
        }
        BYTE rop3 = mask.get(mx, my) != 0 ? BYTE(k.rop4) : BYTE(k.rop4 >> 8);
        want = rop_value(rop3, p, src.get(sx, sy), d, k.bpp);
      }
      ASSERT_EQ(dst.get(x, y), want) << "at " << x << "," << y;
    }
  }
}

// Runs each depth and ROP4 twice, with a solid brush unclipped and with a pattern under a complex
// clip: 3 × 11 × 2 = 66 cases. 0xAACC and 0xCCAA differ in which mask value copies the source and
// which keeps the target.
std::vector<BltCase> blt_cases() {
  std::vector<BltCase> out;
  for (int bpp : {1, 8, 24}) {
    for (ROP4 rop4 : {0xCCCCu, 0xF0F0u, 0x6666u, 0xB8B8u, 0x5A5Au, 0xAACCu, 0xCCAAu, 0x96E2u,
                      0x0000u, 0xFFFFu, 0x8888u}) {
      out.push_back({bpp, rop4, false, false});
      out.push_back({bpp, rop4, true, true});
    }
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Formats, EngBitBltModel, ::testing::ValuesIn(blt_cases()));

TEST(EngBitBlt, TranslatesSourceColours) {
  // An 8-bit source through a table into a 1-bit target.
  Bitmap src(16, 1, BMF_8BPP);
  Bitmap dst(16, 1, BMF_1BPP);
  for (LONG x = 0; x < 16; ++x) src.set(x, 0, ULONG(x));
  std::vector<ULONG> table(256, 0);
  for (ULONG i = 0; i < 256; ++i) table[i] = i % 3 == 0 ? 1 : 0;
  std::unique_ptr<EngXlate> xlate = EngXlate::create_table(table);
  RECTL rect{0, 0, 16, 1};
  POINTL sp{0, 0};
  ASSERT_TRUE(EngCopyBits(dst.so(), src.so(), nullptr, xlate.get(), &rect, &sp));
  for (LONG x = 0; x < 16; ++x) EXPECT_EQ(dst.get(x, 0), x % 3 == 0 ? 1u : 0u) << x;
}

TEST(EngBitBlt, OverlappingCopyWithinOneSurfaceMovesAsAWhole) {
  for (int bpp : {1, 8, 24}) {
    SCOPED_TRACE(bpp);
    std::mt19937 rng(3);
    Bitmap b(40, 30, format_of(bpp));
    b.randomise(rng);
    std::vector<ULONG> old;
    for (LONG y = 0; y < 30; ++y)
      for (LONG x = 0; x < 40; ++x) old.push_back(b.get(x, y));
    RECTL rect{3, 4, 38, 29};
    // Moves the block 2 right and 3 down onto itself; copying forward in place would read pixels
    // already overwritten. Target (3, 4) must hold old (1, 1), which is old[41].
    POINTL sp{1, 1};
    ASSERT_TRUE(EngCopyBits(b.so(), b.so(), nullptr, nullptr, &rect, &sp));
    for (LONG y = 4; y < 29; ++y)
      for (LONG x = 3; x < 38; ++x)
        ASSERT_EQ(b.get(x, y), old[std::size_t(y - 3) * 40 + (x - 2)]) << x << "," << y;
  }
}

TEST(EngBitBlt, RectanglesOutsideTheSurfacesAreCut) {
  Bitmap src(10, 10, BMF_8BPP);
  Bitmap dst(10, 10, BMF_8BPP);
  std::mt19937 rng(5);
  src.randomise(rng);
  RECTL rect{-5, -5, 20, 20};
  POINTL sp{2, 2};
  ASSERT_TRUE(EngCopyBits(dst.so(), src.so(), nullptr, nullptr, &rect, &sp));
  for (LONG y = 0; y < 10; ++y)
    for (LONG x = 0; x < 10; ++x) {
      // Target 0 lies 5 pixels into the rectangle, so it takes source 2 + 5 = 7. Only columns and
      // rows 0 to 2 have a source; the rest stay 0.
      LONG sx = x + 7, sy = y + 7;
      ULONG want = sx < 10 && sy < 10 ? src.get(sx, sy) : 0;
      ASSERT_EQ(dst.get(x, y), want);
    }
}

// In turn: a source copy without source, a pattern copy without brush, a ROP4 with unequal halves
// without mask, no rectangle, and a rectangle with left beyond right. The last two use 0x0000,
// which needs no operand, so only the rectangle can be refused.
TEST(EngBitBlt, RefusesMissingOperands) {
  Bitmap dst(8, 8, BMF_1BPP);
  RECTL rect{0, 0, 8, 8};
  POINTL pt{0, 0};
  EXPECT_FALSE(EngBitBlt(dst.so(), nullptr, nullptr, nullptr, nullptr, &rect, &pt, nullptr, nullptr,
                         nullptr, 0xCCCC));
  EXPECT_FALSE(EngBitBlt(dst.so(), nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr,
                         nullptr, nullptr, 0xF0F0));
  EXPECT_FALSE(EngBitBlt(dst.so(), dst.so(), nullptr, nullptr, nullptr, &rect, &pt, nullptr,
                         nullptr, nullptr, 0xAACC));
  EXPECT_FALSE(EngBitBlt(dst.so(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, 0x0000));
  RECTL flipped{8, 0, 0, 8};
  EXPECT_FALSE(EngBitBlt(dst.so(), nullptr, nullptr, nullptr, nullptr, &flipped, nullptr, nullptr,
                         nullptr, nullptr, 0x0000));
}

TEST(EngEraseSurface, FillsTheRectangleWithTheColour) {
  Bitmap dst(20, 5, BMF_24BPP);
  RECTL rect{2, 1, 18, 4};
  ASSERT_TRUE(EngEraseSurface(dst.so(), &rect, 0x00ABCDEF));
  for (LONG y = 0; y < 5; ++y)
    for (LONG x = 0; x < 20; ++x) {
      bool in = x >= 2 && x < 18 && y >= 1 && y < 4;
      ASSERT_EQ(dst.get(x, y), in ? 0xABCDEFu : 0u);
    }
}

}  // namespace
