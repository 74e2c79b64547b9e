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
  platform::UserAgent::instance().script_answers({IDCANCEL, IDYES, IDNO});
  HWND owner = reinterpret_cast<HWND>(UINT_PTR{0x40});
  EXPECT_EQ(MessageBoxW(owner, u"Disk full", u"\u8B66\u544A", MB_RETRYCANCEL | MB_ICONWARNING),
            IDCANCEL);
  EXPECT_EQ(MessageBoxW(nullptr, u"Save?", nullptr, MB_YESNO), IDYES);
  EXPECT_EQ(MessageBoxA(nullptr, "narrow \x82\xA0", "cap", MB_YESNOCANCEL), IDNO);
  // The script is used up: the default button answers.
  EXPECT_EQ(MessageBoxW(nullptr, u"Done", u"Info", MB_OK), IDOK);
  auto shown = platform::UserAgent::instance().shown();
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

TEST_F(MessageBox, ActiveWindowComesFromTheAgent) {
  EXPECT_EQ(GetActiveWindow(), nullptr);
  HWND w = reinterpret_cast<HWND>(UINT_PTR{0x88});
  platform::UserAgent::instance().set_active_window(w);
  EXPECT_EQ(GetActiveWindow(), w);
}

}  // namespace
