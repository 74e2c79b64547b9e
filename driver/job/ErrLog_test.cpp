/*
 * Takes jobs through the begin, set, write and end steps of the error log and compares the log
 * file with the exact text expected. A fixed clock makes the time stamp predictable, and a scratch
 * root holds the work folder. Other tests call the line formatter directly, make the folder or the
 * log unusable, or run a second job on another thread. The last one covers the separate trace log.
 */
#include "driver/common/ErrLog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "driver/common/testing/PdevTestSupport.h"
#include "driver/settings/base/Trace.h"
#include "platform/system/system_root.h"

namespace {

using pdev_test::MakeEmptyPdev;

// One-digit fields show the zero padding: the stamp reads "2031/04/05 06:07:08".
void FixedClock(SYSTEMTIME* t) {
  *t = SYSTEMTIME{};
  t->wYear = 2031;
  t->wMonth = 4;
  t->wDay = 5;
  t->wHour = 6;
  t->wMinute = 7;
  t->wSecond = 8;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ErrLogTest : public testing::Test {
 protected:
  void SetUp() override { ErrLogSetClock(FixedClock); }
  // The flags and the clock live outside the fixture, so without this they would carry over into
  // the next test.
  void TearDown() override {
    ErrLogEnd();
    ErrLogSetClock(nullptr);
  }
  std::string LogPath() const { return root_.path() + "/tmp/MARLET/PrintErr.log"; }
  // A PDEV of a job in page-file mode (or TIFF mode).
  std::unique_ptr<pdev_test::TestPdev> Job(const char16_t* document, bool pageFile = true) {
    auto t = MakeEmptyPdev();
    t->setDocumentName(document);
    // The mode is set before the job is handed out because ErrLogBegin reads it once and flags are
    // kept or dropped by that answer.
    EXPECT_EQ(t->set(1326, pageFile ? 1 : 0), kItemOk);
    return t;
  }
  platform::ScopedTestRoot root_;
};

TEST_F(ErrLogTest, TwoFailuresInOneJobGiveOneLine) {
  auto t = Job(u"doc");
  EXPECT_EQ(ErrLogBegin(&t->pdev), 1u);
  ErrLogSetFlag(kErrLogDrawFailed);
  // The same bit is set again, so the line still carries the code once.
  ErrLogSetFlag(kErrLogDrawFailed);
  EXPECT_EQ(ErrLogWrite(&t->pdev), 1);
  ErrLogEnd();
  EXPECT_EQ(ReadFile(LogPath()), "2031/04/05 06:07:08 doc E00001\n");
  EXPECT_EQ(ErrLogGetFlags(), 0u);
  // A later job appends its own line.
  auto second = Job(u"next");
  ErrLogBegin(&second->pdev);
  ErrLogSetFlag(kErrLogDrawFailed);
  EXPECT_EQ(ErrLogWrite(&second->pdev), 1);
  EXPECT_EQ(ReadFile(LogPath()),
            "2031/04/05 06:07:08 doc E00001\n2031/04/05 06:07:08 next E00001\n");
}

TEST_F(ErrLogTest, TiffModeRecordsNothing) {
  auto t = Job(u"doc", false);
  EXPECT_EQ(ErrLogBegin(&t->pdev), 0u);
  ErrLogSetFlag(kErrLogDrawFailed);
  // The flag was dropped when it was set, which is why the write below has nothing to do and
  // answers 1.
  EXPECT_EQ(ErrLogGetFlags(), 0u);
  EXPECT_EQ(ErrLogWrite(&t->pdev), 1);
  EXPECT_FALSE(std::filesystem::exists(LogPath()));
}

TEST_F(ErrLogTest, AJobWithoutFailuresWritesNothing) {
  auto t = Job(u"doc");
  ErrLogBegin(&t->pdev);
  EXPECT_EQ(ErrLogWrite(&t->pdev), 1);
  EXPECT_FALSE(std::filesystem::exists(LogPath()));
}

TEST_F(ErrLogTest, AnUnwritableWorkFolderGivesZeroAndLeavesTheJobAlone) {
  auto t = Job(u"doc");
  t->pdev.job.state.flags = kJobStarted | kJobPageOutputBegun;
  const LONG before = t->pdev.job.state.flags;
  // The work folder's name is taken by a file.
  std::filesystem::create_directories(root_.path() + "/tmp");
  std::ofstream(root_.path() + "/tmp/MARLET") << "x";
  ErrLogBegin(&t->pdev);
  ErrLogSetFlag(kErrLogDrawFailed);
  // The work folder cannot be used while a file has its name, so the write gives up before any
  // line is formed.
  EXPECT_EQ(ErrLogWrite(&t->pdev), 0);
  EXPECT_EQ(t->pdev.job.state.flags, before);
  EXPECT_EQ(std::u16string(t->pdev.job.names.documentName), u"doc");
  // A failed write keeps the flags, so the second attempt below needs no new flag.
  EXPECT_EQ(ErrLogGetFlags(), kErrLogDrawFailed);
  // The log's name is taken by a folder.
  std::filesystem::remove(root_.path() + "/tmp/MARLET");
  std::filesystem::create_directories(LogPath());
  // The folder passes the check for an existing log, so no file is created, and the open for
  // writing is what fails.
  EXPECT_EQ(ErrLogWrite(&t->pdev), 0);
  EXPECT_EQ(t->pdev.job.state.flags, before);
  EXPECT_EQ(std::u16string(t->pdev.job.names.documentName), u"doc");
}

TEST_F(ErrLogTest, ControlCharactersOfTheNameBecomeBlanks) {
  auto t = Job(u"a\tb\r\nc\x7f");
  char line[kErrLogLineBytes];
  ASSERT_EQ(ErrLogFormatLine(&t->pdev, kErrLogDrawFailed, line, sizeof line), 1);
  // The tab gives one blank and the CR LF pair two. The 0x7F gives one, which the separator before
  // the code follows.
  EXPECT_EQ(std::string(line), "2031/04/05 06:07:08 a b  c  E00001\n");
  EXPECT_EQ(ErrLogFormatLine(&t->pdev, 0, line, sizeof line), 1);
  // Without flags the code part is empty, but its separator stays.
  EXPECT_EQ(std::string(line), "2031/04/05 06:07:08 a b  c  \n");
  // Twenty bytes hold the 19-character stamp and a terminator and nothing more, so the line is
  // refused.
  EXPECT_EQ(ErrLogFormatLine(&t->pdev, kErrLogDrawFailed, line, 20), 0);
  EXPECT_EQ(ErrLogFormatLine(nullptr, kErrLogDrawFailed, line, sizeof line), 0);
}

TEST_F(ErrLogTest, LongNamesAreCutTo260Bytes) {
  std::u16string name(300, u'n');
  auto t = Job(name.c_str());
  char line[kErrLogLineBytes];
  ASSERT_EQ(ErrLogFormatLine(&t->pdev, kErrLogDrawFailed, line, sizeof line), 1);
  // Each "n" is one byte in the code page. The line is 20 + 260 + 8 = 288 bytes, which must fit
  // the buffer with its terminator.
  EXPECT_EQ(std::string(line), "2031/04/05 06:07:08 " + std::string(260, 'n') + " E00001\n");
}

TEST_F(ErrLogTest, JobsOnTwoThreadsKeepTheirOwnFlags) {
  auto a = Job(u"a");
  auto b = Job(u"b");
  ErrLogBegin(&a->pdev);
  ErrLogSetFlag(kErrLogDrawFailed);
  std::thread other([&] {
    ErrLogBegin(&b->pdev);
    EXPECT_EQ(ErrLogGetFlags(), 0u);  // nothing of the first job
    ErrLogEnd();
  });
  // With shared flags, the begin and end on the other thread would have wiped the first job's flag
  // by now.
  other.join();
  EXPECT_EQ(ErrLogGetFlags(), kErrLogDrawFailed);
  EXPECT_EQ(ErrLogWrite(&a->pdev), 1);
  EXPECT_EQ(ReadFile(LogPath()), "2031/04/05 06:07:08 a E00001\n");
}

TEST_F(ErrLogTest, TheGraphicsLibraryTracesIntoItsOwnLog) {
  const std::string folder = root_.path() + "/trace";
  std::filesystem::create_directories(folder);
  TraceSetLogFolder(folder.c_str());
  TraceSelectLog(TraceLog::kGraphics);
  TraceAppendLine("rm");
  EXPECT_EQ(ReadFile(folder + "/" + kErrLogTraceFileName), "rm\n");
  // The chosen log and its folder outlast the test, so both are put back.
  TraceSelectLog(TraceLog::kUserInterface);
  TraceSetLogFolder(nullptr);
  TraceResetForTest();
}

}  // namespace
