/*
 * Checks the unpacker against hand-written code vectors and checks a restart in the middle of a
 * run. Each vector is decoded with several source block sizes, because runs and control bytes must
 * survive a refill of the code buffer at any point. One unpacker serves all lines of a vector, so
 * what is left of a run carries over between calls.
 */
#include "raster/codec/RstPackBitsUnpacker.h"

#include <gtest/gtest.h>

#include <vector>

#include "raster/codec/RstMemoryCodeSource.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct Case {
  const char* name;
  Bytes code;
  unsigned line_bytes;
  std::vector<Bytes> lines;  // expected lines, in order
  // Needs one entry for each entry of lines, since the test indexes both with the same i.
  std::vector<int> status;   // expected result of each unpack
};

const std::vector<Case>& cases() {
  // In the crossing case 0xF7 means 257 - 247 = 10 copies: six fill the first line and four open
  // the second. The literal is split too, two bytes on each side of the line end.
  static const std::vector<Case> k = {
      {"repeat then literal",
       {0xFB, 0x55, 0x03, 1, 2, 3, 4},
       10,
       {{0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 1, 2, 3, 4}},
       {1}},
      {"repeat crossing lines",
       {0xF7, 0x55, 0x03, 1, 2, 3, 4},
       6,
       {{0x55, 0x55, 0x55, 0x55, 0x55, 0x55}, {0x55, 0x55, 0x55, 0x55, 1, 2}, {3, 4, 0, 0, 0, 0}},
       {1, 1, -4}},
      {"no-operation control ignored",
       {0x00, 0x11, 0x80, 0xFE, 0x22},
       4,
       {{0x11, 0x22, 0x22, 0x22}},
       {1}},
      {"longest repeat", {0x81, 0x07}, 128, {Bytes(128, 0x07)}, {1}},
      {"longest literal",
       [] {
         Bytes b = {0x7F};
         for (int i = 0; i < 128; ++i) b.push_back(static_cast<unsigned char>(i));
         return b;
       }(),
       128,
       [] {
         Bytes b;
         for (int i = 0; i < 128; ++i) b.push_back(static_cast<unsigned char>(i));
         return std::vector<Bytes>{b};
       }(),
       {1}},
      {"ends inside a literal",
       {0x05, 1, 2, 3},
       6,
       {{1, 2, 3, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
       {-4, -4}},
      {"ends after a repeat control", {0x00, 9, 0xFE}, 3, {{9, 0, 0}}, {-4}},
      {"empty input", {}, 3, {{0, 0, 0}}, {-4}},
  };
  return k;
}

TEST(RstPackBitsUnpacker, DecodesTheVectorsWholeAndByteByByte) {
  for (const Case& c : cases()) {
    // Blocks of 1 part each control byte from its data; 8192 holds any of these vectors whole.
    for (unsigned block : {1u, 2u, 8192u}) {
      SCOPED_TRACE(testing::Message() << c.name << ", block " << block);
      RstMemoryCodeSource source(c.code.data(), c.code.size(), block);
      RstCodeBuffer code;
      ASSERT_TRUE(code.init(&source, block));
      RstPackBitsUnpacker unpacker;
      for (size_t i = 0; i < c.lines.size(); ++i) {
        Bytes line(c.line_bytes, 0xEE);  // stale contents must not survive
        EXPECT_EQ(unpacker.unpack(code, line.data(), c.line_bytes), c.status[i]) << "line " << i;
        EXPECT_EQ(line, c.lines[i]) << "line " << i;
      }
    }
  }
}

TEST(RstPackBitsUnpacker, ResetForgetsAPendingRun) {
  const Bytes data = {0xF9, 0x44};  // eight 0x44
  RstMemoryCodeSource source(data.data(), data.size());
  RstCodeBuffer code;
  ASSERT_TRUE(code.init(&source, 16));
  RstPackBitsUnpacker unpacker;
  Bytes line(3);
  // Three of the eight copies are delivered here, so five are still pending when the source is
  // rewound.
  ASSERT_EQ(unpacker.unpack(code, line.data(), 3), 1);
  source.rewind();
  code.reset();
  unpacker.reset();
  Bytes whole(8);
  EXPECT_EQ(unpacker.unpack(code, whole.data(), 8), 1);
  EXPECT_EQ(whole, Bytes(8, 0x44));
}

}  // namespace
