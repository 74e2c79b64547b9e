/*
 * Checks the settings buffers and the margin turning against fixed sizes and hand-turned
 * quadruples. The first test takes a pair of buffers per kind through allocation, copy, clearing
 * and release; the second turns margins to the stored form and back, then tries bad arguments.
 */
#include "driver/settings/defaults/DmSettings.h"

#include <gtest/gtest.h>

#include <cstring>

#include "driver/settings/base/PsMem.h"

namespace {

TEST(DmSettingsTest, BuffersOfBothKinds) {
  struct Case {
    int kind;
    DWORD size;
  } cases[] = {{1, 2884}, {2, 4956}, {0, 4956}, {7, 4956}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(DmGetSettingsSize(c.kind), c.size);
    // Taken before the allocations, so the same count after both frees shows that neither buffer
    // leaked.
    const LONG live = PsMemLiveCount();
    auto* a = static_cast<BYTE*>(DmAllocSettings(c.kind));
    auto* b = static_cast<BYTE*>(DmAllocSettings(c.kind));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (DWORD i = 0; i < c.size; ++i) ASSERT_EQ(a[i], 0) << i;
    // A varying pattern over the zeroed buffer: a copy cut short would show against the zeros
    // still in b.
    for (DWORD i = 0; i < c.size; ++i) a[i] = static_cast<BYTE>(i * 7 + 1);
    DmCopySettings(b, a, c.kind);
    EXPECT_EQ(std::memcmp(a, b, c.size), 0);
    DmClearSettings(a, c.kind);
    for (DWORD i = 0; i < c.size; ++i) ASSERT_EQ(a[i], 0) << i;
    DmFreeSettings(a);
    DmFreeSettings(b);
    EXPECT_EQ(PsMemLiveCount(), live);
  }
  DmCopySettings(nullptr, nullptr, 1);
  DmClearSettings(nullptr, 2);
  DmFreeSettings(nullptr);
}

TEST(DmSettingsTest, MarginsTurnByOrientationAndBack) {
  struct Case {
    int orientation;
    LONG stored[4];
  } cases[] = {{1, {1, 2, 4, 3}}, {2, {3, 4, 1, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    LONG shown[4] = {1, 2, 3, 4};
    LONG stored[4] = {};
    ASSERT_EQ(DmLibTurnMargins(kDmMarginsForStore, c.orientation, stored, shown), 1);
    EXPECT_EQ(std::memcmp(stored, c.stored, sizeof stored), 0);
    // A second turn must undo the first: in orientation 2, (1, 2, 3, 4) is stored as (3, 4, 1, 2)
    // and comes back.
    LONG back[4] = {};
    ASSERT_EQ(DmLibTurnMargins(kDmMarginsForShow, c.orientation, stored, back), 1);
    const LONG original[4] = {1, 2, 3, 4};
    EXPECT_EQ(std::memcmp(back, original, sizeof back), 0);
  }
  LONG a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8};
  struct Bad {
    int direction;
    int orientation;
  } bad[] = {{0, 1}, {3, 1}, {1, 0}, {2, 3}, {-1, 2}};
  for (const Bad& c : bad) {
    SCOPED_TRACE(testing::Message() << c.direction << "/" << c.orientation);
    EXPECT_EQ(DmLibTurnMargins(c.direction, c.orientation, a, b), kDmTurnBadArgument);
  }
  // b was the shown side of the refused calls and must still hold its values.
  const LONG untouched[4] = {5, 6, 7, 8};
  EXPECT_EQ(std::memcmp(b, untouched, sizeof b), 0);
  EXPECT_EQ(DmLibTurnMargins(1, 1, nullptr, b), kDmTurnBadArgument);
}

}  // namespace
