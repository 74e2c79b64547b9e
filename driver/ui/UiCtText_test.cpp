/*
 * Checks the text rows and the text helpers on a sample page whose controls and settings can be
 * read back. Plain rows get their messages through the type handler, while the range and unit
 * labels are run through a helper that prepares the context as those handlers expect. The page
 * opens with item 17 at value 2, and the name and show-if tests build on that. The remaining tests
 * call the helper functions directly and look at both the answer and what it leaves behind in the
 * document or the caller's pointer.
 */
#include "driver/ui/UiCtText.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/changes/UiCom.h"
#include "driver/ui/UiCom.h"
#include "driver/ui/UiCtEdit.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiMessages.h"
#include "driver/ui/testing/UiTestModelRows.h"
#include "platform/gdi/gdi_api.h"
#include "platform/ui/window.h"

namespace {

constexpr WORD kBoth = kUiCheckEveryValue | kUiCheckCurrentValue;
// Item 17: "Print as Graphics" 1, "Download as Soft Font" 2, "Substitute
// Device Font" 3; item 1825 a range from -10 to 10.
constexpr UiCtrlItemRef kFonts[] = {{17, kBoth}};
constexpr UiCtrlItemRef kDarkness[] = {{1825, kBoth}};
constexpr UiTextSpec kName = {kUiTextValueName, 0};
constexpr UiTextSpec kInch = {kUiTextString, 461};
constexpr UiTextSpec kState = {kUiTextStateOnly, 0};
// The units flag lets the range label switch to inches. There is no decimals record, so the limits
// are shown unscaled.
constexpr UiEditSpec kLengthSpec = {kUiEditNumeric | kUiEditSigned | kUiEditUnits, 5, nullptr,
                                    nullptr, 0};
// An edit row's extra points to a spec pointer, so the table needs this variable's address and not
// the spec's.
constexpr const UiEditSpec* kLengthEdit = &kLengthSpec;

constexpr UiCtrlRow Row(DWORD id, const UiCtrlItemRef* items, std::int16_t type,
                        UiCtrlHandler handler, const void* spec) {
  // A row without items gets a count of 0, so the count and the pointer agree.
  return UiCtrlRow{
      id,     items != nullptr ? 1 : 0, items, type, handler, spec, kUiNoControl, kUiNoControl,
      nullptr};
}
// Row 1804 depends on row 1803: its range handler looks for the edit bound to the same item. The
// two label rows are state-only, so the type handler does not write over their labels.
constexpr UiCtrlRow kRows[] = {
    Row(1800, kFonts, UICT_TEXT, nullptr, &kName),
    Row(1801, kFonts, UICT_TEXT, nullptr, &kInch),
    Row(1802, kFonts, UICT_TEXT, nullptr, &kState),
    Row(1803, kDarkness, UICT_EDIT, nullptr, &kLengthEdit),
    Row(1804, kDarkness, UICT_TEXT, UiCtTextRangeHandler, &kState),
    Row(1805, kDarkness, UICT_TEXT, UiCtTextUnitHandler, &kState),
};
constexpr UiCtrlTable kTable = {kRows, 6, 1000, nullptr, 0};

class UiCtTextTest : public ui_test::ModelRows {
 protected:
  void SetUp() override {
    ModelSheet::SetUp();
    using platform::testing::item;
    // Control 1806 has no row in the table; it serves as the second control of the show-if test.
    OpenPage(&kTable, {item(1800, u"Static", u"", 0), item(1801, u"Static", u"", 0),
                       item(1802, u"Static", u"", 0), item(1803, u"Edit", u"", 0),
                       item(1804, u"Static", u"", 0), item(1805, u"Static", u"", 0),
                       item(1806, u"Static", u"second", 0)});
    Set(param_->working, 17, 2);
    Reload();
  }
  void TearDown() override {
    NotifyAll(PSN_APPLY);
    ClosePage();
    ModelSheet::TearDown();
  }
  // What the message layer does for a row with an own handler.
  LONG_PTR Own(const UiCtrlRow& row, UINT message) {
    // The own handlers pass the message on to the handler stored here. It is cleared afterwards,
    // so later messages start from a context without one.
    context_.handler = UiCtrlGetTypeHandler(row.type);
    const LONG_PTR answer = row.handler(&context_, message, 0, 0, &row, row.extra);
    context_.handler = nullptr;
    return answer;
  }
};

TEST_F(UiCtTextTest, TextKindsShowNameStringOrState) {
  SetWindowTextW(Control(1802), u"kept");
  // Hides the whole item, to show that the state does not stop the texts from being written.
  ASSERT_EQ(UiDocSetListState(page(), 17, kUiStateHidden), 1);
  for (int i = 0; i < 3; ++i) Send(kRows[i], UIM_REFRESH, 0, 0);
  EXPECT_EQ(Text(1800), u"Download as Soft Font");
  EXPECT_EQ(Text(1801), u"inch");
  // A state-only row changes visibility but never the text.
  EXPECT_EQ(Text(1802), u"kept");
  EXPECT_FALSE(IsWindowVisible(Control(1802)));
  EXPECT_FALSE(IsWindowVisible(Control(1800)));
  // PSN_APPLY does nothing.
  EXPECT_EQ(Send(kRows[0], WM_NOTIFY, 0, Notify(PSN_APPLY)), 0);
}

TEST_F(UiCtTextTest, RangeLabelOfAnEditFollowsTheUnit) {
  struct Case {
    const char* what;
    SHORT units;
    std::u16string text;
  };
  const Case cases[] = {
      {"millimetres: whole numbers", 0, u"-10 - 10 mm"},
      // Inches: the converted lower limit, and 1.9 as the upper one.
      {"inches read up to 1.9", 1, u"-0.3 - 1.9 inch"},
  };
  // Pins the conversion the inch case relies on: -10 mm is about -0.39 inch, which gives -3 in
  // whole tenths, shown as -0.3.
  ASSERT_EQ(UiComMetricToInch(-10), -3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The flag is read at each refresh, so changing it needs no reload.
    param_->document.unitsFlag = c.units;
    EXPECT_EQ(Own(kRows[4], UIM_REFRESH), 0);
    EXPECT_EQ(Text(1804), c.text);
    EXPECT_EQ(Own(kRows[5], UIM_REFRESH), 0);
    EXPECT_EQ(Text(1805), c.units == 1 ? u"inch" : u"mm");
  }
}

TEST_F(UiCtTextTest, ShowIfComparesTheOtherRowsItem) {
  // Row 1800's current item is 17 with value 2.
  struct Case {
    const char* what;
    SHORT item;
    DWORD mode;
    DWORD value;
    bool shown;
  };
  // The value 99 in the first case matches nothing, which proves that mode 0 ignores it.
  const Case cases[] = {
      {"mode 0: the item alone decides", 17, 0, 99, true},
      {"mode 1: the value matches", 17, kUiShowIfCompareValue, 2, true},
      {"mode 1: another value hides", 17, kUiShowIfCompareValue, 3, false},
      {"another item hides", 18, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const UiShowIfSpec spec = {1800, c.item, c.mode, c.value, 1806};
    // Row 1802 is the one shown or hidden, and 1806 must follow it. Each call sets both controls
    // outright, so the cases do not depend on their order.
    EXPECT_EQ(UiCtTextShowIf(&context_, page(), &kRows[2], &spec), 1);
    for (int id : {1802, 1806}) {
      EXPECT_EQ(IsWindowVisible(Control(id)) != FALSE, c.shown);
      EXPECT_EQ(IsWindowEnabled(Control(id)) != FALSE, c.shown);
    }
  }
  // No row has the id 1999, so the call answers 0 and has nothing to compare.
  const UiShowIfSpec missing = {1999, 17, 0, 0, kUiGivenText};
  EXPECT_EQ(UiCtTextShowIf(&context_, page(), &kRows[2], &missing), 0);
}

TEST_F(UiCtTextTest, RebuiltValueListKeepsItsEntries) {
  const ItemValueList* before = UiDocFindValueList(page(), 17);
  ASSERT_NE(before, nullptr);
  // The count is kept as a number, because the rebuild may replace the list that the old pointer
  // refers to.
  const LONG count = before->count;
  // The rows hold the list three times; one rebuild leaves the count of
  // users as it was.
  EXPECT_EQ(UiCtTextRebuildValueList(page(), 0, 17), 1);
  const ItemValueList* after = UiDocFindValueList(page(), 17);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->count, count);
  EXPECT_EQ(UiCtTextRebuildValueList(page(), 5, 17), 0);  // a slot without rows
}

TEST_F(UiCtTextTest, SpecCopiesOnlyOfStringTexts) {
  UiTextSpec* copy = nullptr;
  ASSERT_EQ(UiCtTextCopySpec(&kInch, 460, &copy), 1);
  EXPECT_EQ(copy->stringId, 460);
  EXPECT_EQ(copy->kind, kUiTextString);
  UiCtTextFreeSpec(copy);
  // The pointer still holds the freed copy at this point, so the null checked next can only come
  // from the refused call.
  EXPECT_EQ(UiCtTextCopySpec(&kName, 460, &copy), 0);
  EXPECT_EQ(copy, nullptr);
}

TEST_F(UiCtTextTest, TwoBoldFontsOfTenPointsGoIntoTheControls) {
  ASSERT_EQ(UiCtTextSetFonts(page(), 1800, 1801), 1);
  // The fonts are read from the document, which keeps them after the call.
  HFONT* fonts = param_->document.textFonts;
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    LOGFONTW font{};
    ASSERT_EQ(GetObjectW(fonts[i], sizeof(font), &font), static_cast<int>(sizeof(font)));
    EXPECT_EQ(std::u16string(font.lfFaceName), u"Times New Roman");
    // 700 is the bold weight, and the index matches the italic flag: 0 upright, 1 italic.
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(font.lfItalic, i);
    // Only the sign is checked, since the height itself depends on the screen's resolution.
    EXPECT_LT(font.lfHeight, 0);
    EXPECT_EQ(SendMessageW(Control(1800 + i), WM_GETFONT, 0, 0),
              reinterpret_cast<LRESULT>(fonts[i]));
  }
  for (int i = 0; i < 2; ++i) {
    // The test deletes the fonts itself and clears the slots, so no stale handle is left in the
    // document to be deleted again.
    DeleteObject(fonts[i]);
    fonts[i] = nullptr;
  }
}

}  // namespace
