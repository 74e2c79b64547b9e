/*
 * Builds files of raw tiles in memory from seeded random pixels, reads them back through the tile
 * reader and compares the lines. One helper makes the file bytes, the expected image and the
 * record table together, so the three agree by construction. Separate tests cover the record
 * cursor, refused arguments and offsets that the storage cannot reach. A report scope in each test
 * either collects the reports or lets them throw.
 */
#include "raster/readers/RstReadRawTiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/codec/BitReverseInput.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct TileCase {
  const char* name;
  uint32_t width;
  uint32_t height;
  uint32_t bits;
  uint32_t samples;
  uint32_t tile_width;   // the image width for strips
  uint32_t tile_height;  // rows per strip or tile
  bool strips;           // the last strip holds only the rows left
  bool bit_reverse;
};

// A file of tiles in shuffled order, each tile's rows packed one after the
// other, and the record table in image order.
struct TiledFile {
  Bytes bytes;
  std::vector<Bytes> image;  // expected lines, padding bits cleared
  CountedPointer<RstTileSpecArray> tiles;
};

// Cuts every tile out of one random area rounded up to whole tiles. The padding to the right of
// and below the image is therefore random as well, and a reader that let it into the image would
// not match the expected lines.
TiledFile make_file(const TileCase& c) {
  const uint32_t bpp = c.bits * c.samples;
  // Both counts round up: 21 x 17 pixels in tiles of 8 x 8 give 3 across and 3 down, an area of 24
  // x 24.
  const uint32_t tiles_across = (c.width + c.tile_width - 1) / c.tile_width;
  const uint32_t tiles_down = (c.height + c.tile_height - 1) / c.tile_height;
  const uint32_t full_width = tiles_across * c.tile_width;
  const uint32_t full_height = tiles_down * c.tile_height;
  std::mt19937 rng(c.width * 31 + c.bits);
  // Pixels of the whole tiled area, padding included.
  std::vector<Bytes> area(full_height, Bytes((uint64_t{full_width} * bpp + 7) / 8));
  for (auto& line : area) {
    for (auto& b : line) b = static_cast<uint8_t>(rng());
  }
  // Copies `count` bits starting at bit `first` into a row that begins on a byte boundary, most
  // significant bit first; unused bits of the last byte stay 0. With first = 10, the first bit is
  // taken from line[1] >> 5 and lands in 0x80 of out[0].
  auto bits_of = [&](const Bytes& line, uint64_t first, uint64_t count) {
    Bytes out((count + 7) / 8, 0);
    for (uint64_t i = 0; i < count; ++i) {
      const uint64_t s = first + i;
      if ((line[s / 8] >> (7 - s % 8)) & 1) out[i / 8] |= uint8_t(0x80 >> (i % 8));
    }
    return out;
  };
  TiledFile f;
  // Taken from the area before any bit reversal, which changes only how the file stores the rows
  // and not the pixels expected back.
  for (uint32_t y = 0; y < c.height; ++y)
    f.image.push_back(bits_of(area[y], 0, uint64_t{c.width} * bpp));
  std::vector<uint32_t> order(tiles_across * tiles_down);
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  // The file order need not match the image order, so the reader has to go by the offsets in the
  // records.
  std::shuffle(order.begin(), order.end(), rng);
  std::vector<uint32_t> offsets(order.size()), counts(order.size()), rows(order.size());
  f.bytes.assign(3, 0xAB);  // the data does not start at 0
  for (uint32_t t : order) {
    // Records count along a row of tiles first: with 3 tiles across, record 4 is column 1 of tile
    // row 1.
    const uint32_t tx = t % tiles_across, ty = t / tiles_across;
    // Ten rows in strips of 4 leave min(4, 10 - 8) = 2 for the last strip. Tiles keep their full
    // height, padding rows included.
    const uint32_t tile_rows =
        c.strips ? std::min(c.tile_height, c.height - ty * c.tile_height) : c.tile_height;
    // Noted before the rows are appended, so that the growth of the file since then is the tile's
    // byte count.
    offsets[t] = static_cast<uint32_t>(f.bytes.size());
    rows[t] = tile_rows;
    for (uint32_t r = 0; r < tile_rows; ++r) {
      // Each row of a tile starts on a new byte, even where the tile's first pixel lies inside a
      // byte of the area.
      Bytes row = bits_of(area[ty * c.tile_height + r], uint64_t{tx} * c.tile_width * bpp,
                          uint64_t{c.tile_width} * bpp);
      if (c.bit_reverse) {
        for (auto& b : row) b = BitReverseInput::reverse(b);
      }
      f.bytes.insert(f.bytes.end(), row.begin(), row.end());
    }
    counts[t] = static_cast<uint32_t>(f.bytes.size() - offsets[t]);
  }
  f.tiles =
      CountedPointer<RstTileSpecArray>(new RstTileSpecArray(offsets, counts, c.tile_width, rows));
  return f;
}

class RawTiles : public ::testing::TestWithParam<TileCase> {};

TEST_P(RawTiles, DeliverTheImageLineByLine) {
  const TileCase& c = GetParam();
  RstTestReportScope reports;
  TiledFile f = make_file(c);
  ByteArrayInputStorage storage(f.bytes.data(), int64_t(f.bytes.size()));
  const RstHeader h(c.width, c.height, c.bits, c.samples, RstEncodeType::kRaw,
                    RstColorType::gray());
  std::unique_ptr<RstRead, RstEnd> reader(
      RstReadRawTiles::create(&storage, h, f.tiles, c.bit_reverse));
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(RstHeader(*reader).width, c.width);
  EXPECT_EQ(RstHeader(*reader).height, c.height);
  // The second pass reads the image again after a reset and must get the same lines, so the cursor
  // over the records has to start over as well.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    auto lines = rst_test_read_all(reader.get());
    ASSERT_EQ(lines.size(), c.height);
    for (uint32_t y = 0; y < c.height; ++y) {
      // Bits past the width of a 1-bit line carry no pixels.
      if (const uint32_t rest = c.width * c.bits * c.samples % 8) {
        // A width of 13 at 1 bit leaves rest = 5, and the mask keeps the top five bits. The
        // expected lines had theirs cleared when they were cut.
        lines[y].back() &= uint8_t(0xFF00 >> rest);
      }
      EXPECT_EQ(lines[y], f.image[y]) << "line " << y;
    }
    reader->reset();
  }
  // Skipping crosses rows of tiles.
  const uint32_t skip = c.height / 2 + 1;
  EXPECT_EQ(reader->skip(skip), skip);
  Bytes line(reader->line_bytes());
  ASSERT_EQ(reader->read(line.data()), f.image[skip].size());
  if (const uint32_t rest = c.width * c.bits * c.samples % 8)
    line.back() &= uint8_t(0xFF00 >> rest);
  EXPECT_EQ(line, f.image[skip]);
  reader.reset();
  // Checks warnings as well as errors, after the reader has ended.
  EXPECT_TRUE(reports.messages().empty());
}

// The layouts include short last strips, tiles that reach past the right and bottom edges, and a
// 16 x 16 tile larger than its whole 5 x 7 image.
INSTANTIATE_TEST_SUITE_P(
    Layouts, RawTiles,
    ::testing::Values(TileCase{"BilevelStrips", 13, 10, 1, 1, 13, 4, true, false},
                      TileCase{"BilevelStripsReversed", 13, 10, 1, 1, 13, 3, true, true},
                      TileCase{"BilevelTiles", 21, 17, 1, 1, 8, 8, false, false},
                      TileCase{"BilevelTilesReversed", 30, 9, 1, 1, 16, 4, false, true},
                      TileCase{"RgbTiles", 20, 10, 8, 3, 8, 4, false, false},
                      TileCase{"GrayOneWideTile", 5, 7, 8, 1, 16, 16, false, false},
                      TileCase{"GrayStripsOneRowEach", 9, 5, 8, 1, 9, 1, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TileCursor, HandsOutRecordsInOrderThenNull) {
  RstTestReportScope reports;
  Bytes data(64);
  ByteArrayInputStorage storage(data.data(), int64_t(data.size()));
  // The records hold 1, 2 and 3 rows, which add up to the image height of 6 and tell them apart by
  // height.
  CountedPointer<RstTileSpecArray> tiles(
      new RstTileSpecArray({0, 10, 20}, {10, 10, 10}, 4, std::vector<uint32_t>{1, 2, 3}));
  std::unique_ptr<RstRead, RstEnd> reader(
      RstReadRawTiles::create(&storage, RstHeader(4, 6, 8, 1, 0, RstColorType::gray()), tiles, 0));
  ASSERT_NE(reader, nullptr);
  auto* cursor = dynamic_cast<RstReadTiles*>(reader.get());
  ASSERT_NE(cursor, nullptr);
  // Compares addresses: the reader has to hand out records of the shared table itself, not copies.
  EXPECT_EQ(cursor->next_tile(), &(*tiles)[0]);
  EXPECT_EQ(cursor->next_tile(), &(*tiles)[1]);
  // tile_header describes the record handed out last, here the second one with 2 rows.
  EXPECT_EQ(cursor->tile_header().height, 2u);
  EXPECT_EQ(cursor->tile_header().width, 4u);
  EXPECT_EQ(cursor->next_tile(), &(*tiles)[2]);
  EXPECT_EQ(cursor->next_tile(), nullptr);
}

TEST(RawTiles, RefusesWhatCannotBeRead) {
  Bytes data(64);
  ByteArrayInputStorage storage(data.data(), int64_t(data.size()));
  const RstHeader raw(4, 2, 8, 1, 0, RstColorType::gray());
  CountedPointer<RstTileSpecArray> one(new RstTileSpecArray({0}, {8}, 4, std::vector<uint32_t>{2}));
  CountedPointer<RstTileSpecArray> none(new RstTileSpecArray({}, {}, 4, std::vector<uint32_t>{}));
  struct Case {
    const char* name;
    InputStorage* storage;
    RstHeader header;
    CountedPointer<RstTileSpecArray> tiles;
  };
  // create judges only the encode type; the sample depth of 1 is not what gets this header
  // refused.
  RstHeader run_length = raw;
  run_length.bits_per_sample = 1;
  run_length.encode_type = RstEncodeType::kRunLength;
  // Each case spoils one argument and leaves the others usable, so the report can be put down to
  // that one.
  for (const Case& c :
       {Case{"no storage", nullptr, raw, one}, Case{"no records", &storage, raw, none},
        Case{"no table", &storage, raw, {}},
        Case{"run-length header", &storage, run_length, one}}) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    EXPECT_EQ(RstReadRawTiles::create(c.storage, c.header, c.tiles, 0), nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstReadRawTiles::create()"));
  }
}

TEST(RawTiles, ATilePastTheEndOfTheStorageReportsAnIoError) {
  RstTestReportScope reports;
  Bytes data = {1, 2, 3, 4, 5, 6, 7, 8};
  ByteArrayInputStorage storage(data.data(), int64_t(data.size()));
  // Two strips of two rows; the second lies beyond the storage.
  CountedPointer<RstTileSpecArray> tiles(
      new RstTileSpecArray({0, 100}, {8, 8}, 4, std::vector<uint32_t>{2, 2}));
  std::unique_ptr<RstRead, RstEnd> reader(
      RstReadRawTiles::create(&storage, RstHeader(4, 4, 8, 1, 0, RstColorType::gray()), tiles, 0));
  ASSERT_NE(reader, nullptr);
  const auto lines = rst_test_read_all(reader.get());
  // The unreachable strip reads as zero lines: the image keeps its height.
  EXPECT_EQ(lines, (std::vector<Bytes>{{1, 2, 3, 4}, {5, 6, 7, 8}, {0, 0, 0, 0}, {0, 0, 0, 0}}));
  EXPECT_TRUE(reports.has_error(RST_STATUS_IO_ERROR, "RstReadRawTiles::next_link()"));
}

TEST(RawTiles, TheReportOfAnUnreachableTileCanStopTheReading) {
  // With the default observer the report throws out of read; the reader still
  // ends cleanly.
  RstTestReportScope reports(true);
  Bytes data(8);
  ByteArrayInputStorage storage(data.data(), int64_t(data.size()));
  CountedPointer<RstTileSpecArray> tiles(
      new RstTileSpecArray({0, 4, 100, 100}, {4, 4, 4, 4}, 2, std::vector<uint32_t>{2, 2, 2, 2}));
  std::unique_ptr<RstRead, RstEnd> reader(
      RstReadRawTiles::create(&storage, RstHeader(4, 4, 8, 1, 0, RstColorType::gray()), tiles, 0));
  ASSERT_NE(reader, nullptr);
  Bytes line(reader->line_bytes());
  EXPECT_EQ(reader->read(line.data()), 4u);
  EXPECT_EQ(reader->read(line.data()), 4u);
  // The reader is still held when the exception leaves read, and is ended at the close of the
  // test.
  EXPECT_THROW(reader->read(line.data()), RstStatus);
}

}  // namespace
