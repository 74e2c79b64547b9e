// Coverage: runs lit in any order, overlapping and crossing word edges, come
// back as exactly the pixels lit, in bands of whole rows handed in pieces.
#include "platform/gdi/eng_coverage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using platform::gdi::Coverage;
using platform::gdi::kPieceRectangles;

// The pixels of bands as a grid of the window, 1 where lit; every pixel
// counted once (bands never overlap) and none outside the window.
std::vector<int> grid_of(const std::vector<RECTL>& bands, const RECTL& w) {
  std::vector<int> g(std::size_t(w.right - w.left) * (w.bottom - w.top), 0);
  for (const RECTL& r : bands) {
    EXPECT_TRUE(r.left >= w.left && r.right <= w.right && r.top >= w.top && r.bottom <= w.bottom);
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x)
        ++g[std::size_t(y - w.top) * (w.right - w.left) + (x - w.left)];
  }
  return g;
}

TEST(Coverage, RunsComeBackAsThePixelsLit) {
  struct Case {
    const char* what;
    RECTL window;
  };
  const Case cases[] = {
      {"a word wide, from zero", {0, 0, 64, 20}},
      {"ragged edges, off the origin", {-37, 11, 170, 40}},
      {"one column", {5, 5, 6, 30}},
  };
  std::mt19937 random(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RECTL& w = c.window;
    Coverage coverage;
    ASSERT_TRUE(coverage.reset(w));
    std::vector<int> want(std::size_t(w.right - w.left) * (w.bottom - w.top), 0);
    for (int i = 0; i < 400; ++i) {
      // Runs reaching past the window on every side.
      const LONG y = w.top - 2 + LONG(random() % (w.bottom - w.top + 4));
      const LONG a = w.left - 5 + LONG(random() % (w.right - w.left + 10));
      const LONG b = a + LONG(random() % 90);
      coverage.light(y, a, b);
      for (LONG x = std::max(a, w.left); x < std::min(b, w.right); ++x)
        if (y >= w.top && y < w.bottom)
          want[std::size_t(y - w.top) * (w.right - w.left) + (x - w.left)] = 1;
    }
    std::vector<RECTL> bands;
    ASSERT_TRUE(coverage.take_bands([&](std::vector<RECTL>& piece) {
      bands.insert(bands.end(), piece.begin(), piece.end());
      return true;
    }));
    EXPECT_EQ(grid_of(bands, w), want);
    // Taken, the coverage is empty again.
    bands.clear();
    ASSERT_TRUE(coverage.take_bands([&](std::vector<RECTL>& piece) {
      bands.insert(bands.end(), piece.begin(), piece.end());
      return true;
    }));
    EXPECT_TRUE(bands.empty());
  }
}

TEST(Coverage, ManyRunsGoInPiecesOfWholeRowsTopToBottom) {
  // Every other pixel of 1000 rows of 1000: half a million rectangles.
  const RECTL w{0, 0, 1000, 1000};
  Coverage coverage;
  ASSERT_TRUE(coverage.reset(w));
  for (LONG y = 0; y < 1000; ++y)
    for (LONG x = y % 2; x < 1000; x += 2) coverage.light(y, x, x + 1);
  std::size_t pieces = 0, total = 0;
  LONG next_row = 0;
  ASSERT_TRUE(coverage.take_bands([&](std::vector<RECTL>& piece) {
    ++pieces;
    total += piece.size();
    EXPECT_LE(piece.size(), kPieceRectangles);
    EXPECT_EQ(piece.front().top, next_row);
    next_row = piece.back().bottom;
    return true;
  }));
  EXPECT_EQ(total, 500000u);
  EXPECT_EQ(next_row, 1000);
  EXPECT_GE(pieces, 500000 / kPieceRectangles);
  // A taker that stops stops the handing on.
  ASSERT_TRUE(coverage.reset(w));
  coverage.light(3, 0, 5);
  EXPECT_FALSE(coverage.take_bands([](std::vector<RECTL>&) { return false; }));
}

TEST(Coverage, AWindowHoldsNoMoreRowsThanItsMemoryAllows) {
  const LONG wide = 1 << 20;
  const LONG rows = Coverage::rows_for(wide);
  EXPECT_EQ(std::uint64_t(rows) * ((wide + 63) / 64) * 8, Coverage::kMostBytes);
  Coverage coverage;
  EXPECT_TRUE(coverage.reset(RECTL{0, 0, wide, rows}));
  EXPECT_FALSE(coverage.reset(RECTL{0, 0, wide, rows + 1}));
  EXPECT_TRUE(coverage.reset(RECTL{0, 0, 0, 0}));
}

}  // namespace
