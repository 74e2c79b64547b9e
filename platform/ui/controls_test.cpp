#include "platform/ui/controls.h"

#include <gtest/gtest.h>

#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/testing/dialog_module.h"
#include "platform/ui/user_agent.h"

namespace {

using platform::AgentStep;
using platform::UserAgent;
using platform::testing::dialog;
using platform::testing::item;
using platform::testing::MessageLog;
using platform::testing::recording_proc;

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UserAgent::instance().reset();
    UserAgent::instance().set_echo(false);
  }
  void TearDown() override {
    platform::testing::set_early_log(nullptr);
    if (IsWindow(dlg_)) DestroyWindow(dlg_);
    UserAgent::instance().reset();
  }
  HWND Make(std::initializer_list<platform::DialogItem> items) {
    platform::testing::set_early_log(&log_);
    dlg_ = platform::create_dialog(nullptr, dialog(u"Controls", items), nullptr, recording_proc,
                                   reinterpret_cast<LPARAM>(&log_), 0, false);
    return dlg_;
  }
  HWND dlg_ = nullptr;
  MessageLog log_;
};

// The list messages the UI takes from a two-column table, by kind.
enum Purpose {
  kAdd,
  kInsert,
  kDelete,
  kSetData,
  kGetData,
  kTextLen,
  kSelect,
  kFind,
  kFindExact,
  kSetCur,
  kGetCur,
  kCount
};
constexpr UINT kCodes[][2] = {{LB_ADDSTRING, CB_ADDSTRING},
                              {LB_INSERTSTRING, CB_INSERTSTRING},
                              {LB_DELETESTRING, CB_DELETESTRING},
                              {LB_SETITEMDATA, CB_SETITEMDATA},
                              {LB_GETITEMDATA, CB_GETITEMDATA},
                              {LB_GETTEXTLEN, CB_GETLBTEXTLEN},
                              {LB_SELECTSTRING, CB_SELECTSTRING},
                              {LB_FINDSTRING, CB_FINDSTRING},
                              {LB_FINDSTRINGEXACT, CB_FINDSTRINGEXACT},
                              {LB_SETCURSEL, CB_SETCURSEL},
                              {LB_GETCURSEL, CB_GETCURSEL},
                              {LB_GETCOUNT, CB_GETCOUNT}};

TEST_F(ControlsTest, ListAndComboSemanticsAsOneTable) {
  ASSERT_NE(
      Make({item(1, u"ListBox", u"", LBS_SORT | LBS_NOTIFY | WS_TABSTOP, 0, 0, 80, 16),
            item(2, u"ComboBox", u"", CBS_DROPDOWNLIST | CBS_SORT | WS_TABSTOP, 0, 20, 80, 60)}),
      nullptr);
  struct Op {
    const char* what;
    Purpose purpose;
    int wparam;
    const char16_t* text;  // or the data for kSetData
    LRESULT want;
  };
  const Op ops[] = {
      {"add", kAdd, 0, u"banana", 0},
      {"sorted before", kAdd, 0, u"Apple", 0},
      {"sorted after", kAdd, 0, u"cherry", 2},
      {"sorted without case", kAdd, 0, u"apricot", 1},
      {"insert keeps its place", kInsert, 1, u"zzz", 1},
      {"insert past the end", kInsert, 9, u"x", -1},
      {"delete answers the count", kDelete, 1, nullptr, 4},
      {"delete a missing line", kDelete, 7, nullptr, -1},
      {"item data", kSetData, 2, reinterpret_cast<const char16_t*>(77), 0},
      {"item data back", kGetData, 2, nullptr, 77},
      {"item data of a missing line", kGetData, 9, nullptr, -1},
      {"text length", kTextLen, 3, nullptr, 6},
      {"text length of a missing line", kTextLen, 5, nullptr, -1},
      {"select by prefix without case", kSelect, -1, u"AP", 0},
      {"current", kGetCur, 0, nullptr, 0},
      {"prefix search starts after wparam", kSelect, 0, u"ap", 1},
      {"and wraps", kSelect, 1, u"ap", 0},
      {"no match", kSelect, -1, u"kiwi", -1},
      {"find leaves the selection", kFind, -1, u"BAN", 2},
      {"current kept", kGetCur, 0, nullptr, 0},
      {"exact is whole", kFindExact, -1, u"banan", -1},
      {"exact without case", kFindExact, -1, u"BANANA", 2},
      {"select a missing line", kSetCur, 9, nullptr, -1},
      {"selection kept", kGetCur, 0, nullptr, 0},
      {"clear the selection", kSetCur, -1, nullptr, -1},
      {"no selection", kGetCur, 0, nullptr, -1},
      {"count", kCount, 0, nullptr, 4},
  };
  for (int kind = 0; kind < 2; ++kind) {
    HWND control = GetDlgItem(dlg_, kind + 1);
    for (const Op& op : ops) {
      SCOPED_TRACE(std::string(kind == 0 ? "list box: " : "combo box: ") + op.what);
      EXPECT_EQ(SendMessageW(control, kCodes[op.purpose][kind], static_cast<WPARAM>(op.wparam),
                             reinterpret_cast<LPARAM>(op.text)),
                op.want);
    }
    EXPECT_EQ(platform::detail::control_lines(control),
              (std::vector<std::u16string>{u"Apple", u"apricot", u"banana", u"cherry"}));
  }
  // Texts are copied whole (the caller sizes the buffer by the length).
  WCHAR text[16];
  EXPECT_EQ(SendDlgItemMessageW(dlg_, 1, LB_GETTEXT, 3, reinterpret_cast<LPARAM>(text)), 6);
  EXPECT_EQ(std::u16string(text), u"cherry");
  EXPECT_EQ(SendDlgItemMessageW(dlg_, 2, CB_GETLBTEXT, 7, reinterpret_cast<LPARAM>(text)), CB_ERR);
  // The top line: the list shows two lines of 13 pixels.
  HWND list = GetDlgItem(dlg_, 1);
  EXPECT_EQ(SendMessageW(list, LB_SETTOPINDEX, 3, 0), 0);
  EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 2);  // as far as the last page allows
  EXPECT_EQ(SendMessageW(list, LB_SETTOPINDEX, 9, 0), LB_ERR);
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 0);  // the selection is scrolled into view
  // A drop-down list's text is its selected line.
  SendDlgItemMessageW(dlg_, 2, CB_SETCURSEL, 3, 0);
  EXPECT_EQ(GetWindowTextLengthW(GetDlgItem(dlg_, 2)), 6);
  EXPECT_EQ(SetWindowTextW(GetDlgItem(dlg_, 2), u"BANANA"), TRUE);
  EXPECT_EQ(SendDlgItemMessageW(dlg_, 2, CB_GETCURSEL, 0, 0), 2);
}

TEST_F(ControlsTest, OwnerDrawnLinesAreMeasuredAndDrawn) {
  ASSERT_NE(Make({item(5, u"ListBox", u"", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY, 0, 0,
                       80, 40)}),
            nullptr);
  HWND list = GetDlgItem(dlg_, 5);
  EXPECT_EQ(log_, (MessageLog{"MEASURE 5", "INIT 1"}));  // measured when made, before WM_INITDIALOG
  EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), 15);
  for (const char16_t* t : {u"one", u"two", u"three", u"four", u"five"})
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  log_.clear();
  UpdateWindow(list);  // 65 pixels high: four whole lines
  EXPECT_EQ(log_, (MessageLog{"DRAW 5 0 1 0", "DRAW 5 1 1 15", "DRAW 5 2 1 30", "DRAW 5 3 1 45"}));
  log_.clear();
  SendMessageW(list, LB_SETCURSEL, 1, 0);
  EXPECT_EQ(log_, (MessageLog{"DRAW 5 1 2 15"}));
}

INT_PTR KeyProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_VKEYTOITEM) {
    recording_proc(dialog, WM_USER + 7, LOWORD(wparam), 0);
    if (LOWORD(wparam) == VK_SPACE) return -2;  // handled: no default action
    if (LOWORD(wparam) == VK_HOME) return 3;    // act on line 3
    return -1;
  }
  return recording_proc(dialog, message, wparam, lparam);
}

TEST_F(ControlsTest, ListKeysGoThroughVKeyToItem) {
  platform::DialogTemplate d = dialog(
      u"Keys",
      {item(7, u"ListBox", u"", LBS_NOTIFY | LBS_WANTKEYBOARDINPUT | WS_TABSTOP, 0, 0, 80, 60)});
  dlg_ = platform::create_dialog(nullptr, d, nullptr, KeyProc, reinterpret_cast<LPARAM>(&log_), 0,
                                 false);
  ASSERT_NE(dlg_, nullptr);
  HWND list = GetDlgItem(dlg_, 7);
  for (const char16_t* t : {u"a", u"b", u"c", u"d", u"e"})
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  log_.clear();
  struct Case {
    UINT key;
    LRESULT current;
    MessageLog log;
  } cases[] = {
      {VK_DOWN, 0, {"POSTED 40", "COMMAND 7 1"}},
      {VK_SPACE, 0, {"POSTED 32"}},
      {VK_NEXT, 4, {"POSTED 34", "COMMAND 7 1"}},
      {VK_DOWN, 4, {"POSTED 40"}},  // past the end: nothing changes
      {VK_HOME, 3, {"POSTED 36", "COMMAND 7 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    log_.clear();
    platform::dialog_key(dlg_, c.key);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), c.current);
    EXPECT_EQ(log_, c.log);
  }
}

TEST_F(ControlsTest, UserActionsMakeTheirNotifications) {
  ASSERT_NE(Make({item(1, u"ListBox", u"", LBS_NOTIFY | WS_TABSTOP, 0, 0, 80, 40),
                  item(2, u"ComboBox", u"", CBS_DROPDOWNLIST | WS_TABSTOP, 0, 50, 80, 60),
                  item(3, u"ComboBox", u"", CBS_DROPDOWN | WS_TABSTOP, 0, 70, 80, 60),
                  item(4, u"Edit", u"", WS_TABSTOP, 90, 0, 40, 12),
                  item(5, u"msctls_updown32", u"", UDS_SETBUDDYINT | UDS_AUTOBUDDY, 130, 0, 10, 12),
                  item(6, u"msctls_trackbar32", u"", WS_TABSTOP, 90, 20, 80, 12),
                  item(8, u"ScrollBar", u"", SBS_HORZ, 90, 40, 80, 10)}),
            nullptr);
  for (int id : {1, 2, 3})
    for (const char16_t* t : {u"red", u"green", u"blue"})
      SendDlgItemMessageW(dlg_, id, id == 1 ? LB_ADDSTRING : CB_ADDSTRING, 0,
                          reinterpret_cast<LPARAM>(t));
  SendDlgItemMessageW(dlg_, 5, UDM_SETRANGE, 0, MAKELPARAM(5, 0));  // upper in the low word
  SendDlgItemMessageW(dlg_, 5, UDM_SETPOS, 0, 4);
  SendDlgItemMessageW(dlg_, 6, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
  SendDlgItemMessageW(dlg_, 6, TBM_SETPAGESIZE, 0, 10);
  SetScrollRange(GetDlgItem(dlg_, 8), SB_CTL, -10, 10, FALSE);
  std::string script = R"(dialog "Controls"
    choose 1 "GREEN"      # by text, without case
    dblclick 1 #2
    choose 2 #2
    type 3 "ab"
    choose 3 "red"
    spin 5 2
    track 6 35
    track 6 PAGEDOWN
    scroll 8 LINEDOWN
    scroll 8 THUMB 5
    key 4 TAB
  end)";
  std::string error;
  ASSERT_TRUE(UserAgent::instance().load_script(script, &error)) << error;
  log_.clear();
  UserAgent::instance().run_dialog(dlg_);
  const MessageLog want = {
      "COMMAND 1 1",                 // LBN_SELCHANGE
      "COMMAND 1 1", "COMMAND 1 2",  // the next line, then LBN_DBLCLK
      "COMMAND 1 5",                 // LBN_KILLFOCUS as the combo box takes the focus
      "COMMAND 2 3", "COMMAND 2 7",
      "COMMAND 2 1",                 // CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE,
      "COMMAND 2 9", "COMMAND 2 8",  // CBN_SELENDOK, CBN_CLOSEUP
      "COMMAND 2 4", "COMMAND 3 3",  // the focus moves to the edit part
      "COMMAND 3 6", "COMMAND 3 5", "COMMAND 3 6", "COMMAND 3 5",  // CBN_EDITUPDATE,
                                                                   // CBN_EDITCHANGE
      "COMMAND 3 7", "COMMAND 3 1", "COMMAND 3 9", "COMMAND 3 8", "NOTIFY 5 -722", "COMMAND 4 1024",
      "COMMAND 4 768",                   // UDN_DELTAPOS, the buddy's new text,
      "VSCROLL 4 5 5", "VSCROLL 8 5 5",  // SB_THUMBPOSITION 5, SB_ENDSCROLL
      "NOTIFY 5 -722", "COMMAND 4 1024",
      "COMMAND 4 768",  // at the upper limit it stays
      "VSCROLL 4 5 5", "VSCROLL 8 5 5", "HSCROLL 5 35 6", "HSCROLL 4 35 6",
      "HSCROLL 8 35 6",                    // TB_THUMBTRACK, TB_THUMBPOSITION, TB_ENDTRACK
      "HSCROLL 3 45 6", "HSCROLL 8 45 6",  // TB_PAGEDOWN
      "HSCROLL 1 0 8", "HSCROLL 8 0 8",    // SB_LINEDOWN, SB_ENDSCROLL
      "HSCROLL 5 5 8", "HSCROLL 4 5 8",
      "HSCROLL 8 0 8",                 // the thumb to 5
      "COMMAND 3 4", "COMMAND 4 256",  // key on 4: the focus moves there
      "COMMAND 4 512",                 // Tab: EN_KILLFOCUS, on to the trackbar
      "COMMAND 1 0",                   // steps done: Enter, the default button
  };
  EXPECT_EQ(log_, want);
  const auto shown = UserAgent::instance().shown_dialogs();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].errors.empty()) << shown[0].errors.front();
  const platform::ShownDialog& d = shown[0];
  EXPECT_EQ(d.control(1)->current, 2);
  EXPECT_EQ(d.control(2)->current, 2);
  EXPECT_EQ(d.control(2)->text, u"blue");
  EXPECT_EQ(d.control(3)->text, u"red");  // the chosen line replaces the typed text
  EXPECT_EQ(d.control(5)->position, 5);
  EXPECT_EQ(d.control(4)->text, u"5");  // the buddy shows the position
  EXPECT_EQ(d.control(6)->position, 45);
  EXPECT_EQ(d.control(8)->position, 0);  // a scroll bar moves only when its parent moves it
}

// Up and Down in an edit step the up-down whose buddy it is when that has
// arrow keys (both ways, stopping at the limits), and so do they on that
// up-down itself; without arrow keys, or in another control, the keys go to
// the focused control.
TEST_F(ControlsTest, ArrowKeysInABuddyStepItsUpDown) {
  ASSERT_NE(Make({item(1, u"Edit", u"", WS_TABSTOP, 0, 0, 40, 12),
                  item(2, u"msctls_updown32", u"", UDS_AUTOBUDDY | UDS_ARROWKEYS, 40, 0, 10, 12),
                  item(3, u"Edit", u"", WS_TABSTOP, 0, 20, 40, 12),
                  item(4, u"msctls_updown32", u"", UDS_AUTOBUDDY, 40, 20, 10, 12)}),
            nullptr);
  for (int id : {2, 4}) {
    SendDlgItemMessageW(dlg_, id, UDM_SETRANGE, 0, MAKELPARAM(3, 0));  // 0 to 3
    SendDlgItemMessageW(dlg_, id, UDM_SETPOS, 0, 1);
  }
  struct Case {
    int focus;
    UINT key;
    int spin;
    int position;
  } cases[] = {
      // Up stops at the upper limit, Down at the lower one.
      {1, VK_UP, 2, 2},
      {1, VK_UP, 2, 3},
      {1, VK_UP, 2, 3},
      {1, VK_DOWN, 2, 2},
      {1, VK_DOWN, 2, 1},
      {1, VK_DOWN, 2, 0},
      {1, VK_DOWN, 2, 0},
      // No arrow keys: the spin stays.
      {3, VK_UP, 4, 1},
      {3, VK_DOWN, 4, 1},
      // On the up-down itself (where a step puts the focus) the keys go on
      // stepping it, and the focus stays.
      {2, VK_UP, 2, 1},
      {2, VK_UP, 2, 2},
      {2, VK_DOWN, 2, 1},
      {4, VK_UP, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.focus) + " " + std::to_string(c.key));
    SetFocus(GetDlgItem(dlg_, c.focus));
    log_.clear();
    platform::dialog_key(dlg_, c.key);
    EXPECT_EQ(platform::detail::control_position(GetDlgItem(dlg_, c.spin)), c.position);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), c.focus);
  }
  EXPECT_EQ(platform::arrow_key_spin(GetDlgItem(dlg_, 1)), GetDlgItem(dlg_, 2));
  EXPECT_EQ(platform::arrow_key_spin(GetDlgItem(dlg_, 2)), GetDlgItem(dlg_, 2));
  EXPECT_EQ(platform::arrow_key_spin(GetDlgItem(dlg_, 3)), nullptr);
  EXPECT_EQ(platform::arrow_key_spin(GetDlgItem(dlg_, 4)), nullptr);
}

TEST_F(ControlsTest, EditLimitReadOnlyAndPassword) {
  ASSERT_NE(Make({item(1, u"Edit", u"", WS_TABSTOP, 0, 0, 40, 12),
                  item(2, u"Edit", u"fixed", ES_READONLY), item(3, u"Edit", u"", ES_PASSWORD),
                  item(4, u"Edit", u"", ES_NUMBER)}),
            nullptr);
  SendDlgItemMessageW(dlg_, 1, EM_LIMITTEXT, 3, 0);
  log_.clear();
  UserAgent::instance().script_dialog({0,
                                       u"Controls",
                                       {AgentStep::type(1, u"abcd"), AgentStep::type(2, u"xy"),
                                        AgentStep::type(3, u"pw"), AgentStep::type(4, u"1a2")}});
  UserAgent::instance().run_dialog(dlg_);
  const platform::ShownDialog d = UserAgent::instance().shown_dialogs().back();
  EXPECT_TRUE(d.errors.empty());
  EXPECT_EQ(d.control(1)->text, u"abc");
  EXPECT_EQ(d.control(2)->text, u"fixed");
  EXPECT_EQ(d.control(3)->text, u"**");  // what is shown
  EXPECT_EQ(platform::window_text(GetDlgItem(dlg_, 3)), u"pw");
  EXPECT_EQ(d.control(4)->text, u"12");
  EXPECT_NE(std::find(log_.begin(), log_.end(), "COMMAND 1 1281"), log_.end());  // EN_MAXTEXT
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "COMMAND 2 768"), 0);           // no EN_CHANGE
  SetDlgItemTextW(dlg_, 2, u"set");
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "COMMAND 2 768"), 1);  // one for a set text
}

TEST_F(ControlsTest, StaticIconsAndTheDefaultButton) {
  ASSERT_NE(Make({item(5, u"Static", u"", SS_ICON | SS_NOTIFY),
                  item(IDOK, u"Button", u"OK", BS_DEFPUSHBUTTON),
                  item(9, u"Button", u"Other", BS_PUSHBUTTON)}),
            nullptr);
  HWND icon = GetDlgItem(dlg_, 5);
  const HICON a = reinterpret_cast<HICON>(0x1234), b = reinterpret_cast<HICON>(0x5678);
  EXPECT_EQ(SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(a), 0), 0);
  EXPECT_EQ(SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(b), 0),
            reinterpret_cast<LRESULT>(a));
  EXPECT_EQ(SendMessageW(icon, STM_GETICON, 0, 0), reinterpret_cast<LRESULT>(b));
  EXPECT_TRUE(platform::window_invalid(icon, nullptr, nullptr));  // a new icon repaints
  log_.clear();
  EXPECT_TRUE(platform::detail::user_click(icon));
  EXPECT_EQ(log_, MessageLog{"COMMAND 5 0"});  // STN_CLICKED with SS_NOTIFY
  // A new default button takes the default style from the old one.
  SendMessageW(dlg_, DM_SETDEFID, 9, 0);
  EXPECT_EQ(GetWindowLongPtrW(GetDlgItem(dlg_, IDOK), GWL_STYLE) & BS_TYPEMASK,
            static_cast<LONG_PTR>(BS_PUSHBUTTON));
  EXPECT_EQ(GetWindowLongPtrW(GetDlgItem(dlg_, 9), GWL_STYLE) & BS_TYPEMASK,
            static_cast<LONG_PTR>(BS_DEFPUSHBUTTON));
  log_.clear();
  platform::dialog_key(dlg_, VK_RETURN);
  EXPECT_EQ(log_, MessageLog{"COMMAND 9 0"});
}

// A step that cannot be done is reported, and the scripted user gives up:
// the step after it does not run and the dialog ends with Cancel.
TEST_F(ControlsTest, StepsThatCannotBeDoneAreReported) {
  struct Case {
    AgentStep step;
    const char* error;
  };
  const Case cases[] = {
      {AgentStep::click(1), "step 1: control 1 cannot take the step"},
      {AgentStep::click(9), "step 1: no control 9"},
      {AgentStep::choose(2, u"none"), "step 1: no line \"none\" in control 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    UserAgent::instance().reset();
    ASSERT_NE(Make({item(1, u"Button", u"off", BS_PUSHBUTTON | WS_DISABLED),
                    item(2, u"ListBox", u"", 0), item(3, u"Edit", u"", 0)}),
              nullptr);
    UserAgent::instance().script_dialog(
        {0, u"Controls", {c.step, AgentStep::set_text(3, u"after"), AgentStep::enter()}});
    UserAgent::instance().run_dialog(dlg_);
    const platform::ShownDialog d = UserAgent::instance().shown_dialogs().back();
    EXPECT_EQ(d.errors, std::vector<std::string>{c.error});
    EXPECT_EQ(UserAgent::instance().failure(), std::string(c.error) + " (dialog \"Controls\")");
    ASSERT_NE(d.control(3), nullptr);
    EXPECT_EQ(d.control(3)->text, u"");  // the step after it did not run
    EXPECT_EQ(d.result, IDCANCEL);
    DestroyWindow(dlg_);
  }
}

}  // namespace
