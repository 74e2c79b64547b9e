/*
 * Exercises N-bit run lines over owned and borrowed buffers: growth, termination, replacement,
 * rereading and the repair of malformed runs. Lines are filled through `append` or handed a
 * prepared buffer, then read back with `next` or `next_checked`. Where a failure matters, a report
 * scope shows whether it was reported: a full view fails silently, a refused allocation does not.
 */
#include "raster/codec/RstRLELineN.h"

#include <gtest/gtest.h>

#include <vector>

#include "raster/core/testing/RstTestReportScope.h"

namespace {

// The uint32_t argument selects the 4-byte sample, so values are read back with `get<uint32_t>`.
RstRLERunN run(uint32_t value, int32_t first, int32_t last) {
  return RstRLERunN::make(value, first, last);
}

TEST(RstRLELineN, ExpandBufOverACallersBufferFailsWithoutReport) {
  RstTestReportScope reports;
  // Two runs and the terminator slot.
  std::vector<RstRLERunN> buffer(3);
  RstRLELineN line(buffer.data(), 2, 0);
  EXPECT_TRUE(line.append(run(1, 0, 0)));
  EXPECT_TRUE(line.append(run(2, 1, 1)));
  EXPECT_FALSE(line.append(run(3, 2, 2)));  // full, cannot grow
  EXPECT_FALSE(line.expand_buf());
  EXPECT_EQ(line.capacity(), 2u);
  EXPECT_EQ(line.runs(), buffer.data());
  EXPECT_TRUE(reports.messages().empty());
}

TEST(RstRLELineN, OwnedLineGrowsBy128RunsKeepingItsRuns) {
  RstRLELineN line(2);
  ASSERT_NE(line.runs(), nullptr);
  // Growth happens at the 3rd, 131st and 259th append, taking the capacity from 2 to 130, 258 and
  // 386.
  for (int32_t i = 0; i < 300; ++i) ASSERT_TRUE(line.append(run(i * 3, i, i)));
  EXPECT_EQ(line.count(), 300u);
  EXPECT_EQ(line.capacity(), 2u + 3 * RstRLELineN::kGrowth);
  RstRLERunN r;
  for (int32_t i = 0; i < 300; ++i) {
    ASSERT_TRUE(line.next(r));
    EXPECT_EQ(r.get<uint32_t>(), static_cast<uint32_t>(i * 3));
    EXPECT_EQ(r.first, i);
  }
  // No terminator was written after the last run; reading stops at the count.
  EXPECT_FALSE(line.next(r));
}

TEST(RstRLELineN, TerminatorCarriesAZeroValueOfItsWidth) {
  std::vector<RstRLERunN> buffer(2);
  // The vector starts zeroed, so without this pattern the zero checks below would pass even if the
  // value were never written.
  buffer[1].value[0] = buffer[1].value[1] = buffer[1].value[2] = buffer[1].value[3] = 0xAB;
  RstRLELineN line(buffer.data(), 1, 0);
  ASSERT_TRUE(line.append(run(7, 0, 3)));
  // One run and the terminator, 2 x 12 bytes.
  EXPECT_EQ(line.terminate<uint16_t>(), 24u);
  EXPECT_EQ(buffer[1].value[0], 0);
  EXPECT_EQ(buffer[1].value[1], 0);
  EXPECT_EQ(buffer[1].first, -1);
  EXPECT_EQ(buffer[1].last, -1);
}

TEST(RstRLELineN, CheckedReadMendsMalformedRecords) {
  struct Case {
    const char* name;
    std::vector<RstRLERunN> in;
    std::vector<RstRLERunN> out;
    bool mended;
  };
  // Read for a width of 16, so pixel 15 is the last valid one. In "behind dropped" the run 1..2
  // lies before the end 9 reached by 4..8, while 9..9 starts exactly there and passes unchanged.
  // In the last case 5..1 is reversed and 16..20 starts just outside.
  const std::vector<Case> cases = {
      {"sound", {run(7, 0, 3), run(9, 4, 10)}, {run(7, 0, 3), run(9, 4, 10)}, false},
      {"past the line clamped", {run(7, 0, 3), run(9, 4, 99)}, {run(7, 0, 3), run(9, 4, 15)}, true},
      {"overlap cut", {run(7, 0, 5), run(9, 3, 8)}, {run(7, 0, 5), run(9, 6, 8)}, true},
      {"behind dropped",
       {run(7, 4, 8), run(9, 1, 2), run(5, 9, 9)},
       {run(7, 4, 8), run(5, 9, 9)},
       true},
      {"reversed and outside dropped", {run(7, 5, 1), run(9, 16, 20)}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<RstRLERunN> buffer = c.in;
    buffer.push_back(run(0, -1, -1));
    RstRLELineN line(buffer.data(), static_cast<uint32_t>(c.in.size()),
                     static_cast<uint32_t>(c.in.size()));
    std::vector<RstRLERunN> got;
    RstRLERunN r;
    while (line.next_checked(r, 16)) got.push_back(r);
    // Stops the test on a mismatch, since the loop below indexes both lists together.
    ASSERT_EQ(got.size(), c.out.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].get<uint32_t>(), c.out[i].get<uint32_t>());
      EXPECT_EQ(got[i].first, c.out[i].first);
      EXPECT_EQ(got[i].last, c.out[i].last);
    }
    EXPECT_EQ(line.mended(), c.mended);
  }
}

TEST(RstRLELineN, NewBufGivesAnEmptyOwnedLineOfTerminatorRecords) {
  RstRLELineN line;
  EXPECT_EQ(line.runs(), nullptr);
  EXPECT_EQ(line.capacity(), 0u);
  ASSERT_TRUE(line.new_buf(128));
  EXPECT_TRUE(line.owns());
  EXPECT_EQ(line.capacity(), 128u);
  EXPECT_EQ(line.count(), 0u);
  // The bound is inclusive because the buffer has 129 records, the last being the terminator slot.
  for (uint32_t i = 0; i <= 128; ++i) {
    EXPECT_EQ(line.runs()[i].first, -1);
    EXPECT_EQ(line.runs()[i].last, -1);
  }
  // Filled to its capacity and one more: the line grows once, to 256.
  for (int32_t i = 0; i < 129; ++i) ASSERT_TRUE(line.append(run(i + 1, 2 * i, 2 * i)));
  EXPECT_EQ(line.capacity(), 256u);
  // 129 runs and the terminator.
  EXPECT_EQ(line.terminate<uint32_t>(), 130u * 12);
  // A second new_buf replaces the buffer and empties the line.
  ASSERT_TRUE(line.new_buf(4));
  EXPECT_EQ(line.capacity(), 4u);
  EXPECT_EQ(line.count(), 0u);
}

TEST(RstRLELineN, NewBufBeyondTheRecordLimitFailsWithAReport) {
  RstTestReportScope reports;
  RstRLELineN line;
  ASSERT_TRUE(line.new_buf(2));
  ASSERT_TRUE(line.append(run(5, 0, 1)));
  // The extra terminator record takes the request to 2^32, over the limit in `new_runs`, so it is
  // refused before any allocation is tried and the outcome does not depend on free memory.
  EXPECT_FALSE(line.new_buf(UINT32_MAX));
  EXPECT_TRUE(reports.has_error(-1, "RstRLELineN::new_buf()"));
  EXPECT_EQ(line.capacity(), 2u);  // unchanged
  EXPECT_EQ(line.count(), 1u);
}

TEST(RstRLELineN, RewindReadsTheSameRunsAgain) {
  RstRLELineN line(4);
  ASSERT_TRUE(line.append(run(3, 0, 4)));
  ASSERT_TRUE(line.append(run(7, 10, 12)));
  line.terminate<uint32_t>();
  // The second pass gives the same runs only because `rewind` moves the read position and leaves
  // the runs and their count alone.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    RstRLERunN r;
    ASSERT_TRUE(line.next(r));
    EXPECT_EQ(r.get<uint32_t>(), 3u);
    ASSERT_TRUE(line.next(r));
    EXPECT_EQ(r.first, 10);
    EXPECT_FALSE(line.next(r));
    line.rewind();
  }
}

}  // namespace
