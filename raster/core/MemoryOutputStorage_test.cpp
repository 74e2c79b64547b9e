/*
 * Checks that bytes written to the memory storages come back unchanged and that positions, sizes
 * and return values stay within bounds. Most cases write a known pattern, reposition, then compare
 * what a reader or the raw buffer holds. The later cases cover storages over byte arrays, joined
 * parts and no data, plus one size calculation.
 */
#include "raster/core/MemoryOutputStorage.h"

#include <gtest/gtest.h>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/ByteArrayOutputStorage.h"
#include "raster/core/ConsecutiveInputStorage.h"
#include "raster/core/EmptyInputStorage.h"
#include "raster/core/MemoryInputStorage.h"
#include "raster/core/RstReadRawParam.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Adding i >> 8 keeps the sequence from repeating every 256 bytes. Without it, blocks of 8192
// bytes would have equal contents and a mix-up between them would go unnoticed; here offset 0
// holds 0 and offset 8192 holds 32.
Bytes pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  return b;
}

TEST(MemoryOutputStorage, TwentyThousandBytesRoundTripThroughBlocks) {
  MemoryOutputStorage out(8192);
  const Bytes bytes = pattern(20000);
  ASSERT_EQ(out.write(bytes.data(), 20000), 20000);
  EXPECT_EQ(out.size(), 20000);
  // Two full blocks take 16384 bytes and the remaining 3616 need a third.
  EXPECT_EQ(out.blocks()->block_count(), 3u);
  std::unique_ptr<InputStorage> in = out.to_input();
  ASSERT_NE(in, nullptr);
  // to_input closes the writer, and fail() reports that even though nothing went wrong.
  EXPECT_TRUE(out.fail());
  Bytes back(20000);
  EXPECT_EQ(in->read(back.data(), 20000), 20000);
  EXPECT_EQ(back, bytes);
  // Byte by byte across both block boundaries as well.
  in->seek(8190);
  // The boundaries lie at 8192 and 16384, so the range starts two bytes before the first and ends
  // after the second.
  for (int64_t p = 8190; p < 16390; ++p) ASSERT_EQ(in->get(), bytes[p]) << p;
}

TEST(MemoryOutputStorage, PutAtBlockEndAddsBlock) {
  MemoryOutputStorage out(8192);
  const Bytes bytes = pattern(8192);
  out.write(bytes.data(), 8192);
  EXPECT_EQ(out.blocks()->block_count(), 1u);
  // The first block is exactly full, so this single byte has to open the next one.
  EXPECT_EQ(out.put(0x41), 0x41);
  EXPECT_EQ(out.blocks()->block_count(), 2u);
}

TEST(MemoryOutputStorage, RewriteKeepsSizeAndLaterBytes) {
  MemoryOutputStorage out(16);
  const Bytes bytes = pattern(100);
  out.write(bytes.data(), 100);
  out.rewind();
  const Bytes ten(10, 0xFF);
  out.write(ten.data(), 10);
  // The size is the highest position written, so rewriting bytes 0 to 9 must not cut it to 10.
  EXPECT_EQ(out.size(), 100);
  MemoryInputStorage in(out);
  Bytes back(100);
  EXPECT_EQ(in.read(back.data(), 100), 100);
  Bytes want = bytes;
  std::fill(want.begin(), want.begin() + 10, 0xFF);
  EXPECT_EQ(back, want);
}

TEST(MemoryOutputStorage, PadAddsZerosOnlyPastTheEnd) {
  MemoryOutputStorage out(4);
  const Bytes three = {1, 2, 3};
  out.write(three.data(), 3);
  // Position and size are both 3, so all five bytes are new zeros, and they run over the end of
  // the first 4-byte block.
  EXPECT_EQ(out.pad(5), 5);
  EXPECT_EQ(out.size(), 8);
  out.seek(1);
  // From 1 to 6 everything already exists, so the pad only moves: the 2 and 3 it passes must
  // survive and the size stays 8.
  EXPECT_EQ(out.pad(5), 5);
  EXPECT_EQ(out.tell(), 6);
  MemoryInputStorage in(out.blocks());
  Bytes back(8);
  in.read(back.data(), 8);
  EXPECT_EQ(back, (Bytes{1, 2, 3, 0, 0, 0, 0, 0}));
}

TEST(MemoryInputStorage, StoreWithInitialBytesHoldsOneBlock) {
  const Bytes bytes = pattern(32);
  MemoryInputStorage in(make_counted<MemoryBlockStore>(32u, bytes.data()));
  EXPECT_EQ(in.size(), 32);
  Bytes back(40);
  // Asking for more than the store holds gives a short count, not an error.
  EXPECT_EQ(in.read(back.data(), 40), 32);
}

TEST(MemoryInputStorage, ReadersShareStoreAndSeeLaterWrites) {
  MemoryOutputStorage out(8);
  MemoryInputStorage in(out);
  // The reader is made before anything is written; it must see the new size later without being
  // rebuilt.
  EXPECT_TRUE(in.eof());
  const Bytes bytes = pattern(20);
  out.write(bytes.data(), 20);
  EXPECT_EQ(in.size(), 20);
  EXPECT_EQ(in.get(), bytes[0]);
}

TEST(ByteArrayOutputStorage, NeverWritesOutsideTheBuffer) {
  // The storage gets only the middle 10 of 12 bytes; the 0xAA on either side shows up a write
  // outside its range.
  Bytes buffer(12, 0xAA);
  ByteArrayOutputStorage out(buffer.data() + 1, 10);
  const Bytes bytes = pattern(15);
  EXPECT_EQ(out.write(bytes.data(), 15), 10);
  EXPECT_EQ(out.put(1), -1);
  EXPECT_EQ(out.pad(1), 0);
  EXPECT_EQ(buffer[0], 0xAA);
  EXPECT_EQ(buffer[11], 0xAA);
  out.rewind();
  EXPECT_EQ(out.move(4), 4);
  // Inside the written bytes a pad advances from 4 to 7 and changes neither the contents nor the
  // size of 10.
  EXPECT_EQ(out.pad(3), 3);
  EXPECT_EQ(out.tell(), 7);
  EXPECT_EQ(out.size(), 10);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 10, buffer.begin() + 1));
}

TEST(ByteArrayOutputStorage, ToInputExposesOnlyBytesWritten) {
  Bytes buffer(100, 0x77);
  ByteArrayOutputStorage out(buffer.data(), 100);
  const Bytes bytes = pattern(10);
  out.write(bytes.data(), 10);
  std::unique_ptr<InputStorage> in = out.to_input();
  EXPECT_TRUE(out.fail());
  // The reader is bounded by the 10 bytes written, not by the buffer's capacity of 100.
  EXPECT_EQ(in->size(), 10);
}

TEST(ByteArrayOutputStorage, PadPastWrittenEndZeroesTheBytes) {
  // The nonzero fill tells zeros that pad wrote from bytes it never touched.
  Bytes buffer(10, 0x77);
  ByteArrayOutputStorage out(buffer.data(), 10);
  out.put(5);
  EXPECT_EQ(out.pad(4), 4);
  EXPECT_EQ(out.size(), 5);
  EXPECT_EQ(buffer, (Bytes{5, 0, 0, 0, 0, 0x77, 0x77, 0x77, 0x77, 0x77}));
}

TEST(ByteArrayInputStorage, OutOfRangeSeeksAreClamped) {
  const Bytes bytes = pattern(10);
  ByteArrayInputStorage in(bytes.data(), 10);
  // The rows run in order on one storage, each starting where the last one ended. seek returns a
  // position, the others a signed distance: move(INT64_MAX) starts at 4 and so yields 6. The
  // extreme arguments would overflow if simply added to a nonzero position of the same sign.
  struct Step {
    const char* op;
    int64_t arg, result, position;
  } steps[] = {{"seek", -5, 0, 0},          {"seek", 50, 10, 10},
               {"seek_from_end", 3, 0, 10}, {"seek_from_end", -50, -10, 0},
               {"skip", -4, 0, 0},          {"skip", 4, 4, 4},
               {"move", INT64_MAX, 6, 10},  {"move", INT64_MIN, -10, 0}};
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.op << "(" << s.arg << ")");
    const std::string op = s.op;
    const int64_t r = op == "seek"   ? in.seek(s.arg)
                      : op == "skip" ? in.skip(s.arg)
                      : op == "move" ? in.move(s.arg)
                                     : in.seek_from_end(s.arg);
    EXPECT_EQ(r, s.result);
    EXPECT_EQ(in.tell(), s.position);
  }
  ByteArraySource source(bytes.data(), bytes.size());
  EXPECT_EQ(source.create_storage()->size(), 10);
}

TEST(ConsecutiveInputStorage, PartsReadAsOne) {
  const Bytes a = {1, 2, 3}, b = {4, 5, 6, 7};
  ByteArrayInputStorage pa(a.data(), 3), pb(b.data(), 4);
  ConsecutiveInputStorage all({&pa, &pb});
  EXPECT_EQ(all.size(), 7);
  Bytes back(7);
  EXPECT_EQ(all.read(back.data(), 7), 7);
  EXPECT_EQ(back, (Bytes{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(all.tell(), 7);
  EXPECT_EQ(all.move(-5), -5);
  EXPECT_EQ(all.tell(), 2);
  // Position 2 is the last byte of the first part, so the next get has to cross into the second.
  EXPECT_EQ(all.get(), 3);
  EXPECT_EQ(all.get(), 4);
}

TEST(ConsecutiveInputStorage, NoPartsIsEmpty) {
  ConsecutiveInputStorage none({});
  uint8_t b[4];
  EXPECT_EQ(none.get(), -1);
  EXPECT_EQ(none.read(b, 4), 0);
  EXPECT_EQ(none.size(), 0);
  EXPECT_TRUE(none.eof());
  EmptyInputStorage empty;
  EXPECT_FALSE(empty.fail());
  EXPECT_FALSE(empty.unget());
  EXPECT_EQ(empty.skip(5), 0);
}

TEST(RstReadRawParam, DataSizeIn64Bits) {
  RstReadRawParam param(RstHeader(10, 0x10000, 8, 1), 0x10000, false, false);
  // The expected size of 2^32 is one more than an unsigned 32-bit value can hold; a product taken
  // in 32 bits would wrap to 0.
  EXPECT_EQ(param.data_size(), uint64_t{1} << 32);
}

}  // namespace
