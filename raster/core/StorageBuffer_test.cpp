/*
 * Tests the buffering storages against plain ones, then the bit-reversing output and the
 * byte-order helpers. Two tests feed the same random operations to a plain storage and to a buffer
 * over a second one and compare them at each step. The others pin down when bytes pass between a
 * buffer and the storage below, by checking that storage's size or position while the buffer is in
 * use. An output buffer may still hold written bytes, so it is closed or destroyed before the
 * contents below are compared.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "raster/core/BitReverseOutput.h"
#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/DataInput.h"
#include "raster/core/InputStorageBuffer.h"
#include "raster/core/MemoryInputStorage.h"
#include "raster/core/MemoryOutputStorage.h"
#include "raster/core/OutputStorageBuffer.h"
#include "raster/core/testing/RstTestBytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Converts the output to an input and reads it whole. The conversion ends the output's use for
// writing, so this comes last for a storage.
Bytes contents(OutputStorage& s) {
  std::unique_ptr<InputStorage> in = s.to_input();
  Bytes b(static_cast<size_t>(in->size()));
  in->read(b.data(), in->size());
  return b;
}

// The same random operations on a plain memory storage and on a buffer over
// another one give the same results, positions and contents at every step.
TEST(StorageBuffer, BufferedOutputMatchesUnbuffered) {
  // Writes carry up to 20 bytes, so the small capacities are often exceeded within one call, while
  // 4096 holds back the work of many steps.
  for (int64_t capacity : {1, 2, 8, 4096}) {
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
      SCOPED_TRACE(testing::Message() << "capacity " << capacity << " seed " << seed);
      MemoryOutputStorage plain(64), below(64);
      OutputStorageBuffer buffered(&below, capacity);
      std::mt19937 rng(seed);
      auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
      for (int step = 0; step < 3000; ++step) {
        const int op = pick(0, 9);
        SCOPED_TRACE(testing::Message() << "step " << step << " op " << op);
        OutputStorage* both[] = {&plain, &buffered};
        int64_t r[2] = {0, 0};
        // The operands are drawn once per step, before the loop over the two storages. Drawing
        // inside it would advance the generator and give each storage different work.
        Bytes data(pick(0, 20));
        for (auto& v : data) v = static_cast<uint8_t>(pick(0, 255));
        const int a = pick(-40, 60);
        for (int i = 0; i < 2; ++i) {
          OutputStorage& s = *both[i];
          switch (op) {
            case 0:
            case 1:
              // Maps a, which may be negative, to a byte value: -40 becomes 216.
              r[i] = s.put(a & 0xFF);
              break;
            case 2:
            case 3:
              r[i] = s.write(data.data(), static_cast<int64_t>(data.size()));
              break;
            case 4:
              // Gives -10 to 15, so pads of zero and of negative length are covered too.
              r[i] = s.pad(a / 4);
              break;
            case 5:
              r[i] = s.seek(a);
              break;
            case 6:
              r[i] = s.move(a);
              break;
            case 7:
              r[i] = s.rewind();
              break;
            case 8:
              // Gives offsets from -90 to 10; the positive ones aim past the end.
              r[i] = s.seek_from_end(a - 50);
              break;
            default:
              r[i] = s.seek_end();
              break;
          }
        }
        // r holds a count, a position or a flag depending on the operation; whichever it is, both
        // storages must return the same.
        ASSERT_EQ(r[0], r[1]);
        ASSERT_EQ(plain.tell(), buffered.tell());
        ASSERT_EQ(plain.size(), buffered.size());
      }
      // Hands the pending bytes down; before this, the storage below may lack the latest writes.
      buffered.close();
      EXPECT_EQ(contents(plain), contents(below));
    }
  }
}

TEST(StorageBuffer, BufferedInputMatchesUnbuffered) {
  const Bytes bytes = rst_test_counting_bytes(3000);
  for (int64_t capacity : {1, 2, 8, 4096}) {
    for (uint32_t seed : {5u, 6u, 7u}) {
      SCOPED_TRACE(testing::Message() << "capacity " << capacity << " seed " << seed);
      ByteArrayInputStorage plain(bytes.data(), 3000), below(bytes.data(), 3000);
      InputStorageBuffer buffered(&below, capacity);
      std::mt19937 rng(seed);
      auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
      for (int step = 0; step < 3000; ++step) {
        const int op = pick(0, 10);
        SCOPED_TRACE(testing::Message() << "step " << step << " op " << op);
        InputStorage* both[] = {&plain, &buffered};
        int64_t r[2] = {0, 0};
        Bytes got[2];
        const int a = pick(-100, 100);
        for (int i = 0; i < 2; ++i) {
          InputStorage& s = *both[i];
          switch (op) {
            case 0:
            case 1:
              r[i] = s.get();
              break;
            case 2:
            case 3:
              // Leaves room for one byte more than asked and keeps the vector non-empty when a is
              // zero or negative.
              got[i].resize(std::max(a, 0) + 1);
              r[i] = s.read(got[i].data(), a);
              // Cut to what was read, so the comparison below covers only delivered bytes. A
              // negative result counts as none.
              got[i].resize(std::max<int64_t>(r[i], 0));
              break;
            case 4:
              r[i] = s.skip(a);
              break;
            case 5:
              // Targets run from -4000 to 4000 over 3000 bytes, so seeks overshoot both ends and
              // often leave the buffered window.
              r[i] = s.seek(a * 40);
              break;
            case 6:
              r[i] = s.move(a * 3);
              break;
            case 7:
              r[i] = s.rewind();
              break;
            case 8:
              r[i] = s.seek_from_end(-a * 20);
              break;
            case 9:
              r[i] = s.unget();
              break;
            default:
              r[i] = s.eof();
              break;
          }
        }
        ASSERT_EQ(r[0], r[1]);
        ASSERT_EQ(got[0], got[1]);
        ASSERT_EQ(plain.tell(), buffered.tell());
      }
    }
  }
}

TEST(OutputStorageBuffer, FullBufferWritesFirstPieceAndKeepsRest) {
  MemoryOutputStorage below;
  OutputStorageBuffer buffered(&below, 8);
  const Bytes bytes = rst_test_counting_bytes(10);
  EXPECT_EQ(buffered.write(bytes.data(), 5), 5);
  EXPECT_EQ(below.size(), 0);
  // 5 pending and 5 new bytes exceed the capacity of 8, so the first 5 go down and the new ones
  // stay: 5 below, 10 in total.
  EXPECT_EQ(buffered.write(bytes.data() + 5, 5), 5);
  EXPECT_EQ(below.size(), 5);
  EXPECT_EQ(buffered.size(), 10);
  buffered.close();
  EXPECT_EQ(contents(below), bytes);
}

TEST(OutputStorageBuffer, LargeWriteGoesStraightThrough) {
  MemoryOutputStorage below;
  OutputStorageBuffer buffered(&below, 8);
  const Bytes bytes = rst_test_counting_bytes(8);
  EXPECT_EQ(buffered.write(bytes.data(), 8), 8);
  // A write as large as the buffer is visible below at once, without a close.
  EXPECT_EQ(below.size(), 8);
}

TEST(OutputStorageBuffer, PadAfterPendingBytesGivesZeros) {
  MemoryOutputStorage below;
  {
    // The inner block ends the buffer's life, and its destructor writes out what is pending before
    // the contents are read.
    OutputStorageBuffer buffered(&below, 16);
    buffered.put(7);
    buffered.put(8);
    // The zeros belong behind the pending 7 and 8, at positions 2 to 4, so the pad must not
    // overtake those bytes.
    EXPECT_EQ(buffered.pad(3), 3);
  }
  EXPECT_EQ(contents(below), (Bytes{7, 8, 0, 0, 0}));
}

TEST(OutputStorageBuffer, UnputTakesBackPendingByte) {
  MemoryOutputStorage below;
  OutputStorageBuffer buffered(&below, 16);
  buffered.put(1);
  buffered.put(2);
  EXPECT_EQ(buffered.move(-1), -1);  // inside the window: nothing written
  EXPECT_EQ(below.size(), 0);
  buffered.seek_end();
  buffered.put(3);
  // Takes the pending 3 out again, so the size drops from 3 to 2. A mere step back would have left
  // it at 3.
  EXPECT_TRUE(buffered.unput());
  EXPECT_EQ(buffered.tell(), 2);
  EXPECT_EQ(buffered.size(), 2);
  buffered.close();
  EXPECT_EQ(contents(below), (Bytes{1, 2}));
}

TEST(OutputStorageBuffer, ResizeBelowWindowKeepsEveryByte) {
  MemoryOutputStorage below;
  OutputStorageBuffer buffered(&below, 64);
  const Bytes bytes = rst_test_counting_bytes(40);
  buffered.write(bytes.data(), 40);
  // 40 bytes are pending and cannot fit into 4, so they must go down before the buffer shrinks.
  EXPECT_EQ(buffered.resize_buffer(4), 4);
  EXPECT_EQ(buffered.buffer_size(), 4);
  buffered.put(40);
  // A capacity of 0 could hold no byte; the request is raised to 1 and writing goes on.
  EXPECT_EQ(buffered.resize_buffer(0), 1);
  buffered.put(41);
  buffered.close();
  Bytes want = rst_test_counting_bytes(42);
  EXPECT_EQ(contents(below), want);
}

TEST(OutputStorageBuffer, ToInputSyncsFirst) {
  MemoryOutputStorage below;
  OutputStorageBuffer buffered(&below, 64);
  buffered.put(9);
  // The 9 is still only in the buffer here, so the conversion has to write it down first.
  std::unique_ptr<InputStorage> in = buffered.to_input();
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->size(), 1);
  EXPECT_EQ(in->get(), 9);
}

TEST(InputStorageBuffer, ReadsContinueAcrossRefill) {
  const Bytes bytes = rst_test_counting_bytes(10);
  ByteArrayInputStorage below(bytes.data(), 10);
  InputStorageBuffer buffered(&below, 4);
  Bytes a(3), b(3);
  EXPECT_EQ(buffered.read(a.data(), 3), 3);
  // The buffer fetched its full capacity of 4 for a read of 3, so the storage below is one byte
  // ahead.
  EXPECT_EQ(below.tell(), 4);
  EXPECT_EQ(buffered.seek(0), 0);
  EXPECT_EQ(below.tell(), 4);  // moved within the window only
  EXPECT_EQ(buffered.read(a.data(), 3), 3);
  // Takes byte 3 from the first window, then refills with bytes 4 to 7 and takes 4 and 5. That
  // leaves the storage below at 8.
  EXPECT_EQ(buffered.read(b.data(), 3), 3);
  EXPECT_EQ(a, (Bytes{0, 1, 2}));
  EXPECT_EQ(b, (Bytes{3, 4, 5}));
  EXPECT_EQ(below.tell(), 8);
}

TEST(InputStorageBuffer, CloseLeavesWrappedAtBufferedPosition) {
  const Bytes bytes = rst_test_counting_bytes(10);
  ByteArrayInputStorage below(bytes.data(), 10);
  InputStorageBuffer buffered(&below, 8);
  Bytes a(3);
  buffered.read(a.data(), 3);
  EXPECT_EQ(below.tell(), 8);
  buffered.close();
  EXPECT_TRUE(buffered.fail());
  // Closing moves the storage below from 8, the end of the window, back to 3, where reading
  // through the buffer had stopped.
  EXPECT_EQ(below.tell(), 3);
}

TEST(InputStorageBuffer, ResizeBelowWindowNeverOverruns) {
  const Bytes bytes = rst_test_counting_bytes(100);
  ByteArrayInputStorage below(bytes.data(), 100);
  InputStorageBuffer buffered(&below, 64);
  EXPECT_EQ(buffered.get(), 0);
  // The first get fetched 64 bytes, so 63 unread ones are held when the capacity drops to 2. The
  // loop shows that none is lost or repeated.
  EXPECT_EQ(buffered.resize_buffer(2), 2);
  for (int i = 1; i < 100; ++i) ASSERT_EQ(buffered.get(), i);
  EXPECT_EQ(buffered.get(), -1);
  EXPECT_TRUE(buffered.eof());
}

TEST(BitReverseOutput, ReversesEveryByte) {
  MemoryOutputStorage below;
  BitReverseOutput<> reversed(&below);
  // The result is the reversed byte, not the one passed in: 00000001 becomes 10000000.
  EXPECT_EQ(reversed.put(0x01), 0x80);
  const Bytes two = {0x0F, 0xF0, 0x12};
  EXPECT_EQ(reversed.write(two.data(), 3), 3);
  // 0x12 is 00010010 and reads backwards as 01001000, which is 0x48. The order of the bytes
  // themselves does not change.
  EXPECT_EQ(contents(below), (Bytes{0x80, 0xF0, 0x0F, 0x48}));
}

TEST(DataInput, ConvertsFromOrderCode) {
  const Bytes bytes = {0x12, 0x34, 0x56, 0x78};
  // Code 1 takes the low byte first, so 12 34 reads as 0x3412; codes 0 and 2 take the high byte
  // first.
  struct Case {
    int code;
    uint16_t u16;
    uint32_t u32;
  } cases[] = {{0, 0x1234, 0x12345678}, {1, 0x3412, 0x78563412}, {2, 0x1234, 0x12345678}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ByteArrayInputStorage in(bytes.data(), 4);
    DataInput<InputStorage> data(&in, c.code);
    uint16_t v16 = 0;
    ASSERT_TRUE(data.read_u16(v16));
    EXPECT_EQ(v16, c.u16);
    data.rewind();
    uint32_t v32 = 0;
    ASSERT_TRUE(data.read_u32(v32));
    EXPECT_EQ(v32, c.u32);
    // All four bytes are used up, so the read fails and must leave the variable as it was.
    EXPECT_FALSE(data.read_u16(v16));
    EXPECT_EQ(v16, c.u16);
  }
}

TEST(DataOutput, WritesInOrderCode) {
  MemoryOutputStorage big, little;
  DataOutput<OutputStorage> to_big(&big, 0), to_little(&little, 1);
  to_big.write_u16(0x1234);
  to_big.write_u32(0xA1B2C3D4);
  to_little.write_u16(0x1234);
  to_little.write_u32(0xA1B2C3D4);
  EXPECT_EQ(contents(big), (Bytes{0x12, 0x34, 0xA1, 0xB2, 0xC3, 0xD4}));
  EXPECT_EQ(contents(little), (Bytes{0x34, 0x12, 0xD4, 0xC3, 0xB2, 0xA1}));
  // The result follows the order being set, false for 1 and true for 0, so false does not mean
  // failure.
  EXPECT_TRUE(to_big.set_byte_order(1) == false);
  EXPECT_TRUE(to_little.set_byte_order(0));
}

TEST(RstByteSwapper, ReversesInPlace) {
  struct Case {
    Bytes in, out;
  } cases[] = {{{}, {}},
               {{1}, {1}},
               {{1, 2}, {2, 1}},
               {{1, 2, 3}, {3, 2, 1}},
               {{1, 2, 3, 4}, {4, 3, 2, 1}},
               {{1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}}};
  // Taken by value because the reversal works in place on c.in.
  for (Case c : cases) {
    rst_reverse_bytes(c.in.data(), c.in.size());
    EXPECT_EQ(c.in, c.out);
  }
  RstByteSwapFunction slot = rst_byte_swapper(1);
  // Order 0 selects the reversing function and 1 the one that keeps the bytes, as fits a machine
  // that stores the low byte first.
  EXPECT_TRUE(rst_set_byte_swapper(slot, 0));
  EXPECT_EQ(slot, &rst_reverse_bytes);
  EXPECT_FALSE(rst_set_byte_swapper(slot, 1));
  EXPECT_EQ(slot, &rst_keep_bytes);
}

}  // namespace
