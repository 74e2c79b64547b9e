/*
 * Exercises the Huffman table from both sides: codes assigned from counts, and entries appended
 * one by one with `add`. The checks follow the code list and the value index separately, since the
 * two can differ: the list keeps every entry in order, while the index maps a value to its latest
 * position.
 */
#include "raster/codec/RstHuffmanTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Pads the rows with empty ones to 16, so that they pair one to one with the 16 counts.
std::vector<std::vector<uint8_t>> rows16(std::vector<std::vector<uint8_t>> head) {
  head.resize(16);
  return head;
}

// Length 2 takes codes 0 and 1, leaving 2 as the next code; doubled for length 3 it becomes 4,
// which is 100.
TEST(RstHuffmanTable, CanonicalCodesFromCounts) {
  const std::vector<uint8_t> bits = {0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  RstHuffmanTable t(bits, rows16({{}, {5, 6}, {7}}));
  ASSERT_EQ(t.codes().size(), 3u);
  EXPECT_EQ(t.code_count(), 3);
  const uint32_t expect[3][3] = {{0b00, 2, 5}, {0b01, 2, 6}, {0b100, 3, 7}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(t.codes()[i].code, expect[i][0]);
    EXPECT_EQ(t.codes()[i].length, expect[i][1]);
    EXPECT_EQ(t.codes()[i].value, static_cast<int32_t>(expect[i][2]));
  }
  EXPECT_EQ(t.index_size(), 8u);
  // Slots 0 to 4 were zero-filled when the index grew and read the same as slot 5, which really
  // means entry 0.
  const std::vector<uint32_t> index = {0, 0, 0, 0, 0, 0, 1, 2};
  EXPECT_EQ(t.index(), index);
}

TEST(RstHuffmanTable, LuminanceDCTableGivesTableK3Codes) {
  // T.81 Annex K, Table K.3.
  const std::vector<uint8_t> bits = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
  RstHuffmanTable t(bits, rows16({{}, {0}, {1, 2, 3, 4, 5}, {6}, {7}, {8}, {9}, {10}, {11}}));
  const struct {
    uint32_t code, length;
  } k3[12] = {{0b00, 2},     {0b010, 3},     {0b011, 3},      {0b100, 3},
              {0b101, 3},    {0b110, 3},     {0b1110, 4},     {0b11110, 5},
              {0b111110, 6}, {0b1111110, 7}, {0b11111110, 8}, {0b111111110, 9}};
  ASSERT_EQ(t.code_count(), 12);
  for (int v = 0; v < 12; ++v) {
    SCOPED_TRACE(v);
    EXPECT_EQ(t.find(v).code, k3[v].code);
    EXPECT_EQ(t.find(v).length, k3[v].length);
  }
}

TEST(RstHuffmanTable, AddIndexesOnlyNonNegativeValues) {
  RstHuffmanTable t;
  ASSERT_TRUE(t.add(3, 1, 2));
  ASSERT_TRUE(t.add(10, 2, 3));
  EXPECT_EQ(t.index_size(), 11u);
  // Growing the index from 4 to 11 slots fills the gap with 0, so `find` on an unused value there
  // gives entry 0.
  for (int v = 4; v <= 9; ++v) EXPECT_EQ(t.index()[v], 0u) << v;
  EXPECT_EQ(t.index()[10], 1u);

  ASSERT_TRUE(t.add(-1000, 1, 12));
  EXPECT_EQ(t.index_size(), 11u);
  EXPECT_EQ(t.codes().size(), 3u);
  EXPECT_EQ(t.find(-1000).length, 12u);
  EXPECT_EQ(t.code_count(), 0);  // filled by add, not from counts
}

// The list keeps both entries; `find` goes through the index and therefore sees the later one.
TEST(RstHuffmanTable, SecondAddOfAValueRepointsTheIndex) {
  RstHuffmanTable t;
  t.add(4, 1, 1);
  t.add(4, 3, 2);
  EXPECT_EQ(t.codes().size(), 2u);
  EXPECT_EQ(t.index()[4], 1u);
  EXPECT_EQ(t.find(4).code, 3u);
}

TEST(RstHuffmanTable, AllCountsZeroGiveNoCodes) {
  RstHuffmanTable t(std::vector<uint8_t>(16, 0), rows16({}));
  EXPECT_TRUE(t.codes().empty());
  EXPECT_EQ(t.code_count(), 0);
  EXPECT_EQ(t.index_size(), 0u);
}

TEST(RstHuffmanTable, CountsBeyondTheirValuesAssignNoPhantomCodes) {
  // Two codes asked for, one value given: only the given value gets a code.
  const std::vector<uint8_t> bits = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  RstHuffmanTable t(bits, rows16({{9}}));
  EXPECT_EQ(t.codes().size(), 1u);
}

TEST(RstHuffmanTable, CopySharesTheCodeListButNotTheIndex) {
  RstHuffmanTable a;
  a.add(1, 1, 1);
  {
    RstHuffmanTable b(a);
    EXPECT_EQ(a.code_list_users(), 2);
    // The entry lands at position 1 of the shared list, but a's index still ends after value 1.
    // The entry outlives b, because a holds the list too.
    b.add(7, 0, 2);
    EXPECT_EQ(a.codes().size(), 2u);  // shared list grew
    EXPECT_EQ(a.index_size(), 2u);    // a's index did not
    EXPECT_EQ(b.index_size(), 8u);
  }
  EXPECT_EQ(a.code_list_users(), 1);
  EXPECT_EQ(a.codes().size(), 2u);
}

}  // namespace
