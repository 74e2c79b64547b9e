/*
 * Runs dialogs without a display and checks focus, notifications, results and geometry. Modal
 * tests put templates in a DialogModule, queue steps with the UserAgent and call DialogBoxParamW;
 * the others make a modeless dialog with create_dialog and act on it directly. Where messages
 * matter, the dialog procedure writes them as text lines into a MessageLog whose address is passed
 * as the init parameter. The UserAgent instance is shared between tests, so the fixture resets it
 * around each one.
 */
#include "platform/ui/dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ui/control_messages.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/testing/dialog_module.h"
#include "platform/ui/user_agent.h"

namespace {

using platform::AgentStep;
using platform::DialogScript;
using platform::UserAgent;
using platform::testing::dialog;
using platform::testing::DialogModule;
using platform::testing::item;
using platform::testing::MessageLog;
using platform::testing::recording_proc;

constexpr int kEdit = 1000;
// The two radio ids are adjacent, which lets them serve as the first and last of the range given
// to CheckRadioButton.
constexpr int kRadioA = 1069;
constexpr int kRadioB = 1070;
constexpr int kCheck = 1080;

// The group box comes first but is no tab stop, so the first focus goes to radio A, which has
// BS_NOTIFY and therefore reports gaining and losing it. Radio B has no WS_GROUP and so shares
// radio A's group; the check box starts the next one. Expected logs below depend on these styles
// and on the control order.
platform::DialogTemplate ZoomDialog() {
  return dialog(
      u"Zoom setting",
      {item(1075, u"BUTTON", u"Zoom", BS_GROUPBOX, 4, 4, 100, 60),
       item(kRadioA, u"BUTTON", u"25%", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | BS_NOTIFY, 8,
            14),
       item(kRadioB, u"BUTTON", u"50%", BS_AUTORADIOBUTTON, 8, 26),
       item(kCheck, u"Button", u"Keep", BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 8, 38),
       item(kEdit, u"EDIT", u"100", ES_LEFT | WS_TABSTOP | WS_GROUP, 110, 14, 40, 12),
       item(IDOK, u"BUTTON", u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 110, 90, 40, 14),
       item(IDCANCEL, u"BUTTON", u"Cancel", BS_PUSHBUTTON | WS_TABSTOP, 154, 90, 40, 14)});
}

// Resetting on both sides keeps scripts, the list of shown dialogs and the refusal setting of one
// test from reaching the next.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UserAgent::instance().reset();
    UserAgent::instance().set_echo(false);
  }
  void TearDown() override { UserAgent::instance().reset(); }
};

// Handles WM_INITDIALOG itself and hands the rest to recording_proc. The log's address arrives in
// lparam with this one message, so it is stored in DWLP_USER for the later ones. Answering TRUE
// leaves the first focus to the dialog manager.
INT_PTR PostingProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lparam);
    PostMessageW(dialog, WM_USER + 7, 1, 0);
    reinterpret_cast<MessageLog*>(lparam)->push_back("INIT " + std::to_string(lparam != 0));
    return TRUE;
  }
  return recording_proc(dialog, message, wparam, lparam);
}

TEST_F(DialogTest, ScriptedModalDialogSeesTheStepsInOrder) {
  DialogModule module({platform::testing::dialog_resource(130, ZoomDialog())});
  ASSERT_NE(module.instance(), nullptr);
  DialogScript script;
  script.template_id = 130;
  script.steps = {AgentStep::type(kEdit, u"25"), AgentStep::click(kRadioB),
                  AgentStep::click(kCheck), AgentStep::enter()};
  UserAgent::instance().script_dialog(script);
  MessageLog log;
  const INT_PTR result = DialogBoxParamW(module.instance(), MAKEINTRESOURCEW(130), nullptr,
                                         PostingProc, reinterpret_cast<LPARAM>(&log));
  // A COMMAND line holds the control id and the notification code, the low and high words of
  // wparam. The two characters of "25" give two pairs of 1024 and 768. Radio B and the check box
  // take the focus without a line of their own, as they have no BS_NOTIFY.
  const MessageLog want = {
      "INIT 1",
      "POSTED 1",          // posted during WM_INITDIALOG, delivered after it
      "COMMAND 1069 6",    // the first tab stop takes the focus (BS_NOTIFY: BN_SETFOCUS)
      "COMMAND 1069 7",    // typing moves the focus to the edit
      "COMMAND 1000 256",  // EN_SETFOCUS
      "COMMAND 1000 1024",
      "COMMAND 1000 768",  // EN_UPDATE, EN_CHANGE per character
      "COMMAND 1000 1024",
      "COMMAND 1000 768",
      "COMMAND 1000 512",  // EN_KILLFOCUS before the radio button acts
      "COMMAND 1070 0",    // BN_CLICKED
      "COMMAND 1080 0",
      "COMMAND 1 0",  // Enter on a check box presses the default button
  };
  EXPECT_EQ(log, want);
  // The procedure ends the dialog with 100 plus the number of lines logged so far, here 100 + 13 =
  // 113. A line logged after the default button was pressed would break this equality.
  EXPECT_EQ(result, 100 + static_cast<INT_PTR>(want.size()));
  const auto shown = UserAgent::instance().shown_dialogs();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].scripted);
  EXPECT_TRUE(shown[0].errors.empty());
  EXPECT_EQ(shown[0].caption, u"Zoom setting");
  EXPECT_EQ(shown[0].result, result);
  ASSERT_NE(shown[0].control(kEdit), nullptr);
  // Typing replaced the old "100" instead of adding to it, since an edit's whole text is selected
  // when the dialog manager moves the focus there.
  EXPECT_EQ(shown[0].control(kEdit)->text, u"25");
  // With false, the lookup gives the control as it stood before the steps ran, hence the
  // template's text.
  EXPECT_EQ(shown[0].control(kEdit, false)->text, u"100");
  EXPECT_EQ(shown[0].control(kRadioA)->check, 0);
  EXPECT_EQ(shown[0].control(kRadioB)->check, 1);
  EXPECT_EQ(shown[0].control(kCheck)->check, 1);
}

TEST_F(DialogTest, EnterEscapeAndNoScript) {
  DialogModule module({platform::testing::dialog_resource(130, ZoomDialog())});
  struct Case {
    const char* name;
    std::vector<AgentStep> steps;
    bool scripted;
    INT_PTR result;
  };
  // Both ways of cancelling end with IDCANCEL itself, not with 100 plus the line count. The
  // unscripted run logs three lines, hence 103.
  const Case cases[] = {
      {"escape", {AgentStep::escape()}, true, IDCANCEL},
      {"cancel button", {AgentStep::click(IDCANCEL)}, true, IDCANCEL},
      {"no script: the default button", {}, false, 103},  // INIT, focus, COMMAND 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.scripted) UserAgent::instance().script_dialog({130, u"", c.steps});
    MessageLog log;
    EXPECT_EQ(DialogBoxParamW(module.instance(), MAKEINTRESOURCEW(130), nullptr, recording_proc,
                              reinterpret_cast<LPARAM>(&log)),
              c.result);
    // The list of shown dialogs grows over the cases, as nothing resets it inside the loop, so the
    // last entry belongs to this run.
    EXPECT_EQ(UserAgent::instance().shown_dialogs().back().scripted, c.scripted);
  }
}

// A program whose dialogs nobody answers without a display: a dialog with
// steps scripted for it runs them; one without is refused at once (-1), its
// default button never pressed, and noted as refused.
TEST_F(DialogTest, UnscriptedDialogsAreRefusedWhereNobodyAnswers) {
  DialogModule module({platform::testing::dialog_resource(130, ZoomDialog())});
  UserAgent::instance().set_unscripted_dialogs_refused(true);
  // One script is queued for two runs of the same template: the first uses it up and the second
  // finds none.
  UserAgent::instance().script_dialog({130, u"", {AgentStep::click(kCheck), AgentStep::enter()}});
  MessageLog scripted, unscripted;
  const INT_PTR result = DialogBoxParamW(module.instance(), MAKEINTRESOURCEW(130), nullptr,
                                         recording_proc, reinterpret_cast<LPARAM>(&scripted));
  EXPECT_EQ(result, static_cast<INT_PTR>(100 + scripted.size()));
  EXPECT_EQ(scripted.back(), "COMMAND 1 0");
  EXPECT_EQ(DialogBoxParamW(module.instance(), MAKEINTRESOURCEW(130), nullptr, recording_proc,
                            reinterpret_cast<LPARAM>(&unscripted)),
            -1);
  // The log is not required to be empty, just free of the default button's command, because the
  // dialog may have been set up before it was refused.
  for (const std::string& line : unscripted) EXPECT_NE(line, "COMMAND 1 0");
  const auto shown = UserAgent::instance().shown_dialogs();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_FALSE(shown[0].refused);
  EXPECT_TRUE(shown[1].refused);
  EXPECT_EQ(shown[1].caption, u"Zoom setting");
  EXPECT_EQ(shown[1].result, -1);
  // Reset lets the default button answer again.
  UserAgent::instance().reset();
  // Nothing is scripted here either, so the 103 comes from the default button, as in the
  // unscripted case of the test above.
  MessageLog answered;
  EXPECT_EQ(DialogBoxParamW(module.instance(), MAKEINTRESOURCEW(130), nullptr, recording_proc,
                            reinterpret_cast<LPARAM>(&answered)),
            103);
}

TEST_F(DialogTest, BadTemplatesFailAndShowNothing) {
  // A well-formed start that claims 200 controls and then stops. The count is within the limit of
  // 1024, so the parser gets past it and fails on the dialog's style, the next field.
  platform::testing::Resource broken{kResTypeDialog, 7, {'K', 'D', 'L', 'G', 1, 0, 200, 0}};
  // This template parses; it fails when its last control is made, after the seven good ones. The
  // empty log checked below therefore also shows that WM_INITDIALOG waits until the controls
  // exist.
  platform::DialogTemplate unknown_class = ZoomDialog();
  unknown_class.items.push_back(item(5, u"NoSuchClass", u"", 0));
  DialogModule module({broken, platform::testing::dialog_resource(8, unknown_class)});
  struct Case {
    WORD id;
    DWORD error;
  } cases[] = {{7, ERROR_INVALID_DATA},
               {8, ERROR_CANNOT_FIND_WND_CLASS},
               {9, ERROR_RESOURCE_NAME_NOT_FOUND}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    MessageLog log;
    // Clears the code left by the case before, so that a call which sets no error cannot pass on
    // an old one.
    SetLastError(0);
    EXPECT_EQ(DialogBoxParamW(module.instance(), MAKEINTRESOURCEW(c.id), nullptr, recording_proc,
                              reinterpret_cast<LPARAM>(&log)),
              -1);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_TRUE(log.empty());  // the procedure never ran
    EXPECT_EQ(
        CreateDialogParamW(module.instance(), MAKEINTRESOURCEW(c.id), nullptr, recording_proc, 0),
        nullptr);
  }
  EXPECT_TRUE(UserAgent::instance().shown_dialogs().empty());
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(130), nullptr, recording_proc, 0), -1);
}

TEST_F(DialogTest, TabSkipsDisabledAndHiddenControlsInTemplateOrder) {
  platform::DialogTemplate d = dialog(
      u"Tabs", {item(1, u"Edit", u"", WS_TABSTOP), item(2, u"Edit", u"", WS_TABSTOP | WS_DISABLED),
                item(3, u"Edit", u"", WS_TABSTOP), item(4, u"Static", u"label", 0),
                item(5, u"Edit", u"", WS_TABSTOP), item(6, u"Button", u"b", WS_TABSTOP)});
  // The item helper makes controls visible, so the style bit has to be taken out afterwards.
  d.items[2].style &= ~WS_VISIBLE;  // control 3 hidden
  // The last argument makes the dialog modeless: no user agent steps run, and the test presses the
  // keys itself through dialog_key.
  HWND dlg = platform::create_dialog(nullptr, d, nullptr, recording_proc, 0, 0, false);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 1);  // WM_INITDIALOG answered TRUE
  // From 1, Tab passes 2 (disabled), 3 (hidden) and 4 (no tab stop) and lands on 5, then 6. After
  // the last control it wraps round to 1, and the same walk starts again.
  const int forward[] = {5, 6, 1, 5};
  for (int id : forward) {
    platform::dialog_key(dlg, VK_TAB);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), id);
  }
  // Shift+Tab goes from 5 back over the same three controls to 1.
  platform::dialog_key(dlg, VK_TAB, true);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 1);
  // The state is looked at on each key press, so a control enabled while the dialog is open
  // becomes a stop at once.
  EnableWindow(GetDlgItem(dlg, 2), TRUE);
  platform::dialog_key(dlg, VK_TAB);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 2);
  DestroyWindow(dlg);
}

TEST_F(DialogTest, ALabelNamesTheControlAfterIt) {
  // Each label names the first control after it that is neither a static
  // nor a group box, whatever its state; the last label names nothing.
  const platform::DialogTemplate d = dialog(
      u"Labels",
      {item(10, u"Static", u"&Paper:", 0), item(1, u"ComboBox", u"", WS_TABSTOP | CBS_DROPDOWNLIST),
       item(11, u"Static", u"C&opies:", 0), item(12, u"Static", u"(1-999)", 0),
       item(2, u"Edit", u"", WS_TABSTOP | WS_DISABLED), item(3, u"msctls_updown32", u"", 0),
       item(13, u"Static", u"&Order:", 0), item(14, u"Button", u"Order", BS_GROUPBOX),
       item(4, u"Button", u"&Left", BS_AUTORADIOBUTTON | WS_TABSTOP),
       item(15, u"Static", u"&Notes", 0)});
  HWND dlg = platform::create_dialog(nullptr, d, nullptr, nullptr, 0, 0, false);
  ASSERT_NE(dlg, nullptr);
  // Label 11 passes the static 12 and names edit 2, although that is disabled. Label 13 passes the
  // group box 14 and names radio 4. Label 15 has no control after it.
  const struct {
    int label;
    int target;  // 0: none
  } cases[] = {{10, 1}, {11, 2}, {12, 2}, {13, 4}, {15, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    HWND target = platform::label_target(GetDlgItem(dlg, c.label));
    EXPECT_EQ(target, c.target == 0 ? nullptr : GetDlgItem(dlg, c.target));
  }
  EXPECT_EQ(platform::label_target(nullptr), nullptr);
  DestroyWindow(dlg);
}

// Needs a control with id 6 in the template.
INT_PTR FocusesLast(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  SetFocus(GetDlgItem(dialog, 6));
  return FALSE;  // keeps the focus where the procedure put it
}

// Control 1 is the first tab stop and would get the focus after an answer of TRUE, as in the Tab
// test; here 6 must still have it.
TEST_F(DialogTest, InitDialogAnswerDecidesTheFirstFocus) {
  const platform::DialogTemplate d =
      dialog(u"Focus", {item(1, u"Edit", u"", WS_TABSTOP), item(6, u"Button", u"b", WS_TABSTOP)});
  HWND dlg = platform::create_dialog(nullptr, d, nullptr, FocusesLast, 0, 0, false);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 6);
  DestroyWindow(dlg);
}

TEST_F(DialogTest, TemplatesMapDialogUnitsToPixels) {
  const platform::DialogTemplate d =
      dialog(u"Units", {item(1, u"Edit", u"", WS_TABSTOP, 7, 9, 41, 13)});
  HWND dlg = platform::create_dialog(nullptr, d, nullptr, nullptr, 0, 0, false);
  ASSERT_NE(dlg, nullptr);
  RECT rc;
  ASSERT_TRUE(GetClientRect(dlg, &rc));
  // The template's size is that of the client area; a frame or caption comes on top of it.
  EXPECT_EQ(rc.right, 300);   // 200 units * 6 / 4
  EXPECT_EQ(rc.bottom, 195);  // 120 units * 13 / 8
  HWND edit = GetDlgItem(dlg, 1);
  POINT p{0, 0};
  // Carries the edit's own origin over to the dialog's client coordinates, which gives its
  // position inside the dialog.
  MapWindowPoints(edit, dlg, &p, 1);
  EXPECT_EQ(p.x, 11);  // 7 * 6 / 4 = 10.5, rounded
  EXPECT_EQ(p.y, 15);  // 9 * 13 / 8 = 14.6
  ASSERT_TRUE(GetClientRect(edit, &rc));
  // Results go to the nearest pixel, halves upwards. The width is converted by itself and not as
  // the distance between two converted edges: the right edge, 48 units, is at 72 pixels, and 72 -
  // 11 would give 61.
  EXPECT_EQ(rc.right, 62);   // 41 * 6 / 4 = 61.5
  EXPECT_EQ(rc.bottom, 21);  // 13 * 13 / 8 = 21.1
  // Multiples of 4 across and 8 down convert without rounding: 8 * 6 / 4 = 12 and 16 * 13 / 8 =
  // 26.
  RECT units{4, 8, 8, 16};
  ASSERT_TRUE(MapDialogRect(dlg, &units));
  EXPECT_EQ(units.left, 6);
  EXPECT_EQ(units.top, 13);
  EXPECT_EQ(units.right, 12);
  EXPECT_EQ(units.bottom, 26);
  EXPECT_FALSE(MapDialogRect(edit, &units));  // not a dialog
  DestroyWindow(dlg);
}

TEST_F(DialogTest, ItemCalls) {
  HWND dlg = platform::create_dialog(nullptr, ZoomDialog(), nullptr, nullptr, 0, 0, false);
  ASSERT_NE(dlg, nullptr);
  // The value travels as a UINT in both directions; the last argument decides whether its bits are
  // read as -42 or as a large positive number.
  EXPECT_TRUE(SetDlgItemInt(dlg, kEdit, static_cast<UINT>(-42), TRUE));
  BOOL ok = FALSE;
  EXPECT_EQ(static_cast<int>(GetDlgItemInt(dlg, kEdit, &ok, TRUE)), -42);
  EXPECT_TRUE(ok);
  // The returned number is ignored, since a failed conversion shows in the flag alone: a 0 could
  // also be a real value.
  GetDlgItemInt(dlg, kEdit, &ok, FALSE);
  EXPECT_FALSE(ok);  // a sign is no unsigned number
  // Digits followed by something else are refused as a whole and not read as 12.
  SetDlgItemTextW(dlg, kEdit, u"12a");
  GetDlgItemInt(dlg, kEdit, &ok, TRUE);
  EXPECT_FALSE(ok);
  // The capacity includes the terminating zero, so three units hold two characters, and the count
  // returned leaves the zero out.
  WCHAR small[3];
  EXPECT_EQ(GetDlgItemTextW(dlg, kEdit, small, 3), 2u);
  EXPECT_EQ(std::u16string(small), u"12");
  EXPECT_TRUE(CheckRadioButton(dlg, kRadioA, kRadioB, kRadioB));
  EXPECT_EQ(IsDlgButtonChecked(dlg, kRadioA), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dlg, kRadioB), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dlg, IDOK), BST_UNCHECKED);  // push buttons hold no check
  EXPECT_EQ(GetDlgItem(dlg, 4711), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CONTROL_ID_NOT_FOUND);
  // DM_GETDEFID answers with the id in the low word and a marker in the high word, so the whole
  // value would not equal IDOK.
  EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(SendMessageW(dlg, DM_GETDEFID, 0, 0))), IDOK);
  SetWindowLongPtrW(dlg, DWLP_MSGRESULT, 5);
  EXPECT_EQ(GetWindowLongPtrW(dlg, DWLP_MSGRESULT), 5);
  // SetWindowLongPtrW returns the value it replaces, which is 0 for a slot not yet written. This
  // dialog has no procedure, and its slots work all the same.
  EXPECT_EQ(SetWindowLongPtrW(dlg, DWLP_USER, 9), 0);
  EXPECT_EQ(GetWindowLongPtrW(dlg, DWLP_USER), 9);
  DestroyWindow(dlg);
}

// A box closed without a button answers Cancel where it has one, OK when
// that is its only button, else the button Enter presses. Once the
// program's end is asked (a signal), every box answers so at once and every
// modal dialog ends as its Cancel, scripted steps or not, so that the
// program's own loop gets back control. The flag lasts for the process: it
// is set in a child process of the test.
TEST_F(DialogTest, AnEndAskedFromOutsideEndsEveryBoxAndDialog) {
  // Default buttons are set where they could mislead. MB_CANCELTRYCONTINUE with the third button
  // as default still gives Cancel, because the box has one. MB_YESNO has neither Cancel nor a lone
  // OK, so its second button, No, is the answer; likewise the third, Ignore, for
  // MB_ABORTRETRYIGNORE.
  const struct {
    UINT type;
    int closed;
  } boxes[] = {{MB_OK, IDOK},
               {MB_OKCANCEL, IDCANCEL},
               {MB_YESNOCANCEL | MB_DEFBUTTON2, IDCANCEL},
               {MB_RETRYCANCEL, IDCANCEL},
               {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCANCEL},
               {MB_YESNO | MB_DEFBUTTON2, IDNO},
               {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE}};
  // Asked before the end flag is set, so this tests the choice of answer apart from the flag.
  for (const auto& b : boxes) EXPECT_EQ(platform::closed_answer(b.type), b.closed) << b.type;
  DialogModule module({platform::testing::dialog_resource(130, ZoomDialog())});
  ASSERT_NE(module.instance(), nullptr);
  // Runs in the child process, where a failed EXPECT would not count in the parent. The checks are
  // therefore gathered in one bool that becomes the exit code. Once it is false, && skips the
  // calls that follow.
  const auto ended_run = [&] {
    // Answers the user would give, which must not be asked for.
    UserAgent::instance().script_answers({IDYES, IDRETRY, IDOK});
    DialogScript script;
    script.template_id = 130;
    script.steps = {AgentStep::type(kEdit, u"25"), AgentStep::enter()};
    UserAgent::instance().script_dialog(script);
    // The flag must be clear beforehand, or the checks after end_modal_loops would prove nothing
    // about that call.
    bool all = !platform::modal_loops_ended();
    platform::end_modal_loops();
    all = all && platform::modal_loops_ended();
    for (const auto& b : boxes) all = all && MessageBoxW(nullptr, u"t", u"c", b.type) == b.closed;
    // No box was recorded as shown, so the queued answers were not used.
    all = all && UserAgent::instance().shown().empty();
    MessageLog log;
    // Had the queued steps run, Enter would have given 100 plus the line count; IDCANCEL shows
    // that they were passed over.
    all = all && DialogBoxParamW(module.instance(), MAKEINTRESOURCEW(130), nullptr, recording_proc,
                                 reinterpret_cast<LPARAM>(&log)) == IDCANCEL;
    std::exit(all ? 0 : 1);
  };
  EXPECT_EXIT(ended_run(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
