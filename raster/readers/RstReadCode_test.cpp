/*
 * Checks that the block reader hands out exactly the bytes it was given to cover, in blocks of the
 * expected number and size. A parameterised test runs the three ways of creating a reader over a
 * known byte pattern, reads everything, resets and reads again. Smaller tests cover bit reversal,
 * the refusal to skip, bad arguments and the creator recipe. Readers are raw pointers here, so
 * each one made must be finished with end().
 */
#include "raster/readers/RstReadCode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/codec/BitReverseInput.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The step 7 is odd, so 256 neighbouring bytes are all different and a window shifted by a few
// bytes cannot match by chance. The values run 3, 10, 17 and wrap after 255 to 6.
Bytes pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + 3);
  return b;
}

// Every block, checking none is longer than the block size.
std::vector<Bytes> blocks_of(RstRead* reader) {
  std::vector<Bytes> blocks;
  const unsigned size = reader->line_bytes();
  Bytes line(size);
  // The read that returns 0 ends the loop and is not counted as a block.
  while (unsigned n = reader->read(line.data())) {
    EXPECT_LE(n, size);
    blocks.emplace_back(line.begin(), line.begin() + n);
  }
  return blocks;
}

// Joining the blocks lets the content be compared without regard to where they were split.
Bytes joined(const std::vector<Bytes>& blocks) {
  Bytes all;
  for (const Bytes& b : blocks) all.insert(all.end(), b.begin(), b.end());
  return all;
}

struct CodeCase {
  size_t data_bytes;
  size_t start;         // position of the storage when the reader is made
  int form;             // 1: block size; 2: length; 3: default
  unsigned value;       // block size or length
  bool bit_reverse;
  size_t window_bytes;  // bytes the reader hands out
  size_t blocks;
};

class RstReadCodeBlocks : public ::testing::TestWithParam<CodeCase> {};

TEST_P(RstReadCodeBlocks, HandsOutTheWindowOnceInBlocks) {
  const CodeCase& c = GetParam();
  RstTestReportScope reports;
  const Bytes data = pattern(c.data_bytes);
  ByteArrayInputStorage storage(data.data(), int64_t(data.size()));
  // The window starts at the storage's position when the reader is made, so the move has to come
  // before create().
  storage.move(int64_t(c.start));
  const RstHeader header(64, 16, 1, 1, RstEncodeType::kPackBits);
  RstRead* reader = c.form == 1   ? RstReadCode::create(&storage, c.value, header, c.bit_reverse)
                    : c.form == 2 ? RstReadCode::create(&storage, header, c.value, c.bit_reverse)
                                  : RstReadCode::create(&storage, header, c.bit_reverse);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(RstHeader(*reader).encode_type, RstEncodeType::kPackBits);
  Bytes expected(data.begin() + c.start, data.begin() + c.start + c.window_bytes);
  if (c.bit_reverse) {
    for (auto& b : expected) b = BitReverseInput::reverse(b);
  }
  // The second pass shows that reset() goes back to the start of the window and not to the start
  // of the storage; the cases with a start above 0 would tell the two apart.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    std::vector<Bytes> blocks = blocks_of(reader);
    EXPECT_EQ(blocks.size(), c.blocks);
    EXPECT_EQ(joined(blocks), expected);
    reader->reset();
  }
  reader->end();
  EXPECT_TRUE(reports.messages().empty());
}

// The block counts follow from the sizes. 100 bytes in blocks of 30 give 30, 30, 30 and 10; from
// position 10 the remaining 90 give three. 20000 bytes at the default 8192 give two full blocks
// and one of 3616, and a length of 9000 gives 8192 and 808. A length of 1000 with 60 bytes left is
// cut to 60, and a length of 0 gives no block at all.
INSTANTIATE_TEST_SUITE_P(Cases, RstReadCodeBlocks,
                         ::testing::Values(CodeCase{100, 0, 1, 30, false, 100, 4},
                                           CodeCase{100, 10, 1, 30, true, 90, 3},
                                           CodeCase{20000, 0, 3, 0, false, 20000, 3},
                                           CodeCase{20000, 5, 2, 9000, false, 9000, 2},
                                           CodeCase{100, 40, 2, 1000, false, 60, 1},
                                           CodeCase{100, 40, 2, 0, false, 0, 0}));

TEST(RstReadCode, ReversesBitOrder) {
  RstTestReportScope reports;
  const Bytes data = {0x01, 0xF0, 0x80, 0xA5};
  ByteArrayInputStorage storage(data.data(), int64_t(data.size()));
  RstRead* reader = RstReadCode::create(&storage, RstHeader(8, 1, 1, 1, RstEncodeType::kMH), true);
  ASSERT_NE(reader, nullptr);
  // Bits are mirrored within each byte while the bytes keep their places. 0xA5 is 10100101, the
  // same in both directions.
  EXPECT_EQ(joined(blocks_of(reader)), (Bytes{0x80, 0x0F, 0x01, 0xA5}));
  reader->end();
}

TEST(RstReadCode, SkipIsNotPossible) {
  RstTestReportScope reports;
  const Bytes data = pattern(10);
  ByteArrayInputStorage storage(data.data(), int64_t(data.size()));
  RstRead* reader = RstReadCode::create(&storage, 4u, RstHeader(8, 1, 1, 1, RstEncodeType::kMH), false);
  ASSERT_NE(reader, nullptr);
  // Skipping 0 must leave no error, so it is checked before the call that reports one.
  EXPECT_EQ(reader->skip(0), 0u);
  EXPECT_TRUE(reports.errors().empty());
  EXPECT_EQ(reader->skip(1), 0u);
  EXPECT_TRUE(reports.has_error(RST_STATUS_NOT_POSSIBLE, "RstReadCode::skip()"));
  reader->end();
}

TEST(RstReadCode, RefusesBadArguments) {
  const Bytes data = pattern(10);
  const RstHeader header(8, 1, 1, 1, RstEncodeType::kMH);
  // Forms 1 to 3 pass a null storage to each overload; form 4 has a good storage but a block size
  // of 0.
  for (int form = 1; form <= 4; ++form) {
    SCOPED_TRACE(form);
    RstTestReportScope reports;
    ByteArrayInputStorage storage(data.data(), int64_t(data.size()));
    RstRead* reader = form == 1   ? RstReadCode::create(nullptr, 8u, header, false)
                      : form == 2 ? RstReadCode::create(nullptr, header, 8u, false)
                      : form == 3 ? RstReadCode::create(nullptr, header, false)
                                  : RstReadCode::create(&storage, 0u, header, false);
    EXPECT_EQ(reader, nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstReadCode::create()"));
  }
}

TEST(RstReadCodeCreator, ChoosesLengthOrBlockSize) {
  RstTestReportScope reports;
  const Bytes data = pattern(50);
  const RstHeader header(8, 1, 1, 1, RstEncodeType::kMH);
  struct Case {
    bool has_header;
    unsigned value;
    size_t total;
    unsigned block;
  };
  // The same field is read in two ways: 20 as a length limits the total, 16 as a block size leaves
  // all 50 bytes to be read, and 0 as a block size falls back to 8192.
  const Case cases[] = {{true, 20, 20, 8192}, {false, 16, 50, 16}, {false, 0, 50, 8192}};
  for (const Case& c : cases) {
    ByteArrayInputStorage storage(data.data(), int64_t(data.size()));
    RstReadCodeCreator creator(header, c.value, false);
    // The constructor sets the flag to true, so the block-size branch is reached only by clearing
    // it afterwards.
    creator.has_header = c.has_header;
    RstRead* reader = creator.create(&storage);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->line_bytes(), c.block);
    EXPECT_EQ(joined(blocks_of(reader)).size(), c.total);
    reader->end();
  }
}

}  // namespace
