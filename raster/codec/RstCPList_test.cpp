/*
 * Compares the reference-line cursor with a stateless scan of the pixels, then checks the run
 * list's own bounds. Random lines are turned into inclusive {first, last} pairs, and one cursor
 * per list answers for both colours as a0 sweeps right and back. The last tests use fixed lists to
 * pin down how a byte size limits the walk and how a copy treats the room it has.
 */
#include "raster/codec/RstCPList.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// b1 and b2 straight from the pixels of the reference line (T.4 4.2.1.3.1).
void b1_b2_by_pixels(const std::vector<int>& px, int a0, bool black, int& b1, int& b2) {
  const int width = static_cast<int>(px.size());
  // Pixels outside the line count as white, so a black pixel 0 is itself a change: for {1, 0}, a0
  // = -1 and white, b1 is 0 and b2 is 1.
  auto colour = [&](int x) { return x < 0 || x >= width ? 0 : px[x]; };
  auto changes = [&](int x) { return x < width && colour(x) != colour(x - 1); };
  const int want = black ? 0 : 1;  // the colour b1 changes to
  b1 = width;
  for (int x = a0 + 1; x < width; ++x) {
    if (x >= 0 && changes(x) && colour(x) == want) {
      b1 = x;
      break;
    }
  }
  b2 = width;
  for (int x = b1 + 1; x < width; ++x) {
    if (changes(x)) {
      b2 = x;
      break;
    }
  }
}

TEST(RstCPList, MatchesThePixelDefinitionForEveryA0) {
  std::mt19937 rng(7);
  for (int width : {1, 2, 5, 16, 70}) {
    for (int trial = 0; trial < 8; ++trial) {
      std::vector<int> px(width);
      for (int& p : px) p = rng() % 3 == 0;
      std::vector<int32_t> runs;
      for (int x = 0; x < width; ++x) {
        // Both ends are inclusive, so a single black pixel at 4 pushes 4 twice.
        if (px[x] && (x == 0 || !px[x - 1])) runs.push_back(x);
        if (px[x] && (x + 1 == width || !px[x + 1])) runs.push_back(x);
      }
      runs.push_back(-1);
      runs.push_back(-1);
      // Size 0 leaves the end to the negative pair; the other size counts 4 bytes per value,
      // terminator included.
      for (uint32_t size : {0u, static_cast<uint32_t>(runs.size() * 4)}) {
        RstCPList list(runs.data(), size, width);
        // a0 forward, then backward, so that the cursor moves both ways.
        std::vector<int> order;
        for (int a0 = -1; a0 < width; ++a0) order.push_back(a0);
        for (int a0 = width - 1; a0 >= -1; --a0) order.push_back(a0);
        for (int a0 : order) {
          for (bool black : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "width " << width << " a0 " << a0 << " black " << black);
            int b1 = 0, b2 = 0, e1 = 0, e2 = 0;
            list.find_b1_b2(a0, black, b1, b2);
            b1_b2_by_pixels(px, a0, black, e1, e2);
            ASSERT_EQ(b1, e1);
            ASSERT_EQ(b2, e2);
          }
        }
      }
    }
  }
}

TEST(RstCPList, SizeBoundsTheWalk) {
  // Two runs present, but the size admits only the first.
  int32_t runs[] = {2, 3, 6, 7, -1, -1};
  // The last pair within the size is taken as the terminator whatever it holds: 16 / 8 - 1 = 1
  // run, so nothing follows {2, 3}.
  RstCPList list(runs, 16, 10);
  int b1 = 0, b2 = 0;
  list.find_b1_b2(4, false, b1, b2);
  EXPECT_EQ(b1, 10);
  EXPECT_EQ(b2, 10);
}

TEST(RstRLELine, NextWalksToTheTerminatorAndCopyRespectsCapacity) {
  int32_t runs[] = {1, 2, 5, 9, -1, -1};
  RstRLELine line(runs, 24);
  int32_t f = 0, l = 0;
  ASSERT_TRUE(line.next(f, l));
  EXPECT_EQ(f, 1);
  ASSERT_TRUE(line.next(f, l));
  EXPECT_EQ(l, 9);
  EXPECT_FALSE(line.next(f, l));
  EXPECT_EQ(line.cursor(), 16u);

  // The list takes 24 bytes with its terminator, more than these 16.
  int32_t small[4];
  RstRLELine too_small(small, 0, sizeof small);
  EXPECT_FALSE(too_small.copy_from(line));
  int32_t room[6];
  RstRLELine copy(room, 0, sizeof room);
  ASSERT_TRUE(copy.copy_from(line));
  EXPECT_EQ(copy.size(), 24u);
  EXPECT_EQ(copy.cursor(), 16u);
  EXPECT_EQ(room[2], 5);
}

}  // namespace
