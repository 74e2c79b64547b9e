/*
 * Checks the life of a job data record, the buffered channel to the printer with its optional
 * output file, and the page colour queries. Channel tests build a JobChannel, and most of them
 * write through its PDEV and compare what reached the port with the bytes expected. The moment of
 * each look at the port matters: before the close it shows only what has left the buffer, after
 * the close and EndDoc it shows the whole document. Several refused calls are checked for the
 * state they leave behind as well as for their result.
 */
#include "driver/job/JobData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "driver/job/testing/JobChannelTest.h"
#include "driver/settings/base/PsMem.h"
#include "platform/files/files.h"
#include "platform/files/path_map.h"
#include "platform/text/wide_string.h"

namespace {

namespace fs = std::filesystem;
using job_test::JobChannel;

// The generator is seeded, so a seed gives the same bytes on every run. Pieces made with different
// seeds differ, which lets a lost or reordered piece show up in a comparison. The bytes may
// include zeros, so results are compared as whole strings with their length, not as C strings.
std::string Bytes(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(random());
  return s;
}

TEST(JobDataRecord, CreateAndDestroyLeaveNothingBehind) {
  platform::ScopedTestRoot root;
  // Taken before the record exists; the same count at the end shows that every tracked block was
  // given back.
  const LONG live = PsMemLiveCount();
  RmJobData* record = JobDataCreate(nullptr);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->outputState, kJobOutputClosed);
  EXPECT_EQ(record->outputPrinter, nullptr);
  EXPECT_EQ(record->outputFile, INVALID_HANDLE_VALUE);
  EXPECT_EQ(JobStoreIsOpen(record), 0);
  // The page output's two temporary files go with the record.
  const std::string names[2] = {root.path() + "/temp1.tif", root.path() + "/temp2.tif"};
  for (int i = 0; i < 2; ++i) {
    std::ofstream(names[i]) << "x";
    // The record only knows these files by name, so writing the names into it is enough to make
    // the destroy responsible for deleting them.
    std::snprintf(record->tempNames[i], kRmJobTempNameBytes, "%s", names[i].c_str());
  }
  ASSERT_EQ(TmpFileCreate(&record->storeFile), 0);
  // Copied out now because the path lives inside the record, which is gone by the time the file is
  // looked for.
  const std::string store = platform::utf16_to_utf8(record->storeFile.path);
  EXPECT_TRUE(fs::exists(store));
  EXPECT_EQ(JobDataDestroy(record), 0);
  EXPECT_FALSE(fs::exists(names[0]));
  EXPECT_FALSE(fs::exists(names[1]));
  EXPECT_FALSE(fs::exists(store));
  EXPECT_EQ(PsMemLiveCount(), live);
  EXPECT_EQ(JobDataDestroy(nullptr), -1);
}

TEST(JobDataRecord, ThePdevsRecordIsAttachedAndDetached) {
  platform::ScopedTestRoot root;
  const LONG live = PsMemLiveCount();
  auto t = pdev_test::MakeEmptyPdev();
  // Set to a non-zero value beforehand so that the 0 expected after the attach proves a reset, not
  // a field that was never touched.
  t->pdev.job.state.pageStore = kJobStoreOpen;
  ASSERT_EQ(JobDataAttach(&t->pdev), 0);
  EXPECT_NE(t->pdev.jobData, nullptr);
  EXPECT_EQ(t->pdev.job.state.pageStore, 0);
  ASSERT_EQ(JobDataAttach(&t->pdev), 0);  // a second record replaces the first
  t->pdev.job.state.pageStore = kJobStoreOpen;
  EXPECT_EQ(JobDataDetach(&t->pdev), 0);
  EXPECT_EQ(t->pdev.jobData, nullptr);
  EXPECT_EQ(t->pdev.job.state.pageStore, 0);
  // Detaching with no record attached is no error; only a null PDEV is.
  EXPECT_EQ(JobDataDetach(&t->pdev), 0);
  // Two records were made and one detach freed a record, so the count matches only if the second
  // attach freed the first record.
  EXPECT_EQ(PsMemLiveCount(), live);
  EXPECT_EQ(JobDataAttach(nullptr), -1);
  EXPECT_EQ(JobDataDetach(nullptr), -1);
}

TEST(JobDataRecord, CreateFailsCleanlyWhenMemoryIsShort) {
  const LONG live = PsMemLiveCount();
  PsMemFailAfterForTest(0);
  EXPECT_EQ(JobDataCreate(nullptr), nullptr);
  PsMemFailAfterForTest(-1);
  EXPECT_EQ(PsMemLiveCount(), live);
}

// The buffered write against a printer whose port is a file: what is kept,
// what goes straight out, and what the port holds at the end.
TEST(JobOutputChannel, BuffersUpTo2048BytesAndWritesLargerPiecesStraightThrough) {
  struct Case {
    const char* name;
    std::vector<std::size_t> writes;
    std::size_t onPortBeforeClose;  // bytes the printer has before the final flush
  };
  // The limit applies to buffer and new piece together. 1000 + 1048 = 2048 still fits and nothing
  // leaves; 1000 + 1049 = 2049 does not, so the 1000 are flushed and the 1049 follow directly,
  // giving 2049 on the port. After the 5000 have gone straight out, 10 + 20 = 30 bytes wait for
  // the close.
  const Case cases[] = {
      {"2048 bytes are kept", {2048}, 0},
      {"2049 bytes go straight out", {2049}, 2049},
      {"a buffer that fills exactly", {1000, 1048}, 0},
      {"one byte too many flushes first", {1000, 1049}, 2049},
      {"small pieces after a large one", {5000, 10, 20}, 5000},
      {"nothing at all", {0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JobChannel channel;
    ASSERT_EQ(channel.Open(), 0);
    std::string expected;
    unsigned seed = 1;
    for (std::size_t n : c.writes) {
      const std::string bytes = Bytes(n, seed++);
      expected += bytes;
      // The PDEV-level call answers 0 for success, unlike JobOutputWrite, which answers the
      // length.
      EXPECT_EQ(JobWriteOutput(channel.pdev(), static_cast<DWORD>(n), bytes.data()), 0);
    }
    EXPECT_EQ(channel.Port().size(), c.onPortBeforeClose);
    // Comparing content as well as size catches a large piece that overtakes the bytes buffered
    // before it.
    EXPECT_EQ(channel.Port(), expected.substr(0, c.onPortBeforeClose));
    EXPECT_EQ(JobOutputClose(channel.pdev(), TRUE), 0);
    EXPECT_EQ(channel.record()->outputState, kJobOutputClosed);
    EXPECT_EQ(channel.record()->outputPrinter, nullptr);
    // Closing the channel does not end the job's own document, so the test ends it separately
    // before reading the port for the last time.
    ASSERT_TRUE(channel.EndDoc());
    EXPECT_EQ(channel.Port(), expected);
  }
}

TEST(JobOutputChannel, StringsGoThroughTheSameBuffer) {
  JobChannel channel;
  ASSERT_EQ(channel.Open(), 0);
  EXPECT_EQ(JobWriteOutputString(channel.pdev(), "@PJL\n"), 0);
  // An empty string is a successful write of nothing, while a null one is refused.
  EXPECT_EQ(JobWriteOutputString(channel.pdev(), ""), 0);
  EXPECT_EQ(JobWriteOutputString(channel.pdev(), nullptr), -1);
  // The success flag is FALSE here, yet the five buffered bytes must still reach the port.
  EXPECT_EQ(JobOutputClose(channel.pdev(), FALSE), 0);
  channel.EndDoc();
  EXPECT_EQ(channel.Port(), "@PJL\n");
}

TEST(JobOutputChannel, WritesNeedAnOpenChannelAndBegunPageOutput) {
  JobChannel channel;
  const char bytes[4] = {1, 2, 3, 4};
  EXPECT_EQ(JobWriteOutput(channel.pdev(), 4, bytes), -1);  // not opened yet
  EXPECT_EQ(JobOutputOpen(channel.pdev(), nullptr), -1);
  EXPECT_EQ(channel.record()->outputState, kJobOutputClosed);
  EXPECT_EQ(JobWriteOutput(channel.pdev(), 4, bytes), -1);
  ASSERT_EQ(channel.Open(), 0);
  EXPECT_EQ(channel.record()->outputState, kJobOutputPrinter);
  EXPECT_EQ(JobWriteOutput(channel.pdev(), 4, nullptr), -1);
  // Clears only the page-output bit. The channel itself stays open, so the two refusals below come
  // from the flag alone.
  channel.pdev()->job.state.flags = kJobStarted;
  EXPECT_EQ(JobWriteOutput(channel.pdev(), 4, bytes), -1);
  EXPECT_EQ(JobWritePageData(channel.pdev(), 4, bytes), -1);
  channel.pdev()->job.state.flags = kJobStarted | kJobPageOutputBegun;
  // Page data is taken and not kept.
  EXPECT_EQ(JobWritePageData(channel.pdev(), 4, bytes), 0);
  // The record-level call answers the length taken, where the PDEV-level call above turns it into
  // 0.
  EXPECT_EQ(JobStoreWritePageData(channel.record(), 4, bytes), 4);
  EXPECT_EQ(JobStoreWritePageData(channel.record(), 4, nullptr), -1);
  EXPECT_EQ(JobStoreWritePageData(nullptr, 4, bytes), -1);
  // Neither the refused writes nor the accepted page data may have entered the channel's buffer.
  EXPECT_EQ(channel.record()->bufferFill, 0u);
  EXPECT_EQ(JobOutputClose(channel.pdev(), TRUE), 0);
  EXPECT_EQ(JobWritePageData(channel.pdev(), 4, bytes), -1);  // closed
  EXPECT_EQ(JobOutputClose(channel.pdev(), TRUE), 0);         // closing twice is no fault
  EXPECT_EQ(JobWriteOutput(nullptr, 4, bytes), -1);
  channel.EndDoc();
  EXPECT_EQ(channel.Port(), "");
}

// A port that cannot take the bytes: the final flush and a direct write
// report the loss.
TEST(JobOutputChannel, AFailingPortMakesTheCloseReportMinusOne) {
  platform::allow_folder("/dev");
  struct Case {
    const char* name;
    std::size_t write;
    int writeResult;
  };
  const Case cases[] = {{"buffered bytes fail at the close", 100, 0},
                        {"a direct write fails at once", 3000, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every write to /dev/full fails for lack of space, while opening it succeeds, so the loss
    // shows up at the write and not at the open.
    JobChannel channel(u"/dev/full");
    ASSERT_EQ(channel.Open(), 0);
    const std::string bytes = Bytes(c.write, 7);
    EXPECT_EQ(JobWriteOutput(channel.pdev(), static_cast<DWORD>(c.write), bytes.data()),
              c.writeResult);
    // 100 bytes fit the buffer, so the write answers 0 and the loss appears only in the closing
    // flush. 3000 bytes exceed 2048 and fail at once; nothing is left in the buffer, so the close
    // has nothing to lose and answers 0.
    EXPECT_EQ(JobOutputClose(channel.pdev(), TRUE), c.writeResult == 0 ? -1 : 0);
    // A failed final flush must still close the channel.
    EXPECT_EQ(channel.record()->outputState, kJobOutputClosed);
  }
}

TEST(JobOutputChannel, OutputToAFolderSendsTheSameBytesToThePrinterAndTheFile) {
  JobChannel channel;
  ASSERT_EQ(channel.Open(), 0);
  const std::string before = Bytes(300, 1), small = Bytes(100, 2), large = Bytes(3000, 3);
  // These 300 bytes are still buffered when the file opens. The open has to flush them first, or
  // they would end up in the file too.
  ASSERT_EQ(JobWriteOutput(channel.pdev(), 300, before.data()), 0);
  const std::u16string file = u"C:\\job.kfd";
  ASSERT_EQ(JobOutputFileOpen(channel.record(), file.c_str()), 0);
  EXPECT_EQ(channel.record()->outputState, kJobOutputPrinterAndFile);
  // What was written before the file opened went to the printer only.
  EXPECT_EQ(channel.Port(), before);
  ASSERT_EQ(JobWriteOutput(channel.pdev(), 100, small.data()), 0);
  ASSERT_EQ(JobWriteOutput(channel.pdev(), 3000, large.data()), 0);
  // The 3000 bytes pushed out the 100 before them, but this last piece stays buffered. Closing the
  // file must flush it, or the file would hold 3100 bytes and not 3200.
  ASSERT_EQ(JobWriteOutput(channel.pdev(), 100, small.data()), 0);
  EXPECT_EQ(JobOutputFileClose(channel.pdev()), 0);
  EXPECT_EQ(JobOutputFileClose(channel.pdev()), 0);  // no file any more
  // The state stays 4: no other state may follow it.
  EXPECT_EQ(channel.record()->outputState, kJobOutputPrinterAndFile);
  EXPECT_EQ(JobOutputSetState(channel.record(), kJobOutputPrinter), -1);
  EXPECT_EQ(JobOutputClose(channel.pdev(), TRUE), 0);
  channel.EndDoc();
  EXPECT_EQ(JobChannel::ReadFile(channel.root() + "/c/job.kfd"), small + large + small);
  EXPECT_EQ(channel.Port(), before + small + large + small);
}

TEST(JobOutputChannel, AFailedFileWriteIsReportedWhenTheFileCloses) {
  JobChannel channel;
  ASSERT_EQ(channel.Open(), 0);
  ASSERT_EQ(JobOutputFileOpen(channel.record(), u"C:\\job.kfd"), 0);
  const std::string bytes = Bytes(3000, 5);
  // 3000 bytes bypass the buffer, so the file write runs into the limit during the next call, not
  // at the close.
  platform::set_disk_full_after(1000);
  // The printer still takes every byte.
  EXPECT_EQ(JobWriteOutput(channel.pdev(), 3000, bytes.data()), 0);
  // With space available again, the -1 from the file close can only come from the earlier failure
  // being remembered.
  platform::clear_disk_full();
  EXPECT_EQ(JobOutputFileClose(channel.pdev()), -1);
  EXPECT_EQ(JobOutputClose(channel.pdev(), TRUE), 0);
  channel.EndDoc();
  EXPECT_EQ(channel.Port(), bytes);
}

TEST(JobOutputChannel, TheFileOpensOnlyOnAPrinterChannel) {
  JobChannel channel;
  EXPECT_EQ(JobOutputFileOpen(channel.record(), u"C:\\a.kfd"), -1);  // closed
  ASSERT_EQ(channel.Open(), 0);
  // A file that cannot be made: state 4 without a file, -1.
  EXPECT_EQ(JobOutputFileOpen(channel.record(), u"C:\\missing\\folder\\a.kfd"), -1);
  EXPECT_EQ(channel.record()->outputState, kJobOutputPrinterAndFile);
  EXPECT_EQ(JobOutputFileOpen(channel.record(), u"C:\\a.kfd"), -1);  // not in state 1
  // State 4 without a file still prints: the write succeeds and the byte reaches the port.
  EXPECT_EQ(JobWriteOutputString(channel.pdev(), "x"), 0);
  EXPECT_EQ(JobOutputFileClose(channel.pdev()), 0);
  EXPECT_EQ(JobOutputClose(channel.pdev(), TRUE), 0);
  channel.EndDoc();
  EXPECT_EQ(channel.Port(), "x");
  // The two refused opens must not have created the file as a side effect.
  EXPECT_FALSE(fs::exists(channel.root() + "/c/a.kfd"));
}

TEST(JobOutputChannel, SetStateFlushesAndRefusesToLeaveState4) {
  struct Case {
    WORD from;
    WORD to;
    int result;
    WORD after;
  };
  // From 0 to 1 gives -1 and yet ends in state 1: the flush fails because the channel counts as
  // closed, but the state is set all the same. From 2 to 0 succeeds only because the flush comes
  // before the change. State 3 is no valid target, and nothing leaves state 4.
  const Case cases[] = {{1, 2, 0, 2},  {2, 1, 0, 1},  {1, 4, 0, 4}, {4, 1, -1, 4},
                        {1, 3, -1, 1}, {0, 1, -1, 1}, {2, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
    JobChannel channel;
    ASSERT_EQ(channel.Open(), 0);
    ASSERT_EQ(JobWriteOutputString(channel.pdev(), "abc"), 0);
    // Forced directly, and only after the write, so that "abc" is waiting in the buffer whatever
    // state the case starts from.
    channel.record()->outputState = c.from;
    EXPECT_EQ(JobOutputSetState(channel.record(), c.to), c.result);
    EXPECT_EQ(channel.record()->outputState, c.after);
    // An allowed change flushes what was buffered.
    if (c.result == 0) {
      EXPECT_EQ(channel.Port(), "abc");
    }
  }
  EXPECT_EQ(JobOutputSetState(nullptr, 1), -1);
}

TEST(JobOutputChannel, DocumentsOfTheirOwnAreStartedAndEnded) {
  JobChannel channel(u"KRT1:");
  ASSERT_EQ(channel.Open(), 0);
  // While the job's own channel is open no document of its own starts.
  EXPECT_EQ(JobOutputOpenDocument(channel.pdev()), -1);
  // The refused call must leave the job's handle in place, or the next write would go astray.
  EXPECT_EQ(channel.record()->outputPrinter, channel.printer());
  EXPECT_EQ(JobWriteOutputString(channel.pdev(), "first"), 0);
  EXPECT_EQ(JobOutputCloseDocument(channel.pdev(), TRUE), 0);  // the job's own: dropped
  ASSERT_EQ(JobOutputOpenDocument(channel.pdev()), 0);
  HANDLE document = channel.record()->outputPrinter;
  // A different handle shows that the channel opened the printer for itself, which is why it must
  // also close it.
  EXPECT_NE(document, channel.printer());
  EXPECT_EQ(JobWriteOutputString(channel.pdev(), "second"), 0);
  EXPECT_EQ(JobOutputCloseDocument(channel.pdev(), TRUE), 0);
  EXPECT_EQ(channel.record()->outputState, kJobOutputClosed);
  // A job that fails closes its channel plainly: its own document still ends.
  ASSERT_EQ(JobOutputOpenDocument(channel.pdev()), 0);
  EXPECT_EQ(JobWriteOutputString(channel.pdev(), "third"), 0);
  // The plain close, not JobOutputCloseDocument, has to end the channel's own document here.
  EXPECT_EQ(JobOutputClose(channel.pdev(), FALSE), 0);
  ASSERT_TRUE(channel.EndDoc());
  std::vector<std::string> spooled;
  for (const auto& entry : fs::directory_iterator(channel.root() + "/spool"))
    spooled.push_back(JobChannel::ReadFile(entry.path().string()));
  // Directory order is unspecified, so the contents are sorted before the comparison.
  std::sort(spooled.begin(), spooled.end());
  EXPECT_EQ(spooled, (std::vector<std::string>{"first", "second", "third"}));
}

TEST(JudgeQueries, FollowThePageAndItsColourState) {
  struct Case {
    LONG flags;
    LONG colour;
    INT tolerant;
    int decided;
    int strict;
    int mark;  // JudgeMarkPageColor
  };
  constexpr LONG kOpen = kJobStarted | kJobPageOutputBegun | kJobPhysicalPageOpen;
  // With no page open the answer is decided, whatever the colour. With one open, only colour 0 is
  // undecided; strict mode needs that and a tolerance of 0, so the second case differs from the
  // first in strictness alone.
  const Case cases[] = {
      {kOpen, 0, 0, 0, 1, 0},  {kOpen, 0, 1, 0, 0, 0},
      {kOpen, 1, 0, 1, 0, -1}, {kOpen, 2, 0, 1, 0, -1},
      {kOpen, 3, 0, 1, 0, -1}, {kJobStarted | kJobPageOutputBegun, 0, 0, 1, 0, -1},
      {0, 0, 0, 1, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " colour " << c.colour);
    auto t = pdev_test::MakeEmptyPdev();
    t->pdev.job.state.flags = c.flags;
    t->pdev.job.state.pageColour = c.colour;
    t->pdev.job.settings.tolerantJudgement = c.tolerant;
    EXPECT_EQ(JudgeIsPageDecided(&t->pdev), c.decided);
    EXPECT_EQ(JudgeIsStrictMode(&t->pdev), c.strict);
    EXPECT_EQ(JudgeMarkPageColor(&t->pdev), c.mark);
    // A successful mark turns colour 0 into 2; a refused one leaves the colour as it was.
    EXPECT_EQ(t->pdev.job.state.pageColour, c.mark == 0 ? 2 : c.colour);
  }
  auto t = pdev_test::MakeEmptyPdev();
  for (LONG colour : {0, 1, 2, 3}) {
    EXPECT_EQ(JudgeSetColorState(&t->pdev, colour), 0);
    EXPECT_EQ(t->pdev.job.state.pageColour, colour);
  }
  EXPECT_EQ(JudgeSetColorState(&t->pdev, 4), -1);
  EXPECT_EQ(JudgeSetColorState(&t->pdev, -1), -1);
  // The last accepted value was 3, so the refused 4 and -1 changed nothing.
  EXPECT_EQ(t->pdev.job.state.pageColour, 3);
  // For a null PDEV the two queries answer 0, the same as "no"; the calls that change state answer
  // -1.
  EXPECT_EQ(JudgeIsPageDecided(nullptr), 0);
  EXPECT_EQ(JudgeIsStrictMode(nullptr), 0);
  EXPECT_EQ(JudgeMarkPageColor(nullptr), -1);
  EXPECT_EQ(JudgeSetColorState(nullptr, 1), -1);
}

}  // namespace
