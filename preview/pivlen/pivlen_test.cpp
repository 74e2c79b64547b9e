// The pivlen program as the graphics library starts it: exit codes of whole
// runs with the scripted user, and the same program on a virtual X display
// worked by xdotool (pivlen_display_test.sh; KRT_KEEP_SCREENSHOTS names a
// folder that keeps the screenshots).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/modules/spawn.h"
#include "platform/text/code_page.h"
#include "preview/pivlen/testing/PageFileFixture.h"

namespace {

class Pivlen : public page_file_test::PageFileFixture {
 protected:
  // Runs pivlen as the graphics library starts it (_spawnlp in wait mode,
  // found beside the caller) on the test's root with `arguments` and the
  // steps of `script` (none when empty); its exit code. What it said on
  // standard error goes to said_, on standard output to told_.
  int Run(std::vector<std::string> arguments, const std::string& script = {}) {
    if (!script.empty()) {
      const std::string file = root_.path() + "/steps.txt";
      std::ofstream(file) << script;
      arguments.insert(arguments.begin(), {"--script", file});
    }
    std::vector<const char*> argv = {"Pivlen"};
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const std::string out = root_.path() + "/said.txt", told = root_.path() + "/told.txt";
    const char* previous = std::getenv("KRT_ROOT");
    const std::string kept = previous != nullptr ? previous : "";
    setenv("KRT_ROOT", root_.path().c_str(), 1);
    // The child's output goes to the file while it runs.
    std::fflush(stdout);
    std::fflush(stderr);
    const int saved_out = dup(1), saved_err = dup(2);
    const int file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int told_file = open(told.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(told_file, 1);
    dup2(file, 2);
    const std::intptr_t code = _spawnvp(_P_WAIT, "Pivlen", argv.data());
    dup2(saved_out, 1);
    dup2(saved_err, 2);
    close(file);
    close(told_file);
    close(saved_out);
    close(saved_err);
    if (previous != nullptr) {
      setenv("KRT_ROOT", kept.c_str(), 1);
    } else {
      unsetenv("KRT_ROOT");
    }
    std::ifstream in(out), in_told(told);
    said_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    told_.assign(std::istreambuf_iterator<char>(in_told), std::istreambuf_iterator<char>());
    return static_cast<int>(code);
  }
  std::string said_, told_;
};

TEST_F(Pivlen, ExitCodeTellsWhetherToPrint) {
  const std::string job = multi(3, 160, 120, 72);
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::string script;
    int code;
    bool usage;  // the usage line on standard error
  } cases[] = {
      {"no argument", {}, "", 0, true},
      {"only the flag", {"/M"}, "", 0, true},
      {"a missing file", {work_ + "/missing.tif"}, "", 0, false},
      {"closed at once", {job}, "", 0, false},
      {"closed by the user", {job}, "window\n  key NEXT\n  close\nend\n", 0, false},
      {"close command", {job}, "window\n  command 57665\nend\n", 0, false},
      {"Start printing", {job}, "window\n  command 57607\nend\n", 1, false},
      {"Start printing by its key after a dialog",
       {job, "/M"},
       "window\n  key CTRL+M\n  key CTRL+P\nend\ndialog 130\n  escape\nend\n",
       1,
       false},
      {"Start printing on the toolbar", {job}, "window\n  button 57607\nend\n", 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Run(c.arguments, c.script), c.code) << said_ << told_;
    EXPECT_EQ(said_.find("usage: pivlen JOB-FILE [/M]\n") != std::string::npos, c.usage) << said_;
    EXPECT_EQ(told_.find("usage:"), std::string::npos) << told_;
  }
}

// A file named on the command line opens wherever it lies, by a relative
// name from the current folder too; one that cannot be shown is named in a
// message with the reason, and the program ends with 0 (only "Start
// printing" gives 1).
TEST_F(Pivlen, NamedFilesOpenAnywhereAndFailuresSayWhy) {
  char folder_template[] = "/tmp/pivlen-user-XXXXXX";
  ASSERT_NE(::mkdtemp(folder_template), nullptr);
  const std::string user = folder_template;
  ASSERT_EQ(::mkdir((user + "/docs").c_str(), 0700), 0);
  // One page as libtiff writes it: its directory after the image data, so
  // the first half of the file holds no directory.
  const std::string tif = multi(1, 160, 120, 72);
  const std::string copy = user + "/docs/page.tif";
  std::ifstream in(tif, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream(copy, std::ios::binary) << bytes;
  std::ofstream(user + "/docs/cut.tif", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  std::ofstream(user + "/docs/notes.txt") << "not an image";
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(::chdir(user.c_str()), 0);
  const struct {
    const char* name;
    std::string script;
    int code;
    std::string said;  // "" when no message
  } cases[] = {
      {"docs/page.tif", "window\n  command 57607\nend\n", 1, ""},
      {"./docs/../docs/page.tif", "window\n  command 57665\nend\n", 0, ""},
      {"docs/missing.tif", "", 0,
       "Cannot show the file\n" + user + "/docs/missing.tif\n\nThe file does not exist."},
      {"docs/notes.txt", "", 0,
       "Cannot show the file\n" + user +
           "/docs/notes.txt\n\nThe file is not an image the preview can show"},
      {"docs/cut.tif", "", 0,
       "Cannot show the file\n" + user + "/docs/cut.tif\n\nThe file is damaged or cut short."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run({c.name}, c.script), c.code) << said_;
    if (c.said.empty()) {
      EXPECT_EQ(said_.find("Cannot show"), std::string::npos) << said_;
    } else {
      EXPECT_NE(said_.find("[message box] Output preview: " + c.said), std::string::npos) << said_;
    }
  }
  ASSERT_EQ(::chdir(cwd), 0);
  std::remove((user + "/docs/page.tif").c_str());
  std::remove((user + "/docs/cut.tif").c_str());
  std::remove((user + "/docs/notes.txt").c_str());
  ::rmdir((user + "/docs").c_str());
  ::rmdir(user.c_str());
}

// Any name the file system holds opens, on the command line and dropped on
// the window: a name with an accent, a folder with one, and a name in
// another script (UTF-8 names, as the desktop gives them, whatever page the
// driver's narrow texts use); the program ends as its user asks, with no
// message.
TEST_F(Pivlen, NamesBeyondASCIIOpenOnTheCommandLineAndByADrop) {
  const std::string tif = pages_ + "/one.tif";
  std::filesystem::copy_file(multi(1, 160, 120, 72), tif);
  const std::string job = multi(2, 160, 120, 72);
  ASSERT_EQ(::mkdir((work_ + "/\xc3\xbc").c_str(), 0700), 0);
  const std::string names[] = {"\xc3\xa9.tif", "\xc3\xbc/page.tif", "\xe6\x97\xa5\xe6\x9c\xac.tif"};
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(::chdir(work_.c_str()), 0);
  // The arguments as a UTF-8 shell gives them (the spawn takes this
  // process's narrow texts in its ANSI page).
  platform::set_ansi_code_page(CP_UTF8);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::filesystem::copy_file(tif, work_ + "/" + name);
    // Named relative to the current folder, and absolute.
    EXPECT_EQ(Run({name}, "window\n  command 57607\nend\n"), 1) << said_;
    EXPECT_EQ(said_.find("Cannot show"), std::string::npos) << said_;
    EXPECT_EQ(Run({work_ + "/" + name}, "window\n  command 57665\nend\n"), 0) << said_;
    EXPECT_EQ(said_.find("Cannot show"), std::string::npos) << said_;
    // Dropped on the view: a name that did not open would be told.
    EXPECT_EQ(
        Run({job}, "window\n  drop 59648 \"" + work_ + "/" + name + "\"\n  command 57607\nend\n"),
        1)
        << said_;
    EXPECT_EQ(said_.find("Cannot show"), std::string::npos) << said_;
  }
  platform::set_ansi_code_page(932);
  ASSERT_EQ(::chdir(cwd), 0);
}

// A second oversized file dropped in the same run shows no second size
// message.
TEST_F(Pivlen, SizeMessageAtMostOncePerRun) {
  const std::string small = multi(1, 160, 120, 72);
  // 4000 pixels at 72 dpi: 1411 mm, over the 1230 mm limit.
  const std::string big1 = pages_ + "/big1.tif", big2 = pages_ + "/big2.tif";
  page_test::write_tiff(page_test::text_page(4000, 100, 5), big1, 72);
  page_test::write_tiff(page_test::text_page(100, 4000, 6), big2, 72);
  EXPECT_EQ(
      Run({small}, "window\n  drop 59648 \"" + big1 + "\"\n  drop 59648 \"" + big2 + "\"\nend\n"),
      0);
  std::size_t count = 0;
  for (std::size_t at = said_.find("Specified [Output size]"); at != std::string::npos;
       at = said_.find("Specified [Output size]", at + 1))
    ++count;
  EXPECT_EQ(count, 1u) << said_;
}

// A window script with a step on what is not there (a menu command, a
// toolbar button, a control to type into, a line of the zoom box) or with
// a dialog block no dialog used ends the program with 2 and the step's
// line: no step runs after it (the Start printing after it would end with
// 1), and the settings file is as it was before the run. The same scripts
// run whole end as they say and keep the window's place in the file.
TEST_F(Pivlen, AScriptThatDidNotRunWholeEndsWith2AndKeepsTheSettings) {
  const std::string job = multi(3, 160, 120, 72);
  // The settings file, where a run closed by its user leaves it.
  ASSERT_EQ(Run({job}, "window\n  close\nend\n"), 0) << said_;
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root_.path()))
    if (entry.is_regular_file() && entry.path().filename() == "Marlet.ini")
      found.push_back(entry.path().string());
  ASSERT_EQ(found.size(), 1u);
  const std::string ini = found[0];
  const std::string settings = "[WINDOWINFO]\nXSIZE_IMAGE=400\nYSIZE_IMAGE=300\n";
  const auto read_settings = [&ini] {
    std::ifstream in(ini, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  struct Case {
    const char* what;
    std::string script;
    std::string failure;
    std::string whole;  // the script without the failed step
    int whole_code;
  };
  const std::string print = "  command 57607\nend\n";
  const Case cases[] = {
      {"a menu command that is not there", "window\n  key NEXT\n  command 4711\n" + print,
       "script line 3: no menu item 4711", "window\n  key NEXT\n" + print, 1},
      {"a toolbar button that is not there", "window\n  key NEXT\n  button 4711\n" + print,
       "script line 3: no toolbar button 4711", "window\n  key NEXT\n" + print, 1},
      {"a control to type into that is not there",
       "window\n  type 32826 \"150%\"\n  type 4711 \"150%\"\n" + print,
       "script line 3: no control 4711", "window\n  type 32826 \"150%\"\n" + print, 1},
      {"a zoom line that is not in the list",
       "window\n  key NEXT\n  choose 32826 \"77%\"\n" + print,
       "script line 3: no line \"77%\" in control 32826", "window\n  key NEXT\n" + print, 1},
      {"a dialog block for a dialog that never shows",
       "window\n  key NEXT\nend\ndialog 130\n  escape\nend\n",
       "script line 4: dialog 130 never shown", "window\n  key NEXT\nend\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(ini, std::ios::binary | std::ios::trunc) << settings;
    EXPECT_EQ(Run({job}, c.script), 2) << said_ << told_;
    EXPECT_NE(said_.find("pivlen: " + c.failure), std::string::npos) << said_;
    EXPECT_NE(said_.find("; the settings are as they were\n"), std::string::npos) << said_;
    EXPECT_EQ(read_settings(), settings);
    EXPECT_EQ(Run({job}, c.whole), c.whole_code) << said_ << told_;
    EXPECT_EQ(said_.find("pivlen: script line"), std::string::npos) << said_;
    EXPECT_NE(read_settings().find("XPOINT="), std::string::npos) << read_settings();
  }
}

class PivlenDisplay : public Pivlen {};

TEST_F(PivlenDisplay, PagesOnARealDisplayEqualTheirTIFF) {
  const char* keep = std::getenv("KRT_KEEP_SCREENSHOTS");
  const std::string command = std::string("sh '") + KRT_PIVLEN_DISPLAY_TEST + "' '" + KRT_PIVLEN +
                              "' '" + root_.path() + "'" +
                              (keep != nullptr ? std::string(" '") + keep + "'" : std::string()) +
                              " > '" + root_.path() + "/display.txt' 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(root_.path() + "/display.txt");
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
}

// The window as the desktop treats it (pivlen_window_display_test.sh):
// files dropped by another program (named in UTF-8 or not) and a refused
// one, every edge of a page larger than the view scrolled into view, the
// prompts in the status bar, a page longer than the largest bitmap drawn at
// both ends, the program ended from outside (a window or box destroyed,
// SIGTERM, SIGINT, SIGHUP) as a close ends it whatever is up, and the window
// maximised, restored and moved by a window manager. A suite of its own: it
// starts Xvfb.
class PivlenWindow : public Pivlen {};

TEST_F(PivlenWindow, AsTheDesktopTreatsIt) {
  const std::string page_file =
      save(job({{page_test::text_page(120, 80, 6), page_test::white(120, 80)}}));
  const char* keep = std::getenv("KRT_KEEP_SCREENSHOTS");
  const std::string command = std::string("sh '") + KRT_PIVLEN_WINDOW_TEST + "' '" + KRT_PIVLEN +
                              "' '" + KRT_DRAG_SOURCE + "' '" + root_.path() + "' '" + page_file +
                              "'" +
                              (keep != nullptr ? std::string(" '") + keep + "'" : std::string()) +
                              " > '" + root_.path() + "/window.txt' 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(root_.path() + "/window.txt");
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
}

// The preview's dialogs as a person sees them on the display
// (pivlen_layout_test.sh). A suite of its own: it starts Xvfb.
class PivlenLayout : public Pivlen {};

TEST_F(PivlenLayout, EveryDialogIsReadable) {
  const char* keep = std::getenv("KRT_KEEP_SCREENSHOTS");
  const std::string command = std::string("sh '") + KRT_PIVLEN_LAYOUT_TEST + "' '" + KRT_PIVLEN +
                              "' '" + root_.path() + "'" +
                              (keep != nullptr ? std::string(" '") + keep + "'" : std::string()) +
                              " > '" + root_.path() + "/layout.txt' 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(root_.path() + "/layout.txt");
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
}

// Without a display and without a script nobody sees the window, which
// would only close unseen: the program says that no display could be
// opened and how to run it scripted, ends with 0 as a preview closed
// without printing (its start-up failed: the job is not sent unseen) and
// leaves its settings file as it was, whether a TIFF
// or a page file is named. Started without a file it has nothing to show
// and ends with 0, as a closed preview does, whether a display could be
// opened or not. Scripted runs and runs headless on purpose go on as
// before.
TEST_F(Pivlen, WithoutADisplayOnlyAScriptPlaysTheUser) {
  const std::string tif = multi(2, 160, 120, 72);
  const std::string znm =
      save(job({{page_test::text_page(120, 80, 6), page_test::white(120, 80)}}));
  const std::string ini = work_ + "/Marlet.ini";
  const std::string settings = "[WINDOWINFO]\nXSIZE_IMAGE=400\nYSIZE_IMAGE=300\n";
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    const char* display;   // DISPLAY, null: unset
    const char* headless;  // KRT_UI_HEADLESS, null: unset
    std::string script;
    int code;
    bool refused;      // no display, and said so
    const char* said;  // on standard error
  };
  const Case cases[] = {
      {"a TIFF, DISPLAY unset", {tif}, nullptr, nullptr, "", 0, true, "(DISPLAY is not set)"},
      {"a page file, a display that does not exist",
       {znm, "/M"},
       ":99999",
       nullptr,
       "",
       0,
       true,
       "(no connection to :99999)"},
      {"a TIFF, DISPLAY and KRT_UI_HEADLESS empty",
       {tif},
       "",
       "",
       "",
       0,
       true,
       "(DISPLAY is not set)"},
      {"no file, DISPLAY unset", {}, nullptr, nullptr, "", 0, false, "usage: pivlen JOB-FILE [/M]"},
      {"only the flag, a display that does not exist",
       {"/M"},
       ":99999",
       nullptr,
       "",
       0,
       false,
       "usage: pivlen JOB-FILE [/M]"},
      {"no file scripted, DISPLAY unset",
       {},
       nullptr,
       nullptr,
       "window\n  close\nend\n",
       0,
       false,
       "usage: pivlen JOB-FILE [/M]"},
      {"a page file scripted to print",
       {znm},
       nullptr,
       nullptr,
       "window\n  command 57607\nend\n",
       1,
       false,
       ""},
      {"a TIFF scripted to close, a display that does not exist",
       {tif},
       ":99999",
       nullptr,
       "window\n  command 57665\nend\n",
       0,
       false,
       ""},
      {"a TIFF headless on purpose", {tif}, nullptr, "1", "", 0, false, ""},
      {"no file headless on purpose",
       {},
       nullptr,
       "1",
       "",
       0,
       false,
       "usage: pivlen JOB-FILE [/M]"},
  };
  const std::string no_display = "pivlen: no display could be opened (";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(ini, std::ios::binary | std::ios::trunc) << settings;
    // The child's environment: DISPLAY and KRT_UI_HEADLESS as the case has
    // them, this process's own again after the run.
    const auto put = [](const char* name, const char* value) {
      value != nullptr ? setenv(name, value, 1) : unsetenv(name);
    };
    const char* display = std::getenv("DISPLAY");
    const char* headless = std::getenv("KRT_UI_HEADLESS");
    const std::optional<std::string> kept_display =
        display != nullptr ? std::optional<std::string>(display) : std::nullopt;
    const std::optional<std::string> kept_headless =
        headless != nullptr ? std::optional<std::string>(headless) : std::nullopt;
    put("DISPLAY", c.display);
    put("KRT_UI_HEADLESS", c.headless);
    const int code = Run(c.arguments, c.script);
    put("DISPLAY", kept_display ? kept_display->c_str() : nullptr);
    put("KRT_UI_HEADLESS", kept_headless ? kept_headless->c_str() : nullptr);
    EXPECT_EQ(code, c.code) << said_ << told_;
    EXPECT_NE(said_.find(c.said), std::string::npos) << said_;
    const bool refused = said_.find(no_display) != std::string::npos;
    EXPECT_EQ(refused, c.refused) << said_;
    if (c.refused) {
      EXPECT_NE(said_.find("--script FILE"), std::string::npos) << said_;
      EXPECT_EQ(said_.find("the windows stay headless"), std::string::npos) << said_;
    }
    // Nothing was shown: the settings file is as it was.
    if (c.refused || std::string(c.said).rfind("usage:", 0) == 0) {
      std::ifstream in(ini, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                settings);
    }
  }
}

}  // namespace
