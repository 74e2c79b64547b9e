/*
 * Checks that selections on two threads stay apart and that each sets the entry count.
 */
#include "driver/render/FontTable.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(FontTableSelect, KeepsTheKindPerThread) {
  FontTableSelect(kFontTableSmall);
  EXPECT_EQ(FontTableSelected(), kFontTableSmall);
  EXPECT_EQ(FontTableEntryCount(), 7);
  int otherKind = -1;
  int otherAfter = -1;
  std::thread other([&] {
    otherKind = FontTableSelected();  // a new thread starts with the large table
    FontTableSelect(kFontTableLarge);
    otherAfter = FontTableEntryCount();
  });
  // The join comes first: it makes the other thread's writes to the captured locals visible here.
  other.join();
  EXPECT_EQ(otherKind, kFontTableLarge);
  EXPECT_EQ(otherAfter, 15);
  EXPECT_EQ(FontTableSelected(), kFontTableSmall);
  FontTableSelect(kFontTableLarge);
  EXPECT_EQ(FontTableEntryCount(), 15);
}

}  // namespace
