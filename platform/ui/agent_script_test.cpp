#include "platform/ui/agent_script.h"

#include <gtest/gtest.h>

#include "platform/ui/control_messages.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"

namespace {

using platform::StepKind;

TEST(AgentScript, ReadsDialogsStepsAndAnswers) {
  const char* text = R"(# a comment line
answer IDYES
answer 2
dialog 130
  set 1000 "1\"5\\0"   # escapes
  type 1000 "café"
  focus 1000
  click 1074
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
  EXPECT_EQ(answers, (std::vector<int>{IDYES, IDCANCEL}));
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0].template_id, 130);
  EXPECT_EQ(dialogs[1].template_id, 0);
  EXPECT_EQ(dialogs[1].caption, u"Zoom setting");
  EXPECT_TRUE(dialogs[1].steps.empty());
  struct Want {
    StepKind kind;
    int control;
    std::u16string text;
    int number;
    WORD code;
  };
  const Want want[] = {
      {StepKind::kSetText, 1000, u"1\"5\\0", -1, 0},
      {StepKind::kType, 1000, u"caf\u00e9", -1, 0},
      {StepKind::kFocus, 1000, u"", -1, 0},
      {StepKind::kClick, 1074, u"", -1, 0},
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
    std::vector<platform::DialogScript> dialogs(1);
    std::vector<int> answers{7};
    std::string error;
    EXPECT_FALSE(platform::parse_agent_script(c.text, &dialogs, &answers, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(dialogs.size(), 1u);  // nothing taken
    EXPECT_EQ(answers.size(), 1u);
  }
}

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
  EXPECT_EQ(windows[0].steps[12].files,
            (std::vector<std::u16string>{u"/tmp/a.tif", u"/tmp/b.tif"}));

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
  EXPECT_EQ(error, "window scripts are not taken here");
}

TEST(AgentScript, ProgramsTakeTheScriptOption) {
  char program[] = "tool", script[] = "--script", missing[] = "/no/such/script.txt", other[] = "-x";
  char* argv[] = {program, other, script, missing, nullptr};
  int argc = 4;
  std::string error;
  EXPECT_FALSE(platform::take_script_option(&argc, argv, &error));
  EXPECT_EQ(error, "cannot read /no/such/script.txt");
  EXPECT_EQ(argc, 2);  // the option is taken out either way
  EXPECT_EQ(std::string(argv[1]), "-x");
  char* none[] = {program, other, nullptr};
  argc = 2;
  EXPECT_TRUE(platform::take_script_option(&argc, none, &error));
  EXPECT_EQ(argc, 2);
}

}  // namespace
