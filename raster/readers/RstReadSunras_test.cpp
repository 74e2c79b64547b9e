// The Sun raster reader: header rules as one table of hand-made files, the
// row layouts (pad bytes, short rows, blue-first pixels, byte run-length),
// and files written by netpbm's pnmtorast read back equal to rasttopnm.
#include "raster/readers/RstReadSunras.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "raster/readers/RstReadRaster.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Reader = std::unique_ptr<RstRead, RstEnd>;

// A Sun raster file as separate fields, by default a valid header for one 8-bit pixel of type 1.
// Nothing ties the fields together, so a test can state a length, map or type that contradicts the
// bytes that follow.
struct SunFile {
  int32_t magic = RstSunrasHeader::kMagic;
  int32_t width = 1;
  int32_t height = 1;
  int32_t depth = 8;
  int32_t length = 0;
  int32_t type = 1;
  int32_t map_type = 0;
  int32_t map_length = 0;
  Bytes map;
  Bytes data;

  Bytes encode() const {
    Bytes out;
    // The order is the file's: check() looks for width at byte 4, the type at 20 and the map
    // length at 28, so a word out of place would shift the ones behind it.
    for (int32_t w : {magic, width, height, depth, length, type, map_type, map_length}) {
      // Shifting the unsigned copy keeps negative test values such as -1 well defined; they are
      // written as FF FF FF FF.
      const uint32_t u = static_cast<uint32_t>(w);
      for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(u >> s));
    }
    out.insert(out.end(), map.begin(), map.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
  }
};

// Byte run-length code of `raw`: runs of three or more as 0x80 n b, a single
// 0x80 as 0x80 0.
Bytes byte_encode(const Bytes& raw) {
  Bytes out;
  for (size_t i = 0; i < raw.size();) {
    // Runs stop at 256 because the count byte holds n - 1, at most 255.
    size_t n = 1;
    while (i + n < raw.size() && raw[i + n] == raw[i] && n < 256) ++n;
    // 0x80 introduces a code, so it can't stand for itself and is coded at any run length: two of
    // them become 80 01 80. Three 9s become 80 02 09.
    if (n >= 3 || raw[i] == 0x80) {
      if (n == 1) {
        out.insert(out.end(), {0x80, 0});
      } else {
        out.insert(out.end(), {0x80, static_cast<uint8_t>(n - 1), raw[i]});
      }
      i += n;
    } else {
      // Moves on by one byte even when n is 2, so a pair of equal bytes comes out as two literals.
      out.push_back(raw[i]);
      ++i;
    }
  }
  return out;
}

// Builds the header directly, without private_header() or a reader, so the status is seen as
// check() set it.
int probe_status(const Bytes& file) {
  ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
  RstSunrasHeader header(storage);
  return header.status;
}

struct HeaderCase {
  const char* name;
  SunFile file;
  int status;
};

class SunrasHeaderRules : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(SunrasHeaderRules, GiveTheirStatus) {
  const HeaderCase& c = GetParam();
  // The parameter is const, so the filler data goes into a copy.
  SunFile file = c.file;
  // Enough data behind the header for any row the cases declare.
  if (file.data.empty()) file.data.assign(64, 0);
  EXPECT_EQ(probe_status(file.encode()), c.status);
}

// Starts from the valid default and changes only what `edit` touches, so each table entry shows
// just its own departure. The plain function pointer means the lambdas can't capture.
SunFile with(void (*edit)(SunFile&)) {
  SunFile f;
  edit(f);
  return f;
}

// Each file gets 64 bytes of data behind its header. In the last case the row of 50,000,000 bytes
// is under the 2^28 cap, but above the 64 x 128 + 65536 = 73,728 bytes that so short a file may
// declare.
INSTANTIATE_TEST_SUITE_P(
    Table, SunrasHeaderRules,
    ::testing::Values(HeaderCase{"valid", SunFile{}, 1},
                      HeaderCase{"magic", with([](SunFile& f) { f.magic = 0x59A66A96; }), -12},
                      HeaderCase{"width0", with([](SunFile& f) { f.width = 0; }), -201},
                      HeaderCase{"height_negative", with([](SunFile& f) { f.height = -1; }), -202},
                      HeaderCase{"depth16", with([](SunFile& f) {
                                   // The type and the map length are wrong too; -303 shows that
                                   // the depth is judged before either.
                                   f.depth = 16;
                                   f.type = 4;
                                   f.map_length = 10;
                                 }),
                                 -303},
                      HeaderCase{"map_depth24", with([](SunFile& f) {
                                   // The map is of type 1, complete and a multiple of 3 long, so
                                   // the depth alone is what gets it refused.
                                   f.depth = 24;
                                   f.map_type = 1;
                                   f.map_length = 6;
                                   f.map.assign(6, 0);
                                 }),
                                 -13},
                      HeaderCase{"map_length10", with([](SunFile& f) {
                                   f.map_type = 1;
                                   f.map_length = 10;
                                   f.map.assign(10, 0);
                                 }),
                                 -13},
                      HeaderCase{"map_type2_empty", with([](SunFile& f) { f.map_type = 2; }), 1},
                      HeaderCase{"map_type2_length", with([](SunFile& f) {
                                   // The same map type passes in the case above, where the length
                                   // is 0.
                                   f.map_type = 2;
                                   f.map_length = 6;
                                   f.map.assign(6, 0);
                                 }),
                                 -13},
                      HeaderCase{"map_type1_empty_depth24", with([](SunFile& f) {
                                   f.depth = 24;
                                   f.map_type = 1;
                                 }),
                                 1},
                      HeaderCase{"map_beyond_file", with([](SunFile& f) {
                                   // 3000 is a multiple of 3 and below the largest map, but only
                                   // 64 bytes follow the header.
                                   f.map_type = 1;
                                   f.map_length = 3000;
                                 }),
                                 -13},
                      HeaderCase{"map_negative", with([](SunFile& f) {
                                   // -3 divides evenly by 3, so it is the sign test that has to
                                   // stop it.
                                   f.map_type = 1;
                                   f.map_length = -3;
                                 }),
                                 -13},
                      HeaderCase{"type4", with([](SunFile& f) { f.type = 4; }), -14},
                      HeaderCase{"type_ffff", with([](SunFile& f) { f.type = 0xFFFF; }), -14},
                      HeaderCase{"length_negative", with([](SunFile& f) { f.length = -1; }), -13},
                      HeaderCase{"row_too_wide", with([](SunFile& f) {
                                   // At 32 bits a pixel this is 8,589,934,588 bytes a row, more
                                   // than 32 bits can hold, which checks that the size is worked
                                   // out in 64 bits.
                                   f.width = 0x7FFFFFFF;
                                   f.depth = 32;
                                 }),
                                 -13},
                      HeaderCase{"row_beyond_file", with([](SunFile& f) { f.width = 50000000; }),
                                 -13}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SunrasHeader, CutShortIsAnError) {
  Bytes file = SunFile{}.encode();
  // 20 bytes still hold the magic, so the file is known as Sun raster but incomplete. The 3 bytes
  // further down can't hold the magic, so they are simply not this format.
  file.resize(20);
  EXPECT_EQ(probe_status(file), -11);
  file.resize(3);
  EXPECT_EQ(probe_status(file), -12);
}

// Copies of what the reader gave, so that the tests can look at them after the reader, its storage
// and the report scope are gone.
struct ReadResult {
  RstHeader header;
  std::vector<Bytes> rows;
  std::vector<RstTestReportScope::Report> errors;
};

ReadResult read_file(const Bytes& file, int64_t offset = 0) {
  RstTestReportScope reports;
  ReadResult r;
  ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
  // With a header passed in, create() does not read one, so the storage must already stand behind
  // the 32 bytes.
  storage.seek(offset + 32);
  RstSunrasHeader header;
  {
    // The header is read through a storage of its own, which leaves the position of the main one
    // alone.
    ByteArrayInputStorage probe(file.data() + offset, int64_t(file.size()) - offset);
    header = RstSunrasHeader(probe);
  }
  EXPECT_EQ(header.status, 1);
  // Declared after `storage` and so destroyed before it, as the reader still refers to the storage
  // until it ends.
  Reader reader(RstReadSunras::create(&storage, &header));
  if (reader) {
    r.header = RstHeader(*reader);
    r.rows = rst_test_read_all(reader.get());
  }
  r.errors = reports.errors();
  return r;
}

struct RowCase {
  const char* name;
  SunFile file;
  std::vector<Bytes> rows;  // expected rows, each as delivered
  int error;                // expected last error, 1 for none
};

class SunrasRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(SunrasRows, ComeOutAsStored) {
  const RowCase& c = GetParam();
  const ReadResult r = read_file(c.file.encode());
  EXPECT_EQ(r.rows, c.rows);
  // 1 is the status for success, so such a case must leave no error at all; the others compare
  // only the last one.
  if (c.error == 1) {
    EXPECT_TRUE(r.errors.empty()) << r.errors.front().text;
  } else {
    ASSERT_FALSE(r.errors.empty());
    EXPECT_EQ(r.errors.back().code, c.error);
  }
}

// Two bilevel rows. `length` is separate from the size of `data`, so a case can end the window
// early or let it reach past the file.
SunFile bits1(int32_t width, int32_t type, Bytes data, int32_t length) {
  SunFile f;
  f.width = width;
  f.height = 2;
  f.depth = 1;
  f.type = type;
  f.length = length;
  f.data = std::move(data);
  return f;
}

// One row of two 24-bit pixels: 6 bytes, an even count, so there is no pad byte to supply.
SunFile rgb(int32_t type, Bytes data) {
  SunFile f;
  f.width = 2;
  f.height = 1;
  f.depth = 24;
  f.type = type;
  f.length = int32_t(data.size());
  f.data = std::move(data);
  return f;
}

// In "type1_length0" the window is empty, so the first read already returns 0. In "file_cut" the
// window is 8 bytes but the file holds 5: the second row gets one byte short of the window's end,
// so it is dropped and reported, where "short_last_row" delivers its single byte.
INSTANTIATE_TEST_SUITE_P(
    Table, SunrasRows,
    ::testing::Values(
        // Width 9: two bytes a row, no pad byte.
        RowCase{"width9", bits1(9, 1, {1, 2, 3, 4}, 4), {{1, 2}, {3, 4}}, 1},
        // Width 17: three bytes and a pad byte a row.
        RowCase{"width17", bits1(17, 1, {1, 2, 3, 0, 4, 5, 6, 0}, 8), {{1, 2, 3}, {4, 5, 6}}, 1},
        // Type 0 computes its length and ignores the word.
        RowCase{"type0_length_ignored",
                bits1(17, 0, {1, 2, 3, 0, 4, 5, 6, 0}, 1),
                {{1, 2, 3}, {4, 5, 6}},
                1},
        RowCase{"type1_length0", bits1(9, 1, {1, 2, 3, 4}, 0), {}, 1},
        // The data length ends inside the second row: a short row, no report.
        RowCase{"short_last_row", bits1(17, 1, {1, 2, 3, 0, 4, 5, 6, 0}, 5), {{1, 2, 3}, {4}}, 1},
        // The file ends before the data length: reported.
        RowCase{"file_cut", bits1(17, 1, {1, 2, 3, 0, 4}, 8), {{1, 2, 3}}, -11},
        RowCase{"bgr_type1", rgb(1, {1, 2, 3, 4, 5, 6}), {{3, 2, 1, 6, 5, 4}}, 1},
        RowCase{"rgb_type3", rgb(3, {1, 2, 3, 4, 5, 6}), {{1, 2, 3, 4, 5, 6}}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SunrasRows, ColourMapIsHeldInterleaved) {
  SunFile f;
  f.width = 2;
  f.height = 1;
  f.map_type = 1;
  // Three planes of 256 entries.
  f.map_length = 768;
  for (int i = 0; i < 768; ++i) f.map.push_back(uint8_t(i * 7));
  f.data = {5, 200};
  f.length = 2;
  const ReadResult r = read_file(f.encode());
  ASSERT_TRUE(r.header.colormap);
  EXPECT_EQ(r.header.color_type, RstRGBColorType::instance());
  ASSERT_EQ(r.header.colormap->entries(), 256u);
  for (uint32_t k : {0u, 1u, 100u, 255u}) {
    for (uint32_t c = 0; c < 3; ++c) {
      // The file keeps whole planes, so component c of entry k is at c x 256 + k: component 2 of
      // entry 100 is byte 612. The loaded map is asked by entry and component.
      EXPECT_EQ(r.header.colormap->value(k, c), f.map[c * 256 + k]) << k << " " << c;
    }
  }
  // The rows remain palette indices; the map goes along in the header and is not applied to them.
  EXPECT_EQ(r.rows, (std::vector<Bytes>{{5, 200}}));
}

TEST(SunrasRows, ByteEncodedBlueFirstPixels) {
  // 24 bits, width 5: 15 bytes and a pad byte per row, coded in runs.
  std::mt19937 rng(7);
  SunFile f;
  f.width = 5;
  f.height = 4;
  f.depth = 24;
  f.type = 2;
  Bytes raw;
  std::vector<Bytes> expected;
  for (int y = 0; y < 4; ++y) {
    Bytes row;
    for (int x = 0; x < 5; ++x) {
      // Row 1 has 0x80 for each blue byte, so the code's own marker is sure to occur as data. Each
      // value is drawn in its own declarator, which fixes the order of the rng() calls.
      const uint8_t b = y == 1 ? 0x80 : uint8_t(rng()), g = uint8_t(x < 3 ? 9 : rng()),
                    r = uint8_t(rng());
      // The file side is blue first and the expected side red first, so the comparison covers
      // decoding and channel reversal together.
      raw.insert(raw.end(), {b, g, r});
      row.insert(row.end(), {r, g, b});
    }
    // The pad byte goes in before the coding, as part of the row, and must be gone again from the
    // rows read.
    raw.push_back(0);
    expected.push_back(row);
  }
  f.data = byte_encode(raw);
  // The stated length is that of the coded bytes, since it sets the size of the window the blocks
  // are read from.
  f.length = int32_t(f.data.size());
  const ReadResult r = read_file(f.encode());
  EXPECT_EQ(r.header.samples_per_pixel, 3u);
  EXPECT_EQ(r.rows, expected);
  EXPECT_TRUE(r.errors.empty());
}

TEST(SunrasRows, ResetAndSkip) {
  const Bytes file = bits1(17, 1, {1, 2, 3, 0, 4, 5, 6, 0}, 8).encode();
  ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
  // The null header makes create() read the header itself, so the storage starts at 0 here and not
  // behind the 32 bytes.
  Reader reader(RstReadSunras::create(&storage, nullptr));
  ASSERT_NE(reader, nullptr);
  // One row is 3 bytes and a pad byte. If skip() passed only 3, the next row would start with the
  // pad's 0 instead of 4.
  EXPECT_EQ(reader->skip(1), 1u);
  Bytes line(3);
  EXPECT_EQ(reader->read(line.data()), 3u);
  EXPECT_EQ(line, (Bytes{4, 5, 6}));
  // Goes back to the first pixel row, not to the file header, because the window begins behind it.
  reader->reset();
  EXPECT_EQ(reader->read(line.data()), 3u);
  EXPECT_EQ(line, (Bytes{1, 2, 3}));
}

TEST(SunrasFactory, FindsAFileAtAnOffset) {
  rst_register_formats();
  RstTestReportScope reports;
  // Foreign bytes on both sides of the file: those in front check that the reader works from the
  // storage's position, those behind that it stops at the stated length of 6.
  Bytes file(100, 0xAB);
  const Bytes sun = rgb(1, {1, 2, 3, 4, 5, 6}).encode();
  file.insert(file.end(), sun.begin(), sun.end());
  file.insert(file.end(), 50, 0xCD);
  ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
  storage.seek(100);
  Reader reader(RstReadRaster::create(&storage, 1));
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(rst_test_read_all(reader.get()), (std::vector<Bytes>{{3, 2, 1, 6, 5, 4}}));
  EXPECT_TRUE(reports.errors().empty());
}

TEST(SunrasFactory, TruncatedFilesGiveACode) {
  rst_register_formats();
  SunFile f;
  f.width = 7;
  f.height = 5;
  f.depth = 8;
  f.map_type = 1;
  f.map_length = 9;
  // Three map entries. The rows are 7 bytes and a pad byte, so 5 of them fill the 40 data bytes
  // exactly.
  f.map.assign(9, 1);
  f.data.assign(40, 3);
  f.length = 40;
  const Bytes full = f.encode();
  // Tries each length from 0 to 80 of the 81-byte file. At 80 only the last pad byte is missing:
  // all five rows still come out whole, and the error appears on the read after them, when the
  // window is not yet at its end.
  for (size_t size = 0; size < full.size(); ++size) {
    SCOPED_TRACE(size);
    RstTestReportScope reports;
    ByteArrayInputStorage storage(full.data(), int64_t(size));
    Reader reader(RstReadRaster::create(&storage, 1));
    if (reader) rst_test_read_all(reader.get());
    // 1 would mean that nothing was reported. The code may come from making the reader or from
    // reading its rows.
    EXPECT_NE(reports.last_error(), 1);
  }
}

// Images, each as a PNM and the pnmtorast options.
struct ToolCase {
  const char* name;
  char kind;  // 'b' PBM, 'g' PGM, 'm' PPM of few colours, 'c' PPM
  const char* options;
};

class SunrasFromPnmtorast : public ::testing::TestWithParam<ToolCase> {};

// Rows of an image as 8-bit samples, palette images expanded and bilevel
// images as 0 and 255, grey widened to three samples when `rgb`.
std::vector<Bytes> samples(const RstTestPnm& pnm, bool rgb) {
  std::vector<Bytes> rows;
  for (uint32_t y = 0; y < pnm.height; ++y) {
    Bytes row;
    for (uint32_t x = 0; x < pnm.width; ++x) {
      for (uint32_t c = 0; c < (rgb ? 3u : pnm.depth); ++c) {
        // A grey image has one sample a pixel, so with `rgb` the same one is taken three times;
        // otherwise c picks the channel.
        const uint32_t i = x * pnm.depth + (pnm.depth == 1 ? 0 : c);
        uint32_t v = pnm.sample(i, y);
        // A set bit is black in PBM, hence 0 for 1 and 255 for 0.
        if (pnm.format == RstTestPnm::Format::kPbm) v = v ? 0 : 255;
        row.push_back(uint8_t(v));
      }
    }
    rows.push_back(row);
  }
  return rows;
}

TEST_P(SunrasFromPnmtorast, EqualsRasttopnm) {
  const ToolCase& c = GetParam();
  RstTestReportScope reports;
  RstTestTempDir dir;
  // The seed depends only on the case, so a failure comes back with the same image.
  std::mt19937 rng(c.kind * 17 + std::string(c.options).size());
  // A width of 37 makes rows of 5, 37 or 111 bytes for bilevel, one-byte and three-byte pixels.
  // All are odd, so each layout has to deal with the pad byte.
  const uint32_t w = 37, h = 9;
  RstTestPnm pnm;
  if (c.kind == 'b') {
    std::vector<Bytes> rows(h, Bytes((w + 7) / 8));
    for (auto& row : rows) {
      // About a third of the bytes are 0xFF, which gives the run-length cases real runs to code.
      for (auto& b : row) b = uint8_t(rng() % 3 == 0 ? 0xFF : rng());
      // Clears the unused bits of the last byte: 37 % 8 is 5, and the low byte of 0xFF00 >> 5 is
      // 0xF8, which keeps the top five.
      row.back() &= uint8_t(0xFF00 >> (w % 8));
    }
    pnm = RstTestPnm::pbm(w, rows);
  } else if (c.kind == 'g') {
    std::vector<Bytes> rows(h, Bytes(w));
    for (auto& row : rows)
      for (auto& b : row) b = uint8_t(rng() % 4 == 0 ? 0x80 : rng());
    pnm = RstTestPnm::pgm(w, rows);
  } else {
    const uint8_t colours[5][3] = {
        {0, 0, 0}, {255, 0, 0}, {12, 200, 99}, {128, 128, 128}, {1, 2, 3}};
    std::vector<Bytes> rows(h, Bytes(w * 3));
    for (auto& row : rows) {
      for (uint32_t x = 0; x < w; ++x) {
        for (int s = 0; s < 3; ++s) {
          // For 'm', rng() is drawn for each sample, so a pixel can mix two neighbouring table
          // colours. That still allows no more than 5 x 8 = 40 colours, few enough for a palette
          // of 256.
          row[x * 3 + s] = c.kind == 'm' ? colours[(x / 3 + rng() % 2) % 5][s] : uint8_t(rng());
        }
      }
    }
    pnm = RstTestPnm::ppm(w, rows);
  }
  ASSERT_TRUE(pnm.save(dir.path("in.pnm")));
  const std::string ras = dir.path("in.ras");
  std::string cmd = std::string("pnmtorast ") + c.options + " '" + dir.path("in.pnm") + "' > '" +
                    ras + "' 2>/dev/null";
  // Both netpbm tools have to be on the path: their messages are discarded, and a missing one
  // fails the test here instead of skipping it.
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  cmd = "rasttopnm '" + ras + "' > '" + dir.path("out.pnm") + "' 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  // The expected image is what rasttopnm makes of the same .ras file, so both readers are judged
  // on identical input.
  const auto oracle = RstTestPnm::load(dir.path("out.pnm"));
  ASSERT_TRUE(oracle);

  const Bytes file = RstTestTempDir::read_file(ras);
  // Guards the look at byte 23, the low byte of the big-endian type word.
  ASSERT_GE(file.size(), 32u);
  // The type word: byte-encoded for -rle, except 24-bit images, which
  // pnmtorast writes uncompressed.
  EXPECT_EQ(file[23], std::string(c.options) == "-rle" && c.kind != 'c' ? 2 : 1);
  ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
  Reader reader(RstReadSunras::create(&storage, nullptr));
  ASSERT_NE(reader, nullptr);
  const RstHeader header(*reader);
  std::vector<Bytes> rows;
  if (header.colormap) {
    // Palette indices through the file's map.
    for (const Bytes& line : rst_test_read_all(reader.get())) {
      Bytes row;
      for (uint8_t i : line) {
        // Each index becomes three samples, so a palette image has rows of 111 values even if all
        // its colours are grey.
        for (uint32_t s = 0; s < 3; ++s) row.push_back(uint8_t(header.colormap->value(i, s)));
      }
      rows.push_back(row);
    }
  } else {
    std::string error;
    const auto ours = RstTestPnm::from_node(reader.get(), &error);
    ASSERT_TRUE(ours) << error;
    rows = samples(*ours, false);
  }
  // Widens the netpbm side to three samples when ours has them, since a grey result there has just
  // one a pixel and the rows would differ in length.
  const bool rgb = !rows.empty() && rows[0].size() == size_t(w) * 3;
  EXPECT_EQ(rows, samples(*oracle, rgb));
  EXPECT_TRUE(reports.errors().empty());
}

// Each kind of image runs with both options, so raw and run-length rows are compared for the same
// sort of content.
INSTANTIATE_TEST_SUITE_P(Table, SunrasFromPnmtorast,
                         ::testing::Values(ToolCase{"bits1_standard", 'b', "-standard"},
                                           ToolCase{"bits1_rle", 'b', "-rle"},
                                           ToolCase{"grey_standard", 'g', "-standard"},
                                           ToolCase{"grey_rle", 'g', "-rle"},
                                           ToolCase{"mapped_standard", 'm', "-standard"},
                                           ToolCase{"mapped_rle", 'm', "-rle"},
                                           ToolCase{"rgb_standard", 'c', "-standard"},
                                           ToolCase{"rgb_rle", 'c', "-rle"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
