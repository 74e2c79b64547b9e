/*
 * Checks what a JPEG coding option shares and what it drops when cloned or assigned. Use counts
 * are the evidence: a quantisation table's count shows how many slots hold it, and a set's count
 * shows how many options hold the set.
 */
#include "raster/codec/RstJPEGOption.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Only quantisation slot 0 is filled; q hands the table back so that a test can watch its use
// count.
RstJPEGTables one_table_set(CountedPointer<RstJPEGQTable>& q) {
  RstJPEGQTableArray qa(4);
  q = make_counted<RstJPEGQTable>(std::vector<uint8_t>(64, 1));
  qa[0] = q;
  return RstJPEGTables(qa, RstHuffmanTableArray(4), RstHuffmanTableArray(4));
}

TEST(RstJPEGOption, WithoutTablesAndItsClone) {
  const RstJPEGOption o(nullptr, RstColorType::ycbcr(), 0, 16);
  EXPECT_EQ(o.type(), 4);
  EXPECT_FALSE(o.tables());
  std::unique_ptr<RstCodingOption> c(o.clone());
  auto* j = dynamic_cast<RstJPEGOption*>(c.get());
  ASSERT_NE(j, nullptr);
  EXPECT_FALSE(j->tables());
  EXPECT_EQ(j->color_type(), RstColorType::ycbcr());
  EXPECT_EQ(j->rows_per_strip(), 0);
}

TEST(RstJPEGOption, CloneSharesTheTablesAndDropsTheIntegers) {
  CountedPointer<RstJPEGQTable> q;
  const RstJPEGTables set = one_table_set(q);
  // This already includes q and the slot in set, so the later checks count only what the options
  // add.
  const long before = q.use_count();
  auto o = std::make_unique<RstJPEGOption>(&set, nullptr, 0, 16);
  EXPECT_EQ(q.use_count(), before + 1);
  std::unique_ptr<RstCodingOption> c(o->clone());
  auto* j = dynamic_cast<RstJPEGOption*>(c.get());
  ASSERT_NE(j, nullptr);
  EXPECT_EQ(j->rows_per_strip(), 0);
  EXPECT_EQ(j->tables()->quantisation[0].get(), q.get());
  // The option's set and the clone's own set hold one reference each.
  EXPECT_EQ(q.use_count(), before + 2);
  o.reset();
  EXPECT_EQ(q.use_count(), before + 1);
  c.reset();
  EXPECT_EQ(q.use_count(), before);
}

TEST(RstJPEGOption, AssignTablesSharesTheSetAndTakesTheColourType) {
  CountedPointer<RstJPEGQTable> q;
  const RstJPEGTables set = one_table_set(q);
  RstJPEGOption with(&set, RstColorType::ycbcr(), 0, 0);
  RstJPEGOption without(nullptr, RstColorType::rgb(), 0, 8);
  without.assign_tables(with);
  EXPECT_EQ(without.tables().get(), with.tables().get());
  // Here one set has two owners; the self-assignment below must not change that.
  EXPECT_EQ(with.tables().use_count(), 2);
  EXPECT_EQ(without.color_type(), RstColorType::ycbcr());
  EXPECT_EQ(without.rows_per_strip(), 8);
  without.assign_tables(without);
  EXPECT_EQ(with.tables().use_count(), 2);
}

}  // namespace
