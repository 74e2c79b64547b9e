/*
 * Checks the script reader by itself, then whole runs in which scripted steps drive two real
 * dialogs. The reader tests compare parsed blocks with tables of expected steps, and malformed
 * texts with their exact messages. The run tests load a script into the process-wide UserAgent,
 * show a modal dialog and look afterwards at its result, at what the dialog procedures put into
 * g_stored and at the failure the agent reports. The script has to be loaded before the dialog
 * opens, because the dialog call returns only once the dialog has ended. The agent and g_stored
 * outlive each test, so both are reset between runs.
 */
#include "platform/ui/agent_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/control_messages.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/testing/dialog_module.h"
#include "platform/ui/user_agent.h"

namespace {

using platform::StepKind;
using platform::UserAgent;
using platform::testing::dialog;
using platform::testing::item;

// Uses the dialog step forms in one script and compares the result field by field, so a new form
// needs a line in the script and a row in the table at the same position.
TEST(AgentScript, ReadsDialogsStepsAndAnswers) {
  const char* text = R"(# a comment line
answer IDYES
answer 2
dialog 130
  set 1000 "1\"5\\0"   # escapes
  type 1000 "café"
  focus 1000
  click 1074
  checked 1074 1
  choose 1032 "Letter"
  choose 1032 #3
  dblclick 1032 #0
  key 1032 DOWN
  key TAB
  spin 1010 -2
  track 1020 35
  track 1020 PAGEUP
  scroll 1030 LINEDOWN
  scroll 1030 THUMB 5
  enter
  escape
  tab
  backtab
end
dialog "Zoom setting"
end
)";
  std::vector<platform::DialogScript> dialogs;
  std::vector<int> answers;
  std::string error;
  ASSERT_TRUE(platform::parse_agent_script(text, &dialogs, &answers, &error)) << error;
  // One answer is given by name and one by number: the 2 in the script is the value of IDCANCEL.
  EXPECT_EQ(answers, (std::vector<int>{IDYES, IDCANCEL}));
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0].template_id, 130);
  // A block chosen by caption leaves the template id at 0. That is why an id of 0 cannot be
  // written in a script; the malformed cases expect "dialog 0" to be refused.
  EXPECT_EQ(dialogs[1].template_id, 0);
  EXPECT_EQ(dialogs[1].caption, u"Zoom setting");
  EXPECT_TRUE(dialogs[1].steps.empty());
  // The fields a step does not use keep fixed values: control 0, empty text, number -1 and code 0.
  // A choice by text thus has number -1, and one by index has empty text.
  struct Want {
    StepKind kind;
    int control;
    std::u16string text;
    int number;
    WORD code;
  };
  // The meaning of number depends on the kind: a state, a list index, a virtual key, a signed
  // count or a position. For track and scroll the code tells the cases apart: "track 1020 35"
  // gives TB_THUMBTRACK with 35, while PAGEUP gives TB_PAGEUP with number 0, not -1.
  const Want want[] = {
      {StepKind::kSetText, 1000, u"1\"5\\0", -1, 0},
      {StepKind::kType, 1000, u"caf\u00e9", -1, 0},
      {StepKind::kFocus, 1000, u"", -1, 0},
      {StepKind::kClick, 1074, u"", -1, 0},
      {StepKind::kChecked, 1074, u"", 1, 0},
      {StepKind::kChoose, 1032, u"Letter", -1, 0},
      {StepKind::kChoose, 1032, u"", 3, 0},
      {StepKind::kDoubleClick, 1032, u"", 0, 0},
      {StepKind::kKey, 1032, u"", VK_DOWN, 0},
      {StepKind::kKey, 0, u"", VK_TAB, 0},
      {StepKind::kSpin, 1010, u"", -2, 0},
      {StepKind::kTrack, 1020, u"", 35, TB_THUMBTRACK},
      {StepKind::kTrack, 1020, u"", 0, TB_PAGEUP},
      {StepKind::kScroll, 1030, u"", 0, SB_LINEDOWN},
      {StepKind::kScroll, 1030, u"", 5, SB_THUMBTRACK},
      {StepKind::kEnter, 0, u"", -1, 0},
      {StepKind::kEscape, 0, u"", -1, 0},
      {StepKind::kTab, 0, u"", -1, 0},
      {StepKind::kBackTab, 0, u"", -1, 0},
  };
  // Has to stop the test on a mismatch, since the loop below indexes both lists by the length of
  // the table.
  ASSERT_EQ(dialogs[0].steps.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    const platform::AgentStep& s = dialogs[0].steps[i];
    EXPECT_EQ(s.kind, want[i].kind);
    EXPECT_EQ(s.control, want[i].control);
    EXPECT_EQ(s.text, want[i].text);
    EXPECT_EQ(s.number, want[i].number);
    EXPECT_EQ(s.code, want[i].code);
  }
}

// Each text has one mistake, and the whole message is compared, so rewording a message in the
// reader means changing it here too.
TEST(AgentScript, MalformedLinesAreReportedWithTheirLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"click 5\n", "line 1: \"answer\", \"dialog\" or \"window\" expected"},
      {"answer MAYBE\n", "line 1: unknown answer \"MAYBE\""},
      {"dialog 130\n  click\nend\n", "line 2: \"click\" needs more arguments"},
      {"dialog 130\n\n  click 5 6\nend\n", "line 3: too many arguments to \"click\""},
      {"dialog 130\n  set 5 \"open\nend\n", "line 2: unterminated text"},
      {"dialog 130\n  set 5 bare\nend\n", "line 2: text in quotes expected"},
      {"dialog 130\n  key 5 NOKEY\nend\n", "line 2: unknown key \"NOKEY\""},
      {"dialog 130\n  choose 5 3\nend\n", "line 2: a line as #N or as a text expected"},
      {"dialog 130\n  scroll 5 THUMB\nend\n", "line 2: THUMB needs a position"},
      {"dialog 130\n  scroll 5 LINEUP 4\nend\n", "line 2: only THUMB takes a position"},
      {"dialog 130\n  jump 5\nend\n", "line 2: unknown step \"jump\""},
      {"dialog 0\nend\n", "line 1: dialog id above 0 expected"},
      {"dialog x\nend\n", "line 1: dialog id or caption expected"},
      {"dialog 130\n  click 1\n", "\"end\" missing at the end of the script"},
      {"dialog 130\n  type 1 \"\xFF\"\nend\n", "line 2: text is not UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Both lists start with one entry, so that a failed parse which cleared them or added to them
    // would show in the sizes checked below.
    std::vector<platform::DialogScript> dialogs(1);
    std::vector<int> answers{7};
    std::string error;
    EXPECT_FALSE(platform::parse_agent_script(c.text, &dialogs, &answers, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(dialogs.size(), 1u);  // nothing taken
    EXPECT_EQ(answers.size(), 1u);
  }
}

// Window blocks go to a list of their own, and the dialog block after them still lands in the
// dialog list. A window block without a caption is accepted and has an empty one.
TEST(AgentScript, ReadsProgramWindowSteps) {
  const char* text = R"(window "Output preview"
  command 57607
  key CTRL+P
  key SHIFT+ALT+F1
  key HOME
  key 7
  button 32823
  type 32826 "150%"
  choose 32826 #4
  choose 32826 "50%"
  focus 0
  scroll 59648 VERT PAGEDOWN
  scroll 0 HORZ THUMB 40
  drop 59648 "/tmp/a.tif" "/tmp/b.tif"
  close
end
window
end
dialog 130
end
)";
  std::vector<platform::DialogScript> dialogs;
  std::vector<int> answers;
  std::vector<platform::WindowScript> windows;
  std::string error;
  ASSERT_TRUE(platform::parse_agent_script(text, &dialogs, &answers, &error, nullptr, &windows))
      << error;
  EXPECT_EQ(dialogs.size(), 1u);
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].caption, u"Output preview");
  EXPECT_EQ(windows[1].caption, u"");
  using K = platform::WindowStepKind;
  // Unlike a dialog step, which has its virtual key in number, a window step has separate key and
  // modifiers fields, and number stays -1 for a key.
  struct Want {
    K kind;
    int control;
    UINT key;
    unsigned modifiers;
    std::u16string text;
    int number;
    WORD code;
    bool vertical;
  };
  const unsigned ctrl = platform::kKeyCtrl, shift = platform::kKeyShift, alt = platform::kKeyAlt;
  // Letters and digits are their own virtual key codes, so "key 7" gives '7' and not the number 7.
  // Modifiers are combined as bits: SHIFT+ALT+F1 gives VK_F1 with shift | alt. The vertical flag
  // is true even for steps that do not scroll; HORZ alone clears it.
  const Want want[] = {
      {K::kCommand, 57607, 0, 0, u"", -1, 0, true},
      {K::kKey, 0, 'P', ctrl, u"", -1, 0, true},
      {K::kKey, 0, VK_F1, shift | alt, u"", -1, 0, true},
      {K::kKey, 0, VK_HOME, 0, u"", -1, 0, true},
      {K::kKey, 0, '7', 0, u"", -1, 0, true},
      {K::kButton, 32823, 0, 0, u"", -1, 0, true},
      {K::kType, 32826, 0, 0, u"150%", -1, 0, true},
      {K::kChoose, 32826, 0, 0, u"", 4, 0, true},
      {K::kChoose, 32826, 0, 0, u"50%", -1, 0, true},
      {K::kFocus, 0, 0, 0, u"", -1, 0, true},
      {K::kScroll, 59648, 0, 0, u"", 0, SB_PAGEDOWN, true},
      {K::kScroll, 0, 0, 0, u"", 40, SB_THUMBTRACK, false},
      {K::kDrop, 59648, 0, 0, u"", -1, 0, true},
      {K::kClose, 0, 0, 0, u"", -1, 0, true},
  };
  ASSERT_EQ(windows[0].steps.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    const platform::WindowStep& s = windows[0].steps[i];
    EXPECT_EQ(s.kind, want[i].kind);
    EXPECT_EQ(s.control, want[i].control);
    EXPECT_EQ(s.key, want[i].key);
    EXPECT_EQ(s.modifiers, want[i].modifiers);
    EXPECT_EQ(s.text, want[i].text);
    EXPECT_EQ(s.number, want[i].number);
    EXPECT_EQ(s.code, want[i].code);
    EXPECT_EQ(s.vertical, want[i].vertical);
  }
  // The table has no column for file names, so the drop step is checked apart. Its index, 12,
  // counts from 0 and shifts if a step is added before it in the script.
  EXPECT_EQ(windows[0].steps[12].files,
            (std::vector<std::u16string>{u"/tmp/a.tif", u"/tmp/b.tif"}));

  // An empty key after a modifier is reported with the whole word, "CTRL+", but an unknown
  // modifier by its own name, "META". "click" is a dialog step and is refused inside a window
  // block.
  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {"window\n  key CTRL+\nend\n", "line 2: unknown key \"CTRL+\""},
      {"window\n  key META+P\nend\n", "line 2: unknown modifier \"META\""},
      {"window\n  key PP\nend\n", "line 2: unknown key \"PP\""},
      {"window\n  scroll 0 UP LINEDOWN\nend\n", "line 2: VERT or HORZ expected"},
      {"window\n  scroll 0 VERT THUMB\nend\n", "line 2: THUMB needs a position"},
      {"window\n  drop 0 bare\nend\n", "line 2: file names in quotes expected"},
      {"window\n  drop 0\nend\n", "line 2: \"drop\" needs more arguments"},
      {"window\n  click 5\nend\n", "line 2: unknown window step \"click\""},
      {"window Output\nend\n", "line 1: window caption in quotes expected"},
      {"window\n  close\n", "\"end\" missing at the end of the script"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.text);
    std::vector<platform::WindowScript> none(1);
    EXPECT_FALSE(platform::parse_agent_script(c.text, &dialogs, &answers, &error, nullptr, &none));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(none.size(), 1u);  // nothing taken
  }
  // A reader that takes no window scripts refuses them.
  EXPECT_FALSE(platform::parse_agent_script("window\nend\n", &dialogs, &answers, &error));
  // The default null for the window list is what makes the reader refuse. This message, too, has
  // no line number.
  EXPECT_EQ(error, "window scripts are not taken here");
}

// The function edits argc and argv in place, so the strings are writable arrays and each argv ends
// with a null pointer, as the one given to main does.
TEST(AgentScript, ProgramsTakeTheScriptOption) {
  char program[] = "tool", script[] = "--script", missing[] = "/no/such/script.txt", other[] = "-x";
  char* argv[] = {program, other, script, missing, nullptr};
  int argc = 4;
  std::string error;
  EXPECT_FALSE(platform::take_script_option(&argc, argv, &error));
  EXPECT_EQ(error, "cannot read /no/such/script.txt");
  // The count goes from 4 to 2 because the option and its path are both removed, and "-x" stays at
  // index 1.
  EXPECT_EQ(argc, 2);  // the option is taken out either way
  EXPECT_EQ(std::string(argv[1]), "-x");
  char* none[] = {program, other, nullptr};
  argc = 2;
  // Without the option the call succeeds and leaves the count alone.
  EXPECT_TRUE(platform::take_script_option(&argc, none, &error));
  EXPECT_EQ(argc, 2);
}

// A settings dialog (130) that keeps its text and its paper when OK ends
// it, and a sub-dialog (140) opened by its button 1074 that keeps its own
// text when its OK ends it: what a run stores.
constexpr int kText = 1000, kPaper = 1032, kMore = 1074, kMoreText = 1100;

// An empty member means that nothing was stored, which is how the tests tell a cancelled dialog
// from one ended by OK.
struct Stored {
  std::u16string text, paper, more;
};
// A global because both dialog procedures are plain functions that are shown with a parameter of
// 0. SetUp empties it.
Stored g_stored;

// Returns at most 63 characters, as the buffer also has to hold the terminator. It starts zeroed,
// so the result is empty if the call writes nothing.
std::u16string TextOf(HWND dialog, int id) {
  WCHAR text[64] = {};
  GetDlgItemTextW(dialog, id, text, 64);
  return text;
}

INT_PTR MoreProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message != WM_COMMAND) return FALSE;
  // The text is read before EndDialog, while the control still exists. Cancel skips this line and
  // stores nothing.
  if (LOWORD(wparam) == IDOK) g_stored.more = TextOf(dialog, kMoreText);
  if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) EndDialog(dialog, LOWORD(wparam));
  return TRUE;
}

INT_PTR SettingsProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) {
    // The order fixes the indexes the scripts use: A4 is #0 and Letter is #1, so "choose 1032 #2"
    // asks for a line past the end.
    for (const char16_t* line : {u"A4", u"Letter"})
      SendDlgItemMessageW(dialog, kPaper, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wparam)) {
    case kMore:
      // Modal: the call returns after the sub-dialog has ended, so the steps for template 140 run
      // while the click on 1074 is still being handled. The result is ignored, since MoreProc
      // stores its own text.
      DialogBoxParamW(reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dialog, GWLP_HINSTANCE)),
                      MAKEINTRESOURCEW(140), dialog, MoreProc, 0);
      return TRUE;
    case IDOK: {
      g_stored.text = TextOf(dialog, kText);
      // LB_GETCURSEL gives LB_ERR, which is -1, when no line is selected; the paper then stays
      // empty. LB_GETTEXT is told no buffer size, so any line added to the list has to fit in 32
      // characters with its terminator.
      const auto line = SendDlgItemMessageW(dialog, kPaper, LB_GETCURSEL, 0, 0);
      WCHAR paper[32] = {};
      if (line >= 0)
        SendDlgItemMessageW(dialog, kPaper, LB_GETTEXT, static_cast<WPARAM>(line),
                            reinterpret_cast<LPARAM>(paper));
      g_stored.paper = paper;
      EndDialog(dialog, IDOK);
      return TRUE;
    }
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

// Fixture for the runs. The tests that loop over cases call SetUp and TearDown themselves around
// each case, so both have to work when called repeatedly on one fixture.
class AgentRun : public ::testing::Test {
 protected:
  void SetUp() override {
    UserAgent::instance().reset();
    UserAgent::instance().set_echo(false);
    g_stored = Stored{};
  }
  void TearDown() override { UserAgent::instance().reset(); }

  // Loads the script and shows the settings dialog as a program would; the
  // dialog's result.
  INT_PTR Run(const std::string& script) {
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used
    // in a function that returns one.
    std::string error;
    EXPECT_TRUE(UserAgent::instance().load_script(script, &error)) << error;
    return DialogBoxParamW(module_.instance(), MAKEINTRESOURCEW(130), nullptr, SettingsProc, 0);
  }

  // Holds both templates, since SettingsProc opens 140 from the instance of its own dialog. The
  // captions, ids and button styles here are what the scripts and the expected messages refer to.
  platform::testing::DialogModule module_{
      {platform::testing::dialog_resource(
           130, dialog(u"Settings",
                       {item(kText, u"EDIT", u"", ES_LEFT | WS_TABSTOP, 4, 4, 60, 12),
                        item(kPaper, u"LISTBOX", u"", LBS_NOTIFY | WS_TABSTOP, 4, 20, 60, 30),
                        item(kMore, u"BUTTON", u"More...", BS_PUSHBUTTON | WS_TABSTOP, 70, 4),
                        item(IDOK, u"BUTTON", u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 70, 40),
                        item(IDCANCEL, u"BUTTON", u"Cancel", BS_PUSHBUTTON, 70, 56)})),
       platform::testing::dialog_resource(
           140, dialog(u"More", {item(kMoreText, u"EDIT", u"", ES_LEFT | WS_TABSTOP, 4, 4, 60, 12),
                                 item(IDOK, u"BUTTON", u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 4, 20),
                                 item(IDCANCEL, u"BUTTON", u"Cancel", BS_PUSHBUTTON, 50, 20)}))}};
};

// The script a user would write for the two dialogs, whole.
TEST_F(AgentRun, AWholeScriptStoresWhatItSet) {
  // The block for 140 stands last in the text but runs in the middle, between "click 1074" and
  // "click 1" (IDOK). It has no step that closes the dialog, yet its text is expected to be
  // stored, which MoreProc does on IDOK alone: a dialog whose steps have run out is ended with OK.
  EXPECT_EQ(Run("dialog \"Settings\"\n"
                "  type 1000 \"12\"\n"
                "  choose 1032 \"Letter\"\n"
                "  click 1074\n"
                "  click 1\n"
                "end\n"
                "dialog 140\n"
                "  set 1100 \"more\"\n"
                "end\n"),
            IDOK);
  EXPECT_EQ(UserAgent::instance().script_failure(), "");
  EXPECT_EQ(g_stored.text, u"12");
  EXPECT_EQ(g_stored.paper, u"Letter");
  EXPECT_EQ(g_stored.more, u"more");
}

// A step on what is not there ends the run by its line, naming what was
// missing: no step after it runs, every dialog open ends with Cancel, and
// nothing is stored.
TEST_F(AgentRun, AStepOnWhatIsNotThereEndsTheRunByItsLine) {
  struct Case {
    const char* what;
    std::string script;
    const char* failure;
  };
  // In the first case this block is never reached, yet the failed step is what gets reported: a
  // step's failure takes precedence over a block left unused.
  const std::string more = "dialog \"More\"\n  set 1100 \"more\"\n  enter\nend\n";
  const Case cases[] = {
      {"a list line that is not there",
       "dialog \"Settings\"\n  type 1000 \"12\"\n  choose 1032 \"Legal\"\n  click 1074\n"
       "  click 1\nend\n" +
           more,
       "script line 3: no line \"Legal\" in control 1032 (dialog \"Settings\")"},
      {"a list line by an index that is not there",
       "dialog 130\n  choose 1032 #2\n  click 1\nend\n",
       "script line 2: control 1032 cannot take the step (dialog \"Settings\")"},
      {"a control to click that is not there",
       "dialog \"Settings\"\n  type 1000 \"12\"\n  click 1075\n  click 1\nend\n",
       "script line 3: no control 1075 (dialog \"Settings\")"},
      {"a control to type into that is not there",
       "dialog \"Settings\"\n  type 1001 \"12\"\n  click 1\nend\n",
       "script line 2: no control 1001 (dialog \"Settings\")"},
      {"a control to set that is not there",
       "dialog \"Settings\"\n  set 1001 \"12\"\n  click 1\nend\n",
       "script line 2: no control 1001 (dialog \"Settings\")"},
      {"a step in the sub-dialog on what is not there",
       "dialog \"Settings\"\n  type 1000 \"12\"\n  click 1074\n  click 1\nend\n"
       "dialog \"More\"\n  type 1101 \"more\"\n  enter\nend\n",
       "script line 7: no control 1101 (dialog \"More\")"},
      {"a step after its dialog has closed",
       "dialog \"Settings\"\n  click 1074\n  set 1000 \"12\"\nend\n"
       "dialog \"More\"\n  escape\n  set 1100 \"more\"\nend\n",
       "script line 7: the dialog had closed before this step (dialog \"More\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the failure, the script and the stored texts of the case before, which would
    // otherwise carry over inside this one test.
    SetUp();
    EXPECT_EQ(Run(c.script), IDCANCEL);
    EXPECT_EQ(UserAgent::instance().failure(), c.failure);
    EXPECT_EQ(UserAgent::instance().script_failure(), c.failure);
    // Several cases do type "12" before they fail. It stays in the edit control, as only OK copies
    // it out.
    EXPECT_EQ(g_stored.text, u"");
    EXPECT_EQ(g_stored.paper, u"");
    EXPECT_EQ(g_stored.more, u"");
    // No step ran after the failed one: the settings dialog closed as it
    // stood then.
    const std::vector<platform::ShownDialog> shown = UserAgent::instance().shown_dialogs();
    ASSERT_FALSE(shown.empty());
    // Settings is expected last even in the two cases where More opened after it, so the list
    // cannot be in order of opening; More ends first.
    const platform::ShownDialog& settings = shown.back();
    EXPECT_EQ(settings.caption, u"Settings");
    EXPECT_EQ(settings.result, IDCANCEL);
    TearDown();
  }
}

// What a run leaves unused when it ends fails it too, by the line that
// scripted it: a dialog block for a dialog that never showed, a window
// block without a window, an answer no message box took, a choice no
// chooser took.
TEST_F(AgentRun, WhatTheRunLeftUnusedFailsIt) {
  const std::string settings = "dialog \"Settings\"\n  type 1000 \"12\"\n  click 1\nend\n";
  struct Case {
    const char* what;
    std::string script;
    const char* failure;
  };
  const Case cases[] = {
      {"a dialog block by caption", settings + "dialog \"More\"\n  enter\nend\n",
       "script line 5: dialog \"More\" never shown"},
      {"a dialog block by template", "dialog 150\nend\n" + settings,
       "script line 1: dialog 150 never shown"},
      {"a window block", settings + "window \"Preview\"\n  close\nend\n",
       "script line 5: window \"Preview\" never shown"},
      {"a window block for any window", settings + "window\nend\n",
       "script line 5: no program window was shown"},
      {"an answer", "answer IDYES\n" + settings, "script line 1: no message box took the answer 6"},
      {"a file choice", settings + "file \"C:\\\\logo.bmp\"\n",
       "script line 5: no file dialog took the choice"},
      {"a colour choice", settings + "color 0xFF\n",
       "script line 5: no colour dialog took the choice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    // The dialog itself ends normally with OK; the fault lies only in what is left over, which is
    // known once the run has ended.
    EXPECT_EQ(Run(c.script), IDOK);
    EXPECT_EQ(UserAgent::instance().failure(), "");  // no step failed
    // This is where the two queries differ: failure() tells of failed steps, script_failure() also
    // of entries nothing used. An unused answer is told by its number, 6 for IDYES.
    EXPECT_EQ(UserAgent::instance().script_failure(), c.failure);
    TearDown();
  }
}

// After a failed step the user gives up: message boxes are answered Cancel,
// else No, else Abort, else OK, whatever answers were scripted.
TEST_F(AgentRun, AfterAFailedStepMessageBoxesAreAnsweredAsGivingUp) {
  // One IDYES for each box below, so a box that still took scripted answers would return it
  // instead of the expected value.
  UserAgent::instance().script_answers({IDYES, IDYES, IDYES, IDYES});
  UserAgent::instance().fail("script line 2: no control 5");
  // The first three types have Yes, Yes and Retry as default buttons, so the expected answers
  // cannot come from simply taking the default.
  const struct {
    UINT type;
    int answer;
  } cases[] = {{MB_YESNOCANCEL | MB_DEFBUTTON1, IDCANCEL},
               {MB_YESNO, IDNO},
               {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDABORT},
               {MB_OK, IDOK}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(MessageBoxW(nullptr, u"Keep the changes?", u"Settings", c.type), c.answer);
  }
  // The first failure stays the one reported, although the four scripted answers were left unused.
  EXPECT_EQ(UserAgent::instance().script_failure(), "script line 2: no control 5");
}

}  // namespace
