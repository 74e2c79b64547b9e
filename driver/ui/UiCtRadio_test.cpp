/*
 * Drives the radio, scroll-bar and trackbar rows of one control table against a sample page with
 * real window controls. Each test puts a value in the working settings or moves a control, sends
 * the row a message, and then reads back the control or the stored value. The three buttons share
 * item 17, while the scroll bars and the trackbar share item 1825, so a move of one bar changes
 * the value the others show at their next refresh. A value written straight into the settings
 * reaches the controls only after Reload and a refresh or page activation.
 */
#include "driver/ui/UiCtRadio.h"

#include <gtest/gtest.h>

#include "driver/settings/defaults/DdmDescriptors.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiMessages.h"
#include "driver/ui/testing/UiTestModelRows.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/window.h"

namespace {

constexpr WORD kBoth = kUiCheckEveryValue | kUiCheckCurrentValue;
// Item 17 of the sample model: values 1, 2, 3; item 1825 a range from -10
// to 10.
constexpr UiCtrlItemRef kFonts[] = {{17, kBoth}};
constexpr UiCtrlItemRef kScale[] = {{1825, kBoth}};
constexpr LONG kButtons[] = {1700, 1701, 1702};
constexpr UiRadioSpec kGroup = {3, kButtons};
constexpr UiScrollSpec kForward = {1, 5};
constexpr UiScrollSpec kBackward = {0, 5};
// The scale flag is 0, so trackbar positions are the item's values themselves, negative ones
// included.
constexpr UiTrackSpec kTrack = {4, 2, 0};

constexpr UiCtrlRow Row(DWORD id, const UiCtrlItemRef* items, std::int16_t type, const void* spec) {
  return UiCtrlRow{id, 1, items, type, nullptr, spec, kUiNoControl, kUiNoControl, nullptr};
}
// The order matters: the references below pick rows by index, and the radio test finds a button's
// row as its id minus 1700.
constexpr UiCtrlRow kRows[] = {
    Row(1700, kFonts, UICT_RADIO_GROUP, &kGroup),  Row(1701, kFonts, UICT_RADIO_GROUP, &kGroup),
    Row(1702, kFonts, UICT_RADIO_GROUP, &kGroup),  Row(1710, kScale, UICT_SCROLL_BAR, &kForward),
    Row(5350, kScale, UICT_SCROLL_BAR, &kForward), Row(1711, kScale, UICT_SCROLL_BAR, &kBackward),
    Row(1720, kScale, UICT_TRACKBAR, &kTrack),
};
// The row count is written by hand and must match kRows.
constexpr UiCtrlTable kTable = {kRows, 7, 1000, nullptr, 0};
const UiCtrlRow& kBar = kRows[3];
const UiCtrlRow& kReversed = kRows[4];
const UiCtrlRow& kBackwardBar = kRows[5];
const UiCtrlRow& kTrackbar = kRows[6];

class UiCtRadioTest : public ui_test::ModelRows {
 protected:
  void SetUp() override {
    ModelSheet::SetUp();
    using platform::testing::item;
    OpenPage(&kTable, {item(1700, u"Button", u"Graphics", BS_AUTORADIOBUTTON),
                       item(1701, u"Button", u"Soft font", BS_AUTORADIOBUTTON),
                       item(1702, u"Button", u"Device font", BS_AUTORADIOBUTTON),
                       item(1710, u"ScrollBar", u"", 0), item(5350, u"ScrollBar", u"", 0),
                       item(1711, u"ScrollBar", u"", 0), item(1720, u"msctls_trackbar32", u"", 0)});
    // Values go in before Reload, and the activation notice comes last because it makes the rows
    // set up and show what was loaded.
    Set(param_->working, 1825, 3);
    Set(param_->working, 17, 2);
    Reload();
    NotifyAll(PSN_SETACTIVE);
  }
  void TearDown() override {
    ClosePage();
    ModelSheet::TearDown();
  }
  // Item 1825 is a signed 32-bit value.
  LONG Darkness() { return static_cast<LONG>(Get(param_->working, 1825)); }
  LRESULT Position(int id) { return SendMessageW(Control(id), SBM_GETPOS, 0, 0); }
  // Builds the message a scroll bar sends its parent: the code in the low word, the thumb position
  // in the high word and the bar's own handle in lParam. The answer is the row handler's.
  LONG_PTR Scroll(const UiCtrlRow& row, WORD code, WORD thumb = 0) {
    return Send(row, WM_HSCROLL, MAKEWPARAM(code, thumb),
                reinterpret_cast<LPARAM>(Control(static_cast<int>(row.controlId))));
  }
  LRESULT Checked(int id) { return SendMessageW(Control(id), BM_GETCHECK, 0, 0); }
};

TEST_F(UiCtRadioTest, ScrollBarShiftsANegativeRangeToZero) {
  int low = -1, high = -1;
  GetScrollRange(Control(1710), SB_CTL, &low, &high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 20);
  // The position is the value less the lower limit: 3 - (-10) = 13.
  EXPECT_EQ(Position(1710), 13);  // value 3
  // A thumb at 5 sets -5, and the bar shows it at the next refresh.
  EXPECT_EQ(Scroll(kBar, SB_THUMBPOSITION, 5), 0);
  // The way back adds the lower limit: 5 + (-10) = -5.
  EXPECT_EQ(Darkness(), -5);
  Send(kBar, UIM_REFRESH, 0, 0);
  EXPECT_EQ(Position(1710), 5);
}

TEST_F(UiCtRadioTest, ScrollCodesMoveTheValueWithinTheLimits) {
  struct Case {
    const char* what;
    const UiCtrlRow* row;
    WORD code;
    WORD thumb;
    LONGLONG from, to;
    LONG_PTR answer;
  };
  // With limits -10 and 10 and a page step of 5, a page down from 8 would reach 13 and is held at
  // 10, and a page up from -7 would reach -12 and is held at -10. On the reversed bar the value is
  // the upper limit less the thumb, so thumb 20 gives 10 - 20 = -10.
  const Case cases[] = {
      {"line down adds one", &kBar, SB_LINEDOWN, 0, 3, 4, 0},
      {"line up takes one", &kBar, SB_LINEUP, 0, 3, 2, 0},
      {"page down adds the page step", &kBar, SB_PAGEDOWN, 0, 3, 8, 0},
      {"page down stops at the upper limit", &kBar, SB_PAGEDOWN, 0, 8, 10, 0},
      {"page up stops at the lower limit", &kBar, SB_PAGEUP, 0, -7, -10, 0},
      {"bottom is the upper limit", &kBar, SB_BOTTOM, 0, 3, 10, 0},
      {"top is the lower limit", &kBar, SB_TOP, 0, 3, -10, 0},
      {"the end of a scroll is not the bar's", &kBar, SB_ENDSCROLL, 0, 3, 3, 1},
      {"direction 0: line down takes one", &kBackwardBar, SB_LINEDOWN, 0, 3, 2, 0},
      {"direction 0: top is the upper limit", &kBackwardBar, SB_TOP, 0, 3, 10, 0},
      {"the reversed bar: thumb 0 is the upper limit", &kReversed, SB_THUMBTRACK, 0, 3, 10, 0},
      {"the reversed bar: thumb 20 is the lower limit", &kReversed, SB_THUMBTRACK, 20, 3, -10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case sets its own starting value, because the case before it has moved the shared item.
    Set(param_->working, 1825, c.from);
    Reload();
    EXPECT_EQ(Scroll(*c.row, c.code, c.thumb), c.answer);
    EXPECT_EQ(Darkness(), c.to);
  }
}

TEST_F(UiCtRadioTest, ReversedScrollBarShowsTheUpperLimitAtZero) {
  struct Case {
    LONGLONG value;
    LRESULT position;
  };
  // The position is the upper limit less the value: 10 - 3 = 7, and 10 - (-10) = 20.
  for (const Case& c : {Case{10, 0}, Case{-10, 20}, Case{3, 7}}) {
    SCOPED_TRACE(c.value);
    Set(param_->working, 1825, c.value);
    Reload();
    Send(kReversed, UIM_REFRESH, 0, 0);
    EXPECT_EQ(Position(5350), c.position);
  }
}

// The value changes to -3, which an enabled bar would show at 7. The row still answers 1, since a
// value and limits exist and only the move is skipped.
TEST_F(UiCtRadioTest, DisabledOrHiddenBarsKeepTheirPosition) {
  const LRESULT before = Position(1710);
  for (WORD state : {kUiStateDisabled, kUiStateHidden}) {
    SCOPED_TRACE(state);
    Set(param_->working, 1825, -3);
    Reload();
    ASSERT_EQ(UiDocSetListState(page(), 1825, state), 1);
    EXPECT_EQ(UiCtScrollShow(&context_, &kBar), 1);
    EXPECT_EQ(Position(1710), before);
  }
}

TEST_F(UiCtRadioTest, RadioButtonsFollowTheValueAndItsStates) {
  // Value 2 is entry 1: only its button is checked.
  for (int id : {1700, 1701, 1702}) Send(kRows[id - 1700], UIM_REFRESH, 0, 0);
  EXPECT_EQ(Checked(1700), BST_UNCHECKED);
  EXPECT_EQ(Checked(1701), BST_CHECKED);
  EXPECT_EQ(Checked(1702), BST_UNCHECKED);
  struct Case {
    const char* what;
    WORD state;
    bool visible, enabled;
  };
  const Case cases[] = {
      {"state 6 hides the button", kUiStateHidden, false, false},
      {"state 1 disables it", kUiStateDisabled, true, false},
      {"state 2 leaves it enabled", 2, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Shown and enabled again before each case, so that the hiding done by the first case cannot
    // decide the result of the next.
    ShowWindow(Control(1702), SW_SHOW);
    EnableWindow(Control(1702), TRUE);
    // The 2 is a place in the list counted from 0, so it means value 3 and button 1702, not value
    // 2.
    ASSERT_EQ(UiDocSetValueResultState(page(), 17, 2, c.state), 1);
    // The refresh goes to the row of button 1700, yet the state of 1702 must follow: one row
    // applies the value states to the whole group.
    Send(kRows[0], UIM_REFRESH, 0, 0);
    EXPECT_EQ(IsWindowVisible(Control(1702)) != FALSE, c.visible);
    EXPECT_EQ(IsWindowEnabled(Control(1702)) != FALSE, c.enabled);
  }
}

TEST_F(UiCtRadioTest, ACheckedButtonOffersItsValue) {
  // BM_SETCHECK only changes the mark and sends no click to the parent, so the click is sent by
  // hand.
  SendMessageW(Control(1700), BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(Command(kRows[0], BN_CLICKED), 0);
  EXPECT_EQ(Get(param_->working, 17), 1);
  // A cleared button offers nothing.
  SendMessageW(Control(1702), BM_SETCHECK, BST_UNCHECKED, 0);
  EXPECT_EQ(Command(kRows[2], BN_CLICKED), 0);
  EXPECT_EQ(Get(param_->working, 17), 1);
}

TEST_F(UiCtRadioTest, TrackbarShowsAndTakesTheValue) {
  EXPECT_EQ(SendMessageW(Control(1720), TBM_GETRANGEMIN, 0, 0), -10);
  EXPECT_EQ(SendMessageW(Control(1720), TBM_GETRANGEMAX, 0, 0), 10);
  EXPECT_EQ(SendMessageW(Control(1720), TBM_GETPOS, 0, 0), 3);
  // TBM_SETPOS does not notify the parent, so the scroll message follows by hand. Its high word is
  // 0, so the result -4 shows that the handler asks the control for its position.
  SendMessageW(Control(1720), TBM_SETPOS, TRUE, -4);
  EXPECT_EQ(Send(kTrackbar, WM_HSCROLL, TB_THUMBTRACK, reinterpret_cast<LPARAM>(Control(1720))), 0);
  EXPECT_EQ(Darkness(), -4);
  // A page code is answered with 1, as one the trackbar row does not take.
  EXPECT_EQ(Send(kTrackbar, WM_HSCROLL, TB_PAGEUP, reinterpret_cast<LPARAM>(Control(1720))), 1);
}

}  // namespace
