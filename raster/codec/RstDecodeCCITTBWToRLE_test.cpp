/*
 * Checks the three decoder nodes against the encoders and against small fixed inputs. Random rows
 * are packed, scanned into run lists and coded, and the decoder must give back the same lists,
 * line for line. The other tests cover refused inputs, the header and buffer size a consumer sees,
 * and an end marker that comes before the last line.
 */
#include "raster/codec/RstDecodeCCITTBWToRLE.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "raster/codec/RstCCITTEncoderTesting.h"
#include "raster/codec/testing/CcittTestEncoder.h"
#include "raster/codec/testing/CodedTestSource.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

using Chain = std::unique_ptr<RstRead, RstEnd>;
using Runs = std::vector<int32_t>;

// Packs one pixel per element into bytes, leftmost pixel in the top bit, and leaves the unused
// bits of the last byte 0: a row of 9 pixels takes (9 + 7) / 8 = 2 bytes, and its pixel 8 is bit
// 0x80 of byte 1.
std::vector<std::vector<uint8_t>> packed(const std::vector<ccitt_test::Row>& rows) {
  std::vector<std::vector<uint8_t>> out;
  for (const ccitt_test::Row& row : rows) {
    std::vector<uint8_t> bytes((row.size() + 7) / 8, 0);
    for (size_t x = 0; x < row.size(); ++x) {
      if (row[x] != 0) bytes[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    out.push_back(bytes);
  }
  return out;
}

// line_bytes() and read() count bytes, hence the divisions by 4 for int32_t entries. A read of 0
// ends the image; the limit of 100000 lines ends the loop should a node never return 0.
std::vector<Runs> read_all(RstRead* node) {
  std::vector<Runs> lines;
  Runs buffer(node->line_bytes() / 4);
  for (unsigned n; (n = node->read(buffer.data())) != 0 && lines.size() < 100000;) {
    lines.emplace_back(buffer.begin(), buffer.begin() + n / 4);
  }
  return lines;
}

// Every option combination of the encoders, coded by them and decoded here.
TEST(RstDecodeCCITTBWToRLE, RoundTripsTheEncodersOverEveryOptionAndWidth) {
  for (uint32_t width : {1u, 7u, 8u, 9u, 1728u, 2480u, 4961u, 5000u}) {
    const uint32_t height = width > 1000 ? 10 : 30;
    const auto rows = ccitt_test::random_rows(width, height, width * 3 + 1, 7);
    const rst_testing::RunLists lines = rst_testing::scan_image(packed(rows), width);
    for (bool end_marker : {false, true}) {
      for (bool byte_align : {false, true}) {
        SCOPED_TRACE(testing::Message() << "width " << width << " end " << end_marker
                                        << " align " << byte_align);
        for (bool eol : {false, true}) {
          const RstMHOption option(end_marker, false, eol, false, byte_align);
          rst_testing::Fed<RstEncodeMHLine> coder(width, lines, option);
          ASSERT_TRUE(coder.init());
          const std::vector<uint8_t> code = rst_testing::code_all(coder);
          Chain node(RstDecodeMH::create(
              coded_test_source(code, width, height, 1, 1, RstEncodeType::kMH, 97), &option));
          ASSERT_NE(node, nullptr);
          EXPECT_EQ(read_all(node.get()), lines) << "MH eol " << eol;
        }
        for (int k : {1, 2, 4}) {
          // RstDecodeMR::create takes only the end marker and EOL flags from this option, so the
          // decoder is told neither K nor the alignment: a line is found by its EOL, and the tag
          // bit after that tells its coding.
          const RstMROption option(end_marker, false, false, byte_align, k);
          rst_testing::Fed<RstEncodeMRLine> coder(width, lines, option);
          ASSERT_TRUE(coder.init());
          const std::vector<uint8_t> code = rst_testing::code_all(coder);
          Chain node(RstDecodeMR::create(
              coded_test_source(code, width, height, 1, 1, RstEncodeType::kMR, 64), &option));
          ASSERT_NE(node, nullptr);
          EXPECT_EQ(read_all(node.get()), lines) << "MR K " << k;
        }
        // The T.6 coder has no byte alignment (its lines are not aligned),
        // while the decoder starts each line on a byte when told to.
        if (byte_align) continue;
        // byte_align is false from here on. The skip above leaves out the whole rest of the loop
        // body, so a check that needs both alignments belongs before it.
        const RstMMROption option(end_marker, false, byte_align);
        rst_testing::Fed<RstEncodeMMRLine> coder(width, lines, option);
        ASSERT_TRUE(coder.init());
        const std::vector<uint8_t> code = rst_testing::code_all(coder);
        Chain node(RstDecodeMMR::create(
            coded_test_source(code, width, height, 1, 1, RstEncodeType::kMMR, 1024), &option));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(read_all(node.get()), lines) << "MMR";
      }
    }
  }
}

TEST(RstDecodeCCITTBWToRLE, CreateRefusesANullInputAndAnotherScheme) {
  RstTestReportScope reports;
  EXPECT_EQ(RstDecodeMH::create(nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstDecodeMH::create()"));
  Chain mmr(coded_test_source({0x80}, 8, 1, 1, 1, RstEncodeType::kMMR));
  // The same input serves two refused calls, which works because a failed check leaves it owned by
  // mmr.
  EXPECT_EQ(RstDecodeMR::create(mmr.get()), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstDecodeMR::create()"));
  EXPECT_EQ(RstDecodeMH::create(mmr.get()), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstDecodeMH::create()"));
  Chain mh(coded_test_source({0x80}, 8, 1, 1, 1, RstEncodeType::kMH));
  EXPECT_EQ(RstDecodeMMR::create(mh.get()), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstDecodeMMR::create()"));
  // The encode type is right here, so the width alone, above kMaxWidth, causes the refusal.
  Chain wide(coded_test_source({0x80}, 0xFFFFFFFFu, 1, 1, 1, RstEncodeType::kMMR));
  EXPECT_EQ(RstDecodeMMR::create(wide.get()), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstDecodeMMR::create()"));
}

TEST(RstDecodeCCITTBWToRLE, HeaderIsRunLengthAndLineBytesHoldTheWorstLine) {
  Chain node(RstDecodeMMR::create(coded_test_source({0x80}, 9, 1, 1, 1, RstEncodeType::kMMR)));
  ASSERT_NE(node, nullptr);
  const RstHeader h(*node);
  EXPECT_EQ(h.encode_type, RstEncodeType::kRunLength);
  EXPECT_EQ(h.width, 9u);
  // 48 bytes are room for 12 entries of int32_t.
  EXPECT_EQ(node->line_bytes(), 48u);
}

TEST(RstDecodeCCITTBWToRLE, EarlyEOFBIsReportedOnceAsAWarning) {
  RstTestReportScope reports;
  const auto rows = ccitt_test::random_rows(64, 10, 4, 6);
  const std::vector<uint8_t> code = ccitt_test::encode(ccitt_test::Scheme::kMMR, rows);
  Chain node(RstDecodeMMR::create(coded_test_source(code, 64, 12, 1, 1, RstEncodeType::kMMR, 5)));
  ASSERT_NE(node, nullptr);
  const std::vector<Runs> lines = read_all(node.get());
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[11], (Runs{-1, -1}));
  // The messages are taken before the reset because the second pass decodes the same code again.
  // Two missing lines give one message, and its positive code makes it a warning.
  const auto messages = reports.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].code, 202);
  EXPECT_EQ(messages[0].text,
            "RstDecodeMMR::read() - unexpected RTC or EOB around 1th pixel in 11th line.");
  EXPECT_TRUE(reports.errors().empty());
  // Reset: line 1 again, decoded against a white reference.
  node->reset();
  EXPECT_EQ(read_all(node.get())[0], ccitt_test::runs_of(rows[0]));
}

}  // namespace
