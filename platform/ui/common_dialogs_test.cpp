/*
 * Drives the file, colour and folder choosers through their Win32 entry points and checks what
 * each call leaves in the caller's record and buffers. A test first queues an answer with
 * ChooserAgent::script, or a whole text with UserAgent::load_script, and the dialog call then
 * takes that answer. The agent logs each dialog in shown(), where the tests read what it was asked
 * to display and whether the choice was scripted or refused. Both agents are process-wide
 * instances, so queued answers, log entries and failures outlive a single call.
 */
#include "platform/ui/common_dialogs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/system/system_root.h"
#include "platform/text/wide_string.h"
#include "platform/ui/chooser_agent.h"
#include "platform/ui/user_agent.h"

namespace {

using platform::ChooserAgent;
using platform::ChooserAnswer;
using platform::ChooserKind;

// The tests count ChooserAgent::shown() from zero although only UserAgent is reset here, so they
// rely on that reset clearing the chooser log too. Resetting again in TearDown keeps unused
// answers and failures from reaching whatever test runs next in the process.
class CommonDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::UserAgent::instance().reset(); }
  void TearDown() override { platform::UserAgent::instance().reset(); }
};

// One row of the offset table: `answer` is what the scripted user picks, `path` what must come
// back. Both offsets are zero-based character positions in `path`. Without a point in the name the
// extension offset is the position of the terminator; with a point as the last character it is 0.
struct FileCase {
  const char* name;
  std::u16string answer;
  std::u16string initial_dir;
  std::u16string def_ext;
  std::u16string path;
  WORD name_offset;
  WORD extension_offset;
};

// For C:\forms\logo.bmp the last separator is at 8, so the name starts at 9; the point is at 13,
// so the extension starts at 14. C:\a\readme has 11 characters and no point, which gives 11. In
// C:\v1.2\notes the point belongs to the folder and must not count, so the answer is the length,
// 13.
TEST_F(CommonDialogsTest, ScriptedFileChoiceGivesTheOffsetsOfNameAndExtension) {
  const std::vector<FileCase> cases = {
      {"full path", u"C:\\forms\\logo.bmp", u"", u"", u"C:\\forms\\logo.bmp", 9, 14},
      {"bare name in the initial folder, default extension", u"logo", u"C:\\forms", u"bmp",
       u"C:\\forms\\logo.bmp", 9, 14},
      {"extension kept over the default", u"C:\\a\\b.tif", u"", u"bmp", u"C:\\a\\b.tif", 5, 7},
      {"no extension", u"C:\\a\\readme", u"", u"", u"C:\\a\\readme", 5, 11},
      {"name ending in a point", u"C:\\a\\b.", u"", u"", u"C:\\a\\b.", 5, 0},
      {"POSIX path, last point", u"/tmp/x/a.tar.gz", u"", u"", u"/tmp/x/a.tar.gz", 7, 13},
      {"point in the folder only", u"C:\\v1.2\\notes", u"", u"", u"C:\\v1.2\\notes", 8, 13},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The 2 is the filter the user ends on. The record below starts at 1, so finding 2 after the
    // call proves the index was written back.
    ChooserAgent::instance().script(ChooserAnswer::file(c.answer, 2));
    WCHAR file[MAX_PATH] = u"";
    WCHAR title[MAX_PATH] = u"";
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    // Name and pattern pairs, each string ended by a zero; the literal's own terminator after the
    // last \0 makes the double zero that closes the list.
    ofn.lpstrFilter = u"Bitmaps\0*.bmp\0All\0*.*\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = MAX_PATH;
    // An empty column is passed as a null pointer, so those rows test a field that is absent, not
    // one that is an empty string.
    ofn.lpstrInitialDir = c.initial_dir.empty() ? nullptr : c.initial_dir.c_str();
    ofn.lpstrDefExt = c.def_ext.empty() ? nullptr : c.def_ext.c_str();
    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(std::u16string(file), c.path);
    EXPECT_EQ(ofn.nFileOffset, c.name_offset);
    EXPECT_EQ(ofn.nFileExtension, c.extension_offset);
    EXPECT_EQ(std::u16string(title), c.path.substr(c.name_offset));
    EXPECT_EQ(ofn.nFilterIndex, 2u);
  }
  const auto shown = ChooserAgent::instance().shown();
  // One log entry per call, in call order, so index 0 is the first row. The record sets no
  // lpstrTitle, hence the default title "Open".
  ASSERT_EQ(shown.size(), cases.size());
  EXPECT_EQ(shown[0].title, u"Open");
  EXPECT_EQ(shown[0].filters, (std::vector<std::u16string>{u"Bitmaps", u"*.bmp", u"All", u"*.*"}));
  EXPECT_TRUE(shown[0].scripted);
}

// Each buffer in turn is too small by exactly one character. The path needs 17 characters plus a
// terminator, 18 in all, and gets 17; the title logo.bmp needs 9 and gets 8. Either shortage fails
// the whole call with the same error code.
TEST_F(CommonDialogsTest, ChosenNameThatDoesNotFitIsReportedNeverCut) {
  struct Case {
    const char* name;
    DWORD max_file;
    DWORD max_title;
  };
  const std::u16string chosen = u"C:\\forms\\logo.bmp";  // 17 characters
  for (const Case& c :
       {Case{"file buffer one short", 17, MAX_PATH}, Case{"title buffer one short", MAX_PATH, 8}}) {
    SCOPED_TRACE(c.name);
    ChooserAgent::instance().script(ChooserAnswer::file(chosen));
    // The buffers hold different marks, so a buffer the failed call should have left alone can be
    // told from one it wrote to.
    WCHAR file[MAX_PATH] = u"x";
    WCHAR title[MAX_PATH] = u"y";
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.lpstrFile = file;
    ofn.nMaxFile = c.max_file;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = c.max_title;
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    // Only a short file buffer receives the needed size, as a number in its first character. When
    // the title is what does not fit, the file buffer keeps its mark although the path would have
    // fitted.
    if (c.max_file < MAX_PATH) {
      EXPECT_EQ(file[0], 18);  // the count needed, terminator included
    } else {
      EXPECT_EQ(std::u16string(file), u"x");
    }
    EXPECT_EQ(std::u16string(title), u"y");
  }
  // Exactly fitting is fine.
  ChooserAgent::instance().script(ChooserAnswer::file(chosen));
  WCHAR file[18] = u"";
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.lpstrFile = file;
  ofn.nMaxFile = 18;
  EXPECT_TRUE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(std::u16string(file), chosen);
}

TEST_F(CommonDialogsTest, CancelAndFaultsOfTheFileDialog) {
  // The buffer is both input and output: its content is the name the dialog opens with, and a
  // cancelled call must leave it as it was.
  WCHAR file[MAX_PATH] = u"C:\\start\\a.bmp";
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;

  ChooserAgent::instance().script(ChooserAnswer::cancel(ChooserKind::kOpenFile));
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  // Cancelling also returns FALSE, so an extended error of 0 is what tells it from a fault.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(std::u16string(file), u"C:\\start\\a.bmp");

  // Unscripted: Enter takes the name the dialog opened with.
  EXPECT_TRUE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(ofn.nFileOffset, 9);
  EXPECT_FALSE(ChooserAgent::instance().shown().back().scripted);
  // ... and with no name it is cancelled.
  file[0] = 0;
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u);

  // A bad record and the error it must give. Every row sets all three fields, so the reused `ofn`
  // carries nothing from one fault into the next.
  struct Fault {
    const char* name;
    DWORD size;
    LPWSTR buffer;
    DWORD max;
    DWORD error;
  };
  for (const Fault& f :
       {Fault{"record size", 100, file, MAX_PATH, CDERR_STRUCTSIZE},
        Fault{"no file buffer", sizeof(ofn), nullptr, MAX_PATH, CDERR_INITIALIZATION},
        Fault{"empty file buffer", sizeof(ofn), file, 0, CDERR_INITIALIZATION}}) {
    SCOPED_TRACE(f.name);
    ofn.lStructSize = f.size;
    ofn.lpstrFile = f.buffer;
    ofn.nMaxFile = f.max;
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), f.error);
  }
  EXPECT_FALSE(GetOpenFileNameW(nullptr));
}

// The steps share one record, so each starts from what the call before left in rgbResult; their
// order matters.
TEST_F(CommonDialogsTest, ColourChoice) {
  COLORREF custom[16];
  for (COLORREF& c : custom) c = 0xFFFFFF;
  custom[0] = 0x0000FF;
  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof(cc);
  cc.rgbResult = 0x0000FF;
  cc.lpCustColors = custom;
  cc.Flags = CC_FULLOPEN | CC_RGBINIT;

  // The top byte is not part of a colour: 0x12345678 must come back as 0x345678.
  ChooserAgent::instance().script(ChooserAnswer::color_of(0x12345678));
  ASSERT_TRUE(ChooseColorW(&cc));
  EXPECT_EQ(cc.rgbResult, 0x345678u);
  auto shown = ChooserAgent::instance().shown();
  ASSERT_EQ(shown.size(), 1u);
  // CC_RGBINIT is set, so the dialog starts from the rgbResult passed in, and the log holds that
  // value, not the one chosen.
  EXPECT_EQ(shown[0].initial_color, 0x0000FFu);
  EXPECT_EQ(shown[0].flags, CC_FULLOPEN | CC_RGBINIT);
  EXPECT_EQ(shown[0].custom_colors, std::vector<COLORREF>(custom, custom + 16));

  ChooserAgent::instance().script(ChooserAnswer::cancel(ChooserKind::kColor));
  EXPECT_FALSE(ChooseColorW(&cc));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(cc.rgbResult, 0x345678u);

  // Unscripted: OK with the initial colour; without CC_RGBINIT that is black.
  cc.Flags = CC_FULLOPEN;
  EXPECT_TRUE(ChooseColorW(&cc));
  EXPECT_EQ(cc.rgbResult, 0u);

  cc.lpCustColors = nullptr;
  EXPECT_FALSE(ChooseColorW(&cc));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
  // lpCustColors is still null, so this record has two faults; getting CDERR_STRUCTSIZE shows that
  // the size is checked first.
  cc.lStructSize = 64;
  EXPECT_FALSE(ChooseColorW(&cc));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

TEST_F(CommonDialogsTest, FolderBrowserGivesAPathOnlyWhenItFits) {
  WCHAR display[MAX_PATH];
  BROWSEINFOW bi{};
  bi.pszDisplayName = display;
  bi.lpszTitle = u"Output folder";
  bi.ulFlags = BIF_RETURNONLYFSDIRS;

  // The trailing backslash tells the two outputs apart: the display name is the last folder,
  // "jobs", without it, while the path comes back exactly as chosen.
  ChooserAgent::instance().script(ChooserAnswer::folder(u"C:\\out\\jobs\\"));
  PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&bi);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(std::u16string(display), u"jobs");
  WCHAR path[MAX_PATH];
  EXPECT_TRUE(SHGetPathFromIDListW(list, path));
  EXPECT_EQ(std::u16string(path), u"C:\\out\\jobs\\");
  // The caller owns the returned list and frees it with CoTaskMemFree, including when its path
  // could not be read.
  CoTaskMemFree(list);
  EXPECT_EQ(ChooserAgent::instance().shown().back().title, u"Output folder");

  // A path of MAX_PATH characters does not fit the caller's buffer.
  ChooserAgent::instance().script(ChooserAnswer::folder(std::u16string(MAX_PATH, u'a')));
  list = SHBrowseForFolderW(&bi);
  ASSERT_NE(list, nullptr);
  // A mark that must be gone afterwards: a failed conversion leaves an empty string, not the old
  // content.
  path[0] = u'z';
  EXPECT_FALSE(SHGetPathFromIDListW(list, path));
  EXPECT_EQ(path[0], 0);
  CoTaskMemFree(list);

  ChooserAgent::instance().script(ChooserAnswer::cancel(ChooserKind::kFolder));
  EXPECT_EQ(SHBrowseForFolderW(&bi), nullptr);
  EXPECT_EQ(SHBrowseForFolderW(&bi), nullptr);  // unscripted: no folder chosen
  // An item list the browser did not make.
  std::uint64_t foreign[4] = {};
  EXPECT_FALSE(SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(foreign), path));
}

// Runs the checks against real files under a temporary root, where C:\forms is the directory
// c/forms. A refused choice looks like a cancel to the caller, with FALSE and error 0, but the log
// marks it refused and the UserAgent records a failure naming the script line.
TEST_F(CommonDialogsTest, DialogAskingForAnExistingFileTakesNoOther) {
  platform::ScopedTestRoot root;
  ASSERT_TRUE(platform::make_directories(root.path() + "/c/forms"));
  // The stream is a temporary, so the file is written and closed by the end of this statement,
  // before a dialog looks for it.
  std::ofstream(root.path() + "/c/forms/logo.bmp") << "BM";
  struct Case {
    const char* name;
    DWORD flags;
    std::u16string chosen;
    bool taken;
  };
  const Case cases[] = {
      {"existing file", OFN_FILEMUSTEXIST, u"C:\\forms\\logo.bmp", true},
      {"missing file", OFN_FILEMUSTEXIST, u"C:\\forms\\none.bmp", false},
      {"new file in an existing folder", OFN_PATHMUSTEXIST, u"C:\\forms\\new.bmp", true},
      {"missing folder", OFN_PATHMUSTEXIST, u"C:\\nowhere\\new.bmp", false},
      {"a folder where a file is asked for", OFN_FILEMUSTEXIST, u"C:\\forms", false},
      {"nothing asked", 0, u"C:\\nowhere\\new.bmp", true},
  };
  // The file dialog "Logo" asking with `flags`; the name chosen in `file`.
  const auto open = [](DWORD flags, WCHAR* file) {
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.lpstrFile = file;
    ofn.lpstrTitle = u"Logo";
    ofn.nMaxFile = MAX_PATH;
    ofn.Flags = flags;
    return GetOpenFileNameW(&ofn);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A recorded failure makes later choosers cancel, so without this reset the row after a
    // refused one would fail for the wrong reason.
    platform::UserAgent::instance().reset();
    ChooserAnswer answer = ChooserAnswer::file(c.chosen);
    answer.line = 3;
    ChooserAgent::instance().script(answer);
    WCHAR file[MAX_PATH] = u"";
    EXPECT_EQ(open(c.flags, file), c.taken ? TRUE : FALSE);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(ChooserAgent::instance().shown().back().refused, !c.taken);
    EXPECT_EQ(std::u16string(file), c.taken ? c.chosen : u"");
    // A scripted choice of what is not there is a step that cannot be done.
    const std::string what = c.flags == OFN_FILEMUSTEXIST ? "no file \"" : "no folder for \"";
    EXPECT_EQ(platform::UserAgent::instance().failure(),
              c.taken ? ""
                      : "script line 3: " + what + platform::utf16_to_utf8(c.chosen) +
                            "\" (file dialog \"Logo\")");
  }
  // After a failed step the user gives up: the next chooser is cancelled
  // whatever was scripted for it.
  platform::UserAgent::instance().fail("script line 2: no control 5");
  ChooserAgent::instance().script(ChooserAnswer::file(u"C:\\forms\\logo.bmp"));
  WCHAR file[MAX_PATH] = u"";
  EXPECT_FALSE(open(OFN_FILEMUSTEXIST, file));
  EXPECT_FALSE(ChooserAgent::instance().shown().back().ok);
  EXPECT_FALSE(ChooserAgent::instance().shown().back().refused);
}

// Answers wait per kind of chooser, not in one queue: the folder line comes first in the script
// but is used last. Two answers of the same kind are used in order, so the second file dialog gets
// the cancel.
TEST_F(CommonDialogsTest, ScriptTextAnswersTheChoosers) {
  std::string error;
  ASSERT_TRUE(
      platform::UserAgent::instance().load_script("folder \"C:\\\\out\"\n"
                                                  "file \"C:\\\\forms\\\\logo.bmp\" #2\n"
                                                  "color 0x00FF00\n"
                                                  "file cancel\n",
                                                  &error))
      << error;
  WCHAR file[MAX_PATH] = u"";
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ASSERT_TRUE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(std::u16string(file), u"C:\\forms\\logo.bmp");
  EXPECT_EQ(ofn.nFilterIndex, 2u);
  EXPECT_FALSE(GetOpenFileNameW(&ofn));  // the second file answer: Cancel
  COLORREF custom[16] = {};
  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof(cc);
  cc.lpCustColors = custom;
  ASSERT_TRUE(ChooseColorW(&cc));
  EXPECT_EQ(cc.rgbResult, 0x00FF00u);
  BROWSEINFOW bi{};
  PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&bi);
  WCHAR path[MAX_PATH];
  ASSERT_TRUE(SHGetPathFromIDListW(list, path));
  EXPECT_EQ(std::u16string(path), u"C:\\out");
  CoTaskMemFree(list);

  // In turn: a path without quotes, filter 0 where counting starts at 1, a colour above 0xFFFFFF,
  // a colour in quotes, a missing argument, and a word too many.
  for (const char* bad : {"file C:\\x", "file \"a\" #0", "color 0x1000000", "color \"red\"",
                          "folder", "folder cancel now"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(platform::UserAgent::instance().load_script(bad, &error));
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(error.rfind("line 1: ", 0), 0u) << error;
  }
}

}  // namespace
