#include "raster/codec/RstReadLZW23.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "raster/codec/testing/LZWTestEncoder.h"
#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

using Bytes = std::vector<uint8_t>;

RstHeader rgb_header(uint32_t width, uint32_t height) {
  return RstHeader(width, height, 8, 3, RstEncodeType::kTIFFLZW, RstColorType::rgb());
}

TEST(RstReadLZW23, CreateRefusals) {
  const Bytes data(16, 0);
  ByteArrayInputStorage storage(data.data(), int64_t(data.size()));
  ByteArrayInputStorage closed(data.data(), int64_t(data.size()));
  closed.close();
  const RstHeader good = rgb_header(4, 2);
  RstHeader mmr = good;
  mmr.encode_type = RstEncodeType::kMMR;
  RstHeader no_width = good;
  no_width.width = 0;
  RstHeader no_height = good;
  no_height.height = 0;
  RstHeader no_bits = good;
  no_bits.bits_per_sample = 0;
  RstHeader no_samples = good;
  no_samples.samples_per_pixel = 0;
  RstHeader no_colour = good;
  no_colour.color_type = nullptr;
  struct Case {
    const char* name;
    InputStorage* storage;
    const RstHeader* header;
    int32_t line_size, min_code_size, bit_order;
    int status;
  } cases[] = {
      {"null storage", nullptr, &good, 12, 8, 0, RST_STATUS_BAD_ARGUMENT},
      {"failed storage", &closed, &good, 12, 8, 0, RST_STATUS_BAD_ARGUMENT},
      {"line size 0", &storage, &good, 0, 8, 0, RST_STATUS_BAD_ARGUMENT},
      {"line size below the header's", &storage, &good, 11, 8, 0, RST_STATUS_BAD_ARGUMENT},
      {"minimum code size 9", &storage, &good, 12, 9, 0, RST_STATUS_BAD_ARGUMENT},
      {"minimum code size 0", &storage, &good, 12, 0, 0, RST_STATUS_BAD_ARGUMENT},
      {"bit order 2", &storage, &good, 12, 8, 2, RST_STATUS_BAD_ARGUMENT},
      {"an MMR header", &storage, &mmr, 12, 8, 0, RST_STATUS_BAD_LINK},
      {"width 0", &storage, &no_width, 12, 8, 0, RST_STATUS_BAD_LINK},
      {"height 0", &storage, &no_height, 12, 8, 0, RST_STATUS_BAD_LINK},
      {"bits 0", &storage, &no_bits, 12, 8, 0, RST_STATUS_BAD_LINK},
      {"samples 0", &storage, &no_samples, 12, 8, 0, RST_STATUS_BAD_LINK},
      {"no colour type", &storage, &no_colour, 12, 8, 0, RST_STATUS_BAD_LINK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    std::unique_ptr<RstRead, RstEnd> node(
        RstReadLZW23::create(c.storage, *c.header, c.line_size, c.min_code_size, c.bit_order, 1));
    EXPECT_EQ(node, nullptr);
    EXPECT_TRUE(reports.has_error(c.status, "RstReadLZW23::create()"));
  }
}

TEST(RstReadLZW23, DecodesBothFlavoursAndBitOrdersUnderTheGivenHeader) {
  std::mt19937 rng(11);
  Bytes pixels(30 * 3 * 20);
  for (auto& b : pixels) b = uint8_t(rng() % 6 * 40);
  struct Case {
    const char* name;
    bool tiff, lsb;
    int32_t bit_order;
    int32_t encode_type;
  } cases[] = {
      {"TIFF", true, false, 0, RstEncodeType::kTIFFLZW},
      {"TIFF least significant bit first", true, true, 1, RstEncodeType::kTIFFLZW},
      {"bare GIF codes", false, true, 1, RstEncodeType::kGIFLZW},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LZWTestOptions o;
    o.tiff = c.tiff;
    o.lsb_first = c.lsb;
    Bytes coded = lzw_test_encode(pixels, o).bytes;
    if (!c.tiff) coded = lzw_test_sub_blocks(coded);
    // The strip starts at an offset of the storage.
    Bytes file(7, 0xAB);
    file.insert(file.end(), coded.begin(), coded.end());
    ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
    storage.seek(7);
    RstHeader header = rgb_header(30, 20);
    header.encode_type = c.encode_type;
    std::unique_ptr<RstRead, RstEnd> node(
        RstReadLZW23::create(&storage, header, 90, 8, c.bit_order, c.tiff ? 1 : 0));
    ASSERT_NE(node, nullptr);
    const RstHeader out(*node);
    EXPECT_EQ(out.encode_type, RstEncodeType::kRaw);
    EXPECT_EQ(out.samples_per_pixel, 3u);
    EXPECT_EQ(out.color_type, RstColorType::rgb());
    EXPECT_EQ(node->line_bytes(), 90u);
    Bytes got;
    for (const Bytes& line : rst_test_read_all(node.get()))
      got.insert(got.end(), line.begin(), line.end());
    EXPECT_EQ(got, pixels);
    node->reset();
    EXPECT_EQ(rst_test_read_all(node.get()).size(), 20u);
  }
}

TEST(RstReadLZW23, ShortDataEndsTheStripWithAnError) {
  Bytes pixels(10 * 8);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7);
  LZWTestOptions o;
  o.tiff = true;
  o.lsb_first = false;
  Bytes coded = lzw_test_encode(pixels, o).bytes;
  coded.resize(coded.size() / 2);
  ByteArrayInputStorage storage(coded.data(), int64_t(coded.size()));
  RstTestReportScope reports;
  RstHeader header(10, 8, 8, 1, RstEncodeType::kTIFFLZW, RstColorType::gray());
  std::unique_ptr<RstRead, RstEnd> node(RstReadLZW23::create(&storage, header, 10, 8, 0, 1));
  ASSERT_NE(node, nullptr);
  const auto lines = rst_test_read_all(node.get());
  ASSERT_GE(lines.size(), 1u);
  ASSERT_LT(lines.size(), 8u);
  for (size_t y = 0; y < lines.size(); ++y) {
    EXPECT_EQ(lines[y], Bytes(pixels.begin() + 10 * y, pixels.begin() + 10 * y + 10)) << y;
  }
  EXPECT_LE(reports.last_error(), 0);
}

TEST(RstReadLZW23, ByteCountEndsStripWithoutEndCode) {
  // A strip of four lines whose end code is missing, followed in the file by
  // a whole second strip: the byte count keeps the decoder out of it.
  Bytes pixels(10 * 8);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7 + 3);
  LZWTestOptions o;
  o.tiff = true;
  o.lsb_first = false;
  o.end_code = false;
  Bytes file = lzw_test_encode(Bytes(pixels.begin(), pixels.begin() + 40), o).bytes;
  const uint32_t first = static_cast<uint32_t>(file.size());
  o.end_code = true;
  const Bytes second = lzw_test_encode(Bytes(pixels.begin() + 40, pixels.end()), o).bytes;
  file.insert(file.end(), second.begin(), second.end());
  const RstHeader header(10, 8, 8, 1, RstEncodeType::kTIFFLZW, RstColorType::gray());
  struct Case {
    const char* name;
    uint32_t byte_count;
    bool tail_zero;  // the strip's data ends after its four lines
  } cases[] = {
      {"the strip's byte count", first, true},
      {"a count past the storage's end is cut there", 1u << 30, false},
  };
  // With the strip's own count its data ends after line 4: the strip ends
  // there with an error. Reading on into the next strip's data decodes it
  // as this strip's, as far as it goes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
    RstTestReportScope reports;
    std::unique_ptr<RstRead, RstEnd> node(
        RstReadLZW23::create_for_storage(&storage, header, 10, 8, 0, 1, c.byte_count));
    ASSERT_NE(node, nullptr);
    const auto lines = rst_test_read_all(node.get());
    ASSERT_GE(lines.size(), 4u);
    for (uint32_t y = 0; y < 4; ++y)
      EXPECT_EQ(lines[y], Bytes(pixels.begin() + 10 * y, pixels.begin() + 10 * y + 10));
    if (c.tail_zero) {
      // At most the line in which the data ended (with its warning, as
      // zeros), then the error.
      EXPECT_LE(lines.size(), 5u);
      for (size_t y = 4; y < lines.size(); ++y) EXPECT_EQ(lines[y], Bytes(10, 0));
      EXPECT_LE(reports.last_error(), 0);
    }
  }
}

}  // namespace
