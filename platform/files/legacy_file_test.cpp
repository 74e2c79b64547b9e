/*
 * Runs the old file calls against real files under a scoped test root. The first test takes one
 * file through its whole life, each step relying on the state the previous one left; the second
 * checks that shortening the recorded path does not affect the open.
 */
#include <gtest/gtest.h>

#include "platform/files/files.h"
#include "platform/system/system.h"
#include "platform/text/text.h"

namespace {

TEST(LegacyFile, OpenCreateReadWriteSeekAndDelete) {
  platform::ScopedTestRoot root;
  std::string path = root.path() + "/tmp.bin";
  OFSTRUCT of;
  HFILE f = OpenFile(path.c_str(), &of, OF_CREATE | OF_WRITE | OF_SHARE_DENY_NONE);
  ASSERT_NE(f, HFILE_ERROR);
  EXPECT_EQ(of.cBytes, sizeof(OFSTRUCT));
  // Holds only while the whole path fits in the record's 127 characters.
  EXPECT_STREQ(of.szPathName, path.c_str());
  EXPECT_EQ(_lwrite(f, "hello world", 11), 11u);
  EXPECT_EQ(_llseek(f, 5, FILE_BEGIN), 5);
  EXPECT_EQ(_lwrite(f, "", 0), 0u);  // cuts the file here
  EXPECT_EQ(_lclose(f), 0);
  EXPECT_EQ(OpenFile(path.c_str(), &of, OF_EXIST), 1);

  f = OpenFile(path.c_str(), &of, OF_READ);
  ASSERT_NE(f, HFILE_ERROR);
  char buf[16] = {};
  // Sixteen bytes are asked for but five remain after the cut at position 5; the zeroed buffer
  // ends the string.
  EXPECT_EQ(_lread(f, buf, sizeof buf), 5u);
  EXPECT_EQ(std::string(buf), "hello");
  EXPECT_EQ(_llseek(f, 0, FILE_END), 5);
  EXPECT_EQ(_lwrite(f, "x", 1), static_cast<UINT>(HFILE_ERROR));  // opened for reading
  EXPECT_EQ(_lclose(f), 0);
  EXPECT_EQ(_lclose(f), HFILE_ERROR);

  EXPECT_EQ(OpenFile(path.c_str(), &of, OF_DELETE), 1);
  EXPECT_EQ(OpenFile(path.c_str(), &of, OF_EXIST), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(OpenFile(path.c_str(), &of, OF_DELETE), HFILE_ERROR);
  // This path lies outside the test root, so it is refused rather than reported as not found.
  EXPECT_EQ(OpenFile("/etc/passwd", &of, OF_READ), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, ERROR_ACCESS_DENIED);
}

TEST(LegacyFile, LongPathsAreCutInTheRecordOnly) {
  platform::ScopedTestRoot root;
  // The 150-character name alone exceeds the record's limit, however short the root is.
  std::string path = root.path() + "/" + std::string(150, 'n');
  OFSTRUCT of;
  HFILE f = OpenFile(path.c_str(), &of, OF_CREATE | OF_READWRITE);
  ASSERT_NE(f, HFILE_ERROR);
  EXPECT_EQ(std::string(of.szPathName).size(), OFS_MAXPATHNAME - 1);
  EXPECT_EQ(_lclose(f), 0);
}

}  // namespace
