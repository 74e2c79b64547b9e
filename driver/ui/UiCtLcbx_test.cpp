#include "driver/ui/UiCtLcbx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/settings/base/PsMem.h"
#include "driver/ui/UiCtrlCore.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiDocument.h"
#include "driver/ui/UiMessages.h"
#include "driver/ui/testing/UiTestModelSheet.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/dialog.h"
#include "platform/ui/prop_sheet.h"
#include "platform/ui/user_agent.h"
#include "platform/ui/window.h"

namespace {

// Item 17 of the sample model: "Print as Graphics" 1, "Download as Soft
// Font" 2, "Substitute Device Font" 3; item 18: "Off" 0, "On" 1.
constexpr WORD kBoth = kUiCheckEveryValue | kUiCheckCurrentValue;
constexpr UiCtrlItemRef kFonts[] = {{17, kBoth}};
constexpr UiCtrlItemRef kCollate[] = {{18, kBoth}};
constexpr UiListSpec kValues = {kUiListValues, 0, 0, kUiListDblClkSteps, nullptr, nullptr};
constexpr UiListSpec kOnOff = {kUiListValues, 0, 0, kUiListOnOff, nullptr, nullptr};
constexpr UiCtrlRow Row(DWORD id, const UiCtrlItemRef* items, std::int16_t type,
                        const UiListSpec* spec) {
  return UiCtrlRow{id, 1, items, type, nullptr, spec, kUiNoControl, kUiNoControl, nullptr};
}
// A combo box with an edit part on item 11 (values 25 and 400).
constexpr UiCtrlItemRef kScale[] = {{11, kBoth}};
constexpr UiDecimalSpec kNoDecimals = {0, 0};
constexpr UiEditSpec kScaleEdit = {kUiEditNumeric, 3, nullptr, &kNoDecimals, 0xFF};
constexpr UiListSpec kScaleCombo = {kUiListValues, 0, 0, kUiListEditPart, &kScaleEdit, nullptr};
// A list of settings: one line per item, the second column its value.
constexpr UiCtrlItemRef kSettings[] = {{18, kBoth}, {17, kBoth}};
constexpr UiListSpec kItems = {kUiListItems, 0x3, 40, kUiListOnOff, nullptr, nullptr};
constexpr UiCtrlRow kRows[] = {Row(1500, kFonts, UICT_LIST_BOX, &kValues),
                               Row(1501, kCollate, UICT_LIST_BOX, &kOnOff),
                               Row(1502, kFonts, UICT_COMBO_BOX, &kValues),
                               UiCtrlRow{1503, 2, kSettings, UICT_LIST_BOX, nullptr, &kItems,
                                         kUiNoControl, kUiNoControl, nullptr},
                               Row(1504, kScale, UICT_COMBO_BOX, &kScaleCombo)};
constexpr LONG kRowCount = 5;
constexpr UiCtrlTable kTable = {kRows, kRowCount, 1000, nullptr, 0};
const UiCtrlRow& kSettingList = kRows[3];
const UiCtrlRow& kScaleRow = kRows[4];
const UiCtrlRow& kFontList = kRows[0];
const UiCtrlRow& kCollateList = kRows[1];
const UiCtrlRow& kFontCombo = kRows[2];

class UiCtLcbxTest : public ui_test::ModelSheet {
 protected:
  void SetUp() override {
    ModelSheet::SetUp();
    platform::UserAgent::instance().reset();
    platform::UserAgent::instance().set_echo(false);
    param_ = MakeParam({{0, &kTable, nullptr}});
    ASSERT_NE(param_, nullptr);
    param_->document.currentSlot = 0;
    page_ = std::make_unique<ui_test::ModelPage>(
        param_, std::initializer_list<platform::DialogItem>{
                    platform::testing::item(1500, u"ListBox", u"", 0),
                    platform::testing::item(1501, u"ListBox", u"", 0),
                    platform::testing::item(1502, u"ComboBox", u"", CBS_DROPDOWNLIST),
                    platform::testing::item(1503, u"ListBox", u"", 0),
                    platform::testing::item(1504, u"ComboBox", u"", CBS_DROPDOWN)});
    UiCtxInit(&context_, page(), nullptr, 0, 0);
    ASSERT_EQ(UiDataAcquireRows(page(), &context_, param_, kRows, kRowCount), 1);
    Set(param_->working, 17, 1);
    Set(param_->working, 18, 1);
    Set(param_->working, 11, 25);
    ASSERT_EQ(UiDataLoadRowValues(&context_, kRows, kRowCount), 1);
    ASSERT_EQ(UiDataSyncSelections(&context_, kRows, kRowCount), 1);
    ASSERT_EQ(UiDataCheckRows(&context_, kRows, kRowCount, kUiCheckEveryValue), 1);
    Activate();
  }
  void TearDown() override {
    UiCtEditDropKept(&context_, &kScaleRow);
    UiDataReleaseRows(page(), param_, kRows, kRowCount);
    UiCtxClear(&context_);
    page_.reset();
    platform::UserAgent::instance().reset();
    ModelSheet::TearDown();
  }
  void Reload() {
    ASSERT_EQ(UiDataLoadRowValues(&context_, kRows, kRowCount), 1);
    ASSERT_EQ(UiDataSyncSelections(&context_, kRows, kRowCount), 1);
  }
  void Activate() {
    header_.code = PSN_SETACTIVE;
    for (const UiCtrlRow& row : kRows) Send(row, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header_));
  }
  // The row's type handler, then the page's refresh when it asked for one.
  LONG_PTR Send(const UiCtrlRow& row, UINT message, WPARAM wParam, LPARAM lParam) {
    const UiCtrlHandler handler = UiCtrlGetTypeHandler(row.type);
    EXPECT_NE(handler, nullptr);
    const LONG_PTR answer = handler(&context_, message, wParam, lParam, &row, row.extra);
    if (UiCtxGetRecheck(&context_) != 0) {
      EXPECT_EQ(UiDataRefreshPage(&context_, UiCtxGetChangedItems(&context_)), 1);
      UiMsgInfSetRecheck(&context_, 0, nullptr, nullptr);
    }
    return answer;
  }
  LONG_PTR Key(const UiCtrlRow& row, WORD key) { return Send(row, WM_VKEYTOITEM, key, 0); }
  LONG_PTR Notice(const UiCtrlRow& row, WORD code) {
    return Send(row, WM_COMMAND, (static_cast<WPARAM>(code) << 16) | row.controlId, 0);
  }
  std::vector<std::u16string> Lines(const UiCtrlRow& row, bool combo = false) {
    HWND control = GetDlgItem(page(), static_cast<int>(row.controlId));
    std::vector<std::u16string> lines;
    const LRESULT count = SendMessageW(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      WCHAR text[64] = {};
      SendMessageW(control, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i),
                   reinterpret_cast<LPARAM>(text));
      lines.emplace_back(text);
    }
    return lines;
  }
  LRESULT Selected(const UiCtrlRow& row, bool combo = false) {
    return SendDlgItemMessageW(page(), static_cast<int>(row.controlId),
                               combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
  }
  void Select(const UiCtrlRow& row, LRESULT line, bool combo = false) {
    SendDlgItemMessageW(page(), static_cast<int>(row.controlId),
                        combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(line), 0);
  }
  HWND page() const { return page_->get(); }

  UiSheetParam* param_ = nullptr;
  std::unique_ptr<ui_test::ModelPage> page_;
  UiCtrlContext context_{};
  NMHDR header_{};
};

const std::vector<std::u16string> kAllFonts = {u"Print as Graphics", u"Download as Soft Font",
                                               u"Substitute Device Font"};

TEST_F(UiCtLcbxTest, ValuesNotSelectableAreNotListed) {
  EXPECT_EQ(Lines(kFontList), kAllFonts);
  EXPECT_EQ(Selected(kFontList), 0);
  EXPECT_EQ(Lines(kFontCombo, true), kAllFonts);
  // The middle value disabled: its neighbours keep their order, the
  // selection follows the current value.
  Set(param_->working, 17, 3);
  Reload();
  ASSERT_EQ(UiDocSetValueResultState(page(), 17, 1, kUiStateDisabled), 1);
  ASSERT_EQ(UiCtLcbxFill(&context_, &kFontCombo, &kValues, kUiLcbxCombo, TRUE), 1);
  EXPECT_EQ(Lines(kFontCombo, true),
            (std::vector<std::u16string>{u"Print as Graphics", u"Substitute Device Font"}));
  EXPECT_EQ(Selected(kFontCombo, true), 1);
  // Hidden likewise.
  ASSERT_EQ(UiDocSetValueResultState(page(), 17, 1, kUiStateHidden), 1);
  ASSERT_EQ(UiCtLcbxFill(&context_, &kFontCombo, &kValues, kUiLcbxCombo, TRUE), 1);
  EXPECT_EQ(Lines(kFontCombo, true).size(), 2u);
}

TEST_F(UiCtLcbxTest, SelectingALineOffersItsValue) {
  Select(kFontList, 2);
  EXPECT_EQ(Notice(kFontList, LBN_SELCHANGE), 0);
  EXPECT_EQ(Get(param_->working, 17), 3);
  Select(kFontCombo, 1, true);
  EXPECT_EQ(Notice(kFontCombo, CBN_SELENDOK), 0);
  EXPECT_EQ(Get(param_->working, 17), 2);
}

TEST_F(UiCtLcbxTest, KeysMoveTheSelection) {
  struct Case {
    const char* what;
    WORD key;
    LRESULT selected;
    LONGLONG stored;
  };
  // From line 0 (value 1) of three lines.
  const Case cases[] = {
      {"up on the first line does nothing", 38, 0, 1},
      {"page up on the first line", 33, 0, 1},
      {"page down selects the last line", 34, 2, 3},
      {"down past the last line does nothing", 40, 2, 3},
      {"left", 37, 1, 2},
      {"home", 36, 0, 1},
      {"end", 35, 2, 3},
      {"right past the end", 39, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Key(kFontList, c.key), -2);
    EXPECT_EQ(Selected(kFontList), c.selected);
    EXPECT_EQ(Get(param_->working, 17), c.stored);
  }
  EXPECT_EQ(Key(kFontList, 65), -1);  // not a moving key: default processing
  EXPECT_EQ(Key(kFontCombo, 40), -2);
  EXPECT_EQ(Get(param_->working, 17), 3);
}

TEST_F(UiCtLcbxTest, SpaceTogglesTheValueOfAnOnOffList) {
  EXPECT_EQ(Lines(kCollateList), (std::vector<std::u16string>{u"Off", u"On"}));
  EXPECT_EQ(Selected(kCollateList), 1);
  EXPECT_EQ(Key(kCollateList, 32), -2);
  EXPECT_EQ(Get(param_->working, 18), 0);
  EXPECT_EQ(Key(kCollateList, 32), -2);
  EXPECT_EQ(Get(param_->working, 18), 1);
  // A selection toggles as well: the line picked is negated.
  Select(kCollateList, 1);
  EXPECT_EQ(Notice(kCollateList, LBN_SELCHANGE), 0);
  EXPECT_EQ(Get(param_->working, 18), 0);
}

TEST_F(UiCtLcbxTest, DoubleClickStepsToTheNextSelectableValue) {
  Set(param_->working, 17, 3);
  Reload();
  // From the last value it wraps to the first.
  EXPECT_EQ(Notice(kFontList, LBN_DBLCLK), 0);
  EXPECT_EQ(Get(param_->working, 17), 1);
  // A disabled value is stepped over.
  ASSERT_EQ(UiDocSetValueResultState(page(), 17, 1, kUiStateDisabled), 1);
  EXPECT_EQ(UiCtLcbxOnDblClk(&context_, &kFontList, &kValues, kUiLcbxList), kUiChangeMoved);
  EXPECT_EQ(Get(param_->working, 17), 3);
  Reload();
  // No other value selectable: nothing changes.
  ASSERT_EQ(UiDocSetValueResultState(page(), 17, 0, kUiStateDisabled), 1);
  ASSERT_EQ(UiDocSetValueResultState(page(), 17, 1, kUiStateDisabled), 1);
  EXPECT_EQ(UiCtLcbxOnDblClk(&context_, &kFontList, &kValues, kUiLcbxList), 0);
  EXPECT_EQ(Get(param_->working, 17), 3);
  // Without the flag a double click does nothing.
  EXPECT_EQ(UiCtLcbxOnDblClk(&context_, &kCollateList, &kOnOff, kUiLcbxList), 0);
}

TEST_F(UiCtLcbxTest, ADropDownRefreshesTheStatesFirst) {
  ASSERT_EQ(UiDocSetValueResultState(page(), 17, 2, kUiStateDisabled), 1);
  ASSERT_EQ(UiCtLcbxFill(&context_, &kFontCombo, &kValues, kUiLcbxCombo, TRUE), 1);
  ASSERT_EQ(Lines(kFontCombo, true).size(), 2u);
  EXPECT_EQ(Notice(kFontCombo, CBN_DROPDOWN), 0);
  EXPECT_EQ(UiDocGetValueResultState(page(), 17, 2), kUiStateNormal);
  // The lines stay; the selection is the current value's.
  EXPECT_EQ(Selected(kFontCombo, true), 0);
  EXPECT_EQ(Get(param_->working, 17), 1);
}

TEST_F(UiCtLcbxTest, AListOfSettingsShowsEachItemWithItsValue) {
  EXPECT_EQ(Lines(kSettingList),
            (std::vector<std::u16string>{u"Collate\tOn", u"TrueType Fonts\tPrint as Graphics"}));
  EXPECT_EQ(Selected(kSettingList), 0);
  // Space toggles the on/off item of the selected line; the selection stays.
  EXPECT_EQ(Key(kSettingList, 32), -2);
  EXPECT_EQ(Get(param_->working, 18), 0);
  EXPECT_EQ(Selected(kSettingList), 0);
  EXPECT_EQ(Lines(kSettingList)[0], u"Collate\tOff");
  // Every item hidden: the single line of string 391.
  ASSERT_EQ(UiDocSetListState(page(), 17, kUiStateHidden), 1);
  ASSERT_EQ(UiDocSetListState(page(), 18, kUiStateHidden), 1);
  ASSERT_EQ(UiCtLcbxFill(&context_, &kSettingList, &kItems, kUiLcbxList, TRUE), 1);
  EXPECT_EQ(Lines(kSettingList), (std::vector<std::u16string>{u"(No settings)"}));
}

TEST_F(UiCtLcbxTest, TheEditPartOfAComboBoxTakesNumbersWithinTheListsLimits) {
  HWND combo = GetDlgItem(page(), 1504);
  EXPECT_EQ(Lines(kScaleRow, true), (std::vector<std::u16string>{u"Minimum", u"Maximum"}));
  ASSERT_NE(UiCtEditGetKept(&context_, &kScaleRow), nullptr);
  const WORD kind = UiDocFindValueList(page(), 11)->kind;
  // A number between the first two entries is taken although no entry
  // holds it; the list keeps its kind.
  SetWindowTextW(combo, u"150");
  EXPECT_EQ(Send(kScaleRow, UIM_QUERY, 0, 0), 0);
  EXPECT_EQ(Get(param_->working, 11), 150);
  EXPECT_EQ(UiDocFindValueList(page(), 11)->kind, kind);
  // Outside: refused with the range message, the page stays.
  SetWindowTextW(combo, u"999");
  header_.code = PSN_KILLACTIVE;
  EXPECT_EQ(Send(kScaleRow, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header_)), 1);
  EXPECT_EQ(Get(param_->working, 11), 150);
  EXPECT_EQ(platform::UserAgent::instance().shown().size(), 1u);
  // A cancel button skips the check.
  UiCtxSetValue(&context_, kUiButtonCancel);
  SetWindowTextW(combo, u"999");
  EXPECT_EQ(UiCtLcbxCheckEdit(&context_, UIM_QUERY, 0, &kScaleRow, &kScaleCombo, kUiLcbxCombo), 0);
  EXPECT_EQ(platform::UserAgent::instance().shown().size(), 1u);
}

TEST(UiCtLcbxNames, NotesAreCutAtTheLastLineBreak) {
  struct Case {
    const char16_t* name;
    const char16_t* text;  // null: the name has no note
  };
  const Case cases[] = {{u"Plain", nullptr}, {u"Text\nNote", u"Text"}, {u"A\nB\nC", u"A\nB"}};
  for (const Case& c : cases) {
    WCHAR* text = UiCtLcbxCutNote(c.name);
    if (c.text == nullptr) {
      EXPECT_EQ(text, nullptr);
    } else {
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(std::u16string(text), c.text);
      PSMEM_FREE(text);
    }
  }
  EXPECT_EQ(kUiLcbxMessages[kUiLcbxList].getText, LB_GETTEXT);
  EXPECT_EQ(kUiLcbxMessages[kUiLcbxCombo].getText, CB_GETLBTEXT);
  EXPECT_EQ(kUiLcbxMessages[kUiLcbxCombo].setTabStops, 0u);
}

}  // namespace
