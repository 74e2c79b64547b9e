/*
 * Checks the tracked allocator through the live-block count, the block contents and the text left
 * in the trace log. The count belongs to the whole process, so the tests compare it with a value
 * taken earlier in the same test rather than with a fixed number. The fixture turns the leak
 * report off around each test, but a test that arms the allocation hook must turn it off itself.
 */
#include "driver/settings/base/PsMem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "driver/settings/base/testing/TraceTestFolder.h"

namespace {

class PsMemTest : public TraceTestFolder {
 protected:
  void SetUp() override {
    TraceTestFolder::SetUp();
    PsMemSetLeakReport(false);
  }
  void TearDown() override {
    PsMemSetLeakReport(false);
    TraceTestFolder::TearDown();
  }
  std::string Log() const { return Read(); }
};

TEST_F(PsMemTest, AllocationIsZeroFilledAndCounted) {
  const LONG before = PsMemLiveCount();
  // A request for 0 bytes must still give a real block that counts as one.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4096}}) {
    SCOPED_TRACE(size);
    auto* block = static_cast<unsigned char*>(PsMemAlloc(size, "X", 1));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(PsMemLiveCount(), before + 1);
    for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(block[i], 0);
    EXPECT_EQ(PsMemFree(block, "X", 2), nullptr);
    EXPECT_EQ(PsMemLiveCount(), before);
  }
  EXPECT_EQ(Log(), "");  // ordinary use never writes the log
}

TEST_F(PsMemTest, FreeOfNullWritesTheTwoTraceLines) {
  const LONG before = PsMemLiveCount();
  EXPECT_EQ(PsMemFree(nullptr, "X", 12), nullptr);
  EXPECT_EQ(PsMemLiveCount(), before);
  EXPECT_EQ(Log(), "psmem_memfree error: Free NULL memory.!!\n[X](12)\n");
  PSMEM_FREE(nullptr);
  const std::string log = Log();
  // The macro passes the file's base name without folders; the line number is left open, so edits
  // above do not break the test.
  EXPECT_NE(log.find("[PsMem_test.cpp]("), std::string::npos) << log;
}

TEST_F(PsMemTest, ReallocKeepsTheCommonPrefixAndZeroesTheRest) {
  const LONG before = PsMemLiveCount();
  struct Case {
    std::size_t oldSize, newSize;
  };
  // 8 to 16 must give the bytes 1 to 8 followed by eight zeros, 16 to 8 just the bytes 1 to 8, and
  // 8 to 0 a block that still counts.
  for (Case c : {Case{8, 16}, Case{16, 8}, Case{8, 8}, Case{8, 0}}) {
    SCOPED_TRACE(testing::Message() << c.oldSize << " -> " << c.newSize);
    auto* block = static_cast<unsigned char*>(PSMEM_ALLOC(c.oldSize));
    for (std::size_t i = 0; i < c.oldSize; ++i) block[i] = static_cast<unsigned char>(i + 1);
    auto* grown = static_cast<unsigned char*>(PSMEM_REALLOC(block, c.oldSize, c.newSize));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(PsMemLiveCount(), before + 1);
    for (std::size_t i = 0; i < c.newSize; ++i) {
      EXPECT_EQ(grown[i], i < c.oldSize ? i + 1 : 0) << i;
    }
    PSMEM_FREE(grown);
  }
  EXPECT_EQ(PsMemLiveCount(), before);
  void* fresh = PSMEM_REALLOC(nullptr, 0, 4);
  ASSERT_NE(fresh, nullptr);
  PSMEM_FREE(fresh);
  EXPECT_EQ(Log(), "");
}

TEST_F(PsMemTest, FailedReallocLeavesTheOldBlock) {
  auto* block = static_cast<unsigned char*>(PSMEM_ALLOC(4));
  block[0] = 7;
  const LONG live = PsMemLiveCount();
  // One byte above the limit is refused by the size check, before the heap is asked.
  EXPECT_EQ(PSMEM_REALLOC(block, 4, kPsMemMaxBlock + 1), nullptr);
  EXPECT_EQ(PSMEM_ALLOC(static_cast<std::size_t>(-1)), nullptr);
  EXPECT_EQ(PsMemLiveCount(), live);
  EXPECT_EQ(block[0], 7);
  PSMEM_FREE(block);
}

TEST_F(PsMemTest, ReallocThatCannotAllocateKeepsTheOldBlockAndItsCount) {
  struct Case {
    std::size_t oldSize, newSize;
  };
  for (Case c : {Case{8, 16}, Case{16, 8}, Case{8, 0}}) {
    SCOPED_TRACE(testing::Message() << c.oldSize << " -> " << c.newSize);
    auto* block = static_cast<unsigned char*>(PSMEM_ALLOC(c.oldSize));
    ASSERT_NE(block, nullptr);
    for (std::size_t i = 0; i < c.oldSize; ++i) block[i] = static_cast<unsigned char>(i + 1);
    const LONG live = PsMemLiveCount();
    // 0 makes the very next allocation fail; the hook is turned off right after the call, or the
    // next case could not allocate its block.
    PsMemFailAfterForTest(0);
    EXPECT_EQ(PSMEM_REALLOC(block, c.oldSize, c.newSize), nullptr);
    PsMemFailAfterForTest(-1);
    EXPECT_EQ(PsMemLiveCount(), live);
    for (std::size_t i = 0; i < c.oldSize; ++i) ASSERT_EQ(block[i], i + 1) << i;
    PSMEM_FREE(block);
  }
  // The hook grants the given number first.
  PsMemFailAfterForTest(1);
  void* granted = PSMEM_ALLOC(4);
  EXPECT_NE(granted, nullptr);
  // The single grant is used up, and a refusal leaves the hook at 0, so it goes on refusing until
  // turned off.
  EXPECT_EQ(PSMEM_ALLOC(4), nullptr);
  PsMemFailAfterForTest(-1);
  void* again = PSMEM_ALLOC(4);
  EXPECT_NE(again, nullptr);
  PSMEM_FREE(granted);
  PSMEM_FREE(again);
  EXPECT_EQ(Log(), "");
}

TEST_F(PsMemTest, LeakReportFollowsTheSwitch) {
  struct Case {
    bool on;
    LONG applicationCount;
    const char* expected;  // with one block live above the base
  };
  // The expected texts are formats for the live count; 14 is the application count 2 times 7.
  const Case cases[] = {
      {false, 0, ""},
      {true, 0, "Memory Leak Count = %ld\n"},
      {true, 2, "Memory leak count = %ld (Caused by application = 14)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    TraceResetForTest();
    Forget();
    void* block = PSMEM_ALLOC(1);
    PsMemSetLeakReport(c.on);
    EXPECT_EQ(PsMemReportLeaks(c.applicationCount), 1);
    char expected[128];
    // The count is taken while `block` is still held, as it was for the report, so both see the
    // same number.
    std::snprintf(expected, sizeof expected, c.expected, static_cast<long>(PsMemLiveCount()));
    EXPECT_EQ(Log(), expected);
    PsMemSetLeakReport(false);
    PSMEM_FREE(block);
  }
}

}  // namespace
