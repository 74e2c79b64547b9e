// The pivlen program as the graphics library starts it: exit codes of whole
// runs with the scripted user, and the same program on a virtual X display
// worked by xdotool (pivlen_display_test.sh; KRT_KEEP_SCREENSHOTS names a
// folder that keeps the screenshots).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "preview/pivlen/testing/PageFileFixture.h"

namespace {

class Pivlen : public page_file_test::PageFileFixture {
 protected:
  // Runs pivlen on the test's root with `arguments` and the steps of
  // `script` (none when empty); its exit code.
  int Run(const std::string& arguments, const std::string& script = {}) {
    std::string command = "KRT_ROOT='" + root_.path() + "' " + KRT_PIVLEN;
    if (!script.empty()) {
      const std::string file = root_.path() + "/steps.txt";
      std::ofstream(file) << script;
      command += " --script '" + file + "'";
    }
    const std::string out = root_.path() + "/said.txt";
    command += " " + arguments + " > '" + out + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(out);
    said_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string said_;
};

TEST_F(Pivlen, ExitCodeTellsWhetherToPrint) {
  const std::string job = "'" + multi(3, 160, 120, 72) + "'";
  const struct {
    const char* what;
    std::string arguments, script;
    int code;
  } cases[] = {
      {"no argument", "", "", 0},
      {"a missing file", "'" + work_ + "/missing.tif'", "", 0},
      {"closed at once", job, "", 0},
      {"closed by the user", job, "window\n  key NEXT\n  close\nend\n", 0},
      {"close command", job, "window\n  command 57665\nend\n", 0},
      {"Start printing", job, "window\n  command 57607\nend\n", 1},
      {"Start printing by its key after a dialog", job + " /M",
       "window\n  key CTRL+M\n  key CTRL+P\nend\ndialog 130\n  escape\nend\n", 1},
      {"Start printing on the toolbar", job, "window\n  button 57607\nend\n", 1},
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
  EXPECT_EQ(Run("'" + small + "'", "window\n  drop 59648 \"" + big1 + "\"\n  drop 59648 \"" +
                                       big2 + "\"\nend\n"),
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

}  // namespace
