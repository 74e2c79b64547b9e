// The JPEG pixel reader against the decoder object it wraps, on cjpeg streams,
// with and without preset tables.
#include "raster/jpeg/RstReadJPEG23.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstRoot.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "raster/jpeg/RstReadJPEGHeader.h"
#include "raster/jpeg/codec/JPEGCodecContext.h"
#include "raster/jpeg/codec/testing/JPEGTestSupport.h"
#include "raster/jpeg/testing/JPEGSegments.h"

namespace {

using Node = std::unique_ptr<RstReadJPEG23, RstEnd>;

// Joins the lines without padding, so the result can be compared directly with the flat pixel
// buffer of the decoder.
Bytes joined(const std::vector<std::vector<uint8_t>>& lines) {
  Bytes out;
  for (const auto& l : lines) out.insert(out.end(), l.begin(), l.end());
  return out;
}

// One generated stream: the name becomes the test's suffix, and cjpeg holds extra switches for the
// encoder.
struct StreamCase {
  const char* name;
  uint32_t width, height, channels;
  const char* cjpeg;
};

class RstReadJPEG23Test : public testing::TestWithParam<StreamCase> {};

TEST_P(RstReadJPEG23Test, GivesTheDecodersLines) {
  const StreamCase& c = GetParam();
  TempDir dir;
  const Bytes s = jpeg_test_cjpeg(jpeg_test_photo(c.width, c.height, c.channels, 3), c.cjpeg, dir);
  ASSERT_FALSE(s.empty()) << "cjpeg";
  // 0x28 is also the code create_decoder() offers when there is no option, so both decodes start
  // from the same colour setting.
  const JPEGDecodeResult expected = jpeg_test_decode(s, {.color_code = 0x28});
  ASSERT_GT(expected.create_status, 0);

  // The stream behind other bytes: the node reads from the storage's position.
  Bytes file(1000, 0xAB);
  // The filler is no JPEG data, so a reader that started at offset 0 would meet 0xAB and not the
  // SOI marker.
  file.insert(file.end(), s.begin(), s.end());
  ByteArrayInputStorage storage(file.data(), static_cast<int64_t>(file.size()));
  storage.seek(1000);
  Node node(RstReadJPEG23::create(&storage, nullptr, nullptr));
  ASSERT_TRUE(node);
  // Counted from the seek position: including the filler would make this 1000 too large.
  EXPECT_EQ(node->data_size(), s.size());
  EXPECT_EQ(node->preset_tables(), nullptr);
  RstHeader h(*node);
  EXPECT_EQ(h.width, c.width);
  EXPECT_EQ(h.height, c.height);
  EXPECT_EQ(h.samples_per_pixel, c.channels);
  // A one-component stream must come out as grey even though YCbCr was offered to the decoder.
  EXPECT_EQ(h.color_type, c.channels == 1 ? RstColorType::gray() : RstColorType::ycbcr());
  const Bytes got = joined(rst_test_read_all(node.get()));
  EXPECT_EQ(got, expected.pixels);
  // djpeg agrees on the grey samples to within a step.
  if (c.channels == 1) {
    // Only grey is compared, because djpeg turns colour streams into RGB by default while the node
    // gives YCbCr.
    auto d = jpeg_test_djpeg(s, "", dir);
    ASSERT_TRUE(d) << "djpeg";
    const JPEGDiff diff = jpeg_test_diff(got, jpeg_test_samples(*d));
    // Requires every sample to have been compared, so that a short output cannot pass on a small
    // difference alone.
    EXPECT_EQ(diff.samples, got.size());
    EXPECT_LE(diff.max, 1);
  }
}

// Several sizes are deliberately not whole blocks: 33 by 17 is one sample more than 4 by 2 blocks
// of 8, and 50 by 35 with 2x2 sampling leaves 2 columns and 3 rows beyond whole units of 16. This
// exercises the cropping of the padded edge.
INSTANTIATE_TEST_SUITE_P(Streams, RstReadJPEG23Test,
                         testing::Values(StreamCase{"Colour", 45, 30, 3, ""},
                                         StreamCase{"Grey", 33, 17, 1, ""},
                                         StreamCase{"Progressive", 40, 24, 3, "-progressive"},
                                         StreamCase{"Subsampled", 50, 35, 3, "-sample 2x2"},
                                         StreamCase{"Restarts", 64, 16, 3, "-restart 1"}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(RstReadJPEG23Tables, AbbreviatedStreamWithTablesFromATablesOnlyStream) {
  TempDir dir;
  const Bytes s = jpeg_test_cjpeg(jpeg_test_photo(48, 32, 3, 9), "", dir);
  ASSERT_FALSE(s.empty()) << "cjpeg";
  // 0xDB and 0xC4 are the DQT and DHT markers. The stream is split in two: one part keeps only
  // these table segments, the other has everything but them.
  const Bytes tables = jpeg_only(s, {0xDB, 0xC4});
  const Bytes abbreviated = jpeg_without(s, {0xDB, 0xC4});
  ByteArrayInputStorage table_storage(tables.data(), static_cast<int64_t>(tables.size()));
  RstReadJPEGHeader header(table_storage, true);
  ASSERT_EQ(*header.status(), 1);
  // The node stores only the option's pointer, so the option is declared before the node and
  // destroyed after it.
  std::unique_ptr<RstJPEGOption> option(header.create_option());
  ASSERT_TRUE(option);

  ByteArrayInputStorage full(s.data(), static_cast<int64_t>(s.size()));
  // The unsplit stream carries its own tables and needs no option; its lines are what the split
  // pair must reproduce.
  Node reference(RstReadJPEG23::create(&full, nullptr, nullptr));
  ASSERT_TRUE(reference);
  const Bytes want = joined(rst_test_read_all(reference.get()));

  ByteArrayInputStorage part(abbreviated.data(), static_cast<int64_t>(abbreviated.size()));
  Node node(RstReadJPEG23::create(&part, nullptr, option.get()));
  ASSERT_TRUE(node);
  const JPEGCodecContext* preset = node->preset_tables();
  ASSERT_NE(preset, nullptr);
  // The counts are numbers of slots, not of tables present, so all four are expected although only
  // some are filled.
  EXPECT_EQ(preset->quant_table_count, 4);
  EXPECT_EQ(preset->dc_table_count, 4);
  EXPECT_EQ(preset->ac_table_count, 4);
  // Slots 2 and 3 are empty in the stream: zero entries.
  EXPECT_EQ(preset->quant_tables[2].values[0], 0);
  // Together with the zero above, this shows that tables keep their slot index when they are
  // copied.
  EXPECT_NE(preset->quant_tables[0].values[0], 0);
  EXPECT_EQ(joined(rst_test_read_all(node.get())), want);

  // Without the tables the abbreviated stream does not decode.
  RstTestReportScope reports;
  ByteArrayInputStorage again(abbreviated.data(), static_cast<int64_t>(abbreviated.size()));
  Node bare(RstReadJPEG23::create(&again, nullptr, nullptr));
  EXPECT_FALSE(bare);
  // A null node alone is not enough: the failure must also have been reported.
  EXPECT_FALSE(reports.errors().empty());
}

TEST(RstReadJPEG23Tables, ResetRepeatsTheFirstLineWithTheSameTables) {
  TempDir dir;
  const Bytes s = jpeg_test_cjpeg(jpeg_test_photo(32, 24, 3, 4), "", dir);
  ASSERT_FALSE(s.empty()) << "cjpeg";
  // Here the complete stream serves as the source of the option as well as the data, so the tables
  // are both preset and present in the stream.
  ByteArrayInputStorage table_storage(s.data(), static_cast<int64_t>(s.size()));
  RstReadJPEGHeader header(table_storage, true);
  std::unique_ptr<RstJPEGOption> option(header.create_option());
  ASSERT_TRUE(option);
  ByteArrayInputStorage storage(s.data(), static_cast<int64_t>(s.size()));
  Node node(RstReadJPEG23::create(&storage, nullptr, option.get()));
  ASSERT_TRUE(node);
  const JPEGCodecContext* preset = node->preset_tables();
  ASSERT_NE(preset, nullptr);
  // Two buffers, so the first line is still there for comparison after later reads have
  // overwritten the other.
  Bytes first(node->line_bytes()), line(node->line_bytes());
  ASSERT_GT(node->read(first.data()), 0u);
  ASSERT_GT(node->read(line.data()), 0u);
  // Reads on to the third line, so that reset() has to go back and cannot pass by simply staying
  // where it was.
  ASSERT_GT(node->read(line.data()), 0u);
  node->reset();
  ASSERT_GT(node->read(line.data()), 0u);
  EXPECT_EQ(line, first);
  // Compares addresses, not contents: the context must be the same object after the reset and not
  // one built again.
  EXPECT_EQ(node->preset_tables(), preset);
}

// The option holds a colour type but null tables. create_jpeg_tables() therefore gives null, while
// create_decoder() still takes its colour code from the option, and the node must be made all the
// same.
TEST(RstReadJPEG23Tables, OptionColourTypeIsOfferedToTheDecoder) {
  TempDir dir;
  const Bytes s = jpeg_test_cjpeg(jpeg_test_photo(16, 16, 1, 4), "", dir);
  ASSERT_FALSE(s.empty()) << "cjpeg";
  const RstJPEGOption option(nullptr, RstColorType::gray_reverse());
  ByteArrayInputStorage storage(s.data(), static_cast<int64_t>(s.size()));
  Node node(RstReadJPEG23::create(&storage, nullptr, &option));
  ASSERT_TRUE(node);
  EXPECT_EQ(node->preset_tables(), nullptr);
}

TEST(RstReadJPEG23Tables, HuffmanTablesThatDoNotBuildGiveNoPresetAndLeakNothing) {
  // Five codes of length 2 do not fit in two bits.
  std::vector<uint8_t> bits(16, 0);
  // Index 1 stands for length 2, which has room for only four codes.
  bits[1] = 5;
  std::vector<std::vector<uint8_t>> values(16);
  values[1] = {0, 1, 2, 3, 4};
  RstHuffmanTableArray dc(2);
  // Slot 0 stays empty, so the builder has to skip it before it fails on slot 1.
  dc[1].reset(new RstHuffmanTable(bits, values));
  RstHuffmanTableArray ac(1);
  std::vector<uint8_t> ok_bits(16, 0);
  // A single code of length 1 with symbol 0, which is valid for both the DC and the AC symbol
  // range.
  ok_bits[0] = 1;
  std::vector<std::vector<uint8_t>> ok_values(16);
  ok_values[0] = {0};
  ac[0].reset(new RstHuffmanTable(ok_bits, ok_values));
  // The quantisation table is valid and copied first, so the DC failure happens with a partly
  // filled context that has to be freed. A leak there shows only under a leak checker.
  RstJPEGQTableArray q(1);
  q[0].reset(new RstJPEGQTable(std::vector<uint8_t>(64, 3)));
  const RstJPEGTables set(q, dc, ac);
  const RstJPEGOption option(&set);
  RstTestReportScope reports;
  // One bad Huffman slot discards the whole set, the usable quantisation and AC tables included.
  EXPECT_EQ(RstReadJPEG23::create_jpeg_tables(&option), nullptr);
  // The code comes from the table builder; a slot with mismatched counts would give -2.
  EXPECT_TRUE(reports.has_error(-3, "RstReadJPEG23::create_huffman_info()"));

  // With the good tables only, every kind is preset.
  const RstJPEGTables good(q, ac, ac);
  const RstJPEGOption good_option(&good);
  JPEGCodecContext* c = RstReadJPEG23::create_jpeg_tables(&good_option);
  ASSERT_NE(c, nullptr);
  // All 64 entries were set to 3, so any index shows that the values were copied.
  EXPECT_EQ(c->quant_tables[0].values[5], 3);
  EXPECT_EQ(c->dc_table_count, 1);
  EXPECT_EQ(c->ac_table_count, 1);
  // The context came straight from the static function with no node to own it, so the test has to
  // free it.
  RstReadJPEG23::free_jpeg_tables(c);
}

// The storage is checked before a node is constructed, so the report carries the name of create().
TEST(RstReadJPEG23Tables, NullStorageIsReported) {
  RstTestReportScope reports;
  EXPECT_EQ(RstReadJPEG23::create(nullptr, nullptr, nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(-2, "RstReadJPEG23::create()"));
}

}  // namespace
