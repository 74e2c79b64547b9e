/*
 * Checks the two views that show one input as a series of parts: the raw view counts lines, the
 * coded view counts bytes. The parameterised tests walk an input part by part with next_part() and
 * compare everything read with the source's own data, so a lost, doubled or reordered piece fails.
 * The others cover skip, reset, refused arguments and the order in which a chain is taken down. A
 * view that was created is ended through the view or its writer, never through the source.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "raster/codec/RstNestedProcessCode.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstNestedProcessRaw.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestCountingNode.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSink.h"
#include "raster/core/testing/RstTestSource.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The sizes in parts must add up to height, because the test expects the input to be used up after
// the last one.
struct RawPartsCase {
  uint32_t height;
  uint32_t first;               // lines asked at creation
  uint32_t next;                // lines asked for every later part
  std::vector<uint32_t> parts;  // part sizes shown, in order
};

class RawViewParts : public ::testing::TestWithParam<RawPartsCase> {};

TEST_P(RawViewParts, ShowsTheInputPartByPartThenStops) {
  const RawPartsCase& c = GetParam();
  RstTestReportScope reports;
  RstTestSource* source = RstTestSource::create(RstHeader(16, c.height, 8, 1));
  const auto expected = RstTestSource::pattern_lines(RstHeader(16, c.height, 8, 1));
  RstNestedProcessRaw* view = RstNestedProcessRaw::create(source, c.first);
  ASSERT_NE(view, nullptr);
  // Counts through the whole input and is not reset between parts, so each part has to start where
  // the one before stopped.
  size_t line = 0;
  for (size_t p = 0; p < c.parts.size(); ++p) {
    SCOPED_TRACE(p);
    if (p > 0) {
      ASSERT_TRUE(view->next_part(c.next));
    }
    // The header is taken from the view again for each part, as its height is that of the current
    // part.
    EXPECT_EQ(RstHeader(*view).height, c.parts[p]);
    const auto lines = rst_test_read_all(view);
    ASSERT_EQ(lines.size(), c.parts[p]);
    for (const Bytes& l : lines) EXPECT_EQ(l, expected[line++]);
  }
  EXPECT_FALSE(view->next_part(c.next));
  EXPECT_EQ(line, c.height);
  view->end();
  EXPECT_TRUE(reports.errors().empty());
}

// A part is cut to the lines left: 10 lines by 4 give 4, 4 and 2, and a first part of 25 shows
// just 10. Later parts may differ in size from the first, as in 1, 5, 1.
INSTANTIATE_TEST_SUITE_P(Parts, RawViewParts,
                         ::testing::Values(RawPartsCase{10, 4, 4, {4, 4, 2}},
                                           RawPartsCase{10, 3, 3, {3, 3, 3, 1}},
                                           RawPartsCase{10, 10, 4, {10}},
                                           RawPartsCase{10, 25, 4, {10}},
                                           RawPartsCase{7, 1, 5, {1, 5, 1}}));

TEST(RawView, SkipStaysWithinThePartAndResetRestoresIt) {
  RstTestReportScope reports;
  const RstHeader h(8, 10, 8, 1);
  const auto expected = RstTestSource::pattern_lines(h);
  RstNestedProcessRaw* view = RstNestedProcessRaw::create(RstTestSource::create(h), 4);
  ASSERT_NE(view, nullptr);
  Bytes line(view->line_bytes());
  // Asking for 10 lines passes only the 4 of this part, and the read after it finds the part used
  // up though the input has 6 more.
  EXPECT_EQ(view->skip(10), 4u);
  EXPECT_EQ(view->read(line.data()), 0u);
  view->reset();
  EXPECT_EQ(view->part_left(), 4u);
  EXPECT_EQ(view->input_lines_left(), 10u);
  ASSERT_EQ(view->read(line.data()), 8u);
  EXPECT_EQ(line, expected[0]);
  // One line of the part was read. Moving on does not pass over the other three.
  ASSERT_TRUE(view->next_part(4));
  // The line left unread in the first part is shown next.
  ASSERT_EQ(view->read(line.data()), 8u);
  EXPECT_EQ(line, expected[1]);
  view->end();
}

TEST(RawView, RefusesANullInputOrZeroLines) {
  for (const bool null_input : {true, false}) {
    SCOPED_TRACE(null_input);
    RstTestReportScope reports;
    RstTestSource* source = RstTestSource::create(RstHeader(8, 10, 8, 1));
    EXPECT_EQ(RstNestedProcessRaw::create(null_input ? nullptr : source, null_input ? 4 : 0),
              nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstNestedProcessRaw::create()"));
    // The input stays with the caller, unlinked.
    EXPECT_TRUE(source->outputs().empty());
    // A refused create() leaves the source to its caller, so it has to be ended here in both
    // rounds.
    source->end();
  }
}

// A coded source whose chunks hold bytes 0, 1, 2, ... in order.
RstTestSource* coded_source(const std::vector<uint32_t>& chunks, unsigned line_bytes, Bytes* all) {
  RstTestSource::Config config;
  config.header = RstHeader(64, 64, 1, 1, RstEncodeType::kMMR);
  config.line_bytes = line_bytes;
  for (uint32_t n : chunks) {
    Bytes chunk(n);
    // Byte i is 7i + 1 modulo 256, so 1, 8, 15 and so on. The value is taken before the push,
    // while the size of all is still the byte's index.
    for (auto& b : chunk) b = static_cast<uint8_t>(all->size() * 7 + 1), all->push_back(b);
    config.lines.push_back(chunk);
  }
  return RstTestSource::create(std::move(config));
}

// A chunk may be shorter than line_bytes, and parts need not line up with chunks. Their sum must
// reach the input's size, since every byte is expected to be seen.
struct CodedCase {
  std::vector<uint32_t> chunks;  // the input's reads
  unsigned line_bytes;           // the input's block size
  std::vector<uint32_t> parts;   // bytes asked per part
};

class CodedViewParts : public ::testing::TestWithParam<CodedCase> {};

TEST_P(CodedViewParts, HandsOutEveryByteOnceWithinItsParts) {
  const CodedCase& c = GetParam();
  RstTestReportScope reports;
  Bytes all;
  RstNestedProcessCode* view =
      RstNestedProcessCode::create(coded_source(c.chunks, c.line_bytes, &all), c.parts[0]);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->line_bytes(), c.line_bytes);
  Bytes seen;
  size_t left = all.size();
  for (size_t p = 0; p < c.parts.size(); ++p) {
    SCOPED_TRACE(p);
    if (p > 0) {
      ASSERT_TRUE(view->next_part(c.parts[p]));
    }
    size_t part = 0;
    for (const Bytes& block : rst_test_read_all(view)) {
      EXPECT_LE(block.size(), c.line_bytes);
      part += block.size();
      seen.insert(seen.end(), block.begin(), block.end());
    }
    // The last part gets what is left: chunks of 7, 3 and 9 bytes with parts 0, 4, 4, 4, 100 give
    // 0, 4, 4, 4 and 7.
    EXPECT_EQ(part, std::min<size_t>(c.parts[p], left));
    left -= part;
  }
  EXPECT_EQ(seen, all);
  EXPECT_EQ(view->skip(3), 0u);
  view->end();
  EXPECT_TRUE(reports.errors().empty());
}

INSTANTIATE_TEST_SUITE_P(Parts, CodedViewParts,
                         ::testing::Values(CodedCase{{1024, 1024, 300}, 1024, {100, 5000}},
                                           CodedCase{{10, 10, 10, 10}, 10, {15, 15, 15}},
                                           CodedCase{{7, 3, 9}, 16, {0, 4, 4, 4, 100}},
                                           CodedCase{{50}, 64, {50}},
                                           CodedCase{{1024, 1024, 10}, 1024, {1500, 1500}}));

TEST(CodedView, OneHundredBytesOfABigBlockComeInOneRead) {
  RstTestReportScope reports;
  Bytes all;
  RstNestedProcessCode* view =
      RstNestedProcessCode::create(coded_source({1024, 1024}, 1024, &all), 100);
  ASSERT_NE(view, nullptr);
  Bytes block(view->line_bytes());
  EXPECT_EQ(view->read(block.data()), 100u);
  // Reading on at the end of a part keeps giving 0, although 924 bytes of the first block are
  // still unread.
  EXPECT_EQ(view->read(block.data()), 0u);
  EXPECT_EQ(view->read(block.data()), 0u);
  ASSERT_TRUE(view->next_part(10));
  ASSERT_EQ(view->read(block.data()), 10u);
  EXPECT_EQ(Bytes(block.begin(), block.begin() + 10), Bytes(all.begin() + 100, all.begin() + 110));
  // Reset restarts at the input's first byte, not at bytes left in the buffer.
  view->reset();
  // Reset restores the current part of 10 bytes, not the 100 given at creation.
  ASSERT_EQ(view->read(block.data()), 10u);
  EXPECT_EQ(Bytes(block.begin(), block.begin() + 10), Bytes(all.begin(), all.begin() + 10));
  view->end();
}

TEST(CodedView, RefusesANullInput) {
  RstTestReportScope reports;
  // A null input is the only argument refused here; unlike the raw view, this one accepts a part
  // of size 0.
  EXPECT_EQ(RstNestedProcessCode::create(nullptr, 10), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstNestedProcessCode::create()"));
}

// The strip writer is the view's first output and the strip's encoder the
// second: the writer's end takes the encoder down with the whole chain.
TEST(NestedView, EndFromTheWriterEndsTheEncoderFirst) {
  for (const bool coded : {false, true}) {
    SCOPED_TRACE(coded);
    RstTestReportScope reports;
    RstTestLog log;
    RstHeader h(8, 6, 8, 1, coded ? RstEncodeType::kMMR : RstEncodeType::kRaw);
    RstTestSource* source = RstTestSource::create(h, &log, "source");
    // The two create() calls return unrelated pointer types, so one is cast to the shared base to
    // give the conditional a common type.
    RstNestedProcess* view =
        coded ? static_cast<RstNestedProcess*>(RstNestedProcessCode::create(source, 10))
              : RstNestedProcessRaw::create(source, 3);
    ASSERT_NE(view, nullptr);
    // The order of creation matters: the writer has to become the first output and the encoder the
    // second.
    RstTestSink* writer = RstTestSink::create(view, &log, "writer");
    ASSERT_NE(writer, nullptr);
    RstTestCountingNode* encoder = RstTestCountingNode::create(view, "encoder", &log);
    ASSERT_NE(encoder, nullptr);
    ASSERT_EQ(view->outputs().size(), 2u);
    view->set_finished();
    EXPECT_TRUE(view->finished());
    writer->end();
    const auto deleted = log.deleted();
    // The encoder goes before the source it reads through the view. The view itself has no log and
    // so is not listed.
    EXPECT_EQ(deleted, (std::vector<std::string>{"encoder", "source", "writer"}));
  }
}

}  // namespace
