#include "platform/ui/shell_open.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/system/system_root.h"
#include "platform/text/wide_string.h"
#include "platform/ui/window.h"

namespace {

using platform::DesktopLaunch;

void WriteFile(const std::string& path, const std::string& text, mode_t mode = 0600) {
  std::ofstream(path, std::ios::binary) << text;
  ::chmod(path.c_str(), mode);
}

std::u16string Wide(const std::string& s) { return platform::utf8_to_utf16(s); }

INT_PTR Open(LPCWSTR verb, const std::u16string& file, LPCWSTR parameters = nullptr) {
  return reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, verb, file.c_str(), parameters, u"", 5 /* SW_SHOW */));
}

class ShellOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::reset_desktop();
    platform::set_desktop_launch(DesktopLaunch::kRecordOnly);
    WriteFile(document_, "%PDF-1.4\n");
  }
  void TearDown() override { platform::reset_desktop(); }

  platform::ScopedTestRoot root_;
  // A name full of shell metacharacters.
  const std::string document_ = root_.path() + "/a b;$(touch injected)`id`'\"&|.pdf";
};

TEST_F(ShellOpenTest, HeadlessOpenRecordsOneOpenerCallWithThePathAsItsOneArgument) {
  EXPECT_GT(Open(u"open", Wide(document_)), 32);
  const auto calls = platform::opener_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].program, "xdg-open");
  EXPECT_EQ(calls[0].args, std::vector<std::string>{document_});
  EXPECT_FALSE(calls[0].started);
}

TEST_F(ShellOpenTest, OtherVerbsMissingFilesAndProgramsAreRefused) {
  const std::string program = root_.path() + "/tool.sh";
  WriteFile(program, "#!/bin/sh\n", 0700);
  const std::string folder = root_.path() + "/docs";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  struct Case {
    const char* name;
    const char16_t* verb;
    std::u16string file;
    const char16_t* parameters;
  };
  const Case cases[] = {
      {"verb print", u"print", Wide(document_), nullptr},
      {"no verb", nullptr, Wide(document_), nullptr},
      {"parameters", u"open", Wide(document_), u"--help"},
      {"missing file", u"open", Wide(root_.path() + "/missing.pdf"), nullptr},
      {"folder", u"open", Wide(folder), nullptr},
      {"program", u"open", Wide(program), nullptr},
      {"outside the folders the driver may reach", u"open", u"/etc/hostname", nullptr},
      {"empty name", u"open", u"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_LE(Open(c.verb, c.file, c.parameters), 2);
  }
  EXPECT_TRUE(platform::opener_calls().empty());
}

TEST_F(ShellOpenTest, OpenerIsStartedWithAnArgumentVectorNotThroughAShell) {
  // A stand-in opener that writes down how many arguments it got and the first.
  const std::string out = root_.path() + "/opener.out";
  const std::string opener = root_.path() + "/opener";
  WriteFile(opener,
            "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" + out + ".tmp\"\nmv \"" + out +
                ".tmp\" \"" + out + "\"\n",
            0700);
  platform::set_desktop_opener(opener);
  platform::set_desktop_launch(DesktopLaunch::kStart);
  ASSERT_GT(Open(u"open", Wide(document_)), 32);
  ASSERT_EQ(platform::opener_calls().size(), 1u);
  EXPECT_TRUE(platform::opener_calls()[0].started);
  // The opener runs on its own; wait for what it wrote.
  std::string text;
  for (int i = 0; i < 600 && text.empty(); ++i) {
    std::ifstream in(out);
    std::stringstream s;
    s << in.rdbuf();
    text = s.str();
    if (text.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(text, "1\n" + document_ + "\n");
  struct stat st;
  EXPECT_NE(::stat((root_.path() + "/injected").c_str(), &st), 0);
  EXPECT_NE(::stat("injected", &st), 0);
}

// An opener that gives up at once (no program shows the document) fails the
// call, so that the caller can tell the user; one that succeeds, or is still
// running after its first second, does not.
TEST_F(ShellOpenTest, AnOpenerThatGivesUpAtOnceFailsTheCall) {
  struct Case {
    const char* what;
    const char* script;
    bool opened;
  };
  const Case cases[] = {
      {"no program for the document", "#!/bin/sh\nexit 3\n", false},
      {"a viewer started", "#!/bin/sh\nexit 0\n", true},
      {"a viewer still running", "#!/bin/sh\nsleep 3\nexit 4\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string opener = root_.path() + "/opener";
    WriteFile(opener, c.script, 0700);
    platform::set_desktop_opener(opener);
    platform::set_desktop_launch(DesktopLaunch::kStart);
    EXPECT_EQ(Open(u"open", Wide(document_)) > 32, c.opened);
  }
}

TEST_F(ShellOpenTest, HelpOpensPagesInsideTheHelpFolderOnly) {
  const std::string help = root_.path() + "/c/drv/help";
  ASSERT_TRUE(platform::make_directories(help + "/html"));
  WriteFile(help + "/html/IDH_T_BASIC.htm", "<p>Basic</p>");
  WriteFile(help + "/index.htm", "<p>Contents</p>");
  WriteFile(root_.path() + "/secret.htm", "<p>not help</p>");
  ASSERT_EQ(::symlink("../../../../secret.htm", (help + "/html/link.htm").c_str()), 0);
  struct Case {
    const char* name;
    std::u16string file;
    UINT command;
    std::string page;  // "" when nothing opens
  };
  const Case cases[] = {
      {"topic by a drive path", u"C:\\drv\\help::/html/IDH_T_BASIC.htm", HH_DISPLAY_TOPIC,
       help + "/html/IDH_T_BASIC.htm"},
      {"topic with a window type", Wide(help) + u"::/html/IDH_T_BASIC.htm>znezj", HH_DISPLAY_TOC,
       help + "/html/IDH_T_BASIC.htm"},
      {"contents", Wide(help), HH_DISPLAY_TOC, help + "/index.htm"},
      {"climbing out", Wide(help) + u"::/html/../../secret.htm", HH_DISPLAY_TOPIC, ""},
      {"backslash climbing out", Wide(help) + u"::\\html\\..\\..\\secret.htm", HH_DISPLAY_TOPIC,
       ""},
      {"link leading out", Wide(help) + u"::/html/link.htm", HH_DISPLAY_TOPIC, ""},
      {"missing topic", Wide(help) + u"::/html/IDH_T_NONE.htm", HH_DISPLAY_TOPIC, ""},
      {"missing help folder", Wide(root_.path() + "/nohelp") + u"::/html/IDH_T_BASIC.htm",
       HH_DISPLAY_TOPIC, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::reset_desktop();
    platform::set_desktop_launch(DesktopLaunch::kRecordOnly);
    HWND window = HtmlHelpW(GetDesktopWindow(), c.file.c_str(), c.command, 0);
    const auto calls = platform::opener_calls();
    if (c.page.empty()) {
      EXPECT_EQ(window, nullptr);
      EXPECT_TRUE(calls.empty());
    } else {
      EXPECT_NE(window, nullptr);
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].args, std::vector<std::string>{c.page});
    }
  }
}

TEST_F(ShellOpenTest, HelpWindowsAreFoundByTypeAndClosedTogether) {
  const std::string help = root_.path() + "/help";
  ASSERT_TRUE(platform::make_directories(help + "/html"));
  WriteFile(help + "/html/IDH_T_BASIC.htm", "<p>Basic</p>");
  WriteFile(help + "/html/IDH_T_GRAPHICS.htm", "<p>Graphics</p>");
  const std::u16string file = Wide(help);
  EXPECT_EQ(
      HtmlHelpW(nullptr, file.c_str(), HH_GET_WIN_HANDLE, reinterpret_cast<DWORD_PTR>(u"znezj")),
      nullptr);
  HWND first = HtmlHelpW(nullptr, (file + u"::/html/IDH_T_BASIC.htm").c_str(), HH_DISPLAY_TOPIC, 0);
  ASSERT_NE(first, nullptr);
  // The help file's window shows the next page too.
  EXPECT_EQ(HtmlHelpW(nullptr, (file + u"::/html/IDH_T_GRAPHICS.htm").c_str(), HH_DISPLAY_TOPIC, 0),
            first);
  EXPECT_EQ(
      HtmlHelpW(nullptr, file.c_str(), HH_GET_WIN_HANDLE, reinterpret_cast<DWORD_PTR>(u"znezj")),
      first);
  EXPECT_EQ(HtmlHelpW(nullptr, nullptr, HH_CLOSE_ALL, 0), nullptr);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(
      HtmlHelpW(nullptr, file.c_str(), HH_GET_WIN_HANDLE, reinterpret_cast<DWORD_PTR>(u"znezj")),
      nullptr);
  EXPECT_EQ(HtmlHelpW(nullptr, file.c_str(), 0x99, 0), nullptr);
}

}  // namespace
