/*
 * Checks the booklet arithmetic in two ways: worked tables of page pairs, side counts and section
 * states, and a sweep over short ranges that needs no expected pairs. The tables pin down the
 * exact half each page lands on, including ranges that end at index 65535. The sweep only demands
 * that no page is lost or printed twice.
 */
#include "driver/job/Booklet.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

constexpr int B = kBookletBlankPage;

struct PairingCase {
  const char* what;
  WORD first, last;
  int binding;
  int reversed;
  WORD sides;
  // Written for the unfolded sheet: two neighbouring sides, such as {3, 4} and {5, 2}, are front
  // and back of one sheet.
  std::vector<std::pair<int, int>> halves;  // (half 0, half 1) for each side
};

TEST(BookletPageForHalf, PairsThePagesOfEachSide) {
  const PairingCase cases[] = {
      {"eight pages, normal order", 0, 7, 1, 0, 4, {{3, 4}, {5, 2}, {1, 6}, {7, 0}}},
      {"eight pages, reversed order", 0, 7, 1, 1, 4, {{7, 0}, {1, 6}, {5, 2}, {3, 4}}},
      {"eight pages bound the other way swap the halves",
       0,
       7,
       2,
       0,
       4,
       {{4, 3}, {2, 5}, {6, 1}, {0, 7}}},
      {"five pages leave pages 5 to 7 blank", 0, 4, 1, 0, 4, {{3, 4}, {B, 2}, {1, B}, {B, 0}}},
      {"a single page", 0, 0, 1, 0, 2, {{B, B}, {B, 0}}},
      {"a single page, reversed", 0, 0, 1, 1, 2, {{B, 0}, {B, B}}},
      {"a range that starts later", 10, 13, 1, 0, 2, {{11, 12}, {13, 10}}},
      {"a range at the top of the indices never wraps",
       65532,
       65535,
       1,
       0,
       2,
       {{65533, 65534}, {65535, 65532}}},
      {"a short range at the top leaves the rest blank",
       65534,
       65535,
       1,
       0,
       2,
       {{65535, B}, {B, 65534}}},
  };
  for (const PairingCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BookletSideCount(c.first, c.last), c.sides);
    // Stops the test on a mismatch, since the loop below indexes halves by side.
    ASSERT_EQ(c.halves.size(), c.sides);
    for (WORD side = 0; side < c.sides; ++side) {
      SCOPED_TRACE(side);
      EXPECT_EQ(BookletPageForHalf(c.first, c.last, side, c.binding, 0, c.reversed),
                c.halves[side].first);
      EXPECT_EQ(BookletPageForHalf(c.first, c.last, side, c.binding, 1, c.reversed),
                c.halves[side].second);
    }
  }
}

TEST(BookletPageForHalf, EveryPageAppearsOnceOnTheSides) {
  // Ranges of 1 to 24 pages cover each remainder of a division by four, so zero to three blank
  // halves occur.
  for (WORD last = 0; last < 24; ++last) {
    for (int reversed : {0, 1}) {
      for (int binding : {1, 2}) {
        SCOPED_TRACE(testing::Message() << last << " " << reversed << " " << binding);
        std::vector<int> seen(last + 1, 0);
        const WORD sides = BookletSideCount(0, last);
        EXPECT_EQ(sides % 2, 0);
        for (WORD side = 0; side < sides; ++side) {
          for (int half : {0, 1}) {
            const int page = BookletPageForHalf(0, last, side, binding, half, reversed);
            if (page == B) continue;
            // Both bounds must hold before the page is used as an index into seen.
            ASSERT_GE(page, 0);
            ASSERT_LE(page, last);
            ++seen[static_cast<std::size_t>(page)];
          }
        }
        for (int count : seen) EXPECT_EQ(count, 1);
      }
    }
  }
}

TEST(BookletSideCount, EdgesOfTheRange) {
  EXPECT_EQ(BookletSideCount(0, 3), 2);
  EXPECT_EQ(BookletSideCount(0, 4), 4);
  // All 65536 pages need 16384 sheets; the page count itself does not fit in 16 bits, though the
  // result does.
  EXPECT_EQ(BookletSideCount(0, 65535), 32768);
  EXPECT_EQ(BookletSideCount(5, 4), 0);  // an empty range
  EXPECT_EQ(BookletSideCount(7, 0), 0);
}

TEST(BookletSectionState, FullSectionsOnly) {
  struct Case {
    WORD first, last, sheets;
    int state;
  };
  // Two sheets hold eight pages, so 0..7 fills the section and 0..6 does not. With 16384 sheets
  // the limit is 65536 pages, which a 16-bit product would turn into 0.
  const Case cases[] = {
      {0, 7, 2, 1},  {0, 6, 2, 2},  {0, 7, 0, 2}, {0, 0, 0, 2},         {0, 65535, 0, 2},
      {8, 15, 2, 1}, {8, 14, 2, 2}, {0, 3, 1, 1}, {0, 65535, 16384, 1}, {9, 3, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last << " s=" << c.sheets);
    EXPECT_EQ(BookletSectionState(c.first, c.last, c.sheets), c.state);
  }
}

}  // namespace
