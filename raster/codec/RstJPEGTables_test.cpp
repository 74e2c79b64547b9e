/*
 * Checks the way from marker records to usable tables, and the shared ownership of table sets. The
 * earlier tests fill DQT and DHT records by hand, build tables from them and look at the results;
 * the last follows use counts while sets are copied and destroyed.
 */
#include "raster/codec/RstJPEGTables.h"

#include <gtest/gtest.h>

#include <vector>

#include "raster/codec/RstJPEGMarkers.h"
#include "raster/core/CountedPointer.h"

namespace {

TEST(RstJPEGQTable, ZigzagValuesLandInNaturalOrder) {
  RstJPEGMarkerQuantizationTable::QTableData data;
  for (int i = 1; i <= 64; ++i) data.values8.push_back(static_cast<uint8_t>(i));
  std::unique_ptr<RstJPEGQTable> t(data.quantization_table());
  ASSERT_NE(t, nullptr);
  // A position is row * 8 + column, and each value is its zigzag index plus one: the scan begins
  // 0, 1, 8, 16, 9, 2, so position 8 holds 3 and position 16 holds 4.
  const struct {
    int position;
    unsigned value;
  } cases[] = {{0, 1}, {1, 2}, {8, 3}, {16, 4}, {9, 5}, {2, 6}, {63, 64}, {7, 29}, {56, 36}};
  for (const auto& c : cases) EXPECT_EQ(t->values[c.position], c.value) << c.position;
  // Every natural position is reached once.
  std::vector<int> seen(64, 0);
  for (uint8_t z : kZigzag) ++seen[z];
  for (int s : seen) EXPECT_EQ(s, 1);
}

TEST(RstJPEGQTable, SixteenBitValuesAndEmptyData) {
  RstJPEGMarkerQuantizationTable::QTableData data;
  EXPECT_EQ(data.quantization_table(), nullptr);
  data.values16.assign(64, 1000);
  std::unique_ptr<RstJPEGQTable> t(data.quantization_table());
  ASSERT_NE(t, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(t->values[i], 1000u);
}

TEST(RstJPEGQTable, ShortValueListsLeaveTheRestZero) {
  RstJPEGMarkerQuantizationTable::QTableData data;
  data.values8 = {9, 9, 9};
  std::unique_ptr<RstJPEGQTable> t(data.quantization_table());
  ASSERT_NE(t, nullptr);
  // The third value lands at position 8; position 16 belongs to the missing fourth.
  EXPECT_EQ(t->values[8], 9u);
  EXPECT_EQ(t->values[16], 0u);
}

TEST(RstJPEGMarkerHuffmanTable, DataBuildsItsCodeTableAndAssigns) {
  RstJPEGMarkerHuffmanTable::HuffmanTableData a;
  // Two codes of length 2 and one of length 3: symbols 5 and 6 take 00 and 01, then the next code,
  // 10, gains a zero bit and gives 7 the code 100.
  a.bits[1] = 2;
  a.bits[2] = 1;
  a.values[1] = {5, 6};
  a.values[2] = {7};
  std::unique_ptr<RstHuffmanTable> t(a.huffman_table());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->code_count(), 3);
  EXPECT_EQ(t->find(7).code, 0b100u);
  RstJPEGMarkerHuffmanTable::HuffmanTableData b;
  b = a;
  EXPECT_EQ(b.bits, a.bits);
  EXPECT_EQ(b.values, a.values);
}

TEST(RstJPEGTables, CopiesShareTablesAndTheLastReleaseDeletes) {
  RstJPEGQTableArray q(4);
  RstHuffmanTableArray dc(4), ac(4);
  ASSERT_EQ(q.size(), 4u);
  q[0] = make_counted<RstJPEGQTable>(std::vector<uint8_t>(64, 2));
  dc[1] = make_counted<RstHuffmanTable>();
  auto copy = std::make_unique<RstJPEGTables>();
  {
    RstJPEGTables first(q, dc, ac);
    // The two owners are the slot in the local array q and the one in first.
    EXPECT_EQ(q[0].use_count(), 2);
    *copy = first;
    EXPECT_EQ(q[0].use_count(), 3);
    EXPECT_EQ(copy->quantisation[0].get(), q[0].get());
    EXPECT_FALSE(copy->dc[0]);  // an empty slot stays empty
  }
  // The end of the scope destroyed first, which leaves q and copy as owners.
  EXPECT_EQ(q[0].use_count(), 2);
  EXPECT_EQ(copy->quantisation[0]->values[0], 2u);
  copy.reset();
  // With the last set gone, only the local arrays still hold the tables.
  EXPECT_EQ(q[0].use_count(), 1);
  EXPECT_EQ(dc[1].use_count(), 1);
}

}  // namespace
