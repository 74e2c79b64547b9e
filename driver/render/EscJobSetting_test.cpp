/*
 * Runs the lookup, the init call and the apply and restore pair on records and PDEVs made for each
 * test. The lookup cases set up a record through the init call and compare the row found. The
 * settings cases copy requests into a record, apply them twice, restore twice, and compare the
 * whole settings buffer with a copy taken beforehand. Null arguments are tried at the end of each
 * test.
 */
#include "driver/render/EscJobSetting.h"

#include <gtest/gtest.h>

#include <cstring>

#include "driver/common/testing/PdevTestSupport.h"

namespace {

// Which descriptor row a function id finds, by the job settings' version and
// what the device offers.
TEST(EscDescriptorLookup, FindsTheFirstRowTheVersionReaches) {
  // When result is -1 the loop goes on before the row checks, so the fields after it are 0 in
  // those cases.
  struct Case {
    const char* name;
    WORD id;
    DWORD version;
    DWORD duplexCapable;
    DWORD subModeAllowed;
    int result;
    WORD escape;
    DWORD flags;
    DWORD value1;
  };
  // Several versions sit on either side of a limit: 0x1010700 and 0x1010701 find different bitmap
  // rows, and 0x1020001 is accepted where 0x1020002 is refused. Without duplex, 0x31F loses 0x4
  // and 0x8 and becomes 0x313.
  const Case cases[] = {
      {"enable", 0x1101, 0x1010501, 1, 1, 0, 4209, 0xF, 0xFF00},
      {"bitmap from 0x1010701", 0x1102, 0x1010701, 1, 1, 0, 4210, 0x30, 0},
      {"bitmap at the highest version", 0x1102, 0x1020001, 1, 1, 0, 4210, 0x30, 0},
      {"bitmap up to 0x1010700", 0x1102, 0x1010700, 1, 1, 0, 4210, 0x10, 0},
      {"bitmap from 0x1010601", 0x1102, 0x1010601, 1, 1, 0, 4210, 0x10, 0},
      {"bitmap below 0x1010601", 0x1102, 0x1010600, 1, 1, 0, 4210, 0, 0},
      {"sub-mode allowed", 0x1103, 0x1010601, 1, 1, 0, 4211, 0x1F, 0},
      {"sub-mode not allowed", 0x1103, 0x1010601, 1, 0, -1, 0, 0, 0},
      {"sub-mode below its version", 0x1103, 0x1010501, 1, 1, -1, 0, 0, 0},
      {"job setting with duplex", 0x1104, 0x1010501, 1, 0, 0, 4212, 0x31F, 0x8B},
      {"job setting without duplex", 0x1104, 0x1010501, 0, 0, 0, 4212, 0x313, 0x8B},
      {"two ids on one escape", 0x1107, 0x1010501, 0, 0, 0, 4215, 0, 0},
      {"unknown id", 0x1108, 0x1010501, 1, 1, -1, 0, 0, 0},
      {"version below the known ones", 0x1101, 0x1010500, 1, 1, -1, 0, 0, 0},
      {"version above the known ones", 0x1101, 0x1020002, 1, 1, -1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = pdev_test::MakeEmptyPdev();
    ASSERT_EQ(
        EscJobSettingInit(&t->pdev.escJobSetting, c.version, c.duplexCapable, c.subModeAllowed), 0);
    EscDescriptor row{};
    EXPECT_EQ(EscDescriptorLookup(&t->pdev, c.id, &row), c.result);
    // A null row pointer must give the same answer, so a caller can ask for the result alone.
    EXPECT_EQ(EscDescriptorLookup(&t->pdev, c.id, nullptr), c.result);
    if (c.result != 0) continue;
    EXPECT_EQ(row.id, c.id);
    EXPECT_EQ(row.escape, c.escape);
    EXPECT_EQ(row.flags, c.flags);
    EXPECT_EQ(row.value1, c.value1);
  }
  EXPECT_EQ(EscDescriptorLookup(nullptr, 0x1101, nullptr), -1);
}

TEST(EscJobSettingInit, StartsWithTheModeOffAndNothingRequested) {
  EscJobSetting record;
  // Filled with nonzero bytes, so a field the init call left untouched would fail the checks for 0
  // below.
  std::memset(&record, 0x5A, sizeof record);
  EXPECT_EQ(EscJobSettingInit(&record, 0x1010801, 1, 0), 0);
  EXPECT_EQ(record.mode, 0u);
  EXPECT_EQ(record.version, 0x1010801u);
  EXPECT_EQ(record.duplexCapable, 1u);
  EXPECT_EQ(record.subModeAllowed, 0u);
  for (WORD value : record.requested) EXPECT_EQ(value, kEscNoRequest);
  EXPECT_EQ(record.subMode, kEscNoRequest);
  EXPECT_EQ(record.subModeStarted, 0u);
  EXPECT_EQ(record.saved, 0u);
  EXPECT_EQ(EscJobSettingInit(nullptr, 0, 0, 0), -1);
}

// Requests change the settings for the job; the restore at the document's
// end leaves the settings as they were, byte for byte.
TEST(EscJobSettingApply, RequestsApplyAndTheRestoreUndoesThem) {
  struct Case {
    const char* name;
    WORD requested[kEscRequestedCount];  // items 295, 264, 294, 321, 296, 16
    DWORD subModeStarted;
  };
  // 0xFFFF leaves an item alone while 0 is a real request: the second case skips item 321 and sets
  // item 296 to 0.
  const Case cases[] = {
      {"nothing requested", {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 0},
      {"four pages per sheet", {4, 3, 1, 0xFFFF, 0, 0xFFFF}, 0},
      {"long-edge duplex", {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 2}, 0},
      {"sub-mode started", {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 1},
  };
  constexpr WORD kItems[] = {295, 264, 294, 321, 296, 16};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = pdev_test::MakeSamplePdev("KRTC55F.DDD");
    ASSERT_NE(t, nullptr);
    // Item 270 starts at 1 so that the 0 written for a started sub-mode shows as a change.
    ASSERT_EQ(t->set(270, 1), 0);
    const SettingsBuffer before = t->pdev.settings;
    EscJobSetting record;
    ASSERT_EQ(EscJobSettingInit(&record, 0x1010801, 1, 1), 0);
    // Copied in after the init call, which resets the requested values to kEscNoRequest.
    std::memcpy(record.requested, c.requested, sizeof record.requested);
    record.subModeStarted = c.subModeStarted;
    ASSERT_EQ(EscJobSettingApply(&t->pdev.settings, &record), 0);
    EXPECT_EQ(record.saved, 1u);
    bool changed = c.subModeStarted != 0;
    for (int i = 0; i < kEscRequestedCount; ++i) {
      if (c.requested[i] == kEscNoRequest) continue;
      changed = true;
      EXPECT_EQ(static_cast<WORD>(t->engine(kItems[i])), c.requested[i]) << kItems[i];
    }
    EXPECT_EQ(t->engine(270), c.subModeStarted != 0 ? 0u : 1u);
    // A case with a request must differ from the sample's settings in at least one byte; with
    // nothing requested, saving alone must not alter them.
    EXPECT_EQ(std::memcmp(&before, &t->pdev.settings, sizeof before) != 0, changed);
    // A second apply restores first: the saved values stay the original ones.
    ASSERT_EQ(EscJobSettingApply(&t->pdev.settings, &record), 0);
    ASSERT_EQ(EscJobSettingRestore(&t->pdev.settings, &record), 0);
    EXPECT_EQ(record.saved, 0u);
    // Had the second apply saved what the first one wrote, item 16 would stay at 2 in the duplex
    // case.
    EXPECT_EQ(std::memcmp(&before, &t->pdev.settings, sizeof before), 0);
    // Nothing saved: the restore changes nothing.
    ASSERT_EQ(EscJobSettingRestore(&t->pdev.settings, &record), 0);
    EXPECT_EQ(std::memcmp(&before, &t->pdev.settings, sizeof before), 0);
  }
  EscJobSetting record{};
  EXPECT_EQ(EscJobSettingApply(nullptr, &record), -1);
  EXPECT_EQ(EscJobSettingRestore(nullptr, &record), -1);
}

}  // namespace
