/*
 * Checks the lock with real threads and the scaling function with a table of cases. Attempts that
 * must come from a non-owner run in a short-lived thread, because the owner's own attempt would
 * succeed by re-entry. Each such thread is joined before its result is read, which orders the
 * steps and makes the plain variable safe to read.
 */
#include "platform/system/critical_section.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>

namespace {

TEST(CriticalSection, TwoThreadsShareOneLockAndEachMayReenter) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  long counter = 0;
  std::atomic<int> inside{0};
  std::atomic<bool> overlap{false};
  auto work = [&] {
    for (int i = 0; i < 20000; ++i) {
      EnterCriticalSection(&cs);
      EnterCriticalSection(&cs);  // the owner enters again
      // Detects two threads inside at once. The two flags are atomic so they stay reliable even if
      // the lock fails, while counter is left plain so that lost updates would show in the total
      // of 2 * 20000.
      if (inside.fetch_add(1) != 0) overlap = true;
      long v = counter;
      counter = v + 1;
      inside.fetch_sub(1);
      LeaveCriticalSection(&cs);
      LeaveCriticalSection(&cs);
    }
  };
  std::thread a(work);
  std::thread b(work);
  a.join();
  b.join();
  EXPECT_EQ(counter, 40000);
  EXPECT_FALSE(overlap);
  DeleteCriticalSection(&cs);
}

TEST(CriticalSection, OwnerHoldsItUntilTheLastLeave) {
  CRITICAL_SECTION cs;
  ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 4000));
  EnterCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  EXPECT_EQ(cs.RecursionCount, 2);
  BOOL other = TRUE;
  std::thread([&] { other = TryEnterCriticalSection(&cs); }).join();
  EXPECT_FALSE(other);
  LeaveCriticalSection(&cs);
  // Depth has gone from 2 to 1, not to 0, so the section must still be closed to others.
  std::thread([&] { other = TryEnterCriticalSection(&cs); }).join();
  EXPECT_FALSE(other);
  // A thread that does not own the section cannot release it.
  std::thread([&] { LeaveCriticalSection(&cs); }).join();
  EXPECT_EQ(cs.RecursionCount, 1);
  LeaveCriticalSection(&cs);
  std::thread([&] {
    other = TryEnterCriticalSection(&cs);
    // The thread must leave before it ends, or the section would stay owned when it is deleted.
    LeaveCriticalSection(&cs);
  }).join();
  EXPECT_TRUE(other);
  DeleteCriticalSection(&cs);
}

TEST(CriticalSection, AZeroFilledSectionIsMadeOnFirstEntry) {
  // Zero-filled on purpose: the null LockSemaphore is what makes the first enter create the state.
  CRITICAL_SECTION cs{};
  EnterCriticalSection(&cs);
  EXPECT_NE(cs.LockSemaphore, nullptr);
  BOOL other = TRUE;
  std::thread([&] { other = TryEnterCriticalSection(&cs); }).join();
  EXPECT_FALSE(other);
  LeaveCriticalSection(&cs);
  DeleteCriticalSection(&cs);
  EXPECT_EQ(cs.LockSemaphore, nullptr);
}

TEST(MulDiv, RoundsToNearestAndReportsOverflow) {
  struct Case {
    int n, num, den, want;
  };
  // Signs are varied on either operand, and the INT_MAX rows need a product wider than 32 bits:
  // INT_MAX * 2 / 2 passes through 4294967294 and still returns INT_MAX.
  const Case cases[] = {
      {10, 3, 4, 8},    // 7.5 rounds up
      {-10, 3, 4, -8},  // -7.5 rounds away from zero
      {10, -3, 4, -8},
      {7, 1, 3, 2},  // 2.33
      {8, 1, 3, 3},  // 2.67
      {100, 72, 600, 12},
      {INT_MAX, 2, 2, INT_MAX},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
      {INT_MAX, 2, 1, -1},  // does not fit
      {INT_MIN, 1, 1, INT_MIN},
      {5, 5, 0, -1},  // no denominator
      {0, 123, -7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " * " << c.num << " / " << c.den);
    EXPECT_EQ(MulDiv(c.n, c.num, c.den), c.want);
  }
}

}  // namespace
