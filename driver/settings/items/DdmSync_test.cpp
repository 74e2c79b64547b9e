/*
 * Checks the synchronisation routines against real item buffers. The table test writes the
 * starting values, runs one routine, then compares its answer and the follower's value; the second
 * test passes null buffers and expects 0. Values go in and out through DdmWriteInt and DdmReadInt,
 * so a fault in the item engine shows up here too.
 */
#include "driver/settings/items/DdmSync.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "driver/settings/items/DdmItemIo.h"
#include "driver/settings/items/testing/ItemTestSupport.h"

namespace {

// Serves both as a value to write before the call and as one to expect after it.
struct Setting {
  WORD item;
  LONG value;
};

// A routine whose parameters differ from the two buffers is wrapped in a lambda that supplies the
// rest. Items missing from `before` keep what a new item_test::Buffers holds.
struct Case {
  const char* what;
  std::vector<Setting> before;
  std::function<int(void*, void*)> sync;
  int answer;
  std::vector<Setting> after;
};

// In the cases where nothing may be copied, the follower starts at a value that differs from the
// leader's, such as 13 at 7 against 265 at 2, so an unwanted write would be noticed.
TEST(DdmSyncTest, FollowersTakeTheirLeadersValues) {
  const Case cases[] = {
      {"TT option 1 sets 292 to 1", {{17, 1}, {292, 0}},
       [](void* s, void* d) { return DdmSyncTrueTypeOption(s, d, 17); }, 1, {{292, 1}}},
      {"TT option 2 with 292 at 0 leaves 0", {{17, 2}, {292, 0}},
       [](void* s, void* d) { return DdmSyncTrueTypeOption(s, d, 17); }, 1, {{292, 0}}},
      {"TT option 2 with 292 set gives 2", {{17, 2}, {292, 1}},
       [](void* s, void* d) { return DdmSyncTrueTypeOption(s, d, 17); }, 1, {{292, 2}}},
      {"292 at 1 makes the option bitmap", {{17, 3}, {292, 1}},
       [](void* s, void* d) { return DdmSyncTrueTypeOption(s, d, 292); }, 1, {{17, 1}}},
      {"292 at 2 makes the option substitute", {{17, 1}, {292, 2}},
       [](void* s, void* d) { return DdmSyncTrueTypeOption(s, d, 7); }, 1, {{17, 3}}},
      {"colour handling 3 is system ICM", {{293, 3}, {22, 0}}, DdmSyncIcmMethod, 1, {{22, 2}}},
      {"colour handling 2 is no ICM", {{293, 2}, {22, 0}}, DdmSyncIcmMethod, 1, {{22, 1}}},
      {"colour mode 1 is monochrome", {{345, 1}}, DdmSyncDmColor, 1, {{15, 1}}},
      {"colour mode 2 is colour", {{345, 2}}, DdmSyncDmColor, 1, {{15, 2}}},
      {"scale flag on sets DM_SCALE", {{1324, 1}, {6, 0x2}},
       [](void* s, void*) { return DdmSyncScaleField(s); }, 1, {{6, 0x12}}},
      {"scale flag off clears DM_SCALE", {{1324, 0}, {6, 0x13}},
       [](void* s, void*) { return DdmSyncScaleField(s); }, 1, {{6, 0x3}}},
      {"pairing off leaves the source", {{4639, 0}, {265, 2}, {13, 7}}, DdmSyncDefaultSource, 1,
       {{13, 7}}},
      {"pairing on copies the tray", {{4639, 1}, {265, 2}, {13, 7}}, DdmSyncDefaultSource, 1,
       {{13, 2}}},
      {"tray 258 is not copied", {{4639, 1}, {265, 258}, {13, 7}}, DdmSyncDefaultSource, 1,
       {{13, 7}}},
      {"form source 15 is not copied back", {{4639, 1}, {13, 15}, {265, 3}},
       DdmSyncTrayFromSource, 1, {{265, 3}}},
      {"source copied back to the tray", {{4639, 1}, {13, 4}, {265, 3}}, DdmSyncTrayFromSource,
       1, {{265, 4}}},
      {"plain adjustment in use gives 7", {{1314, 0}, {278, 5}}, DdmUpdateColorAdjustMask, 1,
       {{273, 7}}},
      {"detailed rows: only the second in use", {{1314, 1}, {284, 3}, {278, 5}},
       DdmUpdateColorAdjustMask, 1, {{273, 2}}},
      {"detailed rows: first and third", {{1314, 1}, {275, 1}, {281, 1}},
       DdmUpdateColorAdjustMask, 1, {{273, 5}}},
      {"nothing in use gives 0", {{1314, 0}, {273, 7}}, DdmUpdateColorAdjustMask, 1, {{273, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // New buffers for each case keep one case's values from reaching the next.
    auto b = std::make_unique<item_test::Buffers>();
    // A failed assertion leaves the whole test, so the cases after it are not run; the trace names
    // the case that stopped it.
    for (const Setting& s : c.before) ASSERT_TRUE(DdmWriteInt(s.item, b->s(), b->d(), s.value));
    // An expectation rather than an assertion, so the follower's value is still compared when the
    // answer is wrong.
    EXPECT_EQ(c.sync(b->s(), b->d()), c.answer);
    for (const Setting& s : c.after) {
      LONG v = 0;
      ASSERT_TRUE(DdmReadInt(s.item, b->s(), b->d(), &v));
      EXPECT_EQ(v, s.value) << "item " << s.item;
    }
  }
}

// Without buffers ItemLookup finds no base address, so the first read of each routine fails and
// the routine answers 0 before it gets to its write.
TEST(DdmSyncTest, MissingBuffersFail) {
  EXPECT_EQ(DdmSyncIcmMethod(nullptr, nullptr), 0);
  EXPECT_EQ(DdmSyncDmColor(nullptr, nullptr), 0);
  EXPECT_EQ(DdmSyncDefaultSource(nullptr, nullptr), 0);
  EXPECT_EQ(DdmUpdateColorAdjustMask(nullptr, nullptr), 0);
}

}  // namespace
