/*
 * Checks the position mappings against tables written out a second time here, so a change to an
 * entry on one side alone fails. CheckGroup maps each value of an item to its code and back for
 * one layout, and the first test runs it over the eight layouts that have a group. The other tests
 * cover refused input, the pair of items 267 and 325, and null pointers. Outputs that are compared
 * start as 0xEEEE, which is in none of the tables, so a refused call that writes anyway shows up.
 */
#include "driver/settings/items/PositionMap.h"

#include <gtest/gtest.h>

namespace {

struct Pair {
  WORD orientation;
  WORD pages;
};
// Every orientation and pages-per-sheet pair of each group, and pairs of none.
constexpr Pair kGroupA[] = {{1, 1}, {1, 4}, {2, 2}, {2, 8}};
constexpr Pair kGroupB[] = {{1, 2}, {1, 8}, {2, 1}, {2, 4}};
// Each pair breaks the rule in one part only: an orientation other than 1 and 2, or a page count
// other than 1, 2, 4 and 8.
constexpr Pair kNoGroup[] = {{0, 1}, {3, 1}, {1, 0}, {1, 3}, {2, 16}, {0xFFFF, 4}};

// The documented results, value by value.
constexpr WORD k326A[] = {0,      0x0303, 0x0103, 0x0101, 0x0104,
                          0x0404, 0x0204, 0x0202, 0x0203, 0x0606};
constexpr WORD k326B[] = {0,      0x0202, 0x0203, 0x0303, 0x0103,
                          0x0101, 0x0104, 0x0404, 0x0204, 0x0606};
constexpr WORD k344A[] = {0, 0x0303, 0x0101, 0x0404, 0x0202, 0x0606};
constexpr WORD k344B[] = {0, 0x0202, 0x0303, 0x0101, 0x0404, 0x0606};

struct ItemCase {
  WORD id;
  const WORD* a;
  const WORD* b;
  WORD count;
};
// The counts must match the expected rows, since CheckGroup gets those as bare pointers without a
// length.
constexpr ItemCase kItems[] = {{320, k326A, k326B, 10}, {341, k344A, k344B, 6}};

void CheckGroup(const Pair& p, const ItemCase& item, const WORD* codes) {
  SCOPED_TRACE(testing::Message() << "item " << item.id << " orientation " << p.orientation
                                  << " pages " << p.pages);
  for (WORD v = 0; v < item.count; ++v) {
    SCOPED_TRACE(v);
    PositionQuery q{p.orientation, p.pages, v, 0};
    WORD code = 0xEEEE;
    // A failed ASSERT returns from CheckGroup alone, so the calling test still goes on to the next
    // pair.
    ASSERT_EQ(MapPositionByOrientation(item.id, &q, &code), 0);
    EXPECT_EQ(code, codes[v]);
    // Feeding the expected code back must return the same v, which works only while no code is
    // repeated within one table row.
    q.code = codes[v];
    WORD back = 0xEEEE;
    ASSERT_EQ(MapPositionCodeToValue(item.id, &q, &back), 0);
    EXPECT_EQ(back, v);
  }
  // The count itself is the first value past the end: 10 for item 320, 6 for item 341.
  PositionQuery beyond{p.orientation, p.pages, item.count, 0};
  WORD code = 0xEEEE;
  EXPECT_EQ(MapPositionByOrientation(item.id, &beyond, &code), 1);
  EXPECT_EQ(code, 0xEEEE);
}

TEST(PositionMap, ValuesMapToTheCodesOfTheirGroupAndBack) {
  for (const ItemCase& item : kItems) {
    for (const Pair& p : kGroupA) CheckGroup(p, item, item.a);
    for (const Pair& p : kGroupB) CheckGroup(p, item, item.b);
  }
}

TEST(PositionMap, PairsOutsideBothGroupsHaveNoAnswer) {
  for (const Pair& p : kNoGroup) {
    SCOPED_TRACE(testing::Message() << p.orientation << "/" << p.pages);
    EXPECT_EQ(PositionRuleLookup(p.orientation, p.pages), PositionGroup::kNone);
    for (const ItemCase& item : kItems) {
      // Value 1 and code 0x0303 occur in all four rows, so only the missing group can cause the
      // refusal.
      PositionQuery q{p.orientation, p.pages, 1, 0x0303};
      WORD out = 0xEEEE;
      EXPECT_EQ(MapPositionByOrientation(item.id, &q, &out), 1);
      EXPECT_EQ(MapPositionCodeToValue(item.id, &q, &out), 1);
    }
    PositionQuery q{p.orientation, p.pages, 0, 1};
    WORD out = 0xEEEE;
    EXPECT_EQ(MapItem325ToItem267(&q, &out), 1);
    EXPECT_EQ(out, 0xEEEE);
  }
}

TEST(PositionMap, CodesOutsideTheGroupRowAndOtherItemsHaveNoAnswer) {
  // Code 0 is in every row and 0x0303 in both A rows, so for ids 0 and 326 the item id alone has
  // to cause the refusal.
  const struct {
    WORD id;
    Pair p;
    WORD code;
  } cases[] = {
      {320, {1, 1}, 0x0102},                         // appears in no row
      {341, {1, 1}, 0x0103},                         // a code of 326, not of 344
      {341, {2, 1}, 0x0204}, {326, {1, 1}, 0x0303},  // not a value item
      {0, {1, 1}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " " << c.code);
    PositionQuery q{c.p.orientation, c.p.pages, 1, c.code};
    WORD out = 0xEEEE;
    EXPECT_EQ(MapPositionCodeToValue(c.id, &q, &out), 1);
    // Items 320 and 341 are left out because value 1 has a code there, so the forward call would
    // succeed and overwrite out.
    if (c.id != 320 && c.id != 341) {
      EXPECT_EQ(MapPositionByOrientation(c.id, &q, &out), 1);
    }
    EXPECT_EQ(out, 0xEEEE);
  }
}

TEST(PositionMap, Item267MapsTo325WhateverTheOrientation) {
  const WORD expected[] = {0, 3, 4, 3, 2, 1, 1, 4, 2};
  for (WORD v = 0; v < 9; ++v) {
    SCOPED_TRACE(v);
    WORD code = 0xEEEE;
    ASSERT_EQ(MapItem267ToItem325(v, &code), 0);
    EXPECT_EQ(code, expected[v]);
  }
  // The table ends at value 8, so 9 is the first one refused; 0xFFFF is the largest a WORD can
  // hold.
  for (WORD v : {WORD{9}, WORD{10}, WORD{0xFFFF}}) {
    WORD code = 0xEEEE;
    EXPECT_EQ(MapItem267ToItem325(v, &code), 1);
    EXPECT_EQ(code, 0xEEEE);
  }
}

TEST(PositionMap, Item325MapsBackTo267ByGroup) {
  const WORD a[] = {0, 6, 8, 1, 2};
  const WORD b[] = {0, 5, 4, 3, 7};
  for (WORD code = 0; code < 5; ++code) {
    SCOPED_TRACE(code);
    // The same code is tried in both groups: code 1 must give 6 for each pair of A and 5 for each
    // pair of B.
    for (const Pair& p : kGroupA) {
      PositionQuery q{p.orientation, p.pages, 0, code};
      WORD v = 0xEEEE;
      ASSERT_EQ(MapItem325ToItem267(&q, &v), 0);
      EXPECT_EQ(v, a[code]);
    }
    for (const Pair& p : kGroupB) {
      PositionQuery q{p.orientation, p.pages, 0, code};
      WORD v = 0xEEEE;
      ASSERT_EQ(MapItem325ToItem267(&q, &v), 0);
      EXPECT_EQ(v, b[code]);
    }
  }
  PositionQuery q{1, 1, 0, 5};
  WORD v = 0xEEEE;
  EXPECT_EQ(MapItem325ToItem267(&q, &v), 1);
}

TEST(PositionMap, NullArgumentsHaveNoAnswer) {
  // This query has an answer in each mapping, being group A with value 1 and code 0, so the null
  // pointer is the only reason left for a 1.
  PositionQuery q{1, 1, 1, 0};
  WORD out = 0;
  EXPECT_EQ(MapItem267ToItem325(1, nullptr), 1);
  EXPECT_EQ(MapItem325ToItem267(nullptr, &out), 1);
  EXPECT_EQ(MapItem325ToItem267(&q, nullptr), 1);
  EXPECT_EQ(MapPositionByOrientation(320, nullptr, &out), 1);
  EXPECT_EQ(MapPositionByOrientation(320, &q, nullptr), 1);
  EXPECT_EQ(MapPositionCodeToValue(320, nullptr, &out), 1);
  EXPECT_EQ(MapPositionCodeToValue(320, &q, nullptr), 1);
}

}  // namespace
