/*
 * Checks the lifetime of a ConstraintResult and the id lists it carries, through plain calls and
 * exact expected values. The lists start in room inside the record and move to heap blocks when
 * they outgrow it, so the tests compare list pointers with the inline arrays to see where the ids
 * live. Most tests also take PsMemLiveCount before they allocate and expect the same number at the
 * end, which catches a leaked block. The merge of handling modes and the CnstIdList helper are
 * covered in the same way.
 */
#include "driver/settings/constraints/CnstResult.h"

#include <gtest/gtest.h>

#include <vector>

#include "driver/settings/base/PsMem.h"

namespace {

std::vector<WORD> Listed(const WORD* list, WORD count) {
  return std::vector<WORD>(list, list + count);
}

TEST(CnstResult, AllocatedResultIsZeroAndPointsAtItsInlineRoom) {
  const LONG live = PsMemLiveCount();
  ConstraintResult* r = CnstAllocResult();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->mode, 0);
  EXPECT_EQ(r->bits, 0);
  EXPECT_EQ(r->firstCount + r->secondCount + r->involvedCount, 0);
  EXPECT_EQ(r->firstList, r->firstInline);
  EXPECT_EQ(r->secondList, r->secondInline);
  EXPECT_EQ(r->involvedList, r->involvedInline);
  EXPECT_EQ(CnstFreeResult(r), 1);
  EXPECT_EQ(CnstFreeResult(nullptr), 0);
  EXPECT_EQ(PsMemLiveCount(), live);
}

// Up to the inline capacity the answer is that capacity; past it, room is added in steps of five.
// With 8 inline, 9 to 13 ids need 13 and the 14th takes it to 18.
TEST(CnstResult, ListCapacityGrowsByFiveBeyondTheInlineRoom) {
  struct Case {
    WORD inlineCapacity, count, capacity;
  };
  const Case cases[] = {{8, 0, 8},  {8, 8, 8},    {8, 9, 13},   {8, 13, 13},  {8, 14, 18},
                        {5, 6, 10}, {20, 20, 20}, {20, 21, 25}, {20, 26, 30}, {5, 5, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.inlineCapacity << "/" << c.count);
    EXPECT_EQ(CnstListCapacity(c.inlineCapacity, c.count), c.capacity);
  }
}

TEST(CnstResult, NinthFiredRuleMovesTheListToTheHeapAndResetFreesIt) {
  const LONG live = PsMemLiveCount();
  ConstraintResult* r = CnstAllocResult();
  ASSERT_NE(r, nullptr);
  for (WORD n = 1; n <= 8; ++n) {
    ASSERT_EQ(CnstListAppend(n, kCnstFiredInline, &r->firstList, &r->firstCount), 0);
  }
  // Eight ids fill the inline room exactly, so the list must not have moved yet.
  EXPECT_EQ(r->firstList, r->firstInline);
  ASSERT_EQ(CnstListAppend(9, kCnstFiredInline, &r->firstList, &r->firstCount), 0);
  EXPECT_NE(r->firstList, r->firstInline);
  EXPECT_EQ(PsMemLiveCount(), live + 2);  // the record and the heap list
  EXPECT_EQ(Listed(r->firstList, r->firstCount), (std::vector<WORD>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // Repeats are not appended; growth past the first block keeps the order.
  for (WORD n = 1; n <= 20; ++n) {
    // The ids 1 to 9 are already listed and add nothing; 10 to 20 are new, which makes 20 in all.
    ASSERT_EQ(CnstListAppend(n, kCnstFiredInline, &r->firstList, &r->firstCount), 0);
  }
  EXPECT_EQ(r->firstCount, 20);
  for (WORD n = 0; n < 20; ++n) EXPECT_EQ(r->firstList[n], n + 1);
  EXPECT_EQ(CnstResultReset(r), 0);
  EXPECT_EQ(r->firstCount, 0);
  EXPECT_EQ(r->firstList, r->firstInline);
  // The reset gives back the heap list but keeps the record, so one block is still live until
  // CnstFreeResult.
  EXPECT_EQ(PsMemLiveCount(), live + 1);
  CnstFreeResult(r);
  EXPECT_EQ(PsMemLiveCount(), live);
}

TEST(CnstResult, AppendRefusesAMissingListAndAppendAllStopsThere) {
  WORD count = 0;
  WORD* none = nullptr;
  EXPECT_EQ(CnstListAppend(3, 5, &none, &count), 1);
  EXPECT_EQ(CnstListAppend(3, 5, nullptr, &count), 1);
  WORD room[5];
  WORD* list = room;
  EXPECT_EQ(CnstListAppend(3, 5, &list, nullptr), 1);
  const WORD ids[] = {4, 4, 7, 9, 11, 13, 15};
  EXPECT_EQ(CnstListAppendAll(5, &list, &count, ids, 0), 0);
  EXPECT_EQ(CnstListAppendAll(5, nullptr, &count, ids, 1), 1);
  // The second 4 is dropped, leaving six ids for a room of five, so the list has to leave the
  // caller's array.
  ASSERT_EQ(CnstListAppendAll(5, &list, &count, ids, 7), 0);
  EXPECT_EQ(Listed(list, count), (std::vector<WORD>{4, 7, 9, 11, 13, 15}));
  EXPECT_NE(list, room);
  CnstListRelease(5, &list, &count);
  EXPECT_EQ(list, nullptr);
}

// The three lists are sized to cover both storage cases: 3 ids stay inline, while 12 and 25 exceed
// their inline room and need heap blocks of the copy's own.
TEST(CnstResult, CopyIsIndependentOfItsSource) {
  const LONG live = PsMemLiveCount();
  ConstraintResult* src = CnstAllocResult();
  ConstraintResult* dst = CnstAllocResult();
  ASSERT_TRUE(src && dst);
  src->mode = 3;
  src->bits = 0x2A;
  for (WORD n = 1; n <= 3; ++n)
    CnstListAppend(n, kCnstFiredInline, &src->firstList, &src->firstCount);
  for (WORD n = 1; n <= 12; ++n)
    CnstListAppend(n * 10, kCnstFiredInline, &src->secondList, &src->secondCount);
  for (WORD n = 1; n <= 25; ++n)
    CnstListAppend(n, kCnstInvolvedInline, &src->involvedList, &src->involvedCount);
  ASSERT_EQ(CnstResultCopy(dst, src), 0);
  EXPECT_EQ(dst->mode, 3);
  EXPECT_EQ(dst->bits, 0x2A);
  // A plain member copy would leave this pointer aimed at the inline array of the source.
  EXPECT_EQ(dst->firstList, dst->firstInline);
  EXPECT_NE(dst->secondList, src->secondList);
  EXPECT_NE(dst->involvedList, src->involvedList);
  EXPECT_EQ(Listed(dst->secondList, dst->secondCount), Listed(src->secondList, src->secondCount));
  EXPECT_EQ(Listed(dst->involvedList, dst->involvedCount),
            Listed(src->involvedList, src->involvedCount));
  CnstFreeResult(src);
  // The copy outlives its source and grows on its own.
  EXPECT_EQ(CnstListAppend(999, kCnstFiredInline, &dst->secondList, &dst->secondCount), 0);
  EXPECT_EQ(dst->secondCount, 13);
  CnstFreeResult(dst);
  EXPECT_EQ(PsMemLiveCount(), live);
}

// Priority does not follow the numbers: 2 beats 3, yet 9 beats 4 and 10 beats 2. Mode 0 yields to
// a known mode, and the unknown 99 leaves 0 in place.
TEST(CnstResult, MergeKeepsTheHigherPriorityMode) {
  struct Case {
    WORD current, incoming, merged;
  };
  const Case cases[] = {
      {3, 2, 2}, {2, 3, 2}, {9, 4, 9},   {4, 9, 9},    {0, 4, 4},    {4, 0, 4},   {1, 6, 6},
      {6, 7, 6}, {7, 8, 7}, {8, 1, 8},   {10, 11, 10}, {11, 10, 10}, {2, 10, 10}, {5, 3, 5},
      {3, 5, 5}, {0, 0, 0}, {12, 0, 12}, {12, 3, 3},   {3, 12, 3},   {0, 99, 0},  {2, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.current << " + " << c.incoming);
    WORD mode = c.current;
    CnstMergeMode(&mode, c.incoming);
    EXPECT_EQ(mode, c.merged);
  }
}

TEST(CnstResult, IdListHandsOverATerminatedCopy) {
  const LONG live = PsMemLiveCount();
  {
    // The inner block ends the life of the list before the live count is compared, so its
    // destructor has run by then.
    CnstIdList ids;
    for (WORD n : {5, 6, 5, 7, 8, 9, 10, 11}) ASSERT_EQ(ids.append(n), 0);
    EXPECT_EQ(ids.count(), 7);
    WORD* out = ids.release_terminated();
    ASSERT_NE(out, nullptr);
    // Eight appends with 5 repeated leave seven ids; the eighth word is the terminator, which
    // count() does not include.
    EXPECT_EQ(Listed(out, 8), (std::vector<WORD>{5, 6, 7, 8, 9, 10, 11, 0}));
    PSMEM_FREE(out);
    ids.clear();
    EXPECT_EQ(ids.count(), 0);
    // The list must still take ids after its content was handed over and cleared.
    EXPECT_EQ(ids.append(1), 0);
  }
  EXPECT_EQ(PsMemLiveCount(), live);
}

}  // namespace
