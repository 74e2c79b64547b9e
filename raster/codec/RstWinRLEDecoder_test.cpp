/*
 * Table-driven tests that feed hand-written RLE8 and RLE4 code to the decoder and compare each
 * row's bytes and status with the expected ones. Every vector runs with two block sizes, passed to
 * both the memory source and the code buffer in front of it. One decoder serves all rows of a
 * vector, so position carried from row to row, as after a delta, is tested too. A separate test
 * covers starting over on the same data.
 */
#include "raster/codec/RstWinRLEDecoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "raster/codec/RstMemoryCodeSource.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct Row {
  Bytes bytes;
  int status;
};

// The number of rows decoded is the length of `rows`, not `height`: the vector for a full row
// without an end has height 2 but stops after its one malformed row.
struct Case {
  const char* name;
  int bits;  // 8 or 4
  uint32_t width;
  uint32_t height;
  Bytes code;
  std::vector<Row> rows;
};

template <int N>
void run_case(const Case& c, unsigned block) {
  RstMemoryCodeSource source(c.code.data(), c.code.size(), block);
  RstCodeBuffer code;
  ASSERT_TRUE(code.init(&source, block));
  RstWinRLEDecoder<N> decoder(c.width, c.height);
  for (size_t i = 0; i < c.rows.size(); ++i) {
    // The fill also covers the row itself, so a decoder that failed to clear it would leave 0xEE
    // where a vector expects 0.
    Bytes row(decoder.row_bytes() + 1, 0xEE);  // one guard byte after the row
    EXPECT_EQ(decoder.decode_row(code, row.data()), c.rows[i].status) << "row " << i;
    EXPECT_EQ(Bytes(row.begin(), row.end() - 1), c.rows[i].bytes) << "row " << i;
    EXPECT_EQ(row.back(), 0xEE) << "row " << i;
  }
}

TEST(RstWinRLEDecoder, DecodesTheVectorsWholeAndByteByByte) {
  // Two vectors traced. RLE8 delta: 1 9 sets pixel 0 and leaves x at 1, 0 2 1 2 moves to x 2 in
  // row 2, so row 1 is blank and 1 8 lands in pixel 2. RLE4 odd runs: 3 0x12 gives nibbles 1 2 1
  // and 3 0x34 gives 3 4 3, which pack to 0x12 0x13 0x43 because the second run starts in the
  // middle of a byte. Where 0 1 closes a row that is already full, the row after it is still
  // expected to decode, as 4 4.
  const std::vector<Case> cases = {
      {"RLE8 runs", 8, 4, 1, {2, 5, 2, 7, 0, 0}, {{{5, 5, 7, 7}, 1}}},
      {"RLE8 absolute with pad",
       8,
       3,
       2,
       {0, 3, 1, 2, 3, 0, 0, 0, 1, 9, 0, 1},
       {{{1, 2, 3}, 1}, {{9, 0, 0}, 1}}},
      {"RLE8 delta",
       8,
       4,
       3,
       {1, 9, 0, 2, 1, 2, 1, 8, 0, 1},
       {{{9, 0, 0, 0}, 1}, {{0, 0, 0, 0}, 1}, {{0, 0, 8, 0}, 1}}},
      {"RLE8 end of bitmap blanks the rest",
       8,
       2,
       5,
       {2, 1, 0, 0, 1, 2, 0, 1, 2, 7},
       {{{1, 1}, 1}, {{2, 0}, 1}, {{0, 0}, 1}, {{0, 0}, 1}, {{0, 0}, 1}}},
      {"RLE8 full row ended by end of bitmap",
       8,
       2,
       2,
       {2, 3, 0, 1, 2, 4, 0, 0},
       {{{3, 3}, 1}, {{4, 4}, 1}}},
      {"RLE4 run", 4, 4, 1, {4, 0x12, 0, 0}, {{{0x12, 0x12}, 1}}},
      {"RLE4 odd runs", 4, 6, 1, {3, 0x12, 3, 0x34, 0, 0}, {{{0x12, 0x13, 0x43}, 1}}},
      {"RLE4 absolute with pad",
       4,
       5,
       1,
       {0, 5, 0x12, 0x34, 0x50, 0, 0, 0},
       {{{0x12, 0x34, 0x50}, 1}}},
      {"RLE4 absolute without pad",
       4,
       7,
       1,
       {0, 3, 0x12, 0x30, 2, 0x45, 0, 0},
       {{{0x12, 0x34, 0x50, 0x00}, 1}}},
      {"RLE8 run past the row is cut",
       8,
       3,
       2,
       {5, 7, 0, 0, 1, 6, 0, 0},
       {{{7, 7, 7}, 4}, {{6, 0, 0}, 1}}},
      {"RLE4 run past the row is cut", 4, 3, 1, {9, 0xAB, 0, 0}, {{{0xAB, 0xA0}, 4}}},
      {"RLE8 absolute past the row is cut",
       8,
       2,
       2,
       {0, 3, 1, 2, 3, 0, 0, 0, 1, 4, 0, 0},
       {{{1, 2}, 4}, {{4, 0}, 1}}},
      {"RLE8 delta past the row", 8, 3, 1, {1, 5, 0, 2, 9, 0, 0, 0}, {{{5, 0, 0}, 4}}},
      {"RLE8 delta past the image", 8, 2, 2, {0, 2, 0, 200, 1, 1}, {{{0, 0}, 4}, {{0, 0}, 1}}},
      {"RLE8 full row without an end", 8, 2, 2, {2, 1, 2, 2}, {{{1, 1}, -4}}},
      {"RLE8 ends inside a row", 8, 4, 1, {2, 5}, {{{5, 5, 0, 0}, -4}}},
      {"RLE8 ends inside a run unit", 8, 4, 1, {2, 5, 3}, {{{5, 5, 0, 0}, -4}}},
      {"RLE8 ends inside an absolute group", 8, 4, 1, {0, 4, 1, 2}, {{{1, 2, 0, 0}, -4}}},
      {"RLE4 ends inside an absolute group", 4, 4, 1, {0, 4, 0x12}, {{{0x12, 0}, -4}}},
      {"RLE8 ends inside a delta", 8, 4, 1, {0, 2, 1}, {{{0, 0, 0, 0}, -4}}},
  };
  for (const Case& c : cases) {
    // With block 1 every unit is split across refills; 8192 exceeds every vector, so the code
    // arrives in one piece.
    for (unsigned block : {1u, 8192u}) {
      SCOPED_TRACE(testing::Message() << c.name << ", block " << block);
      if (c.bits == 8) {
        run_case<8>(c, block);
      } else {
        run_case<4>(c, block);
      }
    }
  }
}

TEST(RstWinRLEDecoder, ResetStartsAtTheFirstRowAgain) {
  // The delta 0 2 0 1 goes one row down from x 1, so after the first row the decoder stands at
  // pixel 1 of row 1. A reset that kept x would put the 9 in pixel 1 instead of pixel 0.
  const Bytes data = {1, 9, 0, 2, 0, 1, 0, 0};
  RstMemoryCodeSource source(data.data(), data.size());
  RstCodeBuffer code;
  ASSERT_TRUE(code.init(&source, 64));
  RstWinRLEDecoder<8> decoder(2, 3);
  Bytes row(2);
  ASSERT_EQ(decoder.decode_row(code, row.data()), 1);
  // Source, buffer and decoder each hold a position of their own, so all three have to go back
  // before the same bytes can be decoded again.
  source.rewind();
  code.reset();
  decoder.reset();
  ASSERT_EQ(decoder.decode_row(code, row.data()), 1);
  EXPECT_EQ(row, (Bytes{9, 0}));
}

}  // namespace
