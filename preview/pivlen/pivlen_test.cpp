// The pivlen program as the graphics library starts it: exit codes of whole
// runs with the scripted user, and the same program on a virtual X display
// worked by xdotool (pivlen_display_test.sh; KRT_KEEP_SCREENSHOTS names a
// folder that keeps the screenshots).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/modules/spawn.h"
#include "preview/pivlen/testing/PageFileFixture.h"

namespace {

class Pivlen : public page_file_test::PageFileFixture {
 protected:
  // Runs pivlen as the graphics library starts it (_spawnlp in wait mode,
  // found beside the caller) on the test's root with `arguments` and the
  // steps of `script` (none when empty); its exit code. What it said goes to
  // said_.
  int Run(std::vector<std::string> arguments, const std::string& script = {}) {
    if (!script.empty()) {
      const std::string file = root_.path() + "/steps.txt";
      std::ofstream(file) << script;
      arguments.insert(arguments.begin(), {"--script", file});
    }
    std::vector<const char*> argv = {"Pivlen"};
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const std::string out = root_.path() + "/said.txt";
    const char* previous = std::getenv("KRT_ROOT");
    const std::string kept = previous != nullptr ? previous : "";
    setenv("KRT_ROOT", root_.path().c_str(), 1);
    // The child's output goes to the file while it runs.
    std::fflush(stdout);
    std::fflush(stderr);
    const int saved_out = dup(1), saved_err = dup(2);
    const int file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(file, 1);
    dup2(file, 2);
    const std::intptr_t code = _spawnvp(_P_WAIT, "Pivlen", argv.data());
    dup2(saved_out, 1);
    dup2(saved_err, 2);
    close(file);
    close(saved_out);
    close(saved_err);
    if (previous != nullptr) {
      setenv("KRT_ROOT", kept.c_str(), 1);
    } else {
      unsetenv("KRT_ROOT");
    }
    std::ifstream in(out);
    said_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return static_cast<int>(code);
  }
  std::string said_;
};

TEST_F(Pivlen, ExitCodeTellsWhetherToPrint) {
  const std::string job = multi(3, 160, 120, 72);
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::string script;
    int code;
  } cases[] = {
      {"no argument", {}, "", 0},
      {"a missing file", {work_ + "/missing.tif"}, "", 0},
      {"closed at once", {job}, "", 0},
      {"closed by the user", {job}, "window\n  key NEXT\n  close\nend\n", 0},
      {"close command", {job}, "window\n  command 57665\nend\n", 0},
      {"Start printing", {job}, "window\n  command 57607\nend\n", 1},
      {"Start printing by its key after a dialog",
       {job, "/M"},
       "window\n  key CTRL+M\n  key CTRL+P\nend\ndialog 130\n  escape\nend\n",
       1},
      {"Start printing on the toolbar", {job}, "window\n  button 57607\nend\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Run(c.arguments, c.script), c.code) << said_;
  }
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

}  // namespace
