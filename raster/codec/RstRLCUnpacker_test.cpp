/*
 * Feeds hand-built byte records to the decoder and compares status, byte count and run list with
 * expected ones. The table test reads the records of a case through one code buffer, so a later
 * entry also shows that the reader stands at the right byte after a damaged record. The second
 * test builds the densest line a width allows and expects it to fill `capacity_bytes` exactly.
 */
#include "raster/codec/RstRLCUnpacker.h"

#include <gtest/gtest.h>

#include <vector>

#include "raster/codec/RstMemoryCodeSource.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Runs = std::vector<int32_t>;  // pairs, terminator included

struct Line {
  Runs runs;
  int status;
};

// The records in `code` are decoded in turn, one decode_line call per entry of `lines`.
struct Case {
  const char* name;
  uint32_t width;
  Bytes code;
  std::vector<Line> lines;
};

TEST(RstRLCUnpacker, DecodesAndChecksTheRecords) {
  // In the last case the second run starts at 0, before the previous end 1, so it is dropped as
  // damaged; then the data runs out and -4 replaces the 4.
  const std::vector<Case> cases = {
      {"two runs", 40, {0, 2, 0, 10, 0, 20, 0, 30, 0, 31}, {{{10, 19, 30, 30, -1, -1}, 1}}},
      {"empty record", 40, {0, 0}, {{{-1, -1}, 1}}},
      {"full line", 40, {0, 1, 0, 0, 0, 40}, {{{0, 39, -1, -1}, 1}}},
      {"run past the line is cut", 20, {0, 1, 0, 5, 0, 64}, {{{5, 19, -1, -1}, 4}}},
      {"run outside the line is dropped", 20, {0, 1, 0, 20, 0, 25}, {{{-1, -1}, 4}}},
      {"overlapping run is dropped", 40, {0, 2, 0, 5, 0, 10, 0, 8, 0, 12}, {{{5, 9, -1, -1}, 4}}},
      {"empty and reversed runs are dropped", 40, {0, 2, 0, 5, 0, 5, 0, 9, 0, 3}, {{{-1, -1}, 4}}},
      {"touching runs are joined",
       3,
       {0, 3, 0, 0, 0, 1, 0, 1, 0, 2, 0, 2, 0, 3},
       {{{0, 2, -1, -1}, 1}}},
      {"damage does not lose the next record",
       10,
       {0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 0, 2, 0, 4},
       {{{-1, -1}, 4}, {{2, 3, -1, -1}, 1}}},
      {"ends inside a run", 40, {0, 2, 0, 1, 0, 3, 0}, {{{1, 2, -1, -1}, -4}, {{-1, -1}, -4}}},
      {"ends inside the count", 40, {0}, {{{-1, -1}, -4}}},
      {"huge count on a narrow line",
       1,
       {0xFF, 0xFF, 0, 0, 0, 1, 0, 0, 0, 1},
       {{{0, 0, -1, -1}, -4}}},
  };
  for (const Case& c : cases) {
    // The same lines must come out whether the block size is 1 or 8192.
    for (unsigned block : {1u, 8192u}) {
      SCOPED_TRACE(testing::Message() << c.name << ", block " << block);
      RstMemoryCodeSource source(c.code.data(), c.code.size(), block);
      RstCodeBuffer code;
      ASSERT_TRUE(code.init(&source, block));
      RstRLCUnpacker unpacker(c.width);
      // In int32 values: width 40 gives (20 + 1) x 8 = 168 bytes, so 42 values.
      const size_t capacity = RstRLCUnpacker::capacity_bytes(c.width) / 4;
      for (size_t i = 0; i < c.lines.size(); ++i) {
        Runs runs(capacity + 2, 0x7777);  // two guard values past the capacity
        const RstRLCUnpacker::Result r = unpacker.decode_line(code, runs.data());
        EXPECT_EQ(r.status, c.lines[i].status) << "line " << i;
        // Must hold before the next line, which builds a range from `r.bytes`.
        ASSERT_EQ(r.bytes, c.lines[i].runs.size() * 4) << "line " << i;
        EXPECT_EQ(Runs(runs.begin(), runs.begin() + r.bytes / 4), c.lines[i].runs) << "line " << i;
        EXPECT_EQ(runs[capacity], 0x7777);
      }
    }
  }
}

TEST(RstRLCUnpacker, AnAlternatingLineFillsExactlyTheCapacity) {
  for (uint32_t width : {1u, 2u, 9u, 10u, 255u}) {
    SCOPED_TRACE(width);
    // Placeholder for the count, filled in once the runs are known.
    Bytes code = {0, 0};
    uint32_t runs_in = 0;
    // Single pixels with a clear one between them never join: width 9 gives runs at 0, 2, 4, 6 and
    // 8, the last ending at 9, which is still inside the line.
    for (uint32_t x = 0; x < width; x += 2, ++runs_in) {
      for (uint32_t v : {x, x + 1}) {
        code.push_back(static_cast<unsigned char>(v >> 8));
        code.push_back(static_cast<unsigned char>(v));
      }
    }
    code[0] = static_cast<unsigned char>(runs_in >> 8);
    code[1] = static_cast<unsigned char>(runs_in);
    RstMemoryCodeSource source(code.data(), code.size());
    RstCodeBuffer buffer;
    ASSERT_TRUE(buffer.init(&source, 64));
    RstRLCUnpacker unpacker(width);
    Runs runs(RstRLCUnpacker::capacity_bytes(width) / 4);
    const RstRLCUnpacker::Result r = unpacker.decode_line(buffer, runs.data());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.bytes, RstRLCUnpacker::capacity_bytes(width));
  }
}

}  // namespace
