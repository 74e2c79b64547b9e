/*
 * Checks that the last error starts at 0, keeps the latest value and is private to its thread.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/win/win.h"

namespace {

TEST(LastError, StartsAtZeroAndKeepsLastValue) {
  // A new thread guarantees an untouched value; the main thread may hold a code from an earlier
  // test.
  std::thread t([] {
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    SetLastError(ERROR_INVALID_PARAMETER);
    SetLastError(ERROR_MORE_DATA);
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
  });
  t.join();
}

TEST(LastError, EachThreadHasItsOwnValue) {
  SetLastError(ERROR_ACCESS_DENIED);
  // A nonzero start shows that the thread really stored what it read.
  DWORD seen_in_other = 12345;
  std::thread t([&] {
    seen_in_other = GetLastError();
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
  });
  t.join();
  EXPECT_EQ(seen_in_other, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

}  // namespace
