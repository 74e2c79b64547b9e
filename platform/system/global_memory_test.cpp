/*
 * Exercises the global memory calls through their public functions and checks results together
 * with GetLastError. The cases follow a block through allocation, locking, resizing and freeing,
 * first moveable and then fixed. The remaining cases check that dead handles and impossible
 * requests are refused. The handle returned by GlobalReAlloc replaces the old one in each
 * successful resize.
 */
#include "platform/system/global_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(GlobalMemory, MoveableBlocksKeepTheirBytesAcrossLockCycles) {
  const SIZE_T sizes[] = {0, 1, 17, 4096, 100000};
  for (SIZE_T size : sizes) {
    SCOPED_TRACE(size);
    HGLOBAL h = GlobalAlloc(GHND, size);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), size);
    EXPECT_EQ(GlobalFlags(h), 0u);
    auto* p = static_cast<BYTE*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GlobalFlags(h), 1u);
    for (SIZE_T i = 0; i < size; ++i) EXPECT_EQ(p[i], 0) << i;  // GMEM_ZEROINIT
    // The cast wraps the value at 256, so i = 0, 1, 37 give 3, 10, 6. Neighbouring bytes differ,
    // so a shifted or lost byte shows after the resize.
    for (SIZE_T i = 0; i < size; ++i) p[i] = static_cast<BYTE>(i * 7 + 3);
    EXPECT_EQ(GlobalHandle(p), h);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), NO_ERROR);
    // Unlocked, the block may move (a resize moves it); its bytes stay.
    h = GlobalReAlloc(h, size + 64, GMEM_ZEROINIT);
    ASSERT_NE(h, nullptr);
    for (int cycle = 0; cycle < 3; ++cycle) {
      auto* q = static_cast<BYTE*>(GlobalLock(h));
      ASSERT_NE(q, nullptr);
      for (SIZE_T i = 0; i < size; ++i) ASSERT_EQ(q[i], static_cast<BYTE>(i * 7 + 3)) << i;
      // The 64 bytes added by the resize must be zero, because it was called with GMEM_ZEROINIT.
      for (SIZE_T i = size; i < size + 64; ++i) ASSERT_EQ(q[i], 0) << i;
      EXPECT_FALSE(GlobalUnlock(h));
    }
    EXPECT_EQ(GlobalFree(h), nullptr);
  }
}

TEST(GlobalMemory, LocksAreCountedAndUnlockWithoutLockIsReported) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
  ASSERT_NE(h, nullptr);
  void* a = GlobalLock(h);
  void* b = GlobalLock(h);
  EXPECT_EQ(a, b);
  EXPECT_EQ(GlobalFlags(h), 2u);
  // Two locks need two unlocks: the first leaves a count of 1, the second reaches 0, and the third
  // finds nothing to undo.
  EXPECT_TRUE(GlobalUnlock(h));
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), NO_ERROR);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
  // A locked moveable block does not move unless the caller allows it.
  ASSERT_EQ(GlobalLock(h), a);
  EXPECT_EQ(GlobalReAlloc(h, 1 << 20, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  // The refused resize must leave the block whole, still 8 bytes.
  EXPECT_EQ(GlobalSize(h), 8u);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, FixedBlocksAreTheirOwnHandle) {
  HGLOBAL h = GlobalAlloc(GPTR, 32);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalLock(h), h);
  EXPECT_TRUE(GlobalUnlock(h));
  EXPECT_EQ(GlobalHandle(h), h);
  auto* p = static_cast<BYTE*>(h);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(p[i], 0);
  std::memset(p, 0x5A, 32);
  // GMEM_MOVEABLE lets the fixed block move, so h is not used again after this call.
  HGLOBAL g = GlobalReAlloc(h, 64, GMEM_MOVEABLE | GMEM_ZEROINIT);
  ASSERT_NE(g, nullptr);
  auto* q = static_cast<BYTE*>(GlobalLock(g));
  for (int i = 0; i < 64; ++i) EXPECT_EQ(q[i], i < 32 ? 0x5A : 0) << i;
  EXPECT_EQ(GlobalFree(g), nullptr);
}

TEST(GlobalMemory, UnknownAndFreedHandlesAreRefused) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
  ASSERT_EQ(GlobalFree(h), nullptr);
  int local = 0;
  // A freed handle, an address that was never allocated and an arbitrary number.
  const HGLOBAL bad[] = {h, &local, reinterpret_cast<HGLOBAL>(0x1234)};
  for (HGLOBAL b : bad) {
    SCOPED_TRACE(b);
    EXPECT_EQ(GlobalLock(b), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(GlobalUnlock(b));
    EXPECT_EQ(GlobalSize(b), 0u);
    EXPECT_EQ(GlobalFlags(b), GMEM_INVALID_HANDLE);
    EXPECT_EQ(GlobalReAlloc(b, 4, 0), nullptr);
    EXPECT_EQ(GlobalFree(b), b);
  }
}

TEST(GlobalMemory, OversizedAndBadRequestsAreRefusedBeforeAllocating) {
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, ~SIZE_T{0}), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  // This bit belongs to none of the declared flags.
  EXPECT_EQ(GlobalAlloc(0x10000, 4), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
