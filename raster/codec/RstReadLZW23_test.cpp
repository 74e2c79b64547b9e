#include "raster/codec/RstReadLZW23.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Checks a strip read from cut data: `lines` has the stated height; up to
// the line in which the data broke the lines are those of `pixels`, that line
// starts with them, every later line is zeros; each line from the broken one
// on carries the warning 4, and nothing else is reported. Returns the index
// of the broken line.
size_t expect_cut_strip(const std::vector<Bytes>& lines, const RstTestReportScope& reports,
                        const Bytes& pixels, size_t width, size_t height) {
  EXPECT_EQ(lines.size(), height);
  size_t warnings = 0;
  for (const auto& m : reports.messages()) {
    EXPECT_EQ(m.code, 4);
    EXPECT_EQ(m.text, "RstReadTamsel::read()");
    ++warnings;
  }
  const size_t broken = lines.size() - std::min(warnings, lines.size());
  for (size_t y = 0; y < lines.size(); ++y) {
    const Bytes want(pixels.begin() + long(width * y), pixels.begin() + long(width * (y + 1)));
    if (y < broken) {
      EXPECT_EQ(lines[y], want) << y;
    } else if (y > broken) {
      EXPECT_EQ(lines[y], Bytes(width, 0)) << y;
    } else {
      size_t same = 0;
      while (same < width && lines[y][same] == want[same]) ++same;
      for (size_t x = same; x < width; ++x) EXPECT_EQ(lines[y][x], 0) << y << " " << x;
    }
  }
  return broken;
}

TEST(RstReadLZW23, ShortDataKeepsTheHeightWithWarnings) {
  Bytes pixels(10 * 8);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7);
  LZWTestOptions o;
  o.tiff = true;
  o.lsb_first = false;
  const Bytes whole = lzw_test_encode(pixels, o).bytes;
  const RstHeader header(10, 8, 8, 1, RstEncodeType::kTIFFLZW, RstColorType::gray());
  // Cut in the first half and in the middle.
  for (const size_t keep : {whole.size() / 4, whole.size() / 2}) {
    SCOPED_TRACE(keep);
    const Bytes coded(whole.begin(), whole.begin() + long(keep));
    ByteArrayInputStorage storage(coded.data(), int64_t(coded.size()));
    RstTestReportScope reports;
    std::unique_ptr<RstRead, RstEnd> node(RstReadLZW23::create(&storage, header, 10, 8, 0, 1));
    ASSERT_NE(node, nullptr);
    const size_t broken = expect_cut_strip(rst_test_read_all(node.get()), reports, pixels, 10, 8);
    // Half the codes or less: a line breaks, and at least one line of
    // the four the first half codes is whole.
    EXPECT_LT(broken, 8u);
    if (keep == whole.size() / 2) {
      EXPECT_GE(broken, 1u);
    }
  }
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
  // With the strip's own count its data ends after line 4: lines 5 to 8 are
  // zeros, each with the warning 4. Reading on into the next strip's data
  // decodes it as this strip's, as far as it goes.
  {
    ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
    RstTestReportScope reports;
    std::unique_ptr<RstRead, RstEnd> node(
        RstReadLZW23::create_for_storage(&storage, header, 10, 8, 0, 1, first));
    ASSERT_NE(node, nullptr);
    Bytes strip(pixels.begin(), pixels.begin() + 40);
    strip.resize(80, 0);
    EXPECT_EQ(expect_cut_strip(rst_test_read_all(node.get()), reports, strip, 10, 8), 4u);
    EXPECT_EQ(reports.messages().size(), 4u);
  }
  {
    ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
    RstTestReportScope reports;
    std::unique_ptr<RstRead, RstEnd> node(
        RstReadLZW23::create_for_storage(&storage, header, 10, 8, 0, 1, 1u << 30));
    ASSERT_NE(node, nullptr);
    const auto lines = rst_test_read_all(node.get());
    ASSERT_EQ(lines.size(), 8u);
    for (uint32_t y = 0; y < 4; ++y)
      EXPECT_EQ(lines[y], Bytes(pixels.begin() + 10 * y, pixels.begin() + 10 * y + 10));
    EXPECT_TRUE(reports.errors().empty());
  }
}

// The most decoded bytes that `coded_bytes` bytes of TIFF LZW codes can
// stand for, worked out here: each code is at least 9 bits wide, so the
// bytes hold at most coded x 8 / 9 codes; after a clear code the i-th code
// gives at most i bytes (its string is one byte longer than the previous
// one at most) and no string is longer than the 4096-entry table, so n
// codes give at most n (n + 1) / 2 bytes, or 4096 n once n reaches 8192.
uint64_t most_of_codes(uint64_t coded_bytes) {
  const uint64_t n = coded_bytes * 8 / 9;
  return n < 8192 ? n * (n + 1) / 2 : 4096 * n;
}

// A strip stating more lines than its bytes hold reads to its stated height,
// the lines past its data with warnings; it is refused before a line, with
// the data's error, only when the stated size is beyond both what its codes
// could stand for and 2^24 bytes. A flat strip (LZW's best case) is bounded
// by the 2^24 bytes, a noisy one by its codes.
TEST(RstReadLZW23, StatedSizeIsRefusedOnlyBeyondItsCodesAndTheBound) {
  constexpr uint64_t kBound = uint64_t{1} << 24;
  LZWTestOptions o;
  o.tiff = true;
  o.lsb_first = false;
  const Bytes flat_pixels(1000 * 1000, 0);
  const Bytes flat = lzw_test_encode(flat_pixels, o).bytes;
  std::mt19937 rng(5);
  Bytes noisy_pixels(1000 * 12);
  for (auto& b : noisy_pixels) b = uint8_t(rng());
  const Bytes noisy = lzw_test_encode(noisy_pixels, o).bytes;
  const uint64_t flat_most = most_of_codes(flat.size());
  const uint64_t noisy_most = most_of_codes(noisy.size());
  ASSERT_LT(flat_most, kBound);
  ASSERT_GT(noisy_most, kBound);
  struct Case {
    const char* name;
    const Bytes* coded;
    const Bytes* pixels;
    uint32_t height;
    bool made;
    bool read_all;
  } cases[] = {
      {"flat, its own height", &flat, &flat_pixels, 1000, true, true},
      {"flat, at the bound", &flat, &flat_pixels, uint32_t(kBound / 1000), true, true},
      {"flat, a line beyond the bound", &flat, &flat_pixels, uint32_t(kBound / 1000) + 1, false,
       false},
      {"flat, 0x7FFFFFFF lines", &flat, &flat_pixels, 0x7FFFFFFF, false, false},
      {"noisy, its own height", &noisy, &noisy_pixels, 12, true, true},
      {"noisy, beyond the bound, within its codes", &noisy, &noisy_pixels,
       uint32_t(noisy_most / 1000), true, false},
      {"noisy, a line beyond its codes", &noisy, &noisy_pixels, uint32_t(noisy_most / 1000) + 1,
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteArrayInputStorage storage(c.coded->data(), int64_t(c.coded->size()));
    RstTestReportScope reports;
    const RstHeader header(1000, c.height, 8, 1, RstEncodeType::kTIFFLZW, RstColorType::gray());
    std::unique_ptr<RstRead, RstEnd> node(RstReadLZW23::create(&storage, header, 1000, 8, 0, 1));
    ASSERT_EQ(node != nullptr, c.made);
    if (!node) {
      EXPECT_TRUE(reports.has_error(-3, "RstReadRasterTamsel::init()"));
      continue;
    }
    const uint32_t held = uint32_t(c.pixels->size() / 1000);
    if (!c.read_all) {
      Bytes line(1000);
      ASSERT_EQ(node->read(line.data()), 1000u);
      EXPECT_EQ(line, Bytes(c.pixels->begin(), c.pixels->begin() + 1000));
      continue;
    }
    const auto lines = rst_test_read_all(node.get());
    ASSERT_EQ(lines.size(), c.height);
    for (uint32_t y = 0; y < held; ++y) {
      ASSERT_EQ(lines[y], Bytes(c.pixels->begin() + 1000 * y, c.pixels->begin() + 1000 * (y + 1)))
          << y;
    }
    EXPECT_EQ(reports.messages().size(), c.height - held);
    EXPECT_TRUE(reports.errors().empty());
  }
}

}  // namespace
