// Windows bitmaps: the header rules as one table of hand-made files, the row
// layouts and palettes of ppmtobmp's files read through the reader factory
// and compared with bmptopnm, and 16-bit, RLE8 and RLE4 bitmaps made here and
// compared with ImageMagick (which reads RLE deltas; bmptopnm does not).
#include "raster/readers/RstReadDIB.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "raster/readers/RstMakePrivateHeader.h"
#include "raster/readers/RstReadRaster.h"
#include "raster/readers/testing/RstTestRGBRows.h"

namespace {

[[maybe_unused]] const bool kFormatsRegistered = (rst_register_formats(), true);

using Bytes = std::vector<uint8_t>;
using Rows = std::vector<Bytes>;
using Reader = std::unique_ptr<RstRead, RstEnd>;
using Rgb = std::array<uint8_t, 3>;

void put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// A bitmap file as the tests lay it out; `data` is stored as given.
struct Bmp {
  bool file_header = true;
  uint32_t info_size = 40;  // 12: the core header
  int32_t width = 1;
  int32_t height = 1;
  uint16_t planes = 1;
  uint16_t bits = 8;
  uint32_t compression = 0;
  uint32_t image_size = 0;
  uint32_t colors_used = 0;
  std::vector<Rgb> palette;
  std::optional<uint32_t> data_offset;  // default: right behind the palette
  Bytes data;

  Bytes encode() const {
    const uint32_t entry = info_size < 16 ? 3 : 4;
    const uint32_t offset = (file_header ? 14 : 0) + info_size + uint32_t(palette.size()) * entry;
    Bytes out;
    if (file_header) {
      out.insert(out.end(), {'B', 'M'});
      put32(out, offset + uint32_t(data.size()));
      put32(out, 0);
      put32(out, data_offset.value_or(offset));
    }
    put32(out, info_size);
    if (info_size < 16) {
      put16(out, uint32_t(width));
      put16(out, uint32_t(height));
      put16(out, planes);
      put16(out, bits);
    } else {
      put32(out, uint32_t(width));
      put32(out, uint32_t(height));
      put16(out, planes);
      put16(out, bits);
      const uint32_t fields[] = {compression, image_size, 2835, 2835, colors_used, 0};
      for (uint32_t at = 16, k = 0; at + 4 <= info_size && k < 6; at += 4, ++k) {
        put32(out, fields[k]);
      }
      for (uint32_t at = 16 + std::min<uint32_t>((info_size - 16) / 4, 6) * 4; at < info_size;
           ++at) {
        out.push_back(0);
      }
    }
    for (const Rgb& c : palette) {
      out.insert(out.end(), {c[2], c[1], c[0]});
      if (entry == 4) out.push_back(0);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
  }
};

std::vector<Rgb> grey_palette(uint32_t n) {
  std::vector<Rgb> p;
  for (uint32_t k = 0; k < n; ++k) {
    const uint8_t v = uint8_t(k * 255 / (n > 1 ? n - 1 : 1));
    p.push_back({v, uint8_t(255 - v), uint8_t(k * 7)});
  }
  return p;
}

int header_status(const Bytes& file) {
  ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
  RstReadBMPHeader header(storage);
  return header.status;
}

// The bitmap read through the reader factory, as RGB rows; no report but
// those in `allowed`.
std::optional<Rows> read_rgb(const Bytes& file, RstHeader* header = nullptr) {
  ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
  RstTestReportScope reports;
  Reader reader(RstReadRaster::create(&storage, 1));
  EXPECT_TRUE(reports.messages().empty()) << reports.messages()[0].text;
  if (!reader) return std::nullopt;
  if (header) *header = RstHeader(*reader);
  return rst_test_rgb_rows(reader.get());
}

std::optional<Rows> tool_rgb(const std::string& command, const Bytes& file) {
  return rst_test_tool_rgb(command, file, ".bmp");
}

constexpr const char* kBmptopnm = "bmptopnm %i > %o";
constexpr const char* kImageMagick = "convert-im6.q16 %i -depth 8 ppm:%o";

// A picture of `colors` colours with every row distinct.
RstTestPnm picture(uint32_t width, uint32_t height, uint32_t colors, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<Bytes> table;
  for (uint32_t k = 0; k < colors; ++k) {
    table.push_back({uint8_t(rng()), uint8_t(rng()), uint8_t(rng())});
  }
  if (colors == 2) table = {{0, 0, 0}, {255, 255, 255}};
  Rows rows;
  for (uint32_t y = 0; y < height; ++y) {
    Bytes row;
    for (uint32_t x = 0; x < width; ++x) {
      const Bytes& c = table[(x * 3 + y * 5 + rng() % 2) % colors];
      row.insert(row.end(), c.begin(), c.end());
    }
    rows.push_back(row);
  }
  return RstTestPnm::ppm(width, rows);
}

TEST(RstReadDIB, HeaderRulesAsOneTable) {
  struct Case {
    const char* name;
    Bmp bmp;
    int status;
  };
  auto bmp = [](auto edit) {
    Bmp b;
    b.width = 4;
    b.height = 2;
    b.bits = 8;
    b.palette = grey_palette(256);
    b.data = Bytes(8, 1);
    edit(b);
    return b;
  };
  const Case cases[] = {
      {"8-bit, 256 colours", bmp([](Bmp&) {}), 1},
      {"core header", bmp([](Bmp& b) { b.info_size = 12; }), 1},
      {"108-byte header", bmp([](Bmp& b) { b.info_size = 108; }), 1},
      {"124-byte header", bmp([](Bmp& b) { b.info_size = 124; }), 1},
      {"16-byte header", bmp([](Bmp& b) { b.info_size = 16; }), 1},
      {"header size 8", bmp([](Bmp& b) { b.info_size = 8; }), -13},
      {"planes 2", bmp([](Bmp& b) { b.planes = 2; }), -14},
      {"bit fields", bmp([](Bmp& b) { b.compression = 3; }), -14},
      {"compression 4", bmp([](Bmp& b) { b.compression = 4; }), -14},
      {"RLE8 top-down", bmp([](Bmp& b) { b.compression = 1, b.height = -2; }), -13},
      {"RLE4 of 8-bit pixels", bmp([](Bmp& b) { b.compression = 2; }), -14},
      {"32-bit, colours used 0",
       bmp([](Bmp& b) { b.bits = 32, b.palette.clear(), b.data = Bytes(32); }), -303},
      {"32-bit, colours used 12",
       bmp([](Bmp& b) { b.bits = 32, b.colors_used = 12, b.palette.clear(); }), -303},
      {"2-bit, colours used 4",
       bmp([](Bmp& b) { b.bits = 2, b.colors_used = 4, b.palette = grey_palette(4); }), -303},
      {"0-bit", bmp([](Bmp& b) { b.bits = 0, b.colors_used = 2; }), -303},
      {"height INT_MIN", bmp([](Bmp& b) { b.height = INT_MIN; }), -13},
      {"height 0", bmp([](Bmp& b) { b.height = 0; }), -13},
      {"width 0", bmp([](Bmp& b) { b.width = 0; }), -13},
      {"negative width", bmp([](Bmp& b) { b.width = -4; }), -13},
      {"257 colours", bmp([](Bmp& b) { b.colors_used = 257, b.palette = grey_palette(257); }), -13},
      {"map past the end", bmp([](Bmp& b) { b.palette.resize(100), b.data.clear(); }), -13},
      {"data offset past the end", bmp([](Bmp& b) { b.data_offset = 100000; }), -13},
      {"huge rows", bmp([](Bmp& b) { b.width = INT32_MAX, b.height = INT32_MAX; }), -13},
      {"huge stride", bmp([](Bmp& b) { b.bits = 24, b.width = INT32_MAX, b.palette.clear(); }),
       -13},
      {"header bytes cut short", bmp([](Bmp& b) { b.info_size = 1000; }), -11},
      {"RLE rows past what the data can make",
       bmp([](Bmp& b) { b.compression = 1, b.width = 0x0A000000, b.height = 4; }), -13},
      {"RLE rows within the free allowance",
       bmp([](Bmp& b) { b.compression = 1, b.width = 4000, b.height = 4000; }), 1},
      {"a raw row past what the data can make",
       bmp([](Bmp& b) { b.width = 0x0A000000, b.height = 1; }), -13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = c.bmp.encode();
    if (c.bmp.info_size == 1000) file.resize(500);
    EXPECT_EQ(header_status(file), c.status);
  }
  // Not "BM": not this format, dropped without a report.
  RstTestReportScope reports;
  Bytes ba = cases[0].bmp.encode();
  ba[1] = 'A';
  EXPECT_EQ(header_status(ba), -12);
  ByteArrayInputStorage storage(ba.data(), int64_t(ba.size()));
  EXPECT_EQ(RstReadBMP::private_header(&storage), nullptr);
  EXPECT_TRUE(reports.messages().empty());
}

TEST(RstReadDIB, ColourCountsAndDataOffsets) {
  struct Case {
    const char* name;
    uint16_t bits;
    uint32_t info_size, colors_used, palette;
    uint32_t want_colors;
    uint32_t want_bytes;  // colour map bytes consumed
  };
  const Case cases[] = {
      {"8-bit, colours used 0", 8, 40, 0, 256, 256, 1024},
      {"8-bit, colours used 12", 8, 40, 12, 12, 12, 48},
      {"24-bit, colours used 12", 24, 40, 12, 0, 0, 0},
      {"core, 8-bit", 8, 12, 0, 256, 256, 768},
      {"1-bit", 1, 40, 0, 2, 2, 8},
      {"4-bit", 4, 40, 0, 16, 16, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bmp b;
    b.width = 5, b.height = 3, b.bits = c.bits, b.info_size = c.info_size;
    b.colors_used = c.colors_used;
    b.palette = grey_palette(c.palette);
    b.data = Bytes(64, 0);
    const Bytes file = b.encode();
    ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
    RstReadBMPHeader header(storage);
    ASSERT_EQ(header.status, 1);
    EXPECT_EQ(header.colors_used, c.want_colors);
    EXPECT_EQ(storage.tell(), int64_t{14 + c.info_size + c.want_bytes});
    EXPECT_EQ(header.data_position, int64_t{14 + c.info_size + c.want_bytes});
    if (c.want_colors != 0) {
      ASSERT_TRUE(header.colormap);
      EXPECT_EQ(header.colormap->entries(), c.want_colors);
      EXPECT_EQ(header.colormap->value(1, 0), b.palette[1][0]);
      EXPECT_EQ(header.colormap->value(1, 2), b.palette[1][2]);
    } else {
      EXPECT_FALSE(header.colormap);
    }
  }
  // A bare DIB at position 0: a 40-byte header and 16 colours put the data
  // at 104.
  Bmp dib;
  dib.file_header = false, dib.width = 3, dib.height = 2, dib.bits = 4;
  dib.palette = grey_palette(16);
  dib.data = Bytes(8, 0x12);
  const Bytes file = dib.encode();
  ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
  RstPrivateHeaderHolder<RstReadDIBHeader> header(RstReadDIB::private_header(&storage));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->data_offset, 104u);
  Reader reader(RstReadDIB::create(&storage, header.get(), true));
  ASSERT_TRUE(reader);
  const Rows rows = rst_test_read_all(reader.get());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (Bytes{1, 2, 1}));
}

TEST(RstReadDIB, RowStrides) {
  // A 1-bit row of 33 pixels is 8 bytes; a 24-bit row of 5 pixels 16.
  RstBMPHeader h;
  h.width = 33, h.bit_count = 1;
  EXPECT_EQ(h.row_stride(), 8u);
  h.width = 5, h.bit_count = 24;
  EXPECT_EQ(h.row_stride(), 16u);
  h.width = INT32_MAX, h.bit_count = 24;
  EXPECT_EQ(h.row_stride(), (uint64_t{INT32_MAX} * 24 + 31) / 32 * 4);
}

struct ToolCase {
  const char* name;
  uint32_t width, height, colors;
  const char* options;  // ppmtobmp
};

TEST(RstReadDIB, PpmtobmpFilesEqualBmptopnm) {
  const ToolCase cases[] = {
      {"1 bit, 33 wide", 33, 7, 2, "-bpp 1"},    {"4 bits", 13, 6, 16, "-bpp 4"},
      {"8 bits", 21, 9, 200, "-bpp 8"},          {"24 bits, 5 wide", 5, 4, 300, "-bpp 24"},
      {"24 bits", 31, 11, 300, "-bpp 24"},       {"OS/2 8 bits", 17, 5, 60, "-os2 -bpp 8"},
      {"OS/2 1 bit", 40, 3, 2, "-os2 -bpp 1"},   {"OS/2 24 bits", 9, 4, 300, "-os2 -bpp 24"},
      {"OS/2 4 bits", 11, 3, 12, "-os2 -bpp 4"},
  };
  RstTestTempDir dir;
  for (const ToolCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RstTestPnm image = picture(c.width, c.height, c.colors, c.width * 31 + c.colors);
    ASSERT_TRUE(image.save(dir.path("in.ppm")));
    const std::string cmd = std::string("ppmtobmp ") + c.options + " " + dir.path("in.ppm") +
                            " > " + dir.path("out.bmp") + " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const Bytes file = RstTestTempDir::read_file(dir.path("out.bmp"));
    const std::optional<Rows> ours = read_rgb(file);
    ASSERT_TRUE(ours);
    const std::optional<Rows> theirs = tool_rgb(kBmptopnm, file);
    ASSERT_TRUE(theirs);
    EXPECT_EQ(*ours, *theirs);
    // The picture itself, top row first.
    EXPECT_EQ(*ours, image.rows);

    // The same bitmap stored top row first, with a negative height.
    if (file[14] == 40) {
      const uint32_t offset = file[10] | file[11] << 8;
      const uint64_t stride = (uint64_t{c.width} * (file[28]) + 31) / 32 * 4;
      Bytes flipped(file.begin(), file.begin() + offset);
      const int32_t negative = -int32_t(c.height);
      for (int k = 0; k < 4; ++k) flipped[22 + k] = uint8_t(uint32_t(negative) >> (8 * k));
      for (uint32_t y = c.height; y-- > 0;) {
        const auto row = file.begin() + offset + y * stride;
        flipped.insert(flipped.end(), row, row + stride);
      }
      const std::optional<Rows> top_down = read_rgb(flipped);
      ASSERT_TRUE(top_down);
      EXPECT_EQ(*top_down, image.rows);
    }
  }
}

TEST(RstReadDIB, OneBitPaletteRules) {
  struct Case {
    const char* name;
    Rgb entry0, entry1;
    uint32_t bits;
    const RstColorType* type;
  };
  const Case cases[] = {
      {"black first", {0, 0, 0}, {255, 255, 255}, 1, RstColorType::gray()},
      {"white first", {255, 255, 255}, {0, 0, 0}, 1, RstColorType::gray_reverse()},
      {"blue first", {0, 0, 255}, {255, 255, 255}, 8, RstColorType::rgb()},
      {"black and red", {0, 0, 0}, {255, 0, 0}, 8, RstColorType::rgb()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bmp b;
    b.width = 10, b.height = 2, b.bits = 1;
    b.palette = {c.entry0, c.entry1};
    // Bottom row stored first: the top row is 0xF0 0x40, the bottom 0x0F 0x80.
    b.data = {0x0F, 0x80, 0, 0, 0xF0, 0x40, 0, 0};
    RstHeader header;
    const std::optional<Rows> rows = read_rgb(b.encode(), &header);
    ASSERT_TRUE(rows);
    EXPECT_EQ(header.bits_per_sample, c.bits);
    EXPECT_EQ(header.color_type, c.type);
    EXPECT_EQ(bool(header.colormap), c.bits == 8);
    for (uint32_t x = 0; x < 10; ++x) {
      const bool top = x < 4 || x == 9;
      const bool bottom = (x >= 4 && x < 8) || x == 8;
      const Rgb& t = top ? c.entry1 : c.entry0;
      const Rgb& u = bottom ? c.entry1 : c.entry0;
      EXPECT_EQ(Bytes((*rows)[0].begin() + 3 * x, (*rows)[0].begin() + 3 * x + 3),
                Bytes(t.begin(), t.end()))
          << x;
      EXPECT_EQ(Bytes((*rows)[1].begin() + 3 * x, (*rows)[1].begin() + 3 * x + 3),
                Bytes(u.begin(), u.end()))
          << x;
    }
  }
}

// RLE of rows stored bottom first: runs of up to 255, absolute runs of
// distinct pixels, optional deltas, each row ended, the bitmap ended.
struct RleRow {
  Bytes pixels;  // one value a pixel (RLE4: 0..15)
};

Bytes rle_encode(const std::vector<Bytes>& stored_rows, int bits, bool deltas) {
  Bytes out;
  for (size_t y = 0; y < stored_rows.size(); ++y) {
    const Bytes& p = stored_rows[y];
    if (deltas && y == 1) {
      // Move 2 pixels right and 1 row on: row 1 is blank, row 2 starts at 2.
      out.insert(out.end(), {0, 2, 2, 1});
      for (size_t x = 2; x < p.size(); ++x) {
        out.insert(out.end(), {1, uint8_t(bits == 8 ? p[x] : p[x] << 4 | p[x])});
      }
      out.insert(out.end(), {0, 0});
      ++y;
      continue;
    }
    size_t x = 0;
    while (x < p.size()) {
      size_t n = 1;
      const bool pair = bits == 4 && x + 1 < p.size();
      auto same = [&](size_t i) { return bits == 8 ? p[i] == p[x] : p[i] == p[x + (i - x) % 2]; };
      while (x + n < p.size() && n < 254 && same(x + n)) ++n;
      if (n >= 3 || x + n == p.size() || n >= 2) {
        const uint8_t v = bits == 8 ? p[x] : uint8_t(p[x] << 4 | (pair ? p[x + 1] : 0));
        out.insert(out.end(), {uint8_t(n), v});
        x += n;
        continue;
      }
      // Absolute mode over up to 6 pixels (at least 3).
      size_t m = std::min<size_t>(6, p.size() - x);
      if (m < 3) {
        out.insert(out.end(), {1, uint8_t(bits == 8 ? p[x] : p[x] << 4)});
        ++x;
        continue;
      }
      out.insert(out.end(), {0, uint8_t(m)});
      Bytes body;
      if (bits == 8) {
        body.assign(p.begin() + x, p.begin() + x + m);
      } else {
        for (size_t i = 0; i < m; i += 2) {
          body.push_back(uint8_t(p[x + i] << 4 | (i + 1 < m ? p[x + i + 1] : 0)));
        }
      }
      if (body.size() % 2) body.push_back(0);
      out.insert(out.end(), body.begin(), body.end());
      x += m;
    }
    out.insert(out.end(), {0, 0});
  }
  out.insert(out.end(), {0, 1});
  return out;
}

TEST(RstReadDIB, SixteenBitAndRLEEqualImageMagick) {
  struct Case {
    const char* name;
    uint16_t bits;
    uint32_t compression;
    bool deltas;
    uint32_t width, height;
  };
  const Case cases[] = {
      {"16-bit 5-5-5", 16, 0, false, 7, 5},
      {"16-bit, odd width", 16, 0, false, 3, 2},
      {"RLE8", 8, 1, false, 23, 6},
      {"RLE8 with a delta", 8, 1, true, 12, 5},
      {"RLE4", 4, 2, false, 19, 5},
      {"RLE4 with a delta", 4, 2, true, 10, 4},
      {"RLE8, 300 wide", 8, 1, false, 300, 3},
  };
  std::mt19937 rng(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bmp b;
    b.width = int32_t(c.width), b.height = int32_t(c.height), b.bits = c.bits;
    b.compression = c.compression;
    std::vector<Bytes> stored;  // bottom row first
    for (uint32_t y = 0; y < c.height; ++y) {
      Bytes row;
      for (uint32_t x = 0; x < c.width; ++x) {
        row.push_back(uint8_t(x < c.width / 2 ? (y + x / 4) % 7 : rng() % (c.bits == 4 ? 16 : 40)));
      }
      stored.push_back(row);
    }
    if (c.bits == 16) {
      for (uint32_t y = 0; y < c.height; ++y) {
        for (uint32_t x = 0; x < c.width; ++x) put16(b.data, rng() & 0x7FFF);
        while (b.data.size() % 4) b.data.push_back(0);
      }
    } else {
      b.palette = grey_palette(c.bits == 4 ? 16 : 40);
      b.colors_used = uint32_t(b.palette.size());
      b.data = rle_encode(stored, c.bits, c.deltas);
      b.image_size = uint32_t(b.data.size());
    }
    const Bytes file = b.encode();
    const std::optional<Rows> ours = read_rgb(file);
    ASSERT_TRUE(ours);
    std::optional<Rows> theirs = tool_rgb(kImageMagick, file);
    ASSERT_TRUE(theirs);
    if (c.bits == 16) {
      // ImageMagick repeats a 5-bit value's high bits below it (31 is 255);
      // the bitmap chain keeps the value in the high bits (31 is 248).
      for (Bytes& row : *theirs) {
        for (uint8_t& v : row) v &= 0xF8;
      }
    }
    EXPECT_EQ(*ours, *theirs);
  }
}

TEST(RstReadDIB, BottomUpRLEIsMirroredOnlyWhenUpright) {
  Bmp b;
  b.width = 4, b.height = 3, b.bits = 8, b.compression = 1;
  b.palette = grey_palette(4);
  b.colors_used = 4;
  b.data = {4, 1, 0, 0, 4, 2, 0, 0, 4, 3, 0, 0, 0, 1};
  const Bytes file = b.encode();
  for (bool upright : {true, false}) {
    SCOPED_TRACE(upright);
    ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
    Reader reader(RstReadBMP::create(&storage, nullptr, upright));
    ASSERT_TRUE(reader);
    const Rows rows = rst_test_read_all(reader.get());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], Bytes(4, upright ? 3 : 1));
    EXPECT_EQ(rows[2], Bytes(4, upright ? 1 : 3));
  }
}

TEST(RstReadDIB, RLEIsReadFromTheDataOffset) {
  // Eight bytes of something else between the palette and the code.
  Bmp b;
  b.width = 4, b.height = 2, b.bits = 8, b.compression = 1;
  b.palette = grey_palette(4);
  b.colors_used = 4;
  b.data = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 4, 1, 0, 0, 4, 2, 0, 0, 0, 1};
  b.data_offset = 14 + 40 + 16 + 8;
  const Bytes file = b.encode();
  ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
  RstTestReportScope reports;
  Reader reader(RstReadBMP::create(&storage, nullptr, true));
  ASSERT_TRUE(reader);
  EXPECT_EQ(rst_test_read_all(reader.get()), (Rows{Bytes(4, 2), Bytes(4, 1)}));
  EXPECT_TRUE(reports.messages().empty());
}

TEST(RstReadDIB, CreatorsReportTheirArguments) {
  RstTestReportScope reports;
  EXPECT_EQ(RstReadBMP::create(nullptr, nullptr, true), nullptr);
  EXPECT_TRUE(reports.has_error(-2, "RstReadBMP::create()"));
  EXPECT_EQ(RstReadDIB::create(nullptr, nullptr, true), nullptr);
  EXPECT_TRUE(reports.has_error(-2, "RstReadDIB::create()"));
  EXPECT_EQ(RstReadDIB::private_header(nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(-2, "RstReadDIB::private_header()"));
  const Bytes junk = {'B', 'A', 0, 0};
  ByteArrayInputStorage storage(junk.data(), int64_t(junk.size()));
  EXPECT_EQ(RstReadBMP::create(&storage, nullptr, true), nullptr);
  EXPECT_TRUE(reports.has_error(-12, "RstReadBMP::create()"));
}

// A bitmap whose uncompressed rows are cut short reads to its stated height:
// the rows the file holds, a cut row with its missing bytes as zeros, rows
// beyond the data as zeros, with the raw reader's warnings 3 (a seek and a
// read for a row beyond the data, a read for a cut row), however little of
// the data is there. Only a stated size beyond 2^24 bytes of rows is refused
// before a row, and only over data that cannot be a cut of it: by the header
// (-13) when it is more than 256 bytes of rows a byte of data, by the raw
// reader (-12) when the data holds less than one row or a bit a row.
TEST(RstReadDIB, CutRowsKeepTheHeightWithWarnings) {
  constexpr int kMade = 0;
  struct Case {
    const char* name;
    int32_t width, height;
    uint16_t bits;
    size_t bytes;  // data bytes in the file
    int warnings;  // -1: made, its rows not read
    int refused = kMade;
  } cases[] = {
      {"bottom-up, cut in its second stored row", 8, 4, 24, 40, 5},
      {"top-down, cut in its second row", 8, -4, 24, 40, 5},
      {"the last stored row without its padding", 7, 4, 24, 93, 0},
      // Stored rows of 24 bytes: row 0 cut after 23 (a read), rows 1 to 3
      // beyond the data.
      {"bottom-up, cut inside its first stored row", 8, 4, 24, 23, 1 + 3 * 2},
      {"top-down, cut inside its first row", 8, -4, 24, 23, 1 + 3 * 2},
      // Row 0 starts at the end of the data (a read).
      {"no data at all", 8, 4, 24, 0, 1 + 3 * 2},
      // Stored rows of 4 bytes, 0 to 30 there; row 31 starts at the end of
      // the data (a read); rows 32 to 999 beyond it.
      {"less than a bit per row", 1, 1000, 1, 124, 1 + 968 * 2},
      // Row 31's one byte of pixels is byte 124.
      {"a bit per row", 1, 1000, 1, 125, 968 * 2},
      // 8-bit rows of 4096 bytes: 2^24 bytes of them read over less than a
      // row; a row more is beyond 256 bytes a byte.
      {"2^24 bytes of rows over less than a row", 4096, 4096, 8, 4095, -1},
      {"a row beyond 2^24 bytes over less than a row", 4096, 4097, 8, 4095, 0,
       RstBMPTypes::kBadSize},
      // 24-bit rows of 90000 bytes: 200 of them are within 256 bytes a byte
      // of 89999 bytes, which hold less than a row.
      {"beyond 2^24 bytes over a byte short of a row", 30000, 200, 24, 89999, 0,
       RST_STATUS_BAD_DATA},
      {"beyond 2^24 bytes over one row", 30000, 200, 24, 90000, -1},
      {"65535 x 65535 over 48 bytes", 65535, 65535, 8, 48, 0, RstBMPTypes::kBadSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bmp b;
    b.width = c.width, b.height = c.height, b.bits = c.bits;
    if (c.bits == 1) b.palette = {{0, 0, 0}, {255, 255, 255}}, b.colors_used = 2;
    if (c.bits == 8) b.palette = grey_palette(256), b.colors_used = 256;
    const uint32_t stride = (uint32_t(c.bits) * uint32_t(c.width) + 31) / 32 * 4;
    const uint32_t rows = uint32_t(std::abs(c.height));
    Bytes whole(std::min(size_t{stride} * rows, c.bytes));
    for (size_t i = 0; i < whole.size(); ++i) whole[i] = uint8_t(i * 5 + 1);
    b.data = Bytes(whole.begin(), whole.begin() + long(c.bytes));
    const Bytes file = b.encode();
    ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
    RstTestReportScope reports;
    Reader reader(RstReadBMP::create(&storage, nullptr, true));
    if (c.refused != kMade) {
      EXPECT_FALSE(reader);
      EXPECT_TRUE(reports.has_error(
          c.refused, c.refused == RST_STATUS_BAD_DATA ? "RstReadCode::create()" : "RstReadBMP"));
      continue;
    }
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reports.errors().empty());
    if (c.warnings == -1) {
      EXPECT_EQ(RstHeader(*reader).height, rows);
      continue;
    }
    const Rows got = rst_test_read_all(reader.get());
    ASSERT_EQ(got.size(), rows);
    // 24-bit rows as stored, cut where the data ends, in image order.
    const uint32_t line = (uint32_t(c.bits) * uint32_t(c.width) + 7) / 8;
    for (uint32_t y = 0; y < rows && c.bits == 24; ++y) {
      const size_t stored = c.height > 0 ? rows - 1 - y : y;
      Bytes want(line, 0);
      for (uint32_t x = 0; x < line && stored * stride + x < c.bytes; ++x) {
        want[x] = whole[stored * stride + x];
      }
      for (uint32_t x = 0; x < line; x += 3) std::swap(want[x], want[x + 2]);
      EXPECT_EQ(got[y], want) << y;
    }
    int warnings = 0;
    for (const auto& m : reports.messages()) {
      EXPECT_EQ(m.code, 3) << m.text;
      ++warnings;
    }
    EXPECT_EQ(warnings, c.warnings);
  }
}

}  // namespace
