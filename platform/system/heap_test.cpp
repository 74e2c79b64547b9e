/*
 * Checks private heaps from creation to destruction, using block counts, sizes and error codes as
 * evidence. Each case makes its own heaps, except the last, which uses the shared process heap and
 * gives its block back. Together the cases cover cleanup, resizing, refusal of blocks the heap
 * does not hold, and the size limit.
 */
#include "platform/system/heap.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Heap, DestroyFreesEveryBlock) {
  // Run under the leak checker: blocks left in the heap must go with it.
  HANDLE heap = HeapCreate(0, 8192, 0);
  ASSERT_NE(heap, nullptr);
  // The addresses are dropped on purpose, so only the heap can free these blocks. Sizes run from
  // 10 to 1297 bytes.
  for (int i = 0; i < 100; ++i) ASSERT_NE(HeapAlloc(heap, 0, 10 + i * 13), nullptr);
  void* grown = HeapAlloc(heap, HEAP_ZERO_MEMORY, 8);
  grown = HeapReAlloc(heap, HEAP_ZERO_MEMORY, grown, 4000);
  ASSERT_NE(grown, nullptr);
  // The 100 blocks plus the grown one; resizing replaces its record and adds none.
  EXPECT_EQ(platform::heap_block_count(heap), 101);
  EXPECT_TRUE(HeapDestroy(heap));
  EXPECT_EQ(platform::heap_block_count(heap), -1);
  EXPECT_EQ(HeapAlloc(heap, 0, 4), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(HeapDestroy(heap));
}

TEST(Heap, BlocksAreZeroedResizedAndSized) {
  HANDLE heap = HeapCreate(0, 0, 0);
  auto* p = static_cast<BYTE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 64));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(p[i], 0);
  std::memset(p, 0xA5, 64);
  EXPECT_EQ(HeapSize(heap, 0, p), 64u);
  auto* q = static_cast<BYTE*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, p, 128));
  ASSERT_NE(q, nullptr);
  for (int i = 0; i < 128; ++i) EXPECT_EQ(q[i], i < 64 ? 0xA5 : 0) << i;
  // Growth in place is refused, and q stays usable at its 128 bytes.
  EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, q, 1 << 20), nullptr);
  EXPECT_EQ(HeapSize(heap, 0, q), 128u);
  EXPECT_TRUE(HeapFree(heap, 0, q));
  EXPECT_TRUE(HeapDestroy(heap));
}

TEST(Heap, ForeignFreedAndOversizedBlocksAreRefused) {
  HANDLE a = HeapCreate(0, 0, 0);
  HANDLE b = HeapCreate(0, 0, 0);
  void* p = HeapAlloc(a, 0, 16);
  EXPECT_FALSE(HeapFree(b, 0, p));  // a block of another heap
  EXPECT_EQ(HeapSize(b, 0, p), static_cast<SIZE_T>(-1));
  EXPECT_TRUE(HeapValidate(a, 0, p));
  EXPECT_TRUE(HeapFree(a, 0, p));
  EXPECT_FALSE(HeapFree(a, 0, p));  // freed twice
  EXPECT_FALSE(HeapValidate(a, 0, p));
  EXPECT_EQ(HeapAlloc(a, 0, ~SIZE_T{0}), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_TRUE(HeapDestroy(a));
  EXPECT_TRUE(HeapDestroy(b));
  // Heap numbers start above 0x4444, so this handle is unknown. The heap is checked before the
  // block, hence the handle error.
  EXPECT_FALSE(HeapFree(reinterpret_cast<HANDLE>(0x4444), 0, p));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Heap, MaximumSizeIsHonoured) {
  EXPECT_EQ(HeapCreate(0, 100, 50), nullptr);
  HANDLE heap = HeapCreate(0, 0, 100);
  void* p = HeapAlloc(heap, 0, 60);
  ASSERT_NE(p, nullptr);
  // 60 + 41 is 101, over the limit, while 60 + 40 fills it exactly. Freeing the first block leaves
  // 40 in use, so 60 fits again.
  EXPECT_EQ(HeapAlloc(heap, 0, 41), nullptr);
  EXPECT_NE(HeapAlloc(heap, 0, 40), nullptr);
  EXPECT_TRUE(HeapFree(heap, 0, p));
  EXPECT_NE(HeapAlloc(heap, 0, 60), nullptr);
  EXPECT_TRUE(HeapDestroy(heap));
}

TEST(Heap, ProcessHeapServesAndCannotBeDestroyed) {
  HANDLE heap = GetProcessHeap();
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(GetProcessHeap(), heap);
  void* p = HeapAlloc(heap, 0, 10);
  EXPECT_NE(p, nullptr);
  EXPECT_TRUE(HeapFree(heap, 0, p));
  EXPECT_FALSE(HeapDestroy(heap));
}

}  // namespace
