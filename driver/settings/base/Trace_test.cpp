/*
 * Runs the trace log against real files in a folder of its own for each test and compares their
 * whole content. The fixture redirects the log, so the tests see which lines were written, in what
 * order and into which file.
 */
#include "driver/settings/base/Trace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "driver/settings/base/testing/TraceTestFolder.h"

namespace {

namespace fs = std::filesystem;

using TraceTest = TraceTestFolder;

// Both ways of writing must agree on the limit: 513 characters are kept, 514 are dropped.
TEST_F(TraceTest, LineLengthLimitDropsWholeLines) {
  struct Case {
    std::size_t length;
    bool written;
  };
  for (Case c : {Case{0, true}, Case{1, true}, Case{512, true}, Case{513, true}, Case{514, false},
                 Case{600, false}}) {
    SCOPED_TRACE(c.length);
    // The file is removed between the two writes, so that each Read sees one attempt only.
    Forget();
    const std::string line(c.length, 'a');
    TraceAppendLine(line.c_str());
    EXPECT_EQ(Read(), c.written ? line + "\n" : "");
    Forget();
    TraceWriteF("%s", line.c_str());
    EXPECT_EQ(Read(), c.written ? line + "\n" : "");
  }
}

TEST_F(TraceTest, LinesAreAppendedToWhatTheLogHolds) {
  {
    std::ofstream out(folder_ / "DDI_UI_TRACE_LOG.txt", std::ios::binary);
    out << "old\n";
  }
  TraceWriteF("n=%d", 5);
  TraceWriteF("[%s](%d)", "X", 12);
  EXPECT_EQ(Read(), "old\nn=5\n[X](12)\n");
}

// The first close must leave the log open for the remaining user, and the last one ends it.
TEST_F(TraceTest, HeldLogIsSharedByNestedUsers) {
  ASSERT_EQ(TraceOpenLog(), 1);
  ASSERT_EQ(TraceOpenLog(), 1);
  TraceAppendLine("one");
  EXPECT_EQ(TraceCloseLog(), 1);
  TraceAppendLine("two");
  EXPECT_EQ(TraceCloseLog(), 1);
  EXPECT_EQ(TraceCloseLog(), 0);  // nobody holds it any more
  EXPECT_EQ(Read(), "one\ntwo\n");
}

TEST_F(TraceTest, GraphicsLibraryWritesItsOwnFile) {
  TraceSelectLog(TraceLog::kGraphics);
  TraceAppendLine("rm");
  EXPECT_EQ(Read("DDI_RM_TRACE_LOG.txt"), "rm\n");
  EXPECT_FALSE(fs::exists(folder_ / "DDI_UI_TRACE_LOG.txt"));
}

// Opening creates the file but no folders, so the missing parent makes it fail.
TEST_F(TraceTest, UnwritableFolderLosesTheLineQuietly) {
  TraceSetLogFolder((folder_ / "missing" / "deeper").c_str());
  TraceAppendLine("lost");
  EXPECT_EQ(TraceOpenLog(), 0);
  EXPECT_FALSE(fs::exists(folder_ / "missing"));
}

}  // namespace
