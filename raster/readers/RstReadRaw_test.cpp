/*
 * Exercises the readers that hand out uncompressed rows from a storage or from a caller's byte
 * array. The helpers build padded rows with predictable bytes, work out what a given row should
 * look like, and drain a reader until it returns 0. The tests compare the two for row order,
 * stride, bit reversal, 16-bit byte order, skipping and reset, then turn to data cut short and to
 * refused arguments. A reader is given back through end() or an RstEnd holder, while the storage
 * it reads from is still alive.
 */
#include "raster/codec/RstReadRaw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstRoot.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/codec/BitReverseInput.h"
#include "raster/readers/RstReadRawDepth16.h"
#include "raster/codec/RstReadRawFromByteArray.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Data of `rows` rows at `stride`, row r holding bytes r*16 + column + 1, the
// padding between rows 0xEE.
Bytes make_rows(uint32_t rows, uint32_t line_bytes, uint32_t stride) {
  Bytes data(size_t{rows} * stride, 0xEE);
  for (uint32_t r = 0; r < rows; ++r) {
    // The cast wraps at 256, so the pattern repeats every 16 rows: row 1 starts at 0x11, and row
    // 16 starts at 0x01 again like row 0.
    for (uint32_t c = 0; c < line_bytes; ++c) data[size_t{r} * stride + c] = uint8_t(r * 16 + c + 1);
  }
  return data;
}

// `r` counts rows as stored, so a test of a bottom-up reader must turn its line number into a
// stored row first. The padding behind `line_bytes` is left out.
Bytes row_of(const Bytes& data, uint32_t r, uint32_t line_bytes, uint32_t stride, bool reverse) {
  Bytes row(data.begin() + size_t{r} * stride, data.begin() + size_t{r} * stride + line_bytes);
  if (reverse) {
    for (auto& b : row) b = BitReverseInput::reverse(b);
  }
  return row;
}

// Each line keeps just the count that read() returned, so a short row shows up as a shorter vector
// instead of hiding behind stale buffer bytes.
std::vector<Bytes> read_all(RstRead* reader) {
  std::vector<Bytes> lines;
  Bytes line(reader->line_bytes());
  while (unsigned n = reader->read(line.data())) lines.emplace_back(line.begin(), line.begin() + n);
  return lines;
}

// `stride` must be at least `line_bytes`, because make_rows() writes whole rows at multiples of
// the stride and the last one would otherwise run past its buffer.
struct RawCase {
  uint32_t height;
  uint32_t line_bytes;
  uint32_t stride;
  bool bottom_up;
  bool bit_reverse;
  uint32_t lead;  // bytes before the data; the reader starts there
};

class RstReadRawRows : public ::testing::TestWithParam<RawCase> {};

TEST_P(RstReadRawRows, DeliversEveryRowInImageOrder) {
  const RawCase& c = GetParam();
  RstTestReportScope reports;
  Bytes data = make_rows(c.height, c.line_bytes, c.stride);
  Bytes file(c.lead, 0x55);
  file.insert(file.end(), data.begin(), data.end());
  ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
  // The rows begin at the storage's current position. A reader that counted from the start of the
  // storage would deliver the 0x55 bytes in the cases with a lead.
  storage.move(c.lead);
  RstRead* reader = RstReadRaw::create(&storage, RstHeader(c.line_bytes, c.height, 8, 1), c.stride,
                                       c.bottom_up, c.bit_reverse);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->line_bytes(), c.line_bytes);
  // The second pass starts from reset() after the reader has run to its end, so it checks that the
  // first line in image order comes back, for bottom-up data too.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    std::vector<Bytes> lines = read_all(reader);
    ASSERT_EQ(lines.size(), c.height);
    for (uint32_t i = 0; i < c.height; ++i) {
      const uint32_t r = c.bottom_up ? c.height - 1 - i : i;
      EXPECT_EQ(lines[i], row_of(data, r, c.line_bytes, c.stride, c.bit_reverse)) << "line " << i;
    }
    reader->reset();
  }
  reader->end();
  EXPECT_TRUE(reports.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, RstReadRawRows,
                         ::testing::Values(RawCase{3, 6, 8, true, false, 0},
                                           RawCase{3, 6, 8, false, false, 0},
                                           RawCase{5, 4, 4, false, true, 0},
                                           RawCase{5, 4, 12, true, true, 7},
                                           RawCase{4, 3, 10000, false, false, 0},
                                           RawCase{4, 3, 10000, true, false, 3},
                                           RawCase{2000, 5, 7, false, false, 1}));

TEST(RstReadRaw, SkipPassesRowsInEitherOrder) {
  RstTestReportScope reports;
  for (bool bottom_up : {false, true}) {
    SCOPED_TRACE(bottom_up);
    Bytes data = make_rows(6, 4, 5);
    ByteArrayInputStorage storage(data.data(), int64_t(data.size()));
    RstRead* reader = RstReadRaw::create(&storage, RstHeader(4, 6, 8, 1), 5, bottom_up, false);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->skip(0), 0u);
    EXPECT_EQ(reader->skip(2), 2u);
    Bytes line(4);
    ASSERT_EQ(reader->read(line.data()), 4u);
    // Two rows are passed, so top-down the next is stored row 2, and bottom-up it is 6 - 1 - 2 =
    // 3.
    EXPECT_EQ(line, row_of(data, bottom_up ? 3 : 2, 4, 5, false));
    EXPECT_EQ(reader->skip(10), 3u);  // every row left, the last one included
    EXPECT_EQ(reader->read(line.data()), 0u);
    EXPECT_EQ(reader->skip(1), 0u);
    reader->end();
  }
}

TEST(RstReadRaw, CutDataWarnsAndKeepsTheHeight) {
  RstTestReportScope reports;
  Bytes data = make_rows(3, 6, 8);
  data.resize(8 * 2 + 4);  // the last row ends after 4 of its 6 bytes
  ByteArrayInputStorage storage(data.data(), int64_t(data.size()));
  // The header states 4 rows although the data was made for 3, so one row is cut and one is
  // missing altogether.
  RstRead* reader = RstReadRaw::create(&storage, RstHeader(6, 4, 8, 1), 8, false, false);
  ASSERT_NE(reader, nullptr);
  std::vector<Bytes> lines = read_all(reader);
  ASSERT_EQ(lines.size(), 4u);
  // Stored row 2 starts at byte 16 of 20, which leaves 4 real bytes; the rest of the line must be
  // zeroed, not left over from the row before.
  EXPECT_EQ(lines[2], (Bytes{0x21, 0x22, 0x23, 0x24, 0, 0}));
  EXPECT_EQ(lines[3], Bytes(6, 0));
  reader->end();
  int warnings = 0;
  for (const auto& m : reports.messages()) {
    EXPECT_EQ(m.code, 3);
    ++warnings;
  }
  EXPECT_EQ(warnings, 3);  // a short row; a row past the end: seek and read
  // The warnings must not count as errors, since the reader still delivers all 4 lines.
  EXPECT_TRUE(reports.errors().empty());
}

// Raw data cut short reads to the stated height, however little of it is
// there; a stated size is refused (-12) before a row only when it is beyond
// 2^24 bytes of rows and the data holds less than its first row or less than
// a bit for each of its rows.
TEST(RstReadRaw, StatedSizeIsRefusedOnlyWhenEnormousOverDataThatIsNoCutOfIt) {
  // The limits are met exactly: 4096 x 4096 is 2^24 and so not beyond it, while 4096 x 4097 is.
  // For 200000 rows of 100 bytes, a bit a row is 200000 / 8 = 25000 bytes, so 24999 is refused.
  struct Case {
    const char* name;
    uint32_t line_bytes, height;
    size_t data;
    bool made;
  } cases[] = {
      {"cut inside the first row", 6, 4, 3, true},
      {"no data", 6, 4, 0, true},
      {"2^24 bytes over no data", 4096, 4096, 0, true},
      {"a row beyond 2^24 bytes, a byte short of a row", 4096, 4097, 4095, false},
      {"a row beyond 2^24 bytes, one row", 4096, 4097, 4096, true},
      {"beyond 2^24 bytes, a bit a row", 100, 200000, 25000, true},
      {"beyond 2^24 bytes, a byte short of a bit a row", 100, 200000, 24999, false},
      {"65535 x 65535 over 48 bytes", 65535, 65535, 48, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One row more than the whole rows in `c.data` gives a buffer that covers the size told to the
    // storage, and one that is not empty when that size is 0.
    const Bytes data = make_rows(uint32_t(c.data / c.line_bytes) + 1, c.line_bytes, c.line_bytes);
    ByteArrayInputStorage storage(data.data(), int64_t(c.data));
    RstTestReportScope reports;
    // The holder ends the reader on each way out of the loop body, including a failed ASSERT.
    std::unique_ptr<RstRead, RstEnd> reader(RstReadRaw::create(
        &storage, RstHeader(c.line_bytes, c.height, 8, 1), c.line_bytes, false, false));
    ASSERT_EQ(reader != nullptr, c.made);
    if (!reader) {
      EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_DATA, "RstReadCode::create()"));
      continue;
    }
    EXPECT_TRUE(reports.errors().empty());
    Bytes line(c.line_bytes);
    ASSERT_EQ(reader->read(line.data()), c.line_bytes);
    Bytes want = row_of(data, 0, c.line_bytes, c.line_bytes, false);
    // The expected first row is what the data held, then zeros: 3 bytes of data for a 6-byte row
    // give 1, 2, 3, 0, 0, 0.
    std::fill(want.begin() + long(std::min<size_t>(c.data, c.line_bytes)), want.end(), 0);
    EXPECT_EQ(line, want);
    // The tall cases stop after one row; the small ones are drained to show that the stated height
    // holds, here 4 - 1 = 3 more rows.
    if (c.height < 10) {
      EXPECT_EQ(read_all(reader.get()).size(), c.height - 1);
    }
  }
}

struct BadRaw {
  bool null_storage;
  uint32_t width;
  unsigned stride;
};

TEST(RstReadRaw, RefusesBadArguments) {
  const BadRaw cases[] = {{true, 4, 4}, {false, 4, 0}, {false, 0, 4}, {false, 0xFFFFFFFF, 4}};
  Bytes data(16);
  for (const BadRaw& c : cases) {
    SCOPED_TRACE(c.width);
    RstTestReportScope reports;
    ByteArrayInputStorage storage(data.data(), int64_t(data.size()));
    // With three 8-bit samples, a width of 0xFFFFFFFF makes a row of 12,884,901,885 bytes, which
    // no 32-bit count can hold.
    RstHeader header(c.width, 2, 8, 3);
    EXPECT_EQ(RstReadRaw::create(c.null_storage ? nullptr : &storage, header, c.stride, false, false),
              nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstReadCode::create()"));
  }
}

TEST(RstReadRawDepth16, BringsSamplesIntoHostOrderByCode) {
  struct Case {
    int byte_order;
    bool bottom_up;
    Bytes expected;  // the two lines, in image order
  };
  // Two rows of two 16-bit samples at stride 6, so each row ends in two padding bytes that must
  // not reach the output.
  const Bytes data = {0x12, 0x34, 0x56, 0x78, 0, 0, 0xAB, 0xCD, 0x01, 0x02, 0, 0};
  // Code 1 leaves the sample bytes as stored and code 2 swaps each pair. Code 0 is run bottom-up
  // and expects swapped pairs as well, with the second stored row first.
  const Case cases[] = {
      {1, false, {0x12, 0x34, 0x56, 0x78, 0xAB, 0xCD, 0x01, 0x02}},
      {2, false, {0x34, 0x12, 0x78, 0x56, 0xCD, 0xAB, 0x02, 0x01}},
      {0, true, {0xCD, 0xAB, 0x02, 0x01, 0x34, 0x12, 0x78, 0x56}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byte_order);
    RstTestReportScope reports;
    ByteArrayInputStorage storage(data.data(), int64_t(data.size()));
    RstRead* reader =
        RstReadRawDepth16::create(&storage, RstHeader(2, 2, 16, 1), 6, c.byte_order, c.bottom_up, false);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->line_bytes(), 4u);
    Bytes got;
    for (const Bytes& line : read_all(reader)) got.insert(got.end(), line.begin(), line.end());
    EXPECT_EQ(got, c.expected);
    reader->end();
    EXPECT_TRUE(reports.messages().empty());
  }
}

TEST(RstReadRawFromByteArray, ReadsTheCallersBand) {
  RstTestReportScope reports;
  const Bytes data = make_rows(3, 2, 2);
  for (bool bottom_up : {false, true}) {
    RstRead* reader = RstReadRawFromByteArray::create(data.data(), RstHeader(2, 3, 8, 1), 2, bottom_up, true);
    ASSERT_NE(reader, nullptr);
    std::vector<Bytes> lines = read_all(reader);
    ASSERT_EQ(lines.size(), 3u);
    // Bit reversal is on for both directions, so the first line is stored row 0 or 2 with the bits
    // of each byte mirrored.
    EXPECT_EQ(lines[0], row_of(data, bottom_up ? 2 : 0, 2, 2, true));
    reader->end();
  }
  EXPECT_TRUE(reports.messages().empty());
}

TEST(RstReadRawFromByteArray, RefusesNoBytesOrNoData) {
  const Bytes data(8);
  struct Case {
    const void* bytes;
    uint32_t height;
    unsigned stride;
  };
  // Each case breaks one argument: no bytes, no rows, or a stride of 0.
  const Case cases[] = {{nullptr, 2, 4}, {data.data(), 0, 4}, {data.data(), 2, 0}};
  for (const Case& c : cases) {
    RstTestReportScope reports;
    EXPECT_EQ(RstReadRawFromByteArray::create(c.bytes, RstHeader(4, c.height, 8, 1), c.stride, false, false),
              nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstReadRawFromByteArray::create()"));
  }
}

}  // namespace
