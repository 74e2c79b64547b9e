/*
 * Exercises the growable array through its public functions: contents across a growth, refusal of
 * bad arguments, and the 16-bit limit on the capacity. The first test also compares the
 * allocator's live count before and after, so a block left unfreed would show.
 */
#include "driver/render/VarArray.h"

#include <gtest/gtest.h>

#include "driver/settings/base/PsMem.h"

namespace {

TEST(VarArray, GrowKeepsContentsAndZeroesTheRest) {
  const LONG live = PsMemLiveCount();
  VarArray a{};
  ASSERT_EQ(VarArrayInit(&a, 4, 3), 0);
  EXPECT_EQ(VarArrayCount(&a), 3);
  EXPECT_EQ(VarArrayElementSize(&a), 4);
  for (DWORD i = 0; i < 3; ++i) {
    // A different value per slot, so that a lost or shifted element shows after the growth.
    const DWORD value = 0xA0B0C000u + i;
    ASSERT_EQ(VarArraySet(&a, i, &value), 0);
  }
  ASSERT_EQ(VarArrayGrow(&a), 0);
  EXPECT_EQ(VarArrayCount(&a), 6);
  for (DWORD i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    // Starts at 1 so that a read which writes nothing cannot pass for a zero slot.
    DWORD value = 1;
    ASSERT_EQ(VarArrayGet(&a, i, &value), 0);
    // VarArrayGrow does not write to slots 3 to 5 itself, so their zeroes have to come from the
    // reallocation.
    EXPECT_EQ(value, i < 3 ? 0xA0B0C000u + i : 0u);
  }
  EXPECT_EQ(VarArrayFill(&a, 5, 0x7F), 0);
  DWORD filled = 0;
  VarArrayGet(&a, 5, &filled);
  // The fill works on bytes: 0x7F is repeated over the 4 bytes of the element.
  EXPECT_EQ(filled, 0x7F7F7F7Fu);
  EXPECT_EQ(VarArrayFree(&a), 0);
  EXPECT_EQ(VarArrayCount(&a), 0);
  EXPECT_EQ(PsMemLiveCount(), live);
}

TEST(VarArray, RefusesBadArgumentsAndIndexes) {
  VarArray a{};
  EXPECT_EQ(VarArrayInit(nullptr, 4, 3), -1);
  EXPECT_EQ(VarArrayInit(&a, 0, 3), -1);
  EXPECT_EQ(VarArrayInit(&a, 4, 0), -1);
  EXPECT_EQ(VarArrayGrow(&a), -1);  // no storage
  ASSERT_EQ(VarArrayInit(&a, 2, 2), 0);
  WORD v = 9;
  EXPECT_EQ(VarArraySet(&a, 2, &v), -1);
  EXPECT_EQ(VarArrayGet(&a, 2, &v), -1);
  EXPECT_EQ(VarArrayFill(&a, 2, 0), -1);
  EXPECT_EQ(VarArraySet(&a, 0x10001, &v), 0);  // the index is taken as 16-bit: slot 1
  WORD back = 0;
  EXPECT_EQ(VarArrayGet(&a, 1, &back), 0);
  EXPECT_EQ(back, 9);
  EXPECT_EQ(VarArraySet(&a, 0, nullptr), -1);
  EXPECT_EQ(VarArrayGet(&a, 0, nullptr), -1);
  EXPECT_EQ(VarArrayCount(nullptr), 0);
  EXPECT_EQ(VarArrayElementSize(nullptr), 0);
  EXPECT_EQ(VarArrayFree(nullptr), -1);
  VarArrayFree(&a);
}

TEST(VarArray, GrowRefusesACapacityBeyondSixteenBits) {
  VarArray a{};
  // The step equals the first count, so one growth would double 0x8000.
  ASSERT_EQ(VarArrayInit(&a, 1, 0x8000), 0);
  ASSERT_EQ(VarArrayGrow(&a), -1);  // 0x10000 does not fit
  EXPECT_EQ(VarArrayCount(&a), 0x8000);
  BYTE b = 5;
  EXPECT_EQ(VarArraySet(&a, 0x7FFF, &b), 0);  // still whole
  VarArrayFree(&a);
  ASSERT_EQ(VarArrayInit(&a, 1, 0x7FFF), 0);
  EXPECT_EQ(VarArrayGrow(&a), 0);
  EXPECT_EQ(VarArrayCount(&a), 0xFFFE);
  // 0xFFFE + 0x7FFF is 0x17FFD, again above 0xFFFF.
  EXPECT_EQ(VarArrayGrow(&a), -1);
  VarArrayFree(&a);
}

}  // namespace
