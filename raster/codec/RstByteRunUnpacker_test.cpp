/*
 * Decodes a table of coded inputs and compares each row's status, byte count and contents. Every
 * case runs with block sizes 1 and 8192, so units split between blocks must give the same rows as
 * whole ones. One unpacker serves all rows of a case, since runs carry over.
 */
#include "raster/codec/RstByteRunUnpacker.h"

#include <gtest/gtest.h>

#include <vector>

#include "raster/codec/RstMemoryCodeSource.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct Row {
  Bytes bytes;
  int status;
  unsigned decoded;
};

struct Case {
  const char* name;
  Bytes code;
  unsigned row_bytes;
  std::vector<Row> rows;
};

TEST(RstByteRunUnpacker, DecodesTheVectorsWholeAndByteByByte) {
  // In "pad taken from a run" the run of four zeros fills the 3-byte row and its pad, so the next
  // row starts at 1.
  const std::vector<Case> cases = {
      {"escaped 0x80", {0x80, 0x00, 0x41}, 2, {{{0x80, 0x41}, 1, 2}}},
      {"run of four", {0x80, 0x03, 0x07}, 4, {{{7, 7, 7, 7}, 1, 4}}},
      {"pad taken from a run",
       {0x80, 0x03, 0x00, 0x01, 0x02, 0x03, 0x00},
       3,
       {{{0, 0, 0}, 1, 3}, {{1, 2, 3}, 1, 3}}},
      {"pad that starts a run", {0x01, 0x80, 0x02, 0x09}, 1, {{{1}, 1, 1}, {{9}, 1, 1}}},
      {"run across rows", {0x80, 0x04, 0x09}, 2, {{{9, 9}, 1, 2}, {{9, 9}, 1, 2}, {{9, 0}, -3, 1}}},
      {"ends inside a row", {0x05, 0x06}, 4, {{{5, 6, 0, 0}, -3, 2}}},
      {"ends inside an escape", {0x05, 0x80, 0x03}, 4, {{{5, 0, 0, 0}, -3, 1}}},
      {"ends at the pad", {0x05}, 1, {{{5}, -3, 1}}},
  };
  for (const Case& c : cases) {
    for (unsigned block : {1u, 8192u}) {
      SCOPED_TRACE(testing::Message() << c.name << ", block " << block);
      RstMemoryCodeSource source(c.code.data(), c.code.size(), block);
      RstCodeBuffer code;
      ASSERT_TRUE(code.init(&source, block));
      RstByteRunUnpacker unpacker(c.row_bytes);
      for (size_t i = 0; i < c.rows.size(); ++i) {
        // No expected row contains 0xEE, so a byte left unwritten by decode_row fails the
        // comparison.
        Bytes row(c.row_bytes, 0xEE);
        const RstByteRunUnpacker::Result r = unpacker.decode_row(code, row.data());
        EXPECT_EQ(r.status, c.rows[i].status) << "row " << i;
        EXPECT_EQ(r.bytes, c.rows[i].decoded) << "row " << i;
        EXPECT_EQ(row, c.rows[i].bytes) << "row " << i;
      }
    }
  }
}

}  // namespace
