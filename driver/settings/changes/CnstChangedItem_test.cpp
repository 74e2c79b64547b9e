/*
 * Runs proposed item values through the constraint engine and the handling of its result, then
 * checks the answer, the list of written items, the stored values and the number of message boxes.
 * The table tests keep one pair of settings and device buffers across their rows, so a row first
 * writes the values it depends on. Message boxes go to platform::UserAgent, a shared instance that
 * has to be reset and given its scripted answers before the call that may ask.
 */
#include "driver/settings/changes/CnstChangedItem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/constraints/CnstRules.h"
#include "driver/settings/defaults/testing/PrinterTestSupport.h"
#include "driver/settings/items/DdmItemIo.h"
#include "driver/settings/items/DdmValue.h"
#include "driver/settings/items/SettingItemCatalogue.h"
#include "platform/ui/ui.h"

namespace {

// Any non-null handle will do: a null window would be answered with 1, and the boxes take their
// answers from the script.
const HWND kWindow = reinterpret_cast<HWND>(0x1234);

struct Setting {
  WORD item;
  LONG value;
};

// Copies the ids up to the terminating zero, which is left out; a null list gives an empty vector,
// so a refused change compares equal to {}.
std::vector<WORD> Listed(const WORD* ids) {
  std::vector<WORD> out;
  for (; ids != nullptr && *ids != 0; ++ids) out.push_back(*ids);
  return out;
}

class CnstChangedItemTest : public printer_test::PrinterFixture {
 protected:
  printer_test::ResourceFile resources_;
  void SetUp() override {
    InstallSample("KRTM35.DDD", "KRTM35CM.DDD");
    platform::UserAgent::instance().reset();
    platform::UserAgent::instance().set_echo(false);
  }
  void TearDown() override {
    platform::UserAgent::instance().reset();
    PrinterFixture::TearDown();
  }

  // Checks the value with the engine, then hands the change over.
  WORD Change(WORD item, LONG value, std::vector<WORD>* changedOut) {
    // The slot takes the value in the item's own type. The check and the change must get the same
    // item, type and slot, because the result belongs to that one proposal.
    ULONGLONG slot = 0;
    const WORD type = DdmItemValueType(item);
    DdmIntToValue(type, &slot, value);
    ConstraintResult* result = CnstAllocResult();
    EXPECT_EQ(CnstCheckItem(kCnstCheckOrdinary, printer_, instance_, s(), d(), nullptr, item, type,
                            &slot, result, nullptr),
              kCnstOk);
    // Starts as a non-null dummy, so a refusal passes only if the call itself sets the pointer to
    // null.
    WORD* changed = reinterpret_cast<WORD*>(1);
    const WORD answer = CnstCheckItemSpecial(kWindow, printer_, instance_, s(), d(), item, type,
                                             &slot, &changed, result);
    if (answer == kCnstChangeMade) {
      EXPECT_NE(changed, nullptr);
    } else {
      EXPECT_EQ(changed, nullptr);
    }
    *changedOut = Listed(changed);
    if (changed != nullptr) PSMEM_FREE(changed);
    CnstFreeResult(result);
    return answer;
  }
};

// OK is not always enough. The envelope (item 8 from 9 to 20) is made after IDOK and moves 265 and
// 13 to 4 and 16 to 1, but the conflict warning on 16 and the scale of 500 refuse even though
// their box is answered with IDOK.
TEST_F(CnstChangedItemTest, HandlingModesGiveTheirAnswers) {
  struct Case {
    const char* what;
    std::vector<Setting> before;
    WORD item;
    LONG value;
    std::vector<int> answers;  // scripted message-box answers
    WORD answer;
    std::vector<WORD> changed;
    std::vector<Setting> after;
    size_t boxes;
  } cases[] = {
      {"the stored value again: nothing to do", {{8, 9}}, 8, 9, {}, kCnstChangeRefused, {}, {}, 0},
      {"a plain change", {{8, 9}}, 8, 1, {}, kCnstChangeMade, {8}, {{8, 1}}, 0},
      // The tray the job takes moves, and the paired paper source with it.
      {"envelope accepted: the rules' actions follow",
       {{8, 9}, {265, 1}, {13, 1}, {16, 2}, {4103, 1}},
       8,
       20,
       {IDOK},
       kCnstChangeMade,
       {8, 265, 13, 16},
       {{8, 20}, {265, 4}, {13, 4}, {16, 1}},
       1},
      {"envelope cancelled: nothing written",
       {{8, 9}, {265, 1}, {13, 1}, {16, 2}, {4103, 1}},
       8,
       20,
       {IDCANCEL},
       kCnstChangeRefused,
       {},
       {{8, 9}, {265, 1}, {13, 1}, {16, 2}},
       1},
      {"a conflict warning refuses",
       {{8, 20}, {16, 1}, {4103, 1}},
       16,
       2,
       {IDOK},
       kCnstChangeRefused,
       {},
       {{16, 1}},
       1},
      {"scale inside its range", {{11, 100}}, 11, 150, {}, kCnstChangeMade, {11}, {{11, 150}}, 0},
      {"scale outside its range",
       {{11, 100}},
       11,
       500,
       {IDOK},
       kCnstChangeRefused,
       {},
       {{11, 100}},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Rows share the buffers, and an item that a row does not set keeps what the row before left,
    // so a new row has to list the items its rules look at.
    for (const Setting& b : c.before) ASSERT_TRUE(DdmWriteInt(b.item, s(), d(), b.value));
    platform::UserAgent::instance().reset();
    platform::UserAgent::instance().script_answers(c.answers);
    // Whole copies, taken after the row's own writes: a refusal is compared byte by byte, which
    // also catches writes to items the row does not name.
    auto settingsBefore = std::make_unique<SettingsBuffer>(*settings_);
    auto deviceBefore = std::make_unique<DeviceSettingsBlock>(*device_);
    std::vector<WORD> changed;
    EXPECT_EQ(Change(c.item, c.value, &changed), c.answer);
    EXPECT_EQ(changed, c.changed);
    for (const Setting& a : c.after) {
      LONG v = 0;
      ASSERT_TRUE(DdmReadInt(a.item, s(), d(), &v));
      EXPECT_EQ(v, a.value) << "item " << a.item;
    }
    if (c.answer != kCnstChangeMade) {
      EXPECT_EQ(std::memcmp(settings_.get(), settingsBefore.get(), sizeof(SettingsBuffer)), 0);
      EXPECT_EQ(std::memcmp(device_.get(), deviceBefore.get(), sizeof(DeviceSettingsBlock)), 0);
    }
    EXPECT_EQ(platform::UserAgent::instance().shown().size(), c.boxes);
  }
}

TEST_F(CnstChangedItemTest, OrientationMovesTheLayoutFollowers) {
  // Orientation and pages per sheet come first, because the layout values written below are turned
  // into codes under them.
  ASSERT_TRUE(DdmWriteInt(7, s(), d(), 1));
  ASSERT_TRUE(DdmWriteInt(295, s(), d(), 4));
  // Written in portrait with 4 pages a sheet: the codes follow the values.
  ASSERT_TRUE(DdmWriteInt(267, s(), d(), 1));
  ASSERT_TRUE(DdmWriteInt(320, s(), d(), 1));
  ASSERT_TRUE(DdmWriteInt(341, s(), d(), 1));
  std::vector<WORD> changed;
  EXPECT_EQ(Change(7, 2, &changed), kCnstChangeMade);
  // The followers are rewritten but not listed; only the item the caller changed is.
  EXPECT_EQ(changed, std::vector<WORD>{7});
  // In landscape the same codes stand for other positions.
  struct Want {
    WORD item;
    LONG value;
  } wants[] = {{7, 2}, {267, 3}, {320, 3}, {341, 2}};
  for (const Want& w : wants) {
    LONG v = 0;
    ASSERT_TRUE(DdmReadInt(w.item, s(), d(), &v));
    EXPECT_EQ(v, w.value) << "item " << w.item;
  }
}

// Calls the handling directly with a mode set by hand, so the answer comes from the mode and the
// scripted answer alone. Item 12 is proposed as 5 over a stored 1: mode 0 writes 5 without a box,
// mode 7 shows one box, answers 10 and leaves 1, and mode 10 leaves 1 even after IDOK.
TEST_F(CnstChangedItemTest, ModesWithoutFiredRules) {
  const CnstContext ctx{instance_, s(), d()};
  struct Case {
    WORD mode;
    std::vector<int> answers;
    WORD answer;
    LONG copies;  // item 12 afterwards (proposed 5, stored 1)
    size_t boxes;
  } cases[] = {
      {0, {}, kCnstChangeMade, 5, 0},
      {1, {}, kCnstChangeError, 1, 0},
      {6, {}, kCnstChangeError, 1, 0},
      {4, {}, kCnstChangeMade, 5, 0},
      // Without fired rules the conflict texts hold only the changed item,
      // which the model names ("Copies"): the notice is shown, and OK to a
      // question makes the change.
      {7, {}, kCnstChangeStopped, 1, 1},
      {8, {IDOK}, kCnstChangeMade, 5, 1},
      {3, {IDOK}, kCnstChangeMade, 5, 1},
      {5, {}, kCnstChangeRefused, 1, 0},
      {9, {}, kCnstChangeMade, 5, 0},
      {10, {IDOK}, kCnstChangeRefused, 1, 1},
      {11, {IDOK}, kCnstChangeRefused, 1, 1},
      {12, {}, kCnstChangeError, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Puts back 1, since an accepting row leaves 5 behind.
    ASSERT_TRUE(DdmWriteInt(12, s(), d(), 1));
    platform::UserAgent::instance().reset();
    platform::UserAgent::instance().script_answers(c.answers);
    ConstraintResult* result = CnstAllocResult();
    result->mode = c.mode;
    ULONGLONG five = 5;
    const CnstItemValue iv{12, kItemTypeI16, &five};
    CnstIdList list;
    EXPECT_EQ(CnstHandleMode(kWindow, &ctx, &iv, nullptr, nullptr, 0, nullptr, list.list(),
                             list.counter(), result),
              c.answer);
    LONG copies = 0;
    ASSERT_TRUE(DdmReadInt(12, s(), d(), &copies));
    EXPECT_EQ(copies, c.copies);
    EXPECT_EQ(platform::UserAgent::instance().shown().size(), c.boxes);
    CnstFreeResult(result);
  }
}

// A missing window, instance or result is an error (1), while a null value pointer for item 7 is
// merely refused (3).
TEST_F(CnstChangedItemTest, MissingArguments) {
  ConstraintResult* result = CnstAllocResult();
  WORD* changed = nullptr;
  ULONGLONG value = 1;
  EXPECT_EQ(
      CnstCheckItemSpecial(nullptr, printer_, instance_, s(), d(), 8, 2, &value, &changed, result),
      kCnstChangeError);
  EXPECT_EQ(
      CnstCheckItemSpecial(kWindow, printer_, nullptr, s(), d(), 8, 2, &value, &changed, result),
      kCnstChangeError);
  EXPECT_EQ(
      CnstCheckItemSpecial(kWindow, printer_, instance_, s(), d(), 8, 2, &value, &changed, nullptr),
      kCnstChangeError);
  EXPECT_EQ(
      CnstCheckItemSpecial(kWindow, printer_, instance_, s(), d(), 7, 2, nullptr, &changed, result),
      kCnstChangeRefused);
  CnstFreeResult(result);
}

}  // namespace
