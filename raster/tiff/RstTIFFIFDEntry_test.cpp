/*
 * Checks the size table of the field types, the rule that decides whether values lie inside the
 * entry, the narrowing of the value word by type, and the header's defaults and byte-order test.
 * The cases are tables run in a loop, with a trace naming the row that failed.
 */
#include "raster/tiff/RstTIFFIFDEntry.h"

#include <gtest/gtest.h>

#include <cstring>

#include "raster/tiff/RstTIFFImageFileHeader.h"

namespace {

TEST(RstTIFFTypesTest, SizeOfOneValue) {
  // The index is the type code: 0 and 14 lie just outside the known codes 1 to 13 and must give 0.
  const uint32_t sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0};
  for (uint32_t type = 0; type < std::size(sizes); ++type) {
    SCOPED_TRACE(type);
    EXPECT_EQ(RstTIFFTypes::type_size(type), sizes[type]);
  }
  EXPECT_EQ(RstTIFFTypes::type_size(0xFFFFFFFFu), 0u);
  EXPECT_EQ(RstTIFFTypes::entry_size, 12u);
}

TEST(RstTIFFIFDEntryTest, DefaultEntry) {
  const RstTIFFIFDEntry e;
  EXPECT_EQ(e.tag, 0u);
  EXPECT_EQ(e.type, RstTIFFTypes::kLong);
  EXPECT_EQ(e.count, 0u);
  EXPECT_EQ(e.value, 0u);
}

struct SizeCase {
  uint32_t type;
  uint32_t count;
  uint64_t size;
  bool outside;
};

TEST(RstTIFFIFDEntryTest, ValuesOutsideTheEntryWhenAboveFourBytes) {
  // Rows sit on either side of the four-byte limit: two SHORTs fill the word exactly, three need 6
  // bytes. Types 0 and 14 have size 0, so even 100 of them count as inside.
  const SizeCase cases[] = {
      {1, 4, 4, false},
      {1, 5, 5, true},
      {2, 4, 4, false},
      {2, 5, 5, true},
      {6, 4, 4, false},
      {7, 5, 5, true},
      {3, 2, 4, false},
      {3, 3, 6, true},
      {8, 2, 4, false},
      {8, 3, 6, true},
      {4, 1, 4, false},
      {4, 2, 8, true},
      {9, 2, 8, true},
      {11, 1, 4, false},
      {13, 2, 8, true},
      {5, 1, 8, true},
      {10, 1, 8, true},
      {12, 1, 8, true},
      {5, 0, 0, false},
      {0, 100, 0, false},
      {14, 100, 0, false},
      // The size is taken in 64 bits: a huge count is never wrapped below 4.
      {4, 0x40000001u, 0x100000004ull, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " count " << c.count);
    RstTIFFIFDEntry e;
    e.type = c.type;
    e.count = c.count;
    EXPECT_EQ(e.values_size(), c.size);
    EXPECT_EQ(e.values_outside_entry(), c.outside);
  }
}

// Copies the bytes as they lie, so bytes[0] is the word's first byte in memory whatever the host's
// byte order.
uint32_t word_of(const unsigned char (&bytes)[4]) {
  uint32_t w;
  std::memcpy(&w, bytes, 4);
  return w;
}

TEST(RstTIFFIFDEntryTest, SingleValueByType) {
  // F0 has its top bit set, so sign extension shows: as SBYTE it becomes 0xFFFFFFF0, as BYTE it
  // stays 0xF0. The SHORT row expects 0xFFF0, which is F0 FF read low byte first.
  const unsigned char bytes[4] = {0xF0, 0xFF, 0x12, 0x34};
  const uint32_t word = word_of(bytes);
  struct Case {
    uint32_t type;
    uint32_t count;
    uint32_t expected;
  };
  const Case cases[] = {
      {RstTIFFTypes::kByte, 1, 0xF0},
      {RstTIFFTypes::kAscii, 1, 0xF0},
      {RstTIFFTypes::kUndefined, 1, 0xF0},
      {RstTIFFTypes::kSByte, 1, 0xFFFFFFF0u},
      {RstTIFFTypes::kShort, 1, 0xFFF0},
      {RstTIFFTypes::kSShort, 1, 0xFFFFFFF0u},
      {RstTIFFTypes::kLong, 1, word},
      {RstTIFFTypes::kSLong, 1, word},
      // Two or more values, or values outside: the raw word.
      {RstTIFFTypes::kShort, 2, word},
      {RstTIFFTypes::kByte, 3, word},
      {RstTIFFTypes::kRational, 1, word},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " count " << c.count);
    RstTIFFIFDEntry e;
    e.type = c.type;
    e.count = c.count;
    e.value = word;
    EXPECT_EQ(e.single_value(), c.expected);
  }
}

TEST(RstTIFFImageFileHeaderTest, DefaultsAndByteOrderWords) {
  const RstTIFFImageFileHeader h;
  EXPECT_EQ(h.byte_order, 0x4949u);
  EXPECT_EQ(h.magic, 42u);
  EXPECT_EQ(h.first_ifd_offset, 8u);
  const RstTIFFImageFileHeader mm(0x4D4D, 42, 16);
  EXPECT_EQ(mm.first_ifd_offset, 16u);
  EXPECT_EQ(rst_tiff_is_little_endian(0x4949), 1);
  EXPECT_EQ(rst_tiff_is_little_endian(0x4D4D), 0);
  // Only the exact MM word gives 0; zero and the mixed word 0x4D49 count as little-endian.
  EXPECT_EQ(rst_tiff_is_little_endian(0), 1);
  EXPECT_EQ(rst_tiff_is_little_endian(0x4D49), 1);
}

}  // namespace
