/*
 * Tests the line-sharing tee that lets several readers read one source independently. Most tests
 * build a Fixture, give its source to RstDivide::create with a type number and a buffer count,
 * read through readers made by the tee, and then check the source's read, reset and deletion
 * counts to see what the buffering cost. Ending the last reader ends the tee and its source, so a
 * test that made a tee ends its readers, while one whose create was refused still owns the source
 * and ends that instead.
 */
#include "raster/geometry/RstDivide.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<Bytes>;

const RstHeader kHeader(16, 100, 8, 1, 0, RstColorType::gray());

// The log must stay declared before the source: members are initialised in declaration order, and
// the source is created with the log's address.
struct Fixture {
  RstTestLog log;
  RstTestSource* source = RstTestSource::create(kHeader, &log);
  Lines all = RstTestSource::pattern_lines(kHeader);
  int resets() const { return log.count("source", "reset"); }
  // Comparing with exactly 1 makes a second deletion fail the check as well as a missing one.
  bool deleted() const { return log.count("source", "deleted") == 1; }
};

// The buffer starts at full line size and shrinks to the count that read returned, so a read of 0
// compares equal to an empty Bytes.
Bytes read_line(RstRead* r) {
  Bytes line(r->line_bytes());
  line.resize(r->read(line.data()));
  return line;
}

TEST(RstDivide, TypesMakeTheirKindAndOthersNone) {
  struct Case {
    int type, n;
    bool made;
  };
  for (const Case& c :
       {Case{0, 8, true}, Case{1, 8, true}, Case{2, 0, true}, Case{2, 1, true}, Case{2, 3, true},
        Case{3, 8, true}, Case{4, 8, true}, Case{5, 8, false}, Case{-1, 8, false}}) {
    // The trace number packs both fields: type 2 with n 3 shows as 203.
    SCOPED_TRACE(c.type * 100 + c.n);
    RstTestReportScope reports;
    Fixture f;
    RstDivide* tee = RstDivide::create(f.source, c.type, c.n);
    EXPECT_EQ(tee != nullptr, c.made);
    // A refused type leaves the source unlinked and still owned by the test, so it is ended here.
    if (!tee) {
      EXPECT_TRUE(reports.has_error(RST_STATUS_NO_MEMORY, "rst_create_end()"));
      EXPECT_TRUE(f.source->outputs().empty());
      f.source->end();
      continue;
    }
    // For type 2 the count picks the class: 0 gives the no-buffer tee, 1 the one-buffer tee and 3
    // the N-buffer tee.
    const bool no_buffer = c.type == 0 || (c.type == 2 && c.n == 0);
    const bool one_buffer = c.type == 1 || (c.type == 2 && c.n == 1);
    EXPECT_EQ(dynamic_cast<RstDivideNoBuffer*>(tee) != nullptr, no_buffer);
    EXPECT_EQ(dynamic_cast<RstDivideOneBuffer*>(tee) != nullptr, one_buffer);
    EXPECT_EQ(dynamic_cast<RstDivideNBuffer*>(tee) != nullptr, c.type == 2 && c.n > 1);
    RstRead* a = tee->create_reader();
    RstRead* b = tee->create_reader();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(RstHeader(*b).height, 100u);
    EXPECT_EQ(rst_test_read_all(a), f.all);
    EXPECT_EQ(rst_test_read_all(b), f.all);
    a->end();
    // Types below 3 still need the source while b is open. Types 3 and 4 hold the whole image, so
    // their source may already be gone.
    EXPECT_FALSE(f.deleted() && c.type < 3);
    b->end();  // the last reader ends the tee and its source
    EXPECT_TRUE(f.deleted());
    EXPECT_TRUE(reports.errors().empty());
  }
  RstTestReportScope reports;
  EXPECT_EQ(RstDivide::create(nullptr, 0, 8), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstDivide::create()"));
}

TEST(RstDivide, NoBufferResetsTheSourceOnceForASecondReader) {
  Fixture f;
  RstDivide* tee = RstDivide::create(f.source, 0, 8);
  RstRead* a = tee->create_reader();
  RstRead* b = tee->create_reader();
  EXPECT_EQ(rst_test_read_all(a), f.all);
  EXPECT_EQ(rst_test_read_all(b), f.all);
  EXPECT_EQ(f.resets(), 1);
  a->end();
  b->end();
}

// Reader a fetches a line and b takes it from the buffer, so 200 reader lines cost 100 source
// reads and no reset.
TEST(RstDivide, OneBufferReadersInLockStepReadEachLineOnce) {
  Fixture f;
  RstDivide* tee = RstDivide::create(f.source, 1, 8);
  RstRead* a = tee->create_reader();
  RstRead* b = tee->create_reader();
  for (uint32_t y = 0; y < 100; ++y) {
    ASSERT_EQ(read_line(a), f.all[y]);
    ASSERT_EQ(read_line(b), f.all[y]);
  }
  EXPECT_EQ(f.source->reads(), 100u);
  EXPECT_EQ(f.resets(), 0);
  a->end();
  b->end();
}

TEST(RstDivide, NBufferServesRecentLinesAndRestartsForOlderOnes) {
  Fixture f;
  RstDivide* tee = RstDivide::create(f.source, 2, 3);
  RstRead* a = tee->create_reader();
  RstRead* b = tee->create_reader();
  for (uint32_t y = 0; y < 10; ++y) ASSERT_EQ(read_line(a), f.all[y]);
  EXPECT_EQ(b->skip(7), 7u);  // within what the source has passed: no access
  EXPECT_EQ(read_line(b), f.all[7]);
  EXPECT_EQ(f.source->reads(), 10u);
  EXPECT_EQ(f.resets(), 0);
  b->reset();
  EXPECT_EQ(b->skip(6), 6u);
  EXPECT_EQ(read_line(b), f.all[6]);  // older than the buffers: from line 0 again
  EXPECT_EQ(f.resets(), 1);
  EXPECT_EQ(f.source->position(), 7u);
  b->reset();
  EXPECT_EQ(read_line(b), f.all[0]);
  a->end();
  b->end();
}

TEST(RstDivide, ReaderMadeLateStartsAtLineZero) {
  for (int type : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(type);
    Fixture f;
    RstDivide* tee = RstDivide::create(f.source, type, 4);
    RstRead* a = tee->create_reader();
    for (uint32_t y = 0; y < 10; ++y) ASSERT_EQ(read_line(a), f.all[y]);
    RstRead* b = tee->create_reader();
    EXPECT_EQ(read_line(b), f.all[0]);
    a->reset();
    EXPECT_EQ(read_line(a), f.all[0]);
    a->end();
    b->end();
  }
}

TEST(RstDivide, FullBufferEndsItsSourceAfterTheLastLineAndKeepsItsHeader) {
  Fixture f;
  RstDivide* tee = RstDivide::create(f.source, 3, 8);
  RstRead* a = tee->create_reader();
  for (uint32_t y = 0; y < 99; ++y) ASSERT_EQ(read_line(a), f.all[y]);
  EXPECT_FALSE(f.deleted());
  EXPECT_EQ(read_line(a), f.all[99]);
  EXPECT_TRUE(f.deleted());
  RstRead* b = tee->create_reader();
  EXPECT_EQ(RstHeader(*b).height, 100u);
  EXPECT_EQ(b->line_bytes(), 16u);
  EXPECT_EQ(rst_test_read_all(b), f.all);
  EXPECT_EQ(f.source == nullptr, false);
  a->end();
  b->end();
}

TEST(RstDivide, FullBufferSkipPastTheEndStopsAtTheLinesHeld) {
  Fixture f;
  RstDivide* tee = RstDivide::create(f.source, 3, 8);
  RstRead* a = tee->create_reader();
  EXPECT_EQ(a->skip(30), 30u);
  EXPECT_EQ(read_line(a), f.all[30]);
  // Skipping 30 and reading one line used 31 of the 100, so 69 are left however many are asked
  // for.
  EXPECT_EQ(a->skip(1000), 69u);
  EXPECT_EQ(read_line(a), Bytes());
  RstRead* b = tee->create_reader();
  EXPECT_EQ(rst_test_read_all(b), f.all);  // skipped lines were kept
  a->end();
  b->end();
}

TEST(RstDivide, PageBufferReadsAllAtCreationAndSkipsWithinTheImage) {
  Fixture f;
  RstDivide* tee = RstDivide::create(f.source, 4, 8);
  ASSERT_NE(tee, nullptr);
  EXPECT_TRUE(f.deleted());
  RstRead* a = tee->create_reader();
  EXPECT_EQ(a->skip(90), 90u);
  EXPECT_EQ(a->skip(1000), 10u);
  EXPECT_EQ(read_line(a), Bytes());
  a->reset();
  EXPECT_EQ(rst_test_read_all(a), f.all);
  EXPECT_EQ(RstHeader(*a).height, 100u);
  a->end();
}

// Each refused source must come back without outputs, since the test still has to end it.
TEST(RstDivide, PageBufferRefusesWhatItCannotHold) {
  RstTestReportScope reports;
  {
    RstTestSource* coded = RstTestSource::create(RstHeader(16, 4, 1, 1, RstEncodeType::kMMR));
    EXPECT_EQ(RstDividePageBuffer::create(coded), nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstDividePageBuffer::create()"));
    coded->end();
  }
  {
    // As described, a source of no lines had line 0 read into a block of 0
    // bytes.
    RstTestSource* empty = RstTestSource::create(RstHeader(16, 0, 8, 1));
    EXPECT_EQ(RstDivide::create(empty, 4, 8), nullptr);
    // Index 1 because the scope is shared by the blocks: entry 0 is the report from the coded
    // source above.
    EXPECT_EQ(reports.errors()[1].code, RST_STATUS_BAD_LINK);
    EXPECT_EQ(reports.errors()[1].text, "RstDividePageBuffer::create()");
    EXPECT_TRUE(empty->outputs().empty());
    empty->end();
  }
  {
    RstTestSource::Config config;
    config.header = RstHeader(16, 3, 8, 1);
    // The middle line delivers 5 bytes instead of 16, which makes creation fail as a whole.
    config.lines = {Bytes(16), Bytes(5), Bytes(16)};
    RstTestSource* short_line = RstTestSource::create(config);
    EXPECT_EQ(RstDivide::create(short_line, 4, 8), nullptr);
    EXPECT_TRUE(short_line->outputs().empty());
    short_line->end();
  }
}

TEST(RstDivide, ZeroLengthSourceReadMovesOnlyTheOneBufferReader) {
  for (int type : {0, 1}) {
    SCOPED_TRACE(type);
    RstTestSource::Config config;
    config.header = RstHeader(4, 3, 8, 1);
    // The middle line is empty, so its read returns 0 although a line follows it.
    config.lines = {Bytes(4, 1), Bytes(), Bytes(4, 3)};
    RstTestSource* source = RstTestSource::create(config);
    RstDivide* tee = RstDivide::create(source, type, 8);
    RstRead* a = tee->create_reader();
    EXPECT_EQ(read_line(a), Bytes(4, 1));
    EXPECT_EQ(read_line(a), Bytes());
    // The one-buffer reader goes past the empty line; the no-buffer reader
    // stays on it.
    EXPECT_EQ(static_cast<RstDivideReader*>(a)->position(), type == 1 ? 2u : 1u);
    a->end();
  }
}

// An observer that returns leaves a buffer without its block: the read gives
// 0 and never writes into a missing block.
TEST(RstDivide, BufferWithoutBlockReadsNothing) {
  RstTestReportScope reports;
  // A new buffer takes its line index from the second argument and has length 0 although its block
  // exists.
  BlockBuffer b(16, 3);
  EXPECT_EQ(b.line_index, 3);
  EXPECT_EQ(b.length, 0u);
  ASSERT_NE(b.block, nullptr);
  RstTestSource::Config config;
  config.header = RstHeader(4, 2, 8, 1);
  config.lines = {Bytes(4, 1), Bytes(4, 2)};
  // Nearly 4 GiB for one line, so that the block allocation is refused.
  config.line_bytes = 0xFFFFFFF0u;  // larger than any line
  RstTestSource* huge = RstTestSource::create(config);
  RstDivide* tee = RstDivide::create(huge, 1, 8);
  // The missing block does not fail create: it shows as an error report and as reads of 0.
  ASSERT_NE(tee, nullptr);
  RstRead* a = tee->create_reader();
  EXPECT_TRUE(reports.has_error(RST_STATUS_NO_MEMORY, "BlockBuffer::BlockBuffer()"));
  Bytes line(16);
  EXPECT_EQ(a->read(line.data()), 0u);
  a->end();
}

// A buffer count of 0 is refused when the N-buffer class is asked directly, whereas
// RstDivide::create with type 2 and count 0 chooses the no-buffer tee.
TEST(RstDivide, ReaderOfNoTeeIsRefused) {
  RstTestReportScope reports;
  EXPECT_EQ(RstDivideReader::create(nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstDivideReader::create()"));
  RstTestSource* source = RstTestSource::create(kHeader);
  EXPECT_EQ(RstDivideNBuffer::create(source, 0), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstDivideNBuffer::create()"));
  source->end();
}

}  // namespace
