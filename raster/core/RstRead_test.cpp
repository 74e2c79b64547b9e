/*
 * Checks the default line_bytes() and skip() on RstTestSource nodes: sizes of raw and coded links,
 * how far a skip gets, and what the caller sees of failures and short lines. Each test ends its
 * own source.
 */
#include "raster/core/RstRead.h"

#include <gtest/gtest.h>

#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"

namespace {

TEST(RstRead, DefaultLineBytes) {
  // A raw line rounds up to whole bytes: 17 pixels of 1 bit give (17 + 7) / 8 = 3, and 10 x 16 x 4
  // = 640 bits give 80. Coded links give 1024 whatever the width.
  struct Case {
    uint32_t width, bits, samples;
    int32_t encode;
    unsigned bytes;
  } cases[] = {
      {1, 1, 1, RstEncodeType::kRaw, 1},
      {17, 1, 1, RstEncodeType::kRaw, 3},
      {10, 8, 3, RstEncodeType::kRaw, 30},
      {10, 16, 4, RstEncodeType::kRaw, 80},
      {1, 1, 1, RstEncodeType::kMMR, 1024},
      {100000, 8, 3, RstEncodeType::kJPEG, 1024},
      {1, 1, 1, RstEncodeType::kRunLengthN, 1024},
      {0x80000000, 8, 1, RstEncodeType::kRaw, 0},  // does not fit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.width << " " << c.bits << " " << c.samples << " " << c.encode);
    RstTestSource::Config config;
    config.header = RstHeader(c.width, 1, c.bits, c.samples, c.encode);
    RstRead* source = RstTestSource::create(config);
    EXPECT_EQ(source->line_bytes(), c.bytes);
    source->end();
  }
}

TEST(RstRead, DefaultSkipReadsUpToN) {
  struct Case {
    // Skipping 9 of 5 lines passes 5.
    unsigned lines, first_skip, passed;
  } cases[] = {{5, 0, 0}, {5, 2, 2}, {5, 5, 5}, {5, 9, 5}, {0, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lines << " lines, skip " << c.first_skip);
    RstTestLog log;
    RstHeader h(6, c.lines, 8, 1);
    RstTestSource* source = RstTestSource::create(h, &log, "s");
    EXPECT_EQ(source->skip(c.first_skip), c.passed);
    EXPECT_EQ(source->position(), c.passed);
    EXPECT_EQ(log.count("s", "skip"), 1);
    // The next line read is the one after those skipped.
    std::vector<uint8_t> line(source->line_bytes());
    const auto expected = RstTestSource::pattern_lines(h);
    // `passed` is also the index, from 0, of the next unread line.
    if (c.passed < c.lines) {
      ASSERT_EQ(source->read(line.data()), 6u);
      EXPECT_EQ(line, expected[c.passed]);
    } else {
      EXPECT_EQ(source->read(line.data()), 0u);
    }
    source->reset();
    EXPECT_EQ(source->position(), 0u);
    source->end();
  }
}

TEST(RstRead, SkipOnLineThatDoesNotFitReportsNoMemory) {
  RstTestReportScope reports;
  RstTestSource::Config config;
  config.header = RstHeader(0x80000000, 2, 8, 1);
  // Lines are there to be read, so the 0 from skip() comes from the line size, not from the end of
  // the image.
  config.lines.assign(2, std::vector<uint8_t>(4));
  RstRead* source = RstTestSource::create(config);
  EXPECT_EQ(source->skip(1), 0u);
  EXPECT_TRUE(reports.has_error(RST_STATUS_NO_MEMORY, "RstRead::skip()"));
  source->end();
}

TEST(RstRead, ShortReadReturnsFewerBytes) {
  RstTestSource::Config config;
  config.header = RstHeader(8, 3, 8, 1);
  // The second line returns its own 2 bytes, not the 8 of the header; the empty third returns 0,
  // the same value as the end of the image.
  config.lines = {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 9}, {}};
  RstRead* source = RstTestSource::create(config);
  std::vector<uint8_t> line(source->line_bytes());
  EXPECT_EQ(source->read(line.data()), 8u);
  EXPECT_EQ(source->read(line.data()), 2u);
  EXPECT_EQ(source->read(line.data()), 0u);
  source->end();
}

}  // namespace
