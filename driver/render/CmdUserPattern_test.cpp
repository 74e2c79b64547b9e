/*
 * Exercises the user pattern loader from the text of a single value up to whole ini files. The
 * parser is tested on plain strings; the other tests share a fixture that writes ini files below a
 * temporary test root and attaches a fresh job to a fresh device. They follow the table from the
 * file into the job and on to CmdGetPattern, and check that malformed files give the documented
 * codes and that two jobs never share a table.
 */
#include "driver/render/CmdUserPattern.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driver/common/RmPdev.h"
#include "driver/render/Cmd.h"
#include "driver/render/CmdPattern.h"
#include "platform/files/file_api.h"
#include "platform/files/profile.h"
#include "platform/system/system_root.h"

namespace {

// n hexadecimal items "00", "01", ... joined by commas.
std::string HexList(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    char item[8];
    // The mask restarts the values after FF, so an item stays at two digits; with the comma and
    // the terminator it needs 4 of the 8 characters.
    std::snprintf(item, sizeof item, "%s%02X", i == 0 ? "" : ",", i & 0xFF);
    s += item;
  }
  return s;
}

TEST(CmdParseUserPatternValue, HexListsAndTheirFaults) {
  struct Case {
    const char* what;
    std::string value;
    int needed;
    int result;
  };
  // "FF," fails because the comma promises a second item that has no digits, whereas the 8 surplus
  // items of HexList(40) are never looked at.
  const Case cases[] = {
      {"exact", HexList(32), 32, 1},    {"more items than needed", HexList(40), 32, 1},
      {"31 items", HexList(31), 32, 0}, {"spaces inside items", " F F , 0 1,a", 3, 1},
      {"empty item", "FF,,00", 3, 0},   {"not a hex digit", "FF,0G,00", 3, 0},
      {"trailing comma", "FF,", 2, 0},  {"empty", "", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BYTE out[128] = {};
    EXPECT_EQ(CmdParseUserPatternValue(c.value.c_str(), c.needed, out), c.result);
  }
  BYTE out[3] = {};
  // Spaces are dropped even between two digits, so " F F " reads as FF.
  ASSERT_EQ(CmdParseUserPatternValue(" F F , 0 1,1a2", 3, out), 1);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[1], 0x01);
  EXPECT_EQ(out[2], 0xA2);  // the low byte of a longer value
}

// Members are built in the order of declaration, so root_ has to stand before ini_, which takes
// its path from it.
class CmdUserPatternFile : public testing::Test {
 protected:
  platform::ScopedTestRoot root_;
  std::unique_ptr<RmJobData> job_ = std::make_unique<RmJobData>();
  std::unique_ptr<RmPdev> pdev_ = std::make_unique<RmPdev>();
  std::string ini_ = root_.path() + "/patterns.ini";

  void SetUp() override { pdev_->jobData = job_.get(); }
  // Runs before the members are destroyed, so the job is still there when its table is released.
  void TearDown() override { CmdFreeUserPatterns(pdev_.get()); }
  void write(const char* section, const char* key, const std::string& value) {
    // A failed ASSERT in a helper ends only the helper; the test goes on and fails at its own
    // checks.
    ASSERT_TRUE(WritePrivateProfileStringA(section, key, value.c_str(), ini_.c_str()));
  }
  void pattern(int i, int r, int g, int b, const std::string& hex) {
    const std::string section = "USERPTTNINFO_" + std::to_string(i);
    write(section.c_str(), "RED", std::to_string(r));
    write(section.c_str(), "GREEN", std::to_string(g));
    write(section.c_str(), "BLUE", std::to_string(b));
    // Only the 400 key is written, so these tests depend on a new RmPdev giving a resolution other
    // than 600.
    write(section.c_str(), "PATTERN_400", hex);
  }
};

TEST_F(CmdUserPatternFile, ReadsTheTableIntoTheJob) {
  write("DEFAULT_INFO", "PTTNNUM", "2");
  pattern(1, 255, 0, 0, HexList(32));
  pattern(2, 0, 0, 255, HexList(32));
  ASSERT_EQ(CmdReadUserPatterns(pdev_.get(), ini_.c_str()), 2);
  ASSERT_NE(job_->userPatterns, nullptr);
  EXPECT_EQ(job_->userPatterns[0].colour, 0xFFu);
  EXPECT_EQ(job_->userPatterns[1].colour, 0xFF0000u);
  // HexList(32) ends in 1F, so the last byte being 31 shows that the whole tile was read.
  EXPECT_EQ(job_->userPatterns[1].data[31], 31);
  // CmdReadUserPatterns fills only the table; state and count, normally set by
  // CmdLoadUserPatterns, are set by hand so that the lookup takes notice of it.
  job_->page.userPatternState = 1;
  job_->page.userPatternCount = 2;
  job_->page.drawColour = 0xFF;
  int L = 0, rows = 0;
  // Comparing pointers shows that the job's own tile is handed out, not a copy.
  EXPECT_EQ(CmdGetPattern(job_.get(), 128, &L, &rows), job_->userPatterns[0].data);
  EXPECT_EQ(L, 2);
  EXPECT_EQ(rows, 16);
  // Green has no entry in the table, so the answer must come from somewhere other than the first
  // tile.
  job_->page.drawColour = 0x00FF00;
  EXPECT_NE(CmdGetPattern(job_.get(), 128, &L, &rows), job_->userPatterns[0].data);
}

TEST_F(CmdUserPatternFile, FaultsOfTheFile) {
  struct Case {
    const char* what;
    const char* count;
    int red;
    int items;
    int result;
  };
  // A count of 0 wins even though a section exists. 100000 is above the limit of 1024 and is
  // refused before a section is read. With a count of 3 the first section is good, and the read
  // fails at the missing second one.
  const Case cases[] = {
      {"31 items", "1", 255, 31, -1},      {"colour above 255", "1", 256, 32, -1},
      {"no patterns", "0", 0, 32, 0},      {"count above the limit", "100000", 0, 32, -1},
      {"negative count", "-5", 0, 32, -1}, {"count without sections", "3", 0, 32, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Keys left over from the previous row would otherwise mix with those of this one.
    std::remove(ini_.c_str());
    write("DEFAULT_INFO", "PTTNNUM", c.count);
    pattern(1, c.red, 0, 0, HexList(c.items));
    EXPECT_EQ(CmdReadUserPatterns(pdev_.get(), ini_.c_str()), c.result);
  }
}

TEST_F(CmdUserPatternFile, LoadWithoutTheFileIsQuietAndTheTableIsTheJobs) {
  // With another value the load returns 1 before it looks for the file, and the check below would
  // prove nothing.
  job_->page.blackHalftone = 1;
  EXPECT_EQ(CmdLoadUserPatterns(pdev_.get()), 1);
  EXPECT_EQ(job_->page.userPatternState, 0);
  // Through the Windows folder: a malformed file gives -1 and state -1.
  char path[600];
  ASSERT_EQ(CmdUserPatternPath(path, sizeof path), 1);
  std::string folder(path);
  // Cuts the path at its last backslash to get the folder, which must exist before the ini file
  // can be written.
  folder.resize(folder.rfind('\\'));
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  ASSERT_TRUE(WritePrivateProfileStringA("DEFAULT_INFO", "PTTNNUM", "1", path));
  ASSERT_TRUE(WritePrivateProfileStringA("USERPTTNINFO_1", "RED", "1", path));
  ASSERT_TRUE(WritePrivateProfileStringA("USERPTTNINFO_1", "GREEN", "1", path));
  ASSERT_TRUE(WritePrivateProfileStringA("USERPTTNINFO_1", "BLUE", "1", path));
  ASSERT_TRUE(
      WritePrivateProfileStringA("USERPTTNINFO_1", "PATTERN_400", HexList(31).c_str(), path));
  EXPECT_EQ(CmdLoadUserPatterns(pdev_.get()), -1);
  EXPECT_EQ(job_->page.userPatternState, -1);
  // Replaces only the faulty value; the same file then loads, and the state moves from -1 to 1.
  ASSERT_TRUE(
      WritePrivateProfileStringA("USERPTTNINFO_1", "PATTERN_400", HexList(32).c_str(), path));
  EXPECT_EQ(CmdLoadUserPatterns(pdev_.get()), 1);
  EXPECT_EQ(job_->page.userPatternState, 1);
  // A second job loads its own table; the first keeps its own.
  auto other = std::make_unique<RmJobData>();
  auto otherPdev = std::make_unique<RmPdev>();
  otherPdev->jobData = other.get();
  other->page.blackHalftone = 1;
  ASSERT_EQ(CmdLoadUserPatterns(otherPdev.get()), 1);
  EXPECT_NE(other->userPatterns, job_->userPatterns);
  const CmdUserPatternEntry* mine = job_->userPatterns;
  // Releasing the second job's table must leave the first job's pointer and contents alone; the
  // colour read through `mine` below checks the contents.
  CmdFreeUserPatterns(otherPdev.get());
  EXPECT_EQ(job_->userPatterns, mine);
  EXPECT_EQ(mine[0].colour, 0x010101u);
}

}  // namespace
