#include "platform/gdi/eng_halftone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "platform/gdi/eng_palette.h"
#include "platform/gdi/eng_stretch.h"
#include "platform/gdi/eng_surface.h"
#include "platform/gdi/testing/test_bitmap.h"

namespace {

using platform::gdi::Halftone;
using Bitmap = platform::gdi::testing::TestBitmap;

TEST(Halftone, PatternSidesFollowTheCodes) {
  const std::pair<ULONG, ULONG> cases[] = {{0, 2},  {1, 2},   {2, 4},   {5, 6},   {7, 8},
                                           {9, 10}, {13, 14}, {15, 16}, {16, 16}, {18, 16}};
  for (auto [code, side] : cases)
    EXPECT_EQ(platform::gdi::halftone_pattern_side(code), side) << code;
}

// Each tile of every matrix side holds every threshold once, spread evenly
// over 0..255: a grey inks its share of each tile to within one cell.
TEST(Halftone, EveryTileInksTheGreysShare) {
  for (ULONG code = 0; code < 16; code += 2) {
    auto ht = Halftone::create(HT_FORMAT_1BPP, code, nullptr, POINTL{0, 0});
    ASSERT_TRUE(ht);
    const LONG n = LONG(ht->side());
    SCOPED_TRACE(n);
    for (int dark = 0; dark < 256; ++dark) {
      int inked = 0;
      for (LONG y = 0; y < n; ++y)
        for (LONG x = 0; x < n; ++x) inked += dark > ht->threshold(x, y) ? 1 : 0;
      double want = dark / 255.0 * n * n;
      ASSERT_LE(std::fabs(inked - want), 1.0) << "darkness " << dark;
      if (dark == 0) {
        ASSERT_EQ(inked, 0);
      }
      if (dark == 255) {
        ASSERT_EQ(inked, n * n);
      }
    }
  }
}

// The cells ink as clustered dots: on the 8 × 8 and 16 × 16 matrices every
// darkness up to half inks its cells in at most two groups a tile (the two
// dots, each grown from its centre, joined edge to edge across the tile's
// wrap), and the two dots hold as many cells as each other to within one
// growth step; past half, the paper left is in at most two groups.
TEST(Halftone, CellsInkAsTwoGrowingDotsATile) {
  for (ULONG code : {7u, 15u}) {
    auto ht = Halftone::create(HT_FORMAT_1BPP, code, nullptr, POINTL{0, 0});
    ASSERT_TRUE(ht);
    const LONG n = LONG(ht->side());
    SCOPED_TRACE(n);
    for (int dark = 1; dark < 255; ++dark) {
      const bool ink_side = dark <= 128;
      // Groups of cells of one kind, neighbours by an edge, the tile wrapping.
      std::vector<int> group(std::size_t(n * n), -1);
      std::vector<int> sizes;
      auto kind = [&](LONG x, LONG y) { return (dark > ht->threshold(x, y)) == ink_side; };
      for (LONG y = 0; y < n; ++y) {
        for (LONG x = 0; x < n; ++x) {
          if (!kind(x, y) || group[std::size_t(y * n + x)] >= 0) continue;
          const int g = int(sizes.size());
          sizes.push_back(0);
          std::vector<std::pair<LONG, LONG>> stack{{x, y}};
          group[std::size_t(y * n + x)] = g;
          while (!stack.empty()) {
            auto [cx, cy] = stack.back();
            stack.pop_back();
            ++sizes.back();
            const std::pair<LONG, LONG> next[4] = {{(cx + 1) % n, cy},
                                                   {(cx + n - 1) % n, cy},
                                                   {cx, (cy + 1) % n},
                                                   {cx, (cy + n - 1) % n}};
            for (auto [nx, ny] : next) {
              if (kind(nx, ny) && group[std::size_t(ny * n + nx)] < 0) {
                group[std::size_t(ny * n + nx)] = g;
                stack.push_back({nx, ny});
              }
            }
          }
        }
      }
      ASSERT_LE(sizes.size(), 2u) << "darkness " << dark;
      if (ink_side && sizes.size() == 2) {
        ASSERT_LE(std::abs(sizes[0] - sizes[1]), 4) << "darkness " << dark;
      }
    }
  }
}

// A colour's grey is its luminance (linear-light primaries weighted 0.2126,
// 0.7152, 0.0722) as a level again; a grey is its own level. The device's
// gamma (ciDevice, 10000 = 1.0) then raises the level to 1 / gamma; gammas
// out of range count as 1.0.
TEST(Halftone, DarknessIsTheLuminanceLevelUnderTheDeviceGamma) {
  auto level = [](double r, double g, double b) {
    return std::pow(
        0.2126 * std::pow(r, 2.2) + 0.7152 * std::pow(g, 2.2) + 0.0722 * std::pow(b, 2.2), 1 / 2.2);
  };
  struct Case {
    LONG gamma;
    ULONG rgb;  // 0x00BBGGRR
    double darkness;
  } cases[] = {{12500, 0x808080, 255 * (1 - std::pow(128 / 255.0, 0.8))},
               {12500, 0x000000, 255},
               {12500, 0xFFFFFF, 0},
               {20000, 0x404040, 255 * (1 - std::sqrt(64 / 255.0))},
               {0, 0x808080, 127},
               {70000, 0x808080, 127},
               {10000, 0x0000FF, 255 * (1 - level(1, 0, 0))},
               {10000, 0x00FF00, 255 * (1 - level(0, 1, 0))},
               {10000, 0xFF0000, 255 * (1 - level(0, 0, 1))},
               {12500, 0x00FFFF, 255 * (1 - std::pow(level(1, 1, 0), 0.8))},
               {12500, 0x336699, 255 * (1 - std::pow(level(0.6, 0.4, 0.2), 0.8))}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.gamma) + " " + std::to_string(c.rgb));
    COLORINFO ci{};
    ci.RedGamma = ci.GreenGamma = ci.BlueGamma = c.gamma;
    auto ht = Halftone::create(HT_FORMAT_1BPP, 7, nullptr, POINTL{0, 0}, &ci);
    ASSERT_TRUE(ht);
    EXPECT_NEAR(ht->darkness_of(c.rgb), c.darkness, 1.0);
  }
}

TEST(Halftone, RefusesAdjustmentsOutOfRange) {
  COLORADJUSTMENT ok{sizeof(COLORADJUSTMENT), 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};
  EXPECT_TRUE(Halftone::create(HT_FORMAT_1BPP, 7, &ok, POINTL{}));
  for (int field = 0; field < 5; ++field) {
    COLORADJUSTMENT bad = ok;
    switch (field) {
      case 0:
        bad.caSize = 20;
        break;
      case 1:
        bad.caRedGamma = 2000;
        break;
      case 2:
        bad.caBlueGamma = 65001;
        break;
      case 3:
        bad.caReferenceBlack = 4001;
        break;
      case 4:
        bad.caReferenceWhite = 5999;
        break;
    }
    EXPECT_FALSE(Halftone::create(HT_FORMAT_1BPP, 7, &bad, POINTL{})) << field;
  }
  EXPECT_FALSE(Halftone::create(HT_FORMAT_8BPP, 7, nullptr, POINTL{}));
}

// A grey ramp (256 levels, one source column each) halftoned onto a 1-bit
// page at 600 dpi with the 8 × 8 matrix: ink rises with darkness, and the
// ink of each level's block is within 2% of its grey.
TEST(HalftoneStretch, GreyRampInkRisesAndMatchesTheGrey) {
  const LONG kScale = 8, kRows = 64;
  Bitmap src(256, 4, BMF_8BPP);
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 256; ++x) src.row(y)[x] = BYTE(255 - x);  // darkness x
  Bitmap dst(256 * kScale, kRows, BMF_1BPP);
  RECTL to{0, 0, 256 * kScale, kRows}, from{0, 0, 256, 4};
  POINTL org{3, 5};
  ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, &org, &to,
                            &from, nullptr, HALFTONE));
  double last = -1;
  for (LONG level = 0; level < 256; ++level) {
    int inked = 0;
    for (LONG y = 0; y < kRows; ++y)
      for (LONG x = level * kScale; x < (level + 1) * kScale; ++x) inked += dst.ink(x, y);
    double share = inked / double(kScale * kRows);
    EXPECT_NEAR(share, level / 255.0, 0.02) << "level " << level;
    EXPECT_GE(share, last) << "level " << level;
    last = share;
  }
}

TEST(HalftoneStretch, PatternFollowsTheHalftoneOrigin) {
  Bitmap src(1, 1, BMF_8BPP);
  src.row(0)[0] = 150;
  Bitmap a(32, 32, BMF_1BPP), b(32, 32, BMF_1BPP);
  RECTL to{0, 0, 32, 32}, from{0, 0, 1, 1};
  POINTL oa{0, 0}, ob{3, 6};
  ASSERT_TRUE(EngStretchBlt(a.so(), src.so(), nullptr, nullptr, nullptr, nullptr, &oa, &to, &from,
                            nullptr, HALFTONE));
  ASSERT_TRUE(EngStretchBlt(b.so(), src.so(), nullptr, nullptr, nullptr, nullptr, &ob, &to, &from,
                            nullptr, HALFTONE));
  int differ = 0;
  for (LONG y = 0; y < 24; ++y)
    for (LONG x = 0; x < 24; ++x) {
      ASSERT_EQ(b.ink(x + 3, y + 6), a.ink(x, y)) << x << "," << y;
      differ += b.ink(x, y) != a.ink(x, y);
    }
  EXPECT_GT(differ, 0);
}

// Reference white at 80% makes a grey of 80% white; a gamma of 2 lifts a
// mid grey to its square root.
TEST(HalftoneStretch, AdjustmentMovesTheGreys) {
  struct Case {
    WORD gamma, black, white;
    BYTE grey;
    double ink;
  } cases[] = {{10000, 0, 8000, 204, 0.0},
               {10000, 2000, 10000, 51, 1.0},
               {20000, 0, 10000, 128, 1.0 - std::sqrt(128 / 255.0)},
               {10000, 0, 10000, 64, 1.0 - 64 / 255.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grey);
    Bitmap src(1, 1, BMF_8BPP);
    src.row(0)[0] = c.grey;
    Bitmap dst(64, 64, BMF_1BPP);
    COLORADJUSTMENT ca{
        sizeof(COLORADJUSTMENT), 0, 0, c.gamma, c.gamma, c.gamma, c.black, c.white, 0, 0, 0, 0};
    RECTL to{0, 0, 64, 64}, from{0, 0, 1, 1};
    ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, &ca, nullptr, &to,
                              &from, nullptr, HALFTONE));
    int inked = 0;
    for (LONG y = 0; y < 64; ++y)
      for (LONG x = 0; x < 64; ++x) inked += dst.ink(x, y);
    EXPECT_NEAR(inked / 4096.0, c.ink, 0.02);
  }
}

// The 24-bit format gives the source's colours: replicated when enlarging,
// the mean of each box when shrinking, B, G, R bytes.
TEST(HalftoneStretch, TwentyFourBitFormatResamplesTheColours) {
  std::mt19937 rng(11);
  Bitmap src(12, 10, BMF_24BPP);
  for (LONG y = 0; y < 10; ++y)
    for (LONG i = 0; i < 36; ++i) src.row(y)[i] = BYTE(rng());
  struct Case {
    LONG w, h;
  } cases[] = {{36, 30}, {6, 5}, {12, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    Bitmap dst(c.w, c.h, BMF_24BPP);
    RECTL to{0, 0, c.w, c.h}, from{0, 0, 12, 10};
    ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &to,
                              &from, nullptr, HALFTONE));
    for (LONG y = 0; y < c.h; ++y) {
      for (LONG x = 0; x < c.w; ++x) {
        LONG x0 = x * 12 / c.w, x1 = std::max((x + 1) * 12 / c.w, x0 + 1);
        LONG y0 = y * 10 / c.h, y1 = std::max((y + 1) * 10 / c.h, y0 + 1);
        for (int k = 0; k < 3; ++k) {
          int sum = 0, n = 0;
          for (LONG sy = y0; sy < y1; ++sy)
            for (LONG sx = x0; sx < x1; ++sx, ++n) sum += src.row(sy)[3 * sx + k];
          ASSERT_EQ(dst.row(y)[3 * x + k], (sum + n / 2) / n) << x << "," << y << " " << k;
        }
      }
    }
  }
}

TEST(Stretch, NonHalftoneModesKeepTheirColourWhenShrinking) {
  // A one-pixel black line every 4 columns of a white 1-bit source, shrunk
  // 4:1: BLACKONWHITE keeps it, WHITEONBLACK loses it.
  Bitmap src(32, 4, BMF_1BPP);
  for (LONG y = 0; y < 4; ++y)
    for (LONG i = 0; i < 4; ++i) src.row(y)[i] = 0xEE;  // 1110 1110: black at x % 4 == 3
  struct Case {
    ULONG mode;
    bool black;
  } cases[] = {{BLACKONWHITE, true}, {WHITEONBLACK, false}, {COLORONCOLOR, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Bitmap dst(8, 1, BMF_1BPP);
    RECTL to{0, 0, 8, 1}, from{0, 0, 32, 4};
    ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &to,
                              &from, nullptr, c.mode));
    for (LONG x = 0; x < 8; ++x) EXPECT_EQ(dst.ink(x, 0), c.black) << x;
  }
}

TEST(Stretch, InvertedTargetMirrorsAndEnlargingReplicates) {
  Bitmap src(4, 2, BMF_8BPP);
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 4; ++x) src.row(y)[x] = BYTE(10 * y + x);
  Bitmap dst(8, 4, BMF_8BPP);
  RECTL to{8, 0, 0, 4}, from{0, 0, 4, 2};
  ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &to,
                            &from, nullptr, COLORONCOLOR));
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 8; ++x) EXPECT_EQ(dst.row(y)[x], BYTE(10 * (y / 2) + (7 - x) / 2));
}

TEST(Stretch, RefusesSourceRectanglesOutsideTheSource) {
  Bitmap src(4, 4, BMF_8BPP), dst(8, 8, BMF_8BPP);
  RECTL to{0, 0, 8, 8};
  RECTL outside[] = {{-1, 0, 4, 4}, {0, 0, 5, 4}, {0, 0, 4, 9}};
  for (RECTL& from : outside)
    EXPECT_FALSE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &to,
                               &from, nullptr, COLORONCOLOR));
  RECTL from{0, 0, 4, 4};
  EXPECT_FALSE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &to,
                             &from, nullptr, 9));
}

}  // namespace
