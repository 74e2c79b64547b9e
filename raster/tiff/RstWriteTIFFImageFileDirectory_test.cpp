/*
 * Checks the IFD writer at two levels. The first group encodes headers and single directories into
 * a vector and compares the bytes with hand-computed layouts, in both byte orders, together with
 * the refusals. The second group writes whole pages through a fixed-size storage, where the IFD
 * goes out before the strips and the offsets and byte counts are patched as each strip is started
 * and ended. Most expected positions follow from one sum: an IFD at 8 with 16 entries has its
 * next-IFD field at 202 and its out-of-line values from 206 on.
 */
#include "raster/tiff/RstWriteTIFFImageFileDirectory.h"

#include <gtest/gtest.h>

#include <vector>

#include "raster/core/ByteArrayOutputStorage.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/tiff/RstWriteTIFFHeader.h"
#include "raster/tiff/RstWriteTIFFImageFileHeader.h"
#include "raster/tiff/testing/TiffTestPages.h"

namespace {

// A 1728 x 2200 MMR page at 200 dpi, image file header and IFD at 8, laid
// out by hand from the TIFF 6.0 file format: 16 entries, next-IFD field 0,
// XResolution at 206 and YResolution at 214, strip data from 222 on, the
// strip's byte count still 0.
// clang-format off
constexpr uint8_t kMMRPageLittle[] = {
    0x49, 0x49, 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00, 0x10, 0x00, 0xFE, 0x00,
    0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,
    0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0xC0, 0x06, 0x00, 0x00, 0x01, 0x01,
    0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x98, 0x08, 0x00, 0x00, 0x02, 0x01,
    0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x01,
    0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x06, 0x01,
    0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x01,
    0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x11, 0x01,
    0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0xDE, 0x00, 0x00, 0x00, 0x12, 0x01,
    0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x15, 0x01,
    0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x16, 0x01,
    0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x98, 0x08, 0x00, 0x00, 0x17, 0x01,
    0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x01,
    0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0xCE, 0x00, 0x00, 0x00, 0x1B, 0x01,
    0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0xD6, 0x00, 0x00, 0x00, 0x25, 0x01,
    0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x28, 0x01,
    0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0xC8, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xC8, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
};

// The same page in big-endian order. A single SHORT stays left-justified in its field, so the
// value 1 is 00 01 00 00 and not 00 00 00 01.
constexpr uint8_t kMMRPageBig[] = {
    0x4D, 0x4D, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08, 0x00, 0x10, 0x00, 0xFE,
    0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
    0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x06, 0xC0, 0x01, 0x01,
    0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x08, 0x98, 0x01, 0x02,
    0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x01, 0x03,
    0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x04, 0x00, 0x00, 0x01, 0x06,
    0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x0A,
    0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x01, 0x11,
    0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xDE, 0x01, 0x12,
    0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x01, 0x15,
    0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x01, 0x16,
    0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x08, 0x98, 0x01, 0x17,
    0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x1A,
    0x00, 0x05, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xCE, 0x01, 0x1B,
    0x00, 0x05, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xD6, 0x01, 0x25,
    0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x28,
    0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0xC8, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
    0x00, 0xC8, 0x00, 0x00, 0x00, 0x01,
};
// clang-format on

TEST(RstWriteTIFFImageFileDirectoryTest, MMRPageIsByteIdenticalToTheGoldenLayout) {
  const std::pair<int, std::vector<uint8_t>> cases[] = {
      {0x4949, {std::begin(kMMRPageLittle), std::end(kMMRPageLittle)}},
      {0x4D4D, {std::begin(kMMRPageBig), std::end(kMMRPageBig)}},
  };
  for (const auto& [order, golden] : cases) {
    SCOPED_TRACE(order);
    RstWriteTIFFHeader h = tiff_test_mmr_page(1728, 2200, 200, order);
    std::vector<uint8_t> bytes;
    // The golden arrays include the 8-byte image file header, so it goes into the vector first;
    // the IFD appended after it then really lies at offset 8.
    RstWriteTIFFImageFileHeader(order, 8).encode(bytes);
    ASSERT_TRUE(h.encode(8, bytes));
    EXPECT_EQ(bytes, golden);
    // 8 + 2 + 16 * 12 + 4 = 206 for the end of the next-IFD field, plus 16 bytes for the two
    // resolutions, gives 222.
    EXPECT_EQ(h.strip_offsets, std::vector<uint32_t>{222});
    // The byte count is patched in its entry's value field after the strip.
    EXPECT_EQ(h.strip_byte_counts_position, 10u + 11 * 12 + 8);
    EXPECT_EQ(h.strip_offsets_position, 10u + 7 * 12 + 8);
    // The next-IFD field follows the last entry: 10 + 16 * 12 = 202.
    EXPECT_EQ(h.next_ifd_position(), 202u);
  }
}

TEST(RstWriteTIFFImageFileDirectoryTest, ImageFileHeaderBytes) {
  // The order mark reads the same both ways, while the number 42 and the IFD offset 8 change their
  // byte order.
  const std::pair<uint32_t, std::vector<uint8_t>> cases[] = {
      {0x4949, {0x49, 0x49, 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00}},
      {0x4D4D, {0x4D, 0x4D, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08}},
  };
  for (const auto& [order, expected] : cases) {
    std::vector<uint8_t> bytes;
    RstWriteTIFFImageFileHeader(order, 8).encode(bytes);
    EXPECT_EQ(bytes, expected);
  }
}

// The file form of one IFD holding the given entries, written at `position`.
std::vector<uint8_t> encoded(std::vector<RstWriteTIFFIFDEntry> entries, bool little,
                             uint64_t position = 8) {
  RstWriteTIFFImageFileDirectory ifd;
  ifd.entries = std::move(entries);
  std::vector<uint8_t> bytes;
  RstIFDValuePositions positions;
  // A refusal fails the calling test here, so callers needn't check for it themselves.
  EXPECT_TRUE(ifd.encode(position, little, bytes, positions));
  // size() must agree with what was really appended. That holds for even positions only, because
  // an odd start would need extra padding.
  EXPECT_EQ(bytes.size(), ifd.size());
  return bytes;
}

RstWriteTIFFIFDEntry entry(uint32_t tag, uint32_t type, uint32_t count, uint32_t value,
                           const void* data = nullptr) {
  RstWriteTIFFIFDEntry e;
  // With data left null the value word is what gets written, or nothing can be written if the
  // values don't fit in the entry.
  e.set(tag, type, count, value, data);
  return e;
}

// The 4 bytes of the value field of the first entry.
std::vector<uint8_t> value_field(const std::vector<uint8_t>& bytes) {
  // The entry count takes 2 bytes and the entry's tag, type and count take 8, so the field covers
  // bytes 10 to 13.
  return {bytes.begin() + 10, bytes.begin() + 14};
}

TEST(RstWriteTIFFImageFileDirectoryTest, InlineValuesAreLeftJustified) {
  const uint16_t two_shorts[] = {5, 6};
  const char text[] = "abc";
  const uint8_t four[] = {1, 2, 3, 4};
  struct Case {
    const char* name;
    RstWriteTIFFIFDEntry e;
    bool little;
    std::vector<uint8_t> field;
  };
  // The SHORT and LONG cases swap with the byte order, while text and bytes keep their sequence.
  // The count alone decides how much is copied: "short text" takes two characters of "abc" and no
  // terminator, and "no long" has a count of 0, so its value word 9 must not show up.
  const Case cases[] = {
      {"short", entry(259, 3, 1, 5), true, {5, 0, 0, 0}},
      {"short, big-endian", entry(259, 3, 1, 5), false, {0, 5, 0, 0}},
      {"two shorts", entry(297, 3, 2, 0, two_shorts), true, {5, 0, 6, 0}},
      {"two shorts, big-endian", entry(297, 3, 2, 0, two_shorts), false, {0, 5, 0, 6}},
      {"long", entry(256, 4, 1, 0x01020304), true, {4, 3, 2, 1}},
      {"long, big-endian", entry(256, 4, 1, 0x01020304), false, {1, 2, 3, 4}},
      {"text keeps reading order", entry(305, 2, 4, 0, text), false, {'a', 'b', 'c', 0}},
      {"short text", entry(305, 2, 2, 0, text), true, {'a', 'b', 0, 0}},
      {"bytes from the value word", entry(402, 1, 1, 0x7F), false, {0x7F, 0, 0, 0}},
      {"four bytes", entry(404, 1, 4, 0, four), false, {1, 2, 3, 4}},
      {"no long", entry(256, 4, 0, 9), true, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(value_field(encoded({c.e}, c.little)), c.field);
  }
}

TEST(RstWriteTIFFImageFileDirectoryTest, OutOfLineValuesStartOnEvenOffsets) {
  const char five[] = "abcd";  // 5 bytes with the terminating zero
  const RstRational rational{300, 1};
  // The text takes 38 to 42, so the rational can't start at 43 and moves to 44.
  const auto bytes = encoded({entry(270, 2, 5, 0, five), entry(282, 5, 1, 0, &rational)}, true);
  // IFD at 8: 2 + 24 + 4 bytes, so the values begin at 38; the second
  // starts at 44 after one pad byte; the IFD ends on an even offset.
  ASSERT_EQ(bytes.size(), 2u + 24 + 4 + 6 + 8);
  // Offsets in the entries count from the start of the file, but the vector starts at the IFD, so
  // file offset 38 is index 30 below.
  EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 10, bytes.begin() + 14)),
            (std::vector<uint8_t>{38, 0, 0, 0}));
  // The second entry starts at index 14, which puts its value field at 22.
  EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 22, bytes.begin() + 26)),
            (std::vector<uint8_t>{44, 0, 0, 0}));
  EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 30, bytes.begin() + 36)),
            (std::vector<uint8_t>{'a', 'b', 'c', 'd', 0, 0}));
  // 300 is 0x012C, so the numerator is 44, 1, 0, 0 in little-endian order; the denominator 1
  // follows as a word of its own.
  EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 36, bytes.end())),
            (std::vector<uint8_t>{44, 1, 0, 0, 1, 0, 0, 0}));
}

TEST(RstWriteTIFFImageFileDirectoryTest, ValuesOfEveryTypeInBothByteOrders) {
  const uint16_t shorts[] = {0x0102, 0x0304, 0x0506};
  const uint32_t longs[] = {0x01020304, 0x05060708};
  // As a 32-bit word -85 is 0xFFFFFFAB, which is why only one byte of the numerator differs from
  // 0xFF.
  const RstRational srational[] = {{static_cast<uint32_t>(-85), 1}};
  // 1.0 is 0x3FF0000000000000 in IEEE 754 form, so a swap of the two 32-bit halves would show as
  // well as a wrong byte order.
  const double one = 1.0;
  struct Case {
    const char* name;
    RstWriteTIFFIFDEntry e;
    std::vector<uint8_t> little;
    std::vector<uint8_t> big;
  };
  const Case cases[] = {
      {"shorts", entry(320, 3, 3, 0, shorts), {2, 1, 4, 3, 6, 5}, {1, 2, 3, 4, 5, 6}},
      {"longs", entry(273, 4, 2, 0, longs), {4, 3, 2, 1, 8, 7, 6, 5}, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"srational",
       entry(433, 10, 1, 0, srational),
       {0xAB, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0},
       {0xFF, 0xFF, 0xFF, 0xAB, 0, 0, 0, 1}},
      {"double",
       entry(1000, 12, 1, 0, &one),
       {0, 0, 0, 0, 0, 0, 0xF0, 0x3F},
       {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto le = encoded({c.e}, true);
    const auto be = encoded({c.e}, false);
    // With a single entry the values start at index 2 + 12 + 4 = 18. Only the bytes of the values
    // are compared.
    EXPECT_EQ((std::vector<uint8_t>(le.begin() + 18, le.begin() + 18 + c.little.size())), c.little);
    EXPECT_EQ((std::vector<uint8_t>(be.begin() + 18, be.begin() + 18 + c.big.size())), c.big);
  }
}

TEST(RstWriteTIFFImageFileDirectoryTest, EntriesThatCannotBeWrittenAreRefused) {
  // The cases fail at different steps. Two LONGs need 8 bytes and have no data, which is found
  // before anything is appended; a rational with a count of 0 fits in the entry by size but has no
  // inline form, so it is found only after part of the entry is written.
  const std::pair<const char*, RstWriteTIFFIFDEntry> cases[] = {
      {"no rational", entry(282, 5, 0, 0)},
      {"an IFD type", entry(330, 13, 1, 8)},
      {"out-of-line values without data", entry(273, 4, 2, 0)},
      {"unknown type", entry(273, 99, 1, 0)},
  };
  for (const auto& [name, e] : cases) {
    SCOPED_TRACE(name);
    RstTestReportScope reports;
    RstWriteTIFFImageFileDirectory ifd;
    ifd.entries = {e};
    std::vector<uint8_t> bytes;
    RstIFDValuePositions positions;
    EXPECT_FALSE(ifd.encode(8, true, bytes, positions));
    // A refused IFD leaves no partial entry behind, even when its count, tag and type had already
    // been appended.
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(reports.last_error(), -11);
  }
}

TEST(RstWriteTIFFImageFileDirectoryTest, OffsetsBeyondFourGiBAreRefused) {
  RstTestReportScope reports;
  const uint32_t longs[] = {1, 2};
  // With one entry the first value lies 18 bytes after the start. 0xFFFFFFF0 + 18 already passes
  // the 32-bit limit. 0xFFFFFFEC + 18 = 0xFFFFFFFE still fits, but the 8 bytes of the two LONGs
  // run past the end, so this case reaches the check made for each entry.
  const std::pair<const char*, uint64_t> cases[] = {
      {"IFD start", 0xFFFFFFFFu},
      {"first value", 0xFFFFFFF0u},
      {"values end", 0xFFFFFFECu},
  };
  for (const auto& [name, position] : cases) {
    SCOPED_TRACE(name);
    RstWriteTIFFImageFileDirectory ifd;
    ifd.entries = {entry(273, 4, 2, 0, longs)};
    std::vector<uint8_t> bytes;
    RstIFDValuePositions positions;
    EXPECT_FALSE(ifd.encode(position, true, bytes, positions));
  }
  // The same limit seen through the page header: the directory reports its failure and the header
  // adds its own report, so both messages are looked for.
  RstWriteTIFFHeader h = tiff_test_mmr_page(8, 8, 200, 0x4949);
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(h.encode(0xFFFFFFFFu, bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_TRUE(
      reports.has_error(-11, "RstWriteTIFFHeader::write() - can't write anymore. size too large"));
  EXPECT_TRUE(reports.has_error(
      -11, "RstWriteTIFFImageFileDirectory::write() - can't write anymore. size too large"));
}

TEST(RstWriteTIFFImageFileDirectoryTest, PatchPositionsOfSeveralStrips) {
  RstWriteTIFFHeader h = tiff_test_mmr_page(1728, 300, 200, 0x4949);
  // 300 rows at 100 per strip make three strips, so the offsets and the byte counts are arrays of
  // 12 bytes each and no longer fit in their entries.
  h.rows_per_strip_ = 100;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(h.encode(8, bytes));
  // 16 * 12 + 6 for the entries, 2 * 12 for the arrays and 2 * 8 for the resolutions make 238.
  EXPECT_EQ(bytes.size(), 238u);
  // Both arrays lie out of line, first of the values, in entry order.
  EXPECT_EQ(h.strip_offsets_position, 8u + 2 + 16 * 12 + 4);
  EXPECT_EQ(h.strip_byte_counts_position, h.strip_offsets_position + 12);
  // Only the first strip's offset is known now, 8 + 238 = 246. The others depend on strip sizes
  // still to come and stay 0.
  EXPECT_EQ(h.strip_offsets, (std::vector<uint32_t>{246, 0, 0}));
}

TEST(RstWriteTIFFImageFileDirectoryTest, GlobalParametersFollowThePageIFD) {
  RstWriteTIFFHeader h = tiff_test_mmr_page(1728, 2200, 200, 0x4949);
  RstTIFFGlobalParameters values;
  values.profile_type = 2;
  ASSERT_TRUE(h.set_global_parameters(values));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(h.encode(8, bytes));
  // The page has 17 entries here instead of 16, one more than without global parameters, and its
  // out-of-line values are still the two 8-byte resolutions.
  const size_t page = 17 * 12 + 6 + 16;
  // The second IFD holds one entry with an inline value: 2 + 12 + 4 = 18 bytes.
  ASSERT_EQ(bytes.size(), page + 18);
  EXPECT_EQ(h.global_parameters_ifd, 8 + page);
  const std::vector<uint8_t> globals(bytes.begin() + page, bytes.end());
  // One entry, tag 0x0191 (401), type LONG, count 1, value 2, then a next-IFD field of 0 that ends
  // the chain.
  EXPECT_EQ(globals,
            (std::vector<uint8_t>{1, 0, 0x91, 1, 4, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}));
  // The strip data starts after both directories: 8 + 226 + 18 = 252.
  EXPECT_EQ(h.strip_offsets, std::vector<uint32_t>{static_cast<uint32_t>(8 + page + 18)});
}

}  // namespace

namespace {

uint32_t read32(const std::vector<uint8_t>& bytes, size_t at, bool little) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    // The first byte is the lowest in little-endian order and the highest in big-endian order,
    // where it is shifted by 24.
    v |= uint32_t{bytes[at + i]} << (little ? 8 * i : 8 * (3 - i));
  }
  return v;
}

// A page written through a storage as a writer node does it: image file
// header, IFD, then each strip between strip_start and strip_end.
struct WrittenPage {
  std::vector<uint8_t> bytes;
  // Turns false at the first failed step. The && chains then skip the calls that remain, so
  // nothing is written after a failure.
  bool ok = true;
};

WrittenPage write_page(RstWriteTIFFHeader& h, const std::vector<std::vector<uint8_t>>& strips) {
  WrittenPage page;
  // The fill byte isn't zero, so a byte of the page that was skipped can't pass for a written
  // zero.
  std::vector<uint8_t> buffer(4096, 0xEE);
  ByteArrayOutputStorage out(buffer.data(), static_cast<int64_t>(buffer.size()));
  // The image file header must go out first: it takes offsets 0 to 7 and names 8 as the place of
  // the IFD that follows.
  page.ok = RstWriteTIFFImageFileHeader(h.byte_order, 8).write(out) == 8;
  page.ok = page.ok && h.write(out) > 0;
  for (const auto& strip : strips) {
    // strip_start and strip_end enclose each strip's data, since the strip's offset is known at
    // the first call and its length only at the second.
    page.ok = page.ok && h.strip_start(out);
    page.ok = page.ok && out.write(strip.data(), static_cast<int64_t>(strip.size())) ==
                             static_cast<int64_t>(strip.size());
    page.ok = page.ok && h.strip_end(out);
  }
  // The page is cut at the storage's current position. Its size comes out right only if patching
  // earlier bytes leaves that position at the end of the last strip.
  page.bytes.assign(buffer.begin(), buffer.begin() + out.tell());
  return page;
}

TEST(RstWriteTIFFHeaderStripsTest, OneStripGetsItsByteCountPatched) {
  for (int order : {0x4949, 0x4D4D}) {
    SCOPED_TRACE(order);
    RstWriteTIFFHeader h = tiff_test_mmr_page(1728, 2200, 200, order);
    // 37 fits in one byte, so a single byte of the golden layout changes: the first of the field
    // in little-endian order, at 150, and the last in big-endian order, at 153.
    const std::vector<uint8_t> strip(37, 0x5A);
    const WrittenPage page = write_page(h, {strip});
    ASSERT_TRUE(page.ok);
    ASSERT_EQ(page.bytes.size(), 222u + 37);
    std::vector<uint8_t> expected(
        order == 0x4949 ? std::begin(kMMRPageLittle) : std::begin(kMMRPageBig),
        order == 0x4949 ? std::end(kMMRPageLittle) : std::end(kMMRPageBig));
    // The StripByteCounts value field at 150.
    expected[order == 0x4949 ? 150 : 153] = 37;
    expected.insert(expected.end(), strip.begin(), strip.end());
    EXPECT_EQ(page.bytes, expected);
    EXPECT_EQ(h.strip_byte_counts, std::vector<uint32_t>{37});
    // The count of finished strips moves on with strip_end, so it equals the table size once the
    // page is complete.
    EXPECT_EQ(h.current_strip, 1u);
  }
}

TEST(RstWriteTIFFHeaderStripsTest, OpenOffsetsAreFilledInAsTheStripsArrive) {
  for (int order : {0x4949, 0x4D4D}) {
    SCOPED_TRACE(order);
    const bool little = order == 0x4949;
    RstWriteTIFFHeader h = tiff_test_mmr_page(1728, 300, 200, order);
    h.rows_per_strip_ = 100;
    // The three lengths differ, and so do the fill bytes, so a strip or a count put in the wrong
    // place is noticed.
    const WrittenPage page = write_page(
        h, {std::vector<uint8_t>(10, 1), std::vector<uint8_t>(3, 2), std::vector<uint8_t>(20, 3)});
    ASSERT_TRUE(page.ok);
    ASSERT_EQ(page.bytes.size(), 246u + 33);
    // Each offset is the one before plus its strip's length: 246 + 10 = 256 and 256 + 3 = 259.
    // Strips follow each other without padding, so an odd offset is fine here.
    EXPECT_EQ(h.strip_offsets, (std::vector<uint32_t>{246, 256, 259}));
    EXPECT_EQ(h.strip_byte_counts, (std::vector<uint32_t>{10, 3, 20}));
    // The arrays in the file: offsets at 206, byte counts at 218.
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(read32(page.bytes, 206 + 4 * i, little), h.strip_offsets[i]);
      EXPECT_EQ(read32(page.bytes, 218 + 4 * i, little), h.strip_byte_counts[i]);
    }
    // The third strip's first byte lies where its offset says, so patching the arrays didn't
    // disturb the data that followed.
    EXPECT_EQ(page.bytes[259], 3);
  }
}

TEST(RstWriteTIFFHeaderStripsTest, KnownValuesAreNotWrittenAgain) {
  RstWriteTIFFHeader h = tiff_test_mmr_page(1728, 300, 200);
  h.rows_per_strip_ = 100;
  // With all lengths given up front, the offsets of the later strips can be worked out before any
  // strip is written.
  h.strip_byte_counts = {10, 3, 20};
  const WrittenPage page = write_page(
      h, {std::vector<uint8_t>(10, 1), std::vector<uint8_t>(3, 2), std::vector<uint8_t>(20, 3)});
  ASSERT_TRUE(page.ok);
  EXPECT_EQ(h.strip_offsets, (std::vector<uint32_t>{246, 256, 259}));
  // Both positions started at the first value of their arrays, 206 and 218. They end 3 * 4 = 12
  // bytes further on, so they move past a slot for each strip even when its value was known
  // beforehand.
  EXPECT_EQ(h.strip_offsets_position, 206u + 12);
  EXPECT_EQ(h.strip_byte_counts_position, 218u + 12);
  EXPECT_EQ(h.current_strip, 3u);
}

TEST(RstWriteTIFFHeaderStripsTest, OldStyleJPEGLengthFollowsItsStrip) {
  RstWriteTIFFHeader h;
  // Compression 6 is the old-style JPEG of TIFF 6.0, which stores the length of the JPEG data in a
  // tag of its own next to the strip byte counts.
  h.set_compression(6);
  h.photometric_interpretation = 6;
  h.samples_per_pixel = 3;
  h.bits_per_sample = {8, 8, 8};
  h.image_width = 16;
  h.image_length = 16;
  const WrittenPage page = write_page(h, {std::vector<uint8_t>(50, 7)});
  ASSERT_TRUE(page.ok);
  EXPECT_EQ(h.jpeg_interchange_format_length, 50u);
  // The length must reach the file as well as the member, so it is read back from the recorded
  // position.
  EXPECT_EQ(read32(page.bytes, h.jpeg_length_position, true), 50u);
  // With a single strip the JPEG data and the strip are the same bytes, so both tags give the same
  // offset.
  EXPECT_EQ(h.jpeg_interchange_format, h.strip_offsets[0]);
}

TEST(RstWriteTIFFHeaderStripsTest, StripsBeyondTheTableAreRefused) {
  RstWriteTIFFHeader h = tiff_test_mmr_page(64, 64, 200);
  std::vector<uint8_t> buffer(1024);
  ByteArrayOutputStorage out(buffer.data(), static_cast<int64_t>(buffer.size()));
  // Strips can't start before write(), which is what fixes the places to patch.
  EXPECT_FALSE(h.strip_start(out)) << "no IFD written";
  ASSERT_GT(h.write(out), 0);
  // The page has one strip, so a single start and end pair uses up the table, even though no data
  // is written between them.
  EXPECT_TRUE(h.strip_start(out));
  EXPECT_TRUE(h.strip_end(out));
  EXPECT_FALSE(h.strip_start(out));
  EXPECT_FALSE(h.strip_end(out));
}

TEST(RstWriteTIFFHeaderStripsTest, AStorageThatIsFullFailsTheWrite) {
  RstTestReportScope reports;
  RstWriteTIFFHeader h = tiff_test_mmr_page(64, 64, 200);
  // The image file header takes 8 of the 100 bytes, and the remaining 92 can't hold an IFD whose
  // 16 entries alone need 192.
  std::vector<uint8_t> buffer(100);
  ByteArrayOutputStorage out(buffer.data(), static_cast<int64_t>(buffer.size()));
  EXPECT_EQ(RstWriteTIFFImageFileHeader(0x4949, 8).write(out), 8);
  EXPECT_EQ(h.write(out), 0);
  EXPECT_EQ(reports.last_error(), -11);

  // Four bytes can't hold even the 8-byte image file header, so its write returns 0 and reports
  // under its own name.
  std::vector<uint8_t> tiny(4);
  ByteArrayOutputStorage small(tiny.data(), 4);
  EXPECT_EQ(RstWriteTIFFImageFileHeader(0x4949, 8).write(small), 0);
  EXPECT_TRUE(reports.has_error(-11, "RstWriteTIFFImageFileHeader::write()"));
}

}  // namespace
