/*
 * Checks which button a message box answers when the user agent has a script, when it has none,
 * and when it refuses unscripted boxes, along with the record kept of each box. The agent is one
 * shared instance, so the fixture resets it before and after each test; a script or setting left
 * behind would otherwise change the next answers.
 */
#include <gtest/gtest.h>

#include "platform/ui/ui.h"

namespace {

class MessageBox : public ::testing::Test {
 protected:
  MessageBox() {
    platform::UserAgent::instance().reset();
    platform::UserAgent::instance().set_echo(false);
  }
  ~MessageBox() override { platform::UserAgent::instance().reset(); }
};

TEST_F(MessageBox, ScriptedAnswersAreGivenInOrderAndRecorded) {
  // Three answers for four boxes, so that the last one has to fall back to its default button.
  platform::UserAgent::instance().script_answers({IDCANCEL, IDYES, IDNO});
  // An invented handle; the test only checks that the record returns the same value.
  HWND owner = reinterpret_cast<HWND>(UINT_PTR{0x40});
  EXPECT_EQ(MessageBoxW(owner, u"Disk full", u"\u8B66\u544A", MB_RETRYCANCEL | MB_ICONWARNING),
            IDCANCEL);
  EXPECT_EQ(MessageBoxW(nullptr, u"Save?", nullptr, MB_YESNO), IDYES);
  // The bytes 82 A0 are a single Shift-JIS character, recorded below as U+3042.
  EXPECT_EQ(MessageBoxA(nullptr, "narrow \x82\xA0", "cap", MB_YESNOCANCEL), IDNO);
  // The script is used up: the default button answers.
  EXPECT_EQ(MessageBoxW(nullptr, u"Done", u"Info", MB_OK), IDOK);
  auto shown = platform::UserAgent::instance().shown();
  // Fatal on a mismatch, because the lines below index into the list.
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].owner, owner);
  EXPECT_EQ(shown[0].text, u"Disk full");
  EXPECT_EQ(shown[0].caption, u"\u8B66\u544A");
  EXPECT_EQ(shown[0].type, MB_RETRYCANCEL | MB_ICONWARNING);
  EXPECT_EQ(shown[1].caption, u"Error");
  EXPECT_EQ(shown[2].text, u"narrow \u3042");
  EXPECT_EQ(shown[3].answer, IDOK);
}

TEST_F(MessageBox, DefaultButtonFollowsTheBoxType) {
  struct Case {
    UINT type;
    int answer;
  };
  // A default button the box lacks falls back to the nearest one before it: the third of MB_YESNO
  // becomes No, and the fourth of MB_OK becomes OK.
  const Case cases[] = {{MB_OK, IDOK},
                        {MB_OKCANCEL, IDOK},
                        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
                        {MB_YESNO | MB_DEFBUTTON2, IDNO},
                        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
                        {MB_YESNO | MB_DEFBUTTON3, IDNO},
                        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
                        {MB_RETRYCANCEL, IDRETRY},
                        {MB_OK | MB_DEFBUTTON4, IDOK}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", c.type), c.answer);
  }
}

// Where nobody can answer (a command-line program without a display), a
// box without a scripted answer is answered as a user who gives up, never by
// its default button (OK: replace the file), and noted as refused; a
// scripted answer is still given.
TEST_F(MessageBox, UnscriptedBoxesWhereNobodyAnswersKeepEverything) {
  platform::UserAgent::instance().set_unscripted_dialogs_refused(true);
  // One answer only, used up by the first case; the same box type in the second case then shows
  // the refusal.
  platform::UserAgent::instance().script_answers({IDOK});
  struct Case {
    UINT type;
    int answer;
    bool refused;
  };
  // The order counts, since the scripted answer goes to whichever box comes first. MB_YESNO gives
  // No although Yes is its default, and MB_ABORTRETRYIGNORE gives Abort although Ignore is marked
  // as default. MB_OK can only answer OK, yet it is still noted as refused.
  const Case cases[] = {{MB_OKCANCEL | MB_ICONWARNING, IDOK, false},  // scripted
                        {MB_OKCANCEL | MB_ICONWARNING, IDCANCEL, true},
                        {MB_OKCANCEL | MB_SETFOREGROUND, IDCANCEL, true},
                        {MB_YESNO, IDNO, true},
                        {MB_YESNOCANCEL, IDCANCEL, true},
                        {MB_RETRYCANCEL, IDCANCEL, true},
                        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDABORT, true},
                        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCANCEL, true},
                        {MB_OK, IDOK, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(MessageBoxW(nullptr, u"A file of this name exists already.", u"c", c.type), c.answer);
    // Fetched again after each box, so that back() is the box just answered.
    const auto shown = platform::UserAgent::instance().shown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().answer, c.answer);
    EXPECT_EQ(shown.back().refused, c.refused);
  }
}

TEST_F(MessageBox, ActiveWindowComesFromTheAgent) {
  // Holds because the fixture's reset leaves no active window set.
  EXPECT_EQ(GetActiveWindow(), nullptr);
  HWND w = reinterpret_cast<HWND>(UINT_PTR{0x88});
  platform::UserAgent::instance().set_active_window(w);
  EXPECT_EQ(GetActiveWindow(), w);
}

}  // namespace
