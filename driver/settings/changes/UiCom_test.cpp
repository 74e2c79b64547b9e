/*
 * Checks the settings core's helper routines against tables of inputs and expected answers. The
 * margin, number-text, conversion and scaling tests call functions that work only on their
 * arguments, so their cases are independent of each other. The printer data test instead needs a
 * sample printer installed by its fixture, and its steps build on one another because each changes
 * the same stored value. The last two tests cover the margin-fit rule and the administrator check,
 * the latter both with hand-made group lists and with a platform-wide override that has to be
 * withdrawn at the end.
 */
#include "driver/settings/changes/UiCom.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/base/SubsFt.h"
#include "driver/settings/changes/UiCnstIaMargins.h"
#include "driver/settings/defaults/testing/PrinterTestSupport.h"
#include "driver/settings/items/DdmValue.h"
#include "platform/registry/registry_api.h"
#include "platform/spooler/spooler_api.h"
#include "platform/system/system.h"

namespace {

TEST(UiComTest, MarginSides) {
  struct Case {
    int side;
    int answer;
    LONG after[4];
    LONG read[4];
  } cases[] = {
      {0, 1, {9, 2, 3, 4}, {9, -1, -1, -1}},  {2, 1, {1, 2, 9, 4}, {-1, -1, 9, -1}},
      {3, 1, {1, 2, 3, 9}, {-1, -1, -1, 9}},  {4, 1, {9, 9, 9, 9}, {9, 9, 9, 9}},
      {5, 0, {1, 2, 3, 4}, {-1, -1, -1, -1}}, {-1, 0, {1, 2, 3, 4}, {-1, -1, -1, -1}},
  };
  // Every case starts from 1, 2, 3, 4 and offers 9 for all sides, so a write to the wrong side
  // shows up. Sides 5 and -1 must leave the record as it was.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    LONG m[4] = {1, 2, 3, 4};
    EXPECT_EQ(UiComSetMarginSides(m, c.side, 9, 9, 9, 9), c.answer);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m[i], c.after[i]);
    // -1 occurs nowhere in the margins, so an output that still holds it was not written.
    LONG r[4] = {-1, -1, -1, -1};
    EXPECT_EQ(UiComGetMarginSides(m, c.side, &r[0], &r[1], &r[2], &r[3]), c.answer);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r[i], c.read[i]);
  }
  EXPECT_EQ(UiComGetMarginSides(nullptr, 0, nullptr, nullptr, nullptr, nullptr), 0);
}

// With decimals above 0 the digits are padded with zeros up to the point: 5 with two places gives
// "0.05". The case of -3 with isSigned false still prints its sign, because with decimals 0 the
// type alone decides.
TEST(UiComTest, NumberTexts) {
  struct Case {
    int decimals;
    bool isSigned;
    WORD type;
    LONG value;
    const char16_t* text;
  } cases[] = {
      {1, false, 3, 46, u"4.6"},  {1, false, 3, 40, u"4.0"},      {2, false, 4, 5, u"0.05"},
      {1, true, 4, -46, u"-4.6"}, {1, false, 2, 7, u"0.7"},       {0, false, 2, -3, u"-3"},
      {0, false, 5, 600, u"600"}, {3, true, 4, 12345, u"12.345"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ULONGLONG slot = 0;
    // The slot is filled according to the case's type, since the formatter reads it back by that
    // same type.
    ASSERT_TRUE(DdmIntToValue(c.type, &slot, c.value));
    WCHAR* text = nullptr;
    ASSERT_EQ(UiComFormatValueText(&text, c.decimals, c.isSigned, c.type, &slot), 1);
    EXPECT_EQ(std::u16string(text), c.text);
    PSMEM_FREE(text);
  }
  // The slot starts as a non-null dummy pointer, so the check for null proves that a failed call
  // clears it. It must not be freed or read if that check fails.
  WCHAR* text = reinterpret_cast<WCHAR*>(1);
  EXPECT_EQ(UiComFormatValueText(&text, 1, false, 3, nullptr), 0);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(UiComFormatValueText(nullptr, 1, false, 3, nullptr), 0);
}

// 2100 gives 2100000 / 254 = 8267, then 8272 / 10 = 827. For -254 the steps are -1000, -995 and
// -99: the added 5 rounds upward on the number line, so negative values are not mirrored.
TEST(UiComTest, MetricToInch) {
  struct Case {
    LONG value, inch;
  } cases[] = {{2540, 1000}, {2100, 827}, {0, 0}, {-254, -99}, {1, 0}, {0x7FFFFFFF, 845466003}};
  for (const Case& c : cases) EXPECT_EQ(UiComMetricToInch(c.value), c.inch) << c.value;
}

TEST(UiComTest, ScaleItemValueForDisplay) {
  struct Case {
    int direction;
    WORD item;
    DWORD value;
    int listed;
    DWORD out;
  };
  // Items 268, 311 and 324 scale both ways, while 352 is multiplied for display but comes back
  // unchanged and still answers 1. Item 355 is not in the scaled set, so it answers 0 with its
  // value copied through.
  const Case cases[] = {
      {1, 268, 25, 1, 250},
      {0, 268, 250, 1, 25},
      {2, 324, 0xFFF6, 1, 0xFFFF},          // -10 / 10 = -1, low 16 bits only
      {0, 311, 0x00070019, 1, 0x00070002},  // the high half stays
      {1, 352, 12, 1, 120},
      {0, 352, 120, 1, 120},
      {1, 373, 3, 1, 30},
      {1, 355, 12, 0, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.item << " " << c.direction);
    DWORD out = 0;
    EXPECT_EQ(UiComScaleItemValue(c.direction, c.item, 5, &c.value, &out), c.listed);
    EXPECT_EQ(out, c.out);
  }
  const WORD small = 7;
  DWORD out = 0;
  EXPECT_EQ(UiComScaleItemValue(1, 269, 3, &small, &out), 1);
  EXPECT_EQ(out, 70u);
  // The 5 must survive, since a missing value may not touch the output.
  out = 5;
  EXPECT_EQ(UiComScaleItemValue(1, 268, 5, nullptr, &out), 0);
  EXPECT_EQ(out, 5u);
  EXPECT_EQ(UiComScaleItemValue(1, 268, 5, &small, nullptr), 0);
}

class UiComModeTest : public printer_test::PrinterFixture {
 protected:
  // Installs the sample before each test of this fixture, so that printer_ refers to a printer
  // whose data can be written.
  void SetUp() override { InstallSample("KRTM35.DDD", "KRTM35CM.DDD"); }
};

TEST_F(UiComModeTest, ModeFlagOfPrinterData) {
  // Has to come before the first SetPrinterDataW call, while "MODE" does not exist yet.
  EXPECT_FALSE(UiComTestModeFlag(printer_, 0xFFFFFFFF));  // no value
  const DWORD mode = 0x6;
  ASSERT_EQ(SetPrinterDataW(printer_, u"MODE", REG_DWORD, reinterpret_cast<const BYTE*>(&mode), 4),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(UiComTestModeFlag(printer_, 0x4));
  // One shared bit is enough: 0x3 and 0x6 have only 0x2 in common. 0x1 shares none with 0x6 and so
  // gives false.
  EXPECT_TRUE(UiComTestModeFlag(printer_, 0x3));
  EXPECT_FALSE(UiComTestModeFlag(printer_, 0x1));
  EXPECT_FALSE(UiComTestModeFlag(nullptr, 0x4));
  // Stores the same four bytes under another type, so only the type can turn the answer to false.
  ASSERT_EQ(SetPrinterDataW(printer_, u"MODE", REG_BINARY, reinterpret_cast<const BYTE*>(&mode), 4),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_FALSE(UiComTestModeFlag(printer_, 0x4));  // not a REG_DWORD
}

// An answer of 1 means that the two margins leave room, -1 that they do not, and 0 that the
// dimension is not valid. The sum has to stay below the extent: 499 + 500 = 999 fits in 1000, but
// 500 + 500 does not. The 9000 values sit on sides that must not be counted.
TEST(UiCnstIaMarginsTest, MarginsAlongOneDimension) {
  struct Case {
    const char* what;
    LONG orientation;
    int dimension;
    LONG margins[4];
    WORD width, height;
    bool stored;
    int answer;
  } cases[] = {
      {"landscape, width: the height's margins", 2, 0, {50, 60, 50, 60}, 1000, 2000, false, 1},
      {"landscape, width: too wide margins", 2, 0, {1000, 0, 1000, 0}, 1000, 2000, false, -1},
      {"portrait, width: margins 0 and 2", 1, 0, {500, 9000, 500, 9000}, 1000, 2000, false, -1},
      {"portrait, width: just room", 1, 0, {499, 9000, 500, 9000}, 1000, 2000, false, 1},
      {"portrait, height", 1, 1, {9000, 999, 9000, 1000}, 1000, 2000, false, 1},
      {"stored portrait width: m3 and m2", 1, 0, {0, 900, 500, 500}, 1000, 0, true, -1},
      {"stored portrait width: room", 1, 0, {0, 900, 400, 500}, 1000, 0, true, 1},
      {"stored landscape height: m3 and m2", 2, 1, {0, 900, 500, 499}, 0, 1000, true, 1},
      {"stored landscape height: no room", 2, 1, {0, 0, 500, 500}, 0, 1000, true, -1},
      {"portrait, side 3 is a height margin", 1, 3, {9000, 999, 9000, 1000}, 1000, 2000, false, 1},
      {"landscape, side 2 is a height margin", 2, 2, {900, 0, 1000, 0}, 1000, 2000, false, 1},
      {"stored margins know no side 2", 1, 2, {0, 0, 0, 0}, 1000, 1000, true, 0},
      {"all four sides is no dimension", 1, 4, {0, 0, 0, 0}, 1000, 1000, false, 0},
      {"a negative dimension", 1, -1, {0, 0, 0, 0}, 1000, 1000, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(
        UiCnstIaMarginsFit(c.orientation, c.dimension, c.margins, c.width, c.height, c.stored),
        c.answer);
  }
}

// The users group is enabled and comes first in every case, so a check that accepted just any
// enabled group would fail here. Only the attributes of the second entry, the administrators,
// vary.
TEST(SubsFtTest, OnlyEnabledMembershipCounts) {
  PSID admins = nullptr, users = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                       DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &admins));
  ASSERT_TRUE(AllocateAndInitializeSid(&SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                       DOMAIN_ALIAS_RID_USERS, 0, 0, 0, 0, 0, 0, &users));
  struct Case {
    const char* what;
    DWORD adminAttributes;
    bool grants;
  } cases[] = {
      {"enabled", SE_GROUP_ENABLED | SE_GROUP_MANDATORY, true},
      {"deny-only", 0x10, false},
      {"deny-only and marked enabled", SE_GROUP_ENABLED | 0x10, false},
      {"present but disabled", SE_GROUP_MANDATORY, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // TOKEN_GROUPS declares an array of one entry, so this struct repeats its layout with room for
    // two. The entries hold only pointers to the SIDs, which therefore have to live until the loop
    // is done.
    struct {
      DWORD count;
      SID_AND_ATTRIBUTES groups[2];
    } token{2, {{users, SE_GROUP_ENABLED}, {admins, c.adminAttributes}}};
    EXPECT_EQ(SubsFtGroupsGrant(reinterpret_cast<const TOKEN_GROUPS*>(&token), admins), c.grants);
  }
  FreeSid(admins);
  FreeSid(users);
  for (bool administrator : {true, false}) {
    platform::set_administrator(administrator);
    EXPECT_EQ(SubsFtIsAdministrator(), administrator ? 1 : 0);
  }
  // Withdraws the override, so the last value of the loop does not carry over into other tests in
  // the same process.
  platform::set_administrator(std::nullopt);
}

}  // namespace
