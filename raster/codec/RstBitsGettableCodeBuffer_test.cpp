/*
 * Feeds known bytes through a memory source in blocks of chosen size and compares the bits that
 * come out with the bit string that went in. Block sizes below eight bytes force the byte-by-byte
 * refill, while larger ones also reach the eight-byte top-up. The other tests fix behaviour at the
 * end of the data, on alignment, on reset and in how far the source is read.
 */
#include "raster/codec/RstBitsGettableCodeBuffer.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "raster/codec/RstMemoryCodeSource.h"

namespace {

struct Reader {
  Reader(std::vector<unsigned char> bytes, unsigned block)
      : data(std::move(bytes)), source(data.data(), data.size(), block) {
    EXPECT_TRUE(bits.init(&source, block));
  }
  // Must stay declared before source, which is constructed from this vector's pointer and size;
  // members are initialised in declaration order.
  std::vector<unsigned char> data;
  RstMemoryCodeSource source;
  RstBitsGettableCodeBuffer bits;
};

TEST(RstBitsGettableCodeBuffer, EmptyInputGivesNoBits) {
  Reader r({}, 8);
  unsigned got = 99;
  EXPECT_EQ(r.bits.peek_bits(12, &got), 0u);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(r.bits.get_bit(), -1);
}

TEST(RstBitsGettableCodeBuffer, PeekAssemblesACodeAcrossBlocks) {
  // 0xA5 0xF0 in block 1, 0x3C in block 2: after 11 bits, 5 bits of 0xF0
  // remain, and a 13-bit look takes the whole next block.
  Reader r({0xA5, 0xF0, 0x3C, 0x81}, 2);
  unsigned got = 0;
  EXPECT_EQ(r.bits.peek_bits(11, &got), 0x52Fu);  // 10100101 111
  r.bits.skip_bits(11);
  EXPECT_EQ(r.bits.peek_bits(13, &got), 0x103Cu);  // 10000 00111100
  EXPECT_EQ(got, 13u);
}

TEST(RstBitsGettableCodeBuffer, MixedLooksAndSkipsFollowTheBitString) {
  std::mt19937 rng(7);
  std::vector<unsigned char> data(3000);
  for (auto& b : data) b = static_cast<unsigned char>(rng());
  std::vector<int> reference;
  for (unsigned char b : data)
    for (int k = 7; k >= 0; --k) reference.push_back((b >> k) & 1);
  for (unsigned block : {1u, 2u, 7u, 9u, 64u, 4096u}) {
    SCOPED_TRACE(block);
    Reader r(data, block);
    size_t at = 0;
    while (at < reference.size()) {
      const unsigned n = 1 + rng() % 25;
      unsigned got = 0;
      const uint32_t v = r.bits.peek_bits(n, &got);
      const size_t left = reference.size() - at;
      ASSERT_EQ(got, std::min<size_t>(n, left));
      uint32_t expected = 0;
      for (unsigned i = 0; i < got; ++i) expected = (expected << 1) | reference[at + i];
      ASSERT_EQ(v, expected) << "at bit " << at;
      // The loop condition leaves at least one bit, so got is not 0 here. Skipping fewer bits than
      // were looked at checks that the rest stay for the next look.
      const unsigned skip = 1 + rng() % got;
      r.bits.skip_bits(skip);
      at += skip;
    }
    EXPECT_EQ(r.bits.get_bit(), -1);
  }
}

TEST(RstBitsGettableCodeBuffer, ShortPeekAtTheEndHoldsTheRemainingBitsUnshifted) {
  Reader r({0xFF, 0x05}, 8);
  unsigned got = 0;
  // Taking 13 of the 16 bits leaves the low three bits of 0x05, which are 101.
  r.bits.peek_bits(13, &got);
  r.bits.skip_bits(13);
  EXPECT_EQ(r.bits.peek_bits(7, &got), 0x5u);  // 101
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(r.bits.get_bit(), 1);
  EXPECT_EQ(r.bits.get_bit(), 0);
  EXPECT_EQ(r.bits.get_bit(), 1);
  EXPECT_EQ(r.bits.get_bit(), -1);
}

TEST(RstBitsGettableCodeBuffer, AlignDropsOnlyThePartlyReadByte) {
  struct Case {
    unsigned consumed;  // bits taken from a 3-byte input with 24 bits
    unsigned left_after_align;
  };
  // With one-byte blocks, 11 bits consumed means two bytes loaded and 5 bits unread; those 5 are
  // dropped and the third byte remains.
  for (const Case c : {Case{11, 8}, Case{16, 8}, Case{21, 0}, Case{0, 24}}) {
    SCOPED_TRACE(c.consumed);
    Reader r({0x12, 0x34, 0x56}, 1);
    for (unsigned i = 0; i < c.consumed; ++i) r.bits.get_bit();
    r.bits.align_to_byte();
    unsigned got = 0;
    r.bits.peek_bits(24, &got);
    EXPECT_EQ(got, c.left_after_align);
  }
}

TEST(RstBitsGettableCodeBuffer, LooksNoFurtherIntoTheSourceThanNeeded) {
  Reader r({0x80, 0x00, 0x00, 0x00}, 2);
  EXPECT_EQ(r.bits.get_bit(), 1);
  // One bit needs one block of two bytes; the second block must not be fetched ahead of need.
  EXPECT_EQ(r.source.reads(), 1u);
}

TEST(RstBitsGettableCodeBuffer, ResetStartsAgainAtTheFirstBit) {
  std::vector<unsigned char> data = {0xC3, 0x3C, 0xAA};
  Reader r(data, 2);
  for (int i = 0; i < 13; ++i) r.bits.get_bit();
  // Resetting the reader only forgets what it has buffered, so the source has to be rewound
  // separately.
  r.source.rewind();
  r.bits.reset();
  unsigned got = 0;
  EXPECT_EQ(r.bits.peek_bits(16, &got), 0xC33Cu);
}

}  // namespace
