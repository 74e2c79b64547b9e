// The byte-oriented decoder nodes: PackBits, Sun byte run-length, EDMICS
// run-length and BMP RLE, over coded test sources.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "raster/codec/RstByteDecode.h"
#include "raster/codec/RstDecodeRLCToRLE.h"
#include "raster/codec/RstDecodeWinRLE.h"
#include "raster/codec/RstUnPackBits.h"
#include "raster/codec/testing/CodedTestSource.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Chain = std::unique_ptr<RstRead, RstEnd>;

// Reads every line; 0 ends it.
std::vector<Bytes> read_all(RstRead* node) {
  // Keeps just the n bytes each read reports, so a short line stays visibly short. The limit of
  // 1000 lines stops the loop if a node does not return 0.
  std::vector<Bytes> lines;
  Bytes line(node->line_bytes());
  for (unsigned n; (n = node->read(line.data())) != 0 && lines.size() < 1000;) {
    lines.emplace_back(line.begin(), line.begin() + n);
  }
  return lines;
}

// One row per decoder: the factory, an encode type and pixel depth that suit it, and the report
// text expected when it refuses an input.
struct CreateCase {
  const char* name;
  RstRead* (*create)(RstRead*);
  int32_t good_type;
  // Not used for the BMP RLE rows, where the test passes a depth of 16 instead.
  uint32_t bits;
  const char* text;
};

TEST(RstByteDecoders, CreateRefusesANullInputAndForeignCode) {
  const CreateCase cases[] = {
      {"PackBits", RstUnPackBits::create, RstEncodeType::kPackBits, 8, "RstUnPackBits::create()"},
      {"byte run", RstByteDecode::create, RstEncodeType::kByteRunLength, 8,
       "RstByteDecode::create()"},
      {"EDMICS", RstDecodeRLCToRLE::create, RstEncodeType::kEDMICS, 1, "RstDecodeRLCToRLE::create"},
      {"RLE8", RstDecodeWinRLE8::create, RstEncodeType::kBMPRLE, 8, "RstDecodeWinRLE8::create()"},
      {"RLE4", RstDecodeWinRLE4::create, RstEncodeType::kBMPRLE, 4, "RstDecodeWinRLE4::create()"},
  };
  for (const CreateCase& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    EXPECT_EQ(c.create(nullptr), nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, c.text));
    // A foreign encode type (or, for BMP RLE, a foreign pixel depth).
    const bool by_depth = c.good_type == RstEncodeType::kBMPRLE;
    // For BMP RLE the encode type is left correct and the depth 16 is the reason for refusal; the
    // other decoders get MMR code at their normal depth.
    Chain source(coded_test_source({1, 2}, 8, 1, by_depth ? 16 : c.bits, 1,
                                   by_depth ? c.good_type : RstEncodeType::kMMR));
    EXPECT_EQ(c.create(source.get()), nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, c.text));
  }
}

TEST(RstByteDecoders, PackBitsLinesCrossChunksAndTruncationGivesZeroLinesWithWarnings) {
  // Chunks of 1 and 3 bytes split a run or literal group between deliveries, while 1024 holds all
  // nine code bytes at once. The lines must be the same each time.
  for (unsigned chunk : {1u, 3u, 1024u}) {
    SCOPED_TRACE(chunk);
    RstTestReportScope reports;
    // 10-byte lines: six 0x55 then 1 2 3 4; then a second line cut short.
    const Bytes code = {0xFB, 0x55, 0x03, 1, 2, 3, 4, 0xF9, 0x66};
    // A count byte above 0x80 repeats the next byte 257 minus count times: 0xFB gives 257 - 251 =
    // 6 copies and 0xF9 gives 8. 0x03 copies the four bytes after it. The second line therefore
    // lacks 2 of its 10 bytes, and the third has no code at all.
    Chain node(RstUnPackBits::create(
        coded_test_source(code, 10, 3, 8, 1, RstEncodeType::kPackBits, chunk)));
    ASSERT_NE(node, nullptr);
    RstHeader h(*node);
    EXPECT_EQ(h.encode_type, RstEncodeType::kRaw);
    const std::vector<Bytes> lines = read_all(node.get());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (Bytes{0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 1, 2, 3, 4}));
    EXPECT_EQ(lines[1], (Bytes{0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0, 0}));
    EXPECT_EQ(lines[2], Bytes(10, 0));
    const auto messages = reports.messages();
    // One report for the line cut short and one for the line without code; the complete first line
    // adds none.
    ASSERT_EQ(messages.size(), 2u);
    for (const auto& m : messages) {
      EXPECT_EQ(m.code, 4);
      EXPECT_EQ(m.text, "RstUnPackBits::read()");
    }
    // Reset decodes from the first byte again.
    node->reset();
    EXPECT_EQ(read_all(node.get())[0], lines[0]);
  }
}

TEST(RstByteDecoders, ByteRunLengthRowsAndTruncationIsAnError) {
  RstTestReportScope reports;
  // 0x80 0x03 0x00 stands for four zero bytes. Rows are padded to an even length, so a 3-byte row
  // uses four decoded bytes: the fourth zero is row one's padding, and the 0x00 after 1 2 3 is row
  // two's.
  const Bytes code = {0x80, 0x03, 0x00, 0x01, 0x02, 0x03, 0x00, 0x09};
  Chain node(
      RstByteDecode::create(coded_test_source(code, 3, 3, 8, 1, RstEncodeType::kByteRunLength, 2)));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->line_bytes(), 3u);
  // The nonzero filler shows that the zeros of the first row are written by the decoder and not
  // left over.
  Bytes line(3, 0xEE);
  EXPECT_EQ(node->read(line.data()), 3u);
  EXPECT_EQ(line, (Bytes{0, 0, 0}));
  EXPECT_EQ(node->read(line.data()), 3u);
  EXPECT_EQ(line, (Bytes{1, 2, 3}));
  // The return value counts just the decoded byte, yet the other two are cleared, so nothing of
  // the previous row 1 2 3 remains.
  EXPECT_EQ(node->read(line.data()), 1u);
  EXPECT_EQ(line, (Bytes{9, 0, 0}));
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstByteDecode::read()"));
  // The truncated row was the third of three, so the height is used up.
  EXPECT_EQ(node->read(line.data()), 0u);
}

TEST(RstByteDecoders, EDMICSRecordsBecomeRunListsChecked) {
  RstTestReportScope reports;
  // Each record is a big-endian 16-bit run count followed by start and end pairs. The end is
  // exclusive, so 10, 20 becomes the run 10 to 19.
  const Bytes code = {0, 2, 0, 10, 0, 20, 0, 30, 0, 31,  // {10,19} {30,30}
                      0, 1, 0, 35, 0, 90,                // cut at the width 40
                      0, 0,                              // empty
                      0, 1, 0};                          // cut short
  // Chunks of 5 bytes cut through the two-byte values, such as the 20 in the first record.
  Chain node(
      RstDecodeRLCToRLE::create(coded_test_source(code, 40, 5, 1, 1, RstEncodeType::kEDMICS, 5)));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(RstHeader(*node).encode_type, RstEncodeType::kRunLength);
  // A 40-pixel line has at most 20 separate runs; with the terminator that makes 21 pairs of 8
  // bytes.
  EXPECT_EQ(node->line_bytes(), (20u + 1) * 8);
  std::vector<int32_t> runs(node->line_bytes() / 4);
  auto next = [&] {
    const unsigned n = node->read(runs.data());
    return std::vector<int32_t>(runs.begin(), runs.begin() + n / 4);
  };
  EXPECT_EQ(next(), (std::vector<int32_t>{10, 19, 30, 30, -1, -1}));
  EXPECT_EQ(next(), (std::vector<int32_t>{35, 39, -1, -1}));
  EXPECT_EQ(next(), (std::vector<int32_t>{-1, -1}));
  // The fourth record ends inside its first coordinate and the fifth line has no data; both become
  // empty run lists, so the line count still matches the height.
  EXPECT_EQ(next(), (std::vector<int32_t>{-1, -1}));
  EXPECT_EQ(next(), (std::vector<int32_t>{-1, -1}));
  EXPECT_EQ(node->read(runs.data()), 0u);
  EXPECT_EQ(reports.messages().size(), 3u);  // the cut run, the short record, the line after it
}

TEST(RstByteDecoders, BMPRLEMalformedDataGivesBlankRowsWithWarnings) {
  RstTestReportScope reports;
  // Row 1: 05 05 07 07; row 2: a run past the row (cut); row 3: bad unit after a full row.
  const Bytes code = {2, 5, 2, 7, 0, 0, 9, 1, 0, 0, 4, 3, 4, 4};
  // The unit 9 1 asks for nine pixels in a row of four, so five are dropped. After 4 3 has filled
  // row three, 4 4 comes where an end-of-line unit 0 0 is due, and the last row stays zero.
  Chain node(
      RstDecodeWinRLE8::create(coded_test_source(code, 4, 4, 8, 1, RstEncodeType::kBMPRLE, 3)));
  ASSERT_NE(node, nullptr);
  const std::vector<Bytes> rows = read_all(node.get());
  // The height decides how many rows come out, so damaged code still yields four full rows.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (Bytes{5, 5, 7, 7}));
  EXPECT_EQ(rows[1], (Bytes{1, 1, 1, 1}));
  EXPECT_EQ(rows[2], (Bytes{3, 3, 3, 3}));
  EXPECT_EQ(rows[3], (Bytes{0, 0, 0, 0}));
  const auto messages = reports.messages();
  ASSERT_EQ(messages.size(), 3u);
  for (const auto& m : messages) EXPECT_EQ(m.text, "RstDecodeWinRLE8::read()");
}

TEST(RstByteDecoders, BMPRLE4DecodesNibbles) {
  // A run alternates the two nibbles of its value: 3, 0x12 gives pixels 1 2 1 and 3, 0x34 gives 3
  // 4 3, packed as 0x12 0x13 0x43. 0, 0 ends the row and 0, 1 ends the bitmap, so the second row
  // is blank.
  const Bytes code = {3, 0x12, 3, 0x34, 0, 0, 0, 1};
  Chain node(RstDecodeWinRLE4::create(coded_test_source(code, 6, 2, 4, 1, RstEncodeType::kBMPRLE)));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(RstHeader(*node).encode_type, RstEncodeType::kRaw);
  const std::vector<Bytes> rows = read_all(node.get());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (Bytes{0x12, 0x13, 0x43}));
  EXPECT_EQ(rows[1], (Bytes{0, 0, 0}));
}

}  // namespace
