/*
 * Drives list and combo boxes on a live page over a sample model, and reads the lines, selection,
 * item data and stored values back from the controls and the model. The fixture opens one page
 * with all ten controls, so a change made through one row reaches the others that show the same
 * item. Tests act either through messages, as a dialog would, or by calling the fill, double-click
 * and edit-check functions directly. A value written with Set is followed by Reload, and result
 * states set by hand appear in the lines only after a fill or a refresh.
 */
#include "driver/ui/UiCtLcbx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/settings/base/PsMem.h"
#include "driver/ui/UiCtLib.h"
#include "driver/ui/UiCtrlCore.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiDocument.h"
#include "driver/ui/UiMessages.h"
#include "driver/ui/testing/UiTestModelRows.h"
#include "platform/gdi/gdi_api.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/dialog.h"
#include "platform/ui/prop_sheet.h"
#include "platform/ui/user_agent.h"
#include "platform/ui/window.h"

namespace {

// Item 17 of the sample model: "Print as Graphics" 1, "Download as Soft
// Font" 2, "Substitute Device Font" 3; item 18: "Off" 0, "On" 1.
constexpr WORD kBoth = kUiCheckEveryValue | kUiCheckCurrentValue;
// Five rows of the table share this one reference, so a value stored through the font list is also
// the current value of the combo box and of the marked, sorted and callback lists.
constexpr UiCtrlItemRef kFonts[] = {{17, kBoth}};
constexpr UiCtrlItemRef kCollate[] = {{18, kBoth}};
constexpr UiListSpec kValues = {kUiListValues, 0, 0, kUiListDblClkSteps, nullptr, nullptr};
constexpr UiListSpec kOnOff = {kUiListValues, 0, 0, kUiListOnOff, nullptr, nullptr};
// Writes an item count of 1, so `items` must point to a single reference. Rows over several items
// are spelled out in full in the table.
constexpr UiCtrlRow Row(DWORD id, const UiCtrlItemRef* items, std::int16_t type,
                        const UiListSpec* spec) {
  return UiCtrlRow{id, 1, items, type, nullptr, spec, kUiNoControl, kUiNoControl, nullptr};
}
// A combo box with an edit part on item 11 (from 25 to 400, 100 by default).
constexpr UiCtrlItemRef kScale[] = {{11, kBoth}};
constexpr UiDecimalSpec kNoDecimals = {0, 0};
constexpr UiEditSpec kScaleEdit = {kUiEditNumeric, 3, nullptr, &kNoDecimals, 0xFF};
// The edit part needs both the flag and an edit spec. The range of the typed number comes from the
// item's value list, not from this record.
constexpr UiListSpec kScaleCombo = {kUiListValues, 0, 0, kUiListEditPart, &kScaleEdit, nullptr};
// A list of settings: one line per item, the second column its value.
constexpr UiCtrlItemRef kSettings[] = {{18, kBoth}, {17, kBoth}};
// Columns 0x3 includes bit 1, so a line reads name, tab, value, as in "Collate\tOn". The on/off
// flag also gives lines icons and lets space toggle the selected item.
constexpr UiListSpec kItems = {kUiListItems, 0x3, 40, kUiListOnOff, nullptr, nullptr};
// Item 13: five paper sources.
constexpr UiCtrlItemRef kSources[] = {{13, kBoth}};
// Lines marked by the state of their value.
constexpr UiListSpec kMarked = {kUiListValues, 0, 0, kUiListStateImages, nullptr, nullptr};
// A list whose lines a callback makes.
int g_fills = 0;
// The callback's next answer, which a test can turn to FALSE to make a fill fail.
BOOL g_fillAnswer = TRUE;
// Adds one line and leaves emptying the control to the caller; a second call on a control that was
// not emptied would leave two lines.
BOOL FillByCallback(UiCtrlContext* context, const UiCtrlRow* row, const UiListSpec*, int kind) {
  ++g_fills;
  SendDlgItemMessageW(UiCtxGetWindow(context), static_cast<int>(row->controlId),
                      kind == kUiLcbxList ? LB_ADDSTRING : CB_ADDSTRING, 0,
                      reinterpret_cast<LPARAM>(u"made by the callback"));
  return g_fillAnswer;
}
constexpr UiListSpec kCalled = {kUiListValues, 0, 0, kUiListFillCallback, nullptr, &FillByCallback};
// A list of settings refreshed in place.
constexpr UiCtrlItemRef kThreeSettings[] = {{18, kBoth}, {17, kBoth}, {11, kBoth}};
// No on/off or image flag here, so the handler has no image to store as item data. The refresh
// test relies on this when it marks lines with data of its own.
constexpr UiListSpec kKept = {kUiListItems, 0x3,    40, kUiListNoEmpty | kUiListDblClkSteps,
                              nullptr,      nullptr};
// The control ids must match the dialog items made in SetUp, and the order matters because the
// references below pick rows by position.
constexpr UiCtrlRow kRows[] = {Row(1500, kFonts, UICT_LIST_BOX, &kValues),
                               Row(1501, kCollate, UICT_LIST_BOX, &kOnOff),
                               Row(1502, kFonts, UICT_COMBO_BOX, &kValues),
                               UiCtrlRow{1503, 2, kSettings, UICT_LIST_BOX, nullptr, &kItems,
                                         kUiNoControl, kUiNoControl, nullptr},
                               Row(1504, kScale, UICT_COMBO_BOX, &kScaleCombo),
                               Row(1505, kSources, UICT_LIST_BOX, &kValues),
                               Row(1506, kFonts, UICT_LIST_BOX, &kMarked),
                               Row(1507, kFonts, UICT_LIST_BOX, &kValues),
                               Row(1508, kFonts, UICT_LIST_BOX, &kCalled),
                               UiCtrlRow{1509, 3, kThreeSettings, UICT_LIST_BOX, nullptr, &kKept,
                                         kUiNoControl, kUiNoControl, nullptr}};
// Must equal the number of rows above.
constexpr LONG kRowCount = 10;
constexpr UiCtrlTable kTable = {kRows, kRowCount, 1000, nullptr, 0};
// Bound by index, not by control id: index 3 is control 1503. A row inserted in the middle would
// shift each later reference to the wrong control.
const UiCtrlRow& kSettingList = kRows[3];
const UiCtrlRow& kScaleRow = kRows[4];
const UiCtrlRow& kFontList = kRows[0];
const UiCtrlRow& kCollateList = kRows[1];
const UiCtrlRow& kFontCombo = kRows[2];
const UiCtrlRow& kSourceList = kRows[5];
const UiCtrlRow& kMarkedList = kRows[6];
const UiCtrlRow& kSortedList = kRows[7];
const UiCtrlRow& kCalledList = kRows[8];
const UiCtrlRow& kKeptList = kRows[9];

class UiCtLcbxTest : public ui_test::ModelRows {
 protected:
  // The page is opened before the values are stored, so Reload and the activation are needed for
  // the controls to show them.
  void SetUp() override {
    ModelSheet::SetUp();
    // Class and style have to fit the row's type and the test using it. LBS_HASSTRINGS keeps the
    // text of the owner-drawn list readable with LB_GETTEXT, and LBS_SORT makes line order differ
    // from value order.
    OpenPage(&kTable,
             {platform::testing::item(1500, u"ListBox", u"", 0),
              platform::testing::item(1501, u"ListBox", u"", 0),
              platform::testing::item(1502, u"ComboBox", u"", CBS_DROPDOWNLIST),
              platform::testing::item(1503, u"ListBox", u"", 0),
              platform::testing::item(1504, u"ComboBox", u"", CBS_DROPDOWN),
              platform::testing::item(1505, u"ListBox", u"", 0),
              platform::testing::item(1506, u"ListBox", u"", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS),
              platform::testing::item(1507, u"ListBox", u"", LBS_SORT),
              platform::testing::item(1508, u"ListBox", u"", 0),
              platform::testing::item(1509, u"ListBox", u"", 0)});
    // Reset after the page is opened, so only fills from the reload onwards are counted.
    g_fills = 0;
    g_fillAnswer = TRUE;
    Set(param_->working, 17, 1);
    Set(param_->working, 18, 1);
    Set(param_->working, 11, 25);
    Reload();
    NotifyAll(PSN_SETACTIVE);
  }
  // PSN_APPLY comes before the page closes because the page gives up its line images at that
  // notification.
  void TearDown() override {
    NotifyAll(PSN_APPLY);
    ClosePage();
    ModelSheet::TearDown();
  }
  // Sends a list box message, so it must not be used for a combo box row.
  LRESULT ItemData(const UiCtrlRow& row, LRESULT line) {
    return SendDlgItemMessageW(page(), static_cast<int>(row.controlId), LB_GETITEMDATA,
                               static_cast<WPARAM>(line), 0);
  }
  // A refresh round of `row` as the page makes it after a change of `cause`.
  LONG_PTR Refresh(const UiCtrlRow& row, const UiCtrlRow* cause) {
    // The row that caused the change decides between doing nothing, selecting again and making the
    // lines again, so it has to be recorded before the message is sent.
    UiMsgInfSetRecheck(&context_, 0, nullptr, cause);
    UiCtxSetMessage(&context_, static_cast<LONG>(UIM_REFRESH));
    const LONG_PTR answer = Send(row, UIM_REFRESH, 0, 0);
    // The message was put into the context by hand and is cleared by hand, so later calls in the
    // same test do not run as part of a refresh.
    UiCtxSetMessage(&context_, 0);
    return answer;
  }
  // The key goes in the low word, with caret position and list handle left at 0. The message goes
  // straight to the handler, so an answer of -1 is not followed by the list box's own key
  // processing.
  LONG_PTR Key(const UiCtrlRow& row, WORD key) { return Send(row, WM_VKEYTOITEM, key, 0); }
  // `combo` must match the control's class, since list and combo boxes use different message
  // numbers for the same question. An error count of -1 skips the loop and gives an empty result.
  std::vector<std::u16string> Lines(const UiCtrlRow& row, bool combo = false) {
    HWND control = GetDlgItem(page(), static_cast<int>(row.controlId));
    std::vector<std::u16string> lines;
    const LRESULT count = SendMessageW(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      // LB_GETTEXT and CB_GETLBTEXT take no buffer size, so lines in these tests must stay below
      // 64 characters. The longest expected one, "TrueType Fonts\tSubstitute Device Font", has 37.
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
  // Setting the selection by message raises no notification. A test that wants the handler to
  // react must send the matching command afterwards.
  void Select(const UiCtrlRow& row, LRESULT line, bool combo = false) {
    SendDlgItemMessageW(page(), static_cast<int>(row.controlId),
                        combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(line), 0);
  }
};

// In value order, so in an unsorted list with nothing left out line n holds value n + 1.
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
  // The third argument is the entry's index in the value list, not its value: index 1 is value 2,
  // "Download as Soft Font".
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
  EXPECT_EQ(Command(kFontList, LBN_SELCHANGE), 0);
  EXPECT_EQ(Get(param_->working, 17), 3);
  Select(kFontCombo, 1, true);
  EXPECT_EQ(Command(kFontCombo, CBN_SELENDOK), 0);
  EXPECT_EQ(Get(param_->working, 17), 2);
}

TEST_F(UiCtLcbxTest, KeysMoveTheSelection) {
  struct Case {
    const char* what;
    WORD key;
    LRESULT selected;
    // The value of item 17 in the working settings after the key, checked along with the selection
    // so that the two cannot drift apart.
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
    // -2 tells the list box that the key is fully handled. It is also the answer when the
    // selection could not move, so the control does not move it by itself.
    EXPECT_EQ(Key(kFontList, c.key), -2);
    EXPECT_EQ(Selected(kFontList), c.selected);
    EXPECT_EQ(Get(param_->working, 17), c.stored);
  }
  EXPECT_EQ(Key(kFontList, 65), -1);  // not a moving key: default processing
  // A combo box claims the key but moves nothing, which the unchanged value 3 confirms.
  EXPECT_EQ(Key(kFontCombo, 40), -2);
  EXPECT_EQ(Get(param_->working, 17), 3);
}

TEST_F(UiCtLcbxTest, SpaceTogglesTheValueOfAnOnOffList) {
  EXPECT_EQ(Lines(kCollateList), (std::vector<std::u16string>{u"On", u"Off"}));
  EXPECT_EQ(Selected(kCollateList), 0);
  EXPECT_EQ(Key(kCollateList, 32), -2);
  EXPECT_EQ(Get(param_->working, 18), 0);
  EXPECT_EQ(Key(kCollateList, 32), -2);
  EXPECT_EQ(Get(param_->working, 18), 1);
  // A selection toggles as well: the line picked is negated.
  Select(kCollateList, 0);
  EXPECT_EQ(Command(kCollateList, LBN_SELCHANGE), 0);
  EXPECT_EQ(Get(param_->working, 18), 0);
}

TEST_F(UiCtLcbxTest, DoubleClickStepsToTheNextSelectableValue) {
  Set(param_->working, 17, 3);
  Reload();
  // From the last value it wraps to the first.
  EXPECT_EQ(Command(kFontList, LBN_DBLCLK), 0);
  EXPECT_EQ(Get(param_->working, 17), 1);
  // A disabled value is stepped over.
  ASSERT_EQ(UiDocSetValueResultState(page(), 17, 1, kUiStateDisabled), 1);
  // Called directly to see the answer of the change protocol, which the command route above hides
  // behind 0. From value 1 the step passes the disabled value 2 and lands on 3.
  EXPECT_EQ(UiCtLcbxOnDblClk(&context_, &kFontList, &kValues, kUiLcbxList), kUiChangeMoved);
  EXPECT_EQ(Get(param_->working, 17), 3);
  Reload();
  // No other value selectable: nothing changes.
  ASSERT_EQ(UiDocSetValueResultState(page(), 17, 0, kUiStateDisabled), 1);
  // The state of entry 1 is set again after the reload, so the case does not depend on the earlier
  // setting surviving it.
  ASSERT_EQ(UiDocSetValueResultState(page(), 17, 1, kUiStateDisabled), 1);
  EXPECT_EQ(UiCtLcbxOnDblClk(&context_, &kFontList, &kValues, kUiLcbxList), 0);
  EXPECT_EQ(Get(param_->working, 17), 3);
  // Without the flag a double click does nothing.
  EXPECT_EQ(UiCtLcbxOnDblClk(&context_, &kCollateList, &kOnOff, kUiLcbxList), 0);
}

TEST_F(UiCtLcbxTest, ADoubleClickInAListOfSettingsStepsTheClickedItem) {
  Select(kKeptList, 1);
  EXPECT_EQ(Command(kKeptList, LBN_DBLCLK), 0);
  EXPECT_EQ(Get(param_->working, 17), 2);
  EXPECT_EQ(Lines(kKeptList)[1], u"TrueType Fonts\tDownload as Soft Font");
  EXPECT_EQ(Get(param_->working, 18), 1);
}

TEST_F(UiCtLcbxTest, ADropDownRefreshesTheStatesFirst) {
  // Entry 2 is not the current value, so the fill can leave its line out without touching the
  // selection.
  ASSERT_EQ(UiDocSetValueResultState(page(), 17, 2, kUiStateDisabled), 1);
  ASSERT_EQ(UiCtLcbxFill(&context_, &kFontCombo, &kValues, kUiLcbxCombo, TRUE), 1);
  ASSERT_EQ(Lines(kFontCombo, true).size(), 2u);
  EXPECT_EQ(Command(kFontCombo, CBN_DROPDOWN), 0);
  // The drop-down checks the values afresh, and the computed state replaces the one set by hand.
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
  // With both items hidden there is no line to make, and this text is string 391 of the test's
  // resources.
  EXPECT_EQ(Lines(kSettingList), (std::vector<std::u16string>{u"(No settings)"}));
}

TEST_F(UiCtLcbxTest, TheEditPartOfAComboBoxTakesNumbersWithinTheListsLimits) {
  HWND combo = GetDlgItem(page(), 1504);
  // The order matters: the first two entries, 25 and 400, serve as the limits for a typed number.
  EXPECT_EQ(Lines(kScaleRow, true),
            (std::vector<std::u16string>{u"Minimum", u"Maximum", u"Default"}));
  ASSERT_NE(UiCtEditGetKept(&context_, &kScaleRow), nullptr);
  // Kept for comparison, because the commit treats the list as a range for a moment and must put
  // its kind back.
  const WORD kind = UiDocFindValueList(page(), 11)->kind;
  // A number between the first two entries is taken although no entry
  // holds it; the list keeps its kind.
  SetWindowTextW(combo, u"150");
  // 150 lies between 25 and 400, so it is stored although no line offers it. The answer 0 lets the
  // caller go on.
  EXPECT_EQ(Send(kScaleRow, UIM_QUERY, 0, 0), 0);
  EXPECT_EQ(Get(param_->working, 11), 150);
  EXPECT_EQ(UiDocFindValueList(page(), 11)->kind, kind);
  // Outside: refused with the range message, the page stays.
  SetWindowTextW(combo, u"999");
  header_.code = PSN_KILLACTIVE;
  // 999 is above 400. The answer 1 to PSN_KILLACTIVE keeps the page active, and the stored 150 is
  // left alone.
  EXPECT_EQ(Send(kScaleRow, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header_)), 1);
  EXPECT_EQ(Get(param_->working, 11), 150);
  EXPECT_EQ(platform::UserAgent::instance().shown().size(), 1u);
  // A cancel button skips the check.
  UiCtxSetValue(&context_, kUiButtonCancel);
  SetWindowTextW(combo, u"999");
  // The same text that was refused above now passes unchecked, and the count of shown messages
  // stays at one.
  EXPECT_EQ(UiCtLcbxCheckEdit(&context_, UIM_QUERY, 0, &kScaleRow, &kScaleCombo, kUiLcbxCombo), 0);
  EXPECT_EQ(platform::UserAgent::instance().shown().size(), 1u);
}

TEST_F(UiCtLcbxTest, PageDownSelectsTheLastOfFiveLines) {
  for (LONG n = 0; n < 5; ++n) ASSERT_EQ(UiDocSetValueResultState(page(), 13, n, 0), 1);
  // 7 is the value of the first entry and 4 that of the last. Lines follow the order of the
  // entries, not the size of the values.
  Set(param_->working, 13, 7);
  Reload();
  ASSERT_EQ(UiCtLcbxFill(&context_, &kSourceList, &kValues, kUiLcbxList, TRUE), 1);
  ASSERT_EQ(Lines(kSourceList).size(), 5u);
  ASSERT_EQ(Selected(kSourceList), 0);
  EXPECT_EQ(Key(kSourceList, 38), -2);  // up on line 0
  EXPECT_EQ(Selected(kSourceList), 0);
  EXPECT_EQ(Get(param_->working, 13), 7);
  // With five lines the jump from 0 to 4 tells "select the last line" apart from a step of one or
  // two lines.
  EXPECT_EQ(Key(kSourceList, 34), -2);  // page down
  EXPECT_EQ(Selected(kSourceList), 4);
  EXPECT_EQ(Get(param_->working, 13), 4);
}

TEST_F(UiCtLcbxTest, LinesCarryTheImageOfTheirValue) {
  const LRESULT caution = reinterpret_cast<LRESULT>(UiCtLibGetBitmap(&context_, kUiBitmapCaution));
  const LRESULT refused = reinterpret_cast<LRESULT>(UiCtLibGetBitmap(&context_, kUiBitmapRefused));
  const LRESULT off = reinterpret_cast<LRESULT>(UiCtLibGetIcon(&context_, kUiIconOff));
  const LRESULT on = reinterpret_cast<LRESULT>(UiCtLibGetIcon(&context_, kUiIconOn));
  ASSERT_NE(caution, 0);
  ASSERT_NE(refused, 0);
  ASSERT_NE(off, 0);
  ASSERT_NE(on, 0);
  // State images: 2, 10 and 11 the caution mark, 3 and 5 the refusal mark.
  struct Case {
    LONG state;
    LRESULT image;
  };
  // States 1 and 6 are missing here because such values get no line. States 0 and 4 are listed but
  // carry no image.
  const Case cases[] = {{0, 0},       {2, caution}, {10, caution}, {11, caution},
                        {3, refused}, {5, refused}, {4, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    ASSERT_EQ(UiDocSetValueResultState(page(), 17, 1, c.state), 1);
    // Even without a rebuild the fill stores the images again, while the lines themselves stay as
    // they are.
    ASSERT_EQ(UiCtLcbxFill(&context_, &kMarkedList, &kMarked, kUiLcbxList, FALSE), 1);
    ASSERT_EQ(Lines(kMarkedList), kAllFonts);
    EXPECT_EQ(ItemData(kMarkedList, 1), c.image);
    EXPECT_EQ(ItemData(kMarkedList, 0), 0);
  }
  // On/off lists: the icon of each line's value; a list of settings the
  // icon of each item's current value.
  EXPECT_EQ(ItemData(kCollateList, 0), on);
  EXPECT_EQ(ItemData(kCollateList, 1), off);
  EXPECT_EQ(ItemData(kSettingList, 0), on);
  Set(param_->working, 18, 0);
  Reload();
  ASSERT_EQ(UiCtLcbxFill(&context_, &kSettingList, &kItems, kUiLcbxList, TRUE), 1);
  EXPECT_EQ(ItemData(kSettingList, 0), off);
  // A plain list has none.
  EXPECT_EQ(ItemData(kFontList, 0), 0);
  // The images go with the page.
  NotifyAll(PSN_APPLY);
  // After PSN_APPLY the page no longer hands out images, so the handles fetched at the start of
  // the test must not be used beyond this point.
  EXPECT_EQ(UiCtLibGetBitmap(&context_, kUiBitmapCaution), nullptr);
  EXPECT_EQ(UiCtLibGetIcon(&context_, kUiIconOn), nullptr);
}

TEST_F(UiCtLcbxTest, OwnerDrawnLinesShowTheirImageTextAndState) {
  ASSERT_EQ(UiDocSetValueResultState(page(), 17, 0, 2), 1);
  ASSERT_EQ(UiCtLcbxFill(&context_, &kMarkedList, &kMarked, kUiLcbxList, FALSE), 1);
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  // 32 bits per pixel keep the colours exact for the comparisons with GetPixel. The size equals
  // the line's rectangle.
  HBITMAP target = CreateBitmap(160, 15, 1, 32, nullptr);
  ASSERT_NE(target, nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  const auto draw = [&](UINT action, UINT state, LRESULT data) {
    DRAWITEMSTRUCT d{};
    d.CtlType = 2;
    d.CtlID = kMarkedList.controlId;
    d.itemID = 0;
    d.itemAction = action;
    d.itemState = state;
    d.hwndItem = GetDlgItem(page(), 1506);
    d.hDC = dc;
    d.rcItem = RECT{0, 0, 160, 15};
    d.itemData = static_cast<ULONG_PTR>(data);
    return Send(kMarkedList, WM_DRAWITEM, kMarkedList.controlId, reinterpret_cast<LPARAM>(&d));
  };
  // Counts pixels of exactly this colour in columns `from` up to but not including `to`, over all
  // 15 rows.
  const auto inked = [&](COLORREF colour, int from, int to) {
    int n = 0;
    for (int x = from; x < to; ++x) {
      for (int y = 0; y < 15; ++y) n += GetPixel(dc, x, y) == colour ? 1 : 0;
    }
    return n;
  };
  // Selected: highlight behind, the caution mark at the left edge (its
  // yellow in the middle of the line), the text after the indent.
  EXPECT_EQ(draw(ODA_DRAWENTIRE, ODS_SELECTED, ItemData(kMarkedList, 0)), 1);
  EXPECT_EQ(GetPixel(dc, 150, 0), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(GetPixel(dc, 5, 10), RGB(255, 204, 0));
  EXPECT_GT(inked(GetSysColor(COLOR_HIGHLIGHTTEXT), 19, 150), 0);
  // Columns 16 to 18 must stay free of text, which shows that it starts only after the image's
  // indent.
  EXPECT_EQ(inked(GetSysColor(COLOR_HIGHLIGHTTEXT), 16, 19), 0);
  // Disabled: grey text on the window colour; a handle that is not one of
  // the page's images draws none.
  EXPECT_EQ(draw(ODA_DRAWENTIRE, ODS_DISABLED, 0x1234), 1);
  EXPECT_EQ(GetPixel(dc, 150, 0), GetSysColor(COLOR_WINDOW));
  // The point that was yellow before now has the window colour, so the line's background was
  // painted again and no image drawn over it.
  EXPECT_EQ(GetPixel(dc, 5, 10), GetSysColor(COLOR_WINDOW));
  EXPECT_GT(inked(GetSysColor(COLOR_GRAYTEXT), 19, 150), 0);
  // Only whole lines and selections are drawn.
  EXPECT_EQ(draw(0x4, 0, 0), 0);  // focus
  // The bitmap has to leave the device context first, since a bitmap that is still selected cannot
  // be deleted.
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
}

TEST_F(UiCtLcbxTest, ASortedListSelectsByText) {
  EXPECT_EQ(Lines(kSortedList),
            (std::vector<std::u16string>{u"Download as Soft Font", u"Print as Graphics",
                                         u"Substitute Device Font"}));
  EXPECT_EQ(Selected(kSortedList), 1);
  Select(kSortedList, 0);
  EXPECT_EQ(Command(kSortedList, LBN_SELCHANGE), 0);
  EXPECT_EQ(Get(param_->working, 17), 2);
  EXPECT_EQ(Selected(kSortedList), 0);
}

TEST_F(UiCtLcbxTest, AFillCallbackMakesTheLines) {
  EXPECT_EQ(Lines(kCalledList), (std::vector<std::u16string>{u"made by the callback"}));
  // How many fills the set-up causes is left open; the check further down needs only the
  // difference.
  const int fills = g_fills;
  EXPECT_GE(fills, 1);
  g_fillAnswer = FALSE;
  // The callback's FALSE becomes the fill's own answer of 0.
  EXPECT_EQ(UiCtLcbxFill(&context_, &kCalledList, &kCalled, kUiLcbxList, TRUE), 0);
  EXPECT_EQ(g_fills, fills + 1);
}

TEST_F(UiCtLcbxTest, ARefreshRebuildsOnlyForAnotherControlsChange) {
  // Leaves a trace for the test to read: a list made again has two lines, an untouched one still
  // has three.
  ASSERT_EQ(UiDocSetValueResultState(page(), 17, 1, kUiStateDisabled), 1);
  // No row named: nothing happens.
  EXPECT_EQ(Refresh(kFontCombo, nullptr), 0);
  EXPECT_EQ(Lines(kFontCombo, true).size(), 3u);
  // The combo box's own change: its lines stay.
  EXPECT_EQ(Refresh(kFontCombo, &kFontCombo), 1);
  EXPECT_EQ(Lines(kFontCombo, true).size(), 3u);
  // Another control's change: the lines are made again.
  EXPECT_EQ(Refresh(kFontCombo, &kFontList), 1);
  EXPECT_EQ(Lines(kFontCombo, true).size(), 2u);
}

TEST_F(UiCtLcbxTest, AListOfSettingsKeptAtARefreshRemakesOnlyChangedLines) {
  EXPECT_EQ(Lines(kKeptList),
            (std::vector<std::u16string>{u"Collate\tOn", u"TrueType Fonts\tPrint as Graphics",
                                         u"Scale\t25"}));
  HWND list = GetDlgItem(page(), 1509);
  // Marks each line with its own item data. A line made again loses its mark, which shows the
  // difference even where the text comes out the same.
  for (WPARAM line = 0; line < 3; ++line) SendMessageW(list, LB_SETITEMDATA, line, 0x700 + line);
  // The font list changes item 17: its line and the current item's are
  // made again in place, the scale line stays as it was.
  Select(kFontList, 2);
  EXPECT_EQ(Command(kFontList, LBN_SELCHANGE), 0);
  EXPECT_EQ(Lines(kKeptList),
            (std::vector<std::u16string>{u"Collate\tOn", u"TrueType Fonts\tSubstitute Device Font",
                                         u"Scale\t25"}));
  // The text "Collate\tOn" did not change, so only the lost mark shows that this line was made
  // again.
  EXPECT_NE(ItemData(kKeptList, 0), 0x700);
  EXPECT_NE(ItemData(kKeptList, 1), 0x701);
  EXPECT_EQ(ItemData(kKeptList, 2), 0x702);
  EXPECT_EQ(Selected(kKeptList), 0);
  // Once the lines are no longer one per item, the list is made afresh.
  ASSERT_EQ(UiDocSetListState(page(), 11, kUiStateHidden), 1);
  // Hiding item 11 leaves two items against three lines. Replacing lines in place would no longer
  // match them up.
  EXPECT_EQ(Refresh(kKeptList, &kFontList), 1);
  EXPECT_EQ(Lines(kKeptList).size(), 2u);
  // Down to no item and back to one: the line of string 391 gives way.
  ASSERT_EQ(UiDocSetListState(page(), 17, kUiStateHidden), 1);
  ASSERT_EQ(UiDocSetListState(page(), 18, kUiStateHidden), 1);
  EXPECT_EQ(Refresh(kKeptList, &kFontList), 1);
  EXPECT_EQ(Lines(kKeptList), (std::vector<std::u16string>{u"(No settings)"}));
  ASSERT_EQ(UiDocSetListState(page(), 17, kUiStateNormal), 1);
  // One line and one item again, so the counts agree although the line is not the item's.
  // Comparing counts alone would keep "(No settings)".
  EXPECT_EQ(Refresh(kKeptList, &kFontList), 1);
  EXPECT_EQ(Lines(kKeptList),
            (std::vector<std::u16string>{u"TrueType Fonts\tSubstitute Device Font"}));
}

TEST(UiCtLcbxNames, NotesAreCutAtTheLastLineBreak) {
  struct Case {
    const char16_t* name;
    const char16_t* text;  // null: the name has no note
  };
  // Only the part after the last break is cut: "A\nB\nC" gives "A\nB", so a name may itself span
  // several lines.
  const Case cases[] = {{u"Plain", nullptr}, {u"Text\nNote", u"Text"}, {u"A\nB\nC", u"A\nB"}};
  for (const Case& c : cases) {
    WCHAR* text = UiCtLcbxCutNote(c.name);
    if (c.text == nullptr) {
      EXPECT_EQ(text, nullptr);
    } else {
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(std::u16string(text), c.text);
      // The cut text is a new allocation owned by the caller. A null result, for a name without a
      // line break, leaves nothing to free.
      PSMEM_FREE(text);
    }
  }
  EXPECT_EQ(kUiLcbxMessages[kUiLcbxList].getText, LB_GETTEXT);
  EXPECT_EQ(kUiLcbxMessages[kUiLcbxCombo].getText, CB_GETLBTEXT);
  // Combo boxes have no message for tab stops, and 0 in the table marks that.
  EXPECT_EQ(kUiLcbxMessages[kUiLcbxCombo].setTabStops, 0u);
}

}  // namespace
