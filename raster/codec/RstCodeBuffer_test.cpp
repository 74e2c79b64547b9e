/*
 * Runs the code buffer over memory sources to check that block boundaries never show in the bytes
 * delivered. Single reads, bulk copies and skips share one position, so the tests mix them and
 * compare with the original data. Others count source reads, restart the input, or use a source
 * that reports a wrong length.
 */
#include "raster/codec/RstCodeBuffer.h"

#include <gtest/gtest.h>

#include <vector>

#include "raster/codec/RstMemoryCodeSource.h"

namespace {

std::vector<unsigned char> counting_bytes(size_t n) {
  std::vector<unsigned char> v(n);
  // The factor 7 is odd, so values repeat only after 256 bytes and a lost or doubled byte shows
  // up.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(i * 7 + 3);
  return v;
}

TEST(RstCodeBuffer, EmptyInputEndsAtOnceAndAsksAgainEachTime) {
  RstMemoryCodeSource source(nullptr, 0);
  RstCodeBuffer code;
  ASSERT_TRUE(code.init(&source, 16));
  EXPECT_EQ(code.get_byte(), -1);
  EXPECT_EQ(code.get_byte(), -1);
  EXPECT_EQ(source.reads(), 2u);
}

TEST(RstCodeBuffer, DeliversEveryByteWhateverTheBlockSize) {
  const std::vector<unsigned char> data = counting_bytes(1000);
  for (unsigned block : {1u, 3u, 64u, 999u, 1000u, 8192u}) {
    SCOPED_TRACE(block);
    RstMemoryCodeSource source(data.data(), data.size(), block);
    RstCodeBuffer code;
    // The buffer's room stays at 8192 while the source's block size varies, so short reads must
    // not be taken for the end.
    ASSERT_TRUE(code.init(&source, 8192));
    for (unsigned char expected : data) ASSERT_EQ(code.get_byte(), expected);
    EXPECT_EQ(code.get_byte(), -1);
  }
}

TEST(RstCodeBuffer, ReadsTheSourceOnlyWhenABlockIsUsedUp) {
  const std::vector<unsigned char> data = counting_bytes(10);
  RstMemoryCodeSource source(data.data(), data.size(), 4);
  RstCodeBuffer code;
  ASSERT_TRUE(code.init(&source, 4));
  code.get_byte();
  EXPECT_EQ(source.reads(), 1u);
  // Three of these bytes finish the first block of 4; the fourth forces the second read.
  for (int i = 0; i < 4; ++i) code.get_byte();
  EXPECT_EQ(source.reads(), 2u);
}

TEST(RstCodeBuffer, GetAndSkipBytesCrossBlocksAndStopAtTheEnd) {
  const std::vector<unsigned char> data = counting_bytes(50);
  RstMemoryCodeSource source(data.data(), data.size(), 7);
  RstCodeBuffer code;
  ASSERT_TRUE(code.init(&source, 7));
  std::vector<unsigned char> out(20);
  ASSERT_EQ(code.get_bytes(out.data(), 20), 20u);
  EXPECT_EQ(out, std::vector<unsigned char>(data.begin(), data.begin() + 20));
  EXPECT_EQ(code.skip_bytes(10), 10u);
  EXPECT_EQ(code.get_byte(), data[30]);
  // 20 + 10 + 1 bytes are gone, so 19 of the 50 remain and out[18] is the last.
  EXPECT_EQ(code.get_bytes(out.data(), 20), 19u);
  EXPECT_EQ(out[18], data[49]);
  EXPECT_EQ(code.skip_bytes(5), 0u);
}

TEST(RstCodeBuffer, ResetStartsAgainFromTheFirstBlock) {
  const std::vector<unsigned char> data = counting_bytes(30);
  RstMemoryCodeSource source(data.data(), data.size(), 8);
  RstCodeBuffer code;
  ASSERT_TRUE(code.init(&source, 8));
  for (int i = 0; i < 11; ++i) code.get_byte();
  // reset() drops just the buffered block; without the rewind the next byte would come from
  // further on in the source.
  source.rewind();
  code.reset();
  EXPECT_EQ(code.get_byte(), data[0]);
}

// A source that claims more bytes than the block holds.
class OverclaimingSource final : public RstCodeSource {
 public:
  unsigned read_block(unsigned char* block, unsigned capacity) override {
    for (unsigned i = 0; i < capacity; ++i) block[i] = 0x5A;
    // Claims 104 bytes for a block of 4, once; the buffer must cut that to 4, and the next read
    // ends the data.
    return done_++ == 0 ? capacity + 100 : 0;
  }

 private:
  int done_ = 0;
};

TEST(RstCodeBuffer, NeverReadsPastTheBlockWhenASourceOverclaims) {
  OverclaimingSource source;
  RstCodeBuffer code;
  ASSERT_TRUE(code.init(&source, 4));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(code.get_byte(), 0x5A);
  EXPECT_EQ(code.get_byte(), -1);
}

TEST(RstCodeBuffer, AZeroBlockSizeStillGivesAUsableBuffer) {
  const unsigned char data[] = {1, 2};
  RstMemoryCodeSource source(data, 2);
  RstCodeBuffer code;
  // init raises the size 0 to 1, so each byte needs a read of its own.
  ASSERT_TRUE(code.init(&source, 0));
  EXPECT_EQ(code.get_byte(), 1);
  EXPECT_EQ(code.get_byte(), 2);
  EXPECT_EQ(code.get_byte(), -1);
}

}  // namespace
