#include "raster/codec/RstGIFDecoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "raster/codec/LiranoStream.h"
#include "raster/codec/RstReadGIFHeader.h"
#include "raster/codec/RstReadRasterTamsel.h"
#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestTempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Rows = std::vector<Bytes>;

struct StreamClose {
  void operator()(LiranoStream* s) const { s->close(s); }
};
struct ObjectDestroy {
  void operator()(TamselObject* o) const { rst_tamsel_destroy(o); }
};

// The pixel reader the image file readers build over the GIF decoder: the
// whole image, lines of palette indices.
class TestGIFNode : public RstReadRasterTamsel {
 public:
  static TestGIFNode* create(InputStorage* storage) {
    RstNodeHolder<TestGIFNode> holder(new (std::nothrow) TestGIFNode(storage));
    return rst_create_end(holder);
  }

 protected:
  explicit TestGIFNode(InputStorage* storage) : RstReadRasterTamsel(storage) {}
  TamselObject* create_decoder() override { return rstCreateGIFDecoder(stream(), 0, 0x7FFFFFFF); }
};

struct Decoded {
  int32_t status = 0;
  TamselImageHeader header{};
  Bytes colormap;
  Rows rows;  // palette indices
  std::vector<int32_t> results;
};

Decoded decode(const Bytes& file, int32_t first = 0, int32_t count = 0x7FFFFFFF) {
  ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
  std::unique_ptr<LiranoStream, StreamClose> s(rstCreateStreamByLiranoInputStorage(&storage));
  std::unique_ptr<TamselObject, ObjectDestroy> d(rstCreateGIFDecoder(s.get(), first, count));
  Decoded out;
  out.status = d->status;
  if (d->status <= 0) return out;
  EXPECT_EQ(d->header(d.get(), &out.header), 1);
  if (out.header.colormap) {
    out.colormap.assign(out.header.colormap, out.header.colormap + kTamselColormapBytes);
  }
  for (uint32_t y = 0; y < out.header.height; ++y) {
    Bytes line(out.header.width + 8, 0xEE);
    out.results.push_back(d->line(d.get(), line.data()));
    for (size_t k = out.header.width; k < line.size(); ++k) EXPECT_EQ(line[k], 0xEE);
    line.resize(out.header.width);
    out.rows.push_back(line);
  }
  return out;
}

// RGB rows of the indices through the decoder's colour table.
Rows to_rgb(const Decoded& d) {
  Rows rgb;
  for (const Bytes& row : d.rows) {
    Bytes out;
    for (uint8_t i : row) {
      out.push_back(d.colormap[i]);
      out.push_back(d.colormap[256 + i]);
      out.push_back(d.colormap[512 + i]);
    }
    rgb.push_back(out);
  }
  return rgb;
}

// RGB rows of giftopnm's output (a PBM is 1 = black).
Rows oracle_rgb(const std::string& gif, const RstTestTempDir& dir) {
  const std::string out = dir.path("oracle.pnm");
  const std::string cmd = "giftopnm " + gif + " > " + out + " 2>/dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const auto pnm = RstTestPnm::load(out);
  EXPECT_TRUE(pnm.has_value());
  if (!pnm) return {};
  Rows rgb;
  for (uint32_t y = 0; y < pnm->height; ++y) {
    Bytes row;
    for (uint32_t x = 0; x < pnm->width; ++x) {
      for (uint32_t c = 0; c < 3; ++c) {
        if (pnm->format == RstTestPnm::Format::kPbm) {
          row.push_back(pnm->sample(x, y) ? 0 : 255);
        } else if (pnm->depth == 1) {
          row.push_back(uint8_t(pnm->sample(x, y)));
        } else {
          row.push_back(uint8_t(pnm->sample(x * 3 + c, y)));
        }
      }
    }
    rgb.push_back(row);
  }
  return rgb;
}

// A picture of `colors` colours (at most 256) in a seeded pattern.
RstTestPnm picture(uint32_t width, uint32_t height, uint32_t colors, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::array<uint8_t, 3>> palette;
  for (uint32_t i = 0; i < colors; ++i) {
    palette.push_back({uint8_t(i * 37 + 11), uint8_t(255 - i * 13), uint8_t(i * 101 + 7)});
  }
  if (colors == 2) palette = {{{0, 0, 0}}, {{255, 255, 255}}};
  Rows rows;
  for (uint32_t y = 0; y < height; ++y) {
    Bytes row;
    uint32_t index = rng() % colors;
    for (uint32_t x = 0; x < width; ++x) {
      if (rng() % 5 == 0) index = rng() % colors;
      row.insert(row.end(), palette[index].begin(), palette[index].end());
    }
    rows.push_back(row);
  }
  return RstTestPnm::ppm(width, rows);
}

// The global table of a tool-made file moved into the image descriptor as a
// local table, the screen left without one.
Bytes with_local_table(const Bytes& gif) {
  EXPECT_TRUE(gif[10] & 0x80);
  const size_t table = size_t(3) << ((gif[10] & 7) + 1);
  const Bytes colours(gif.begin() + 13, gif.begin() + 13 + long(table));
  Bytes out(gif.begin(), gif.begin() + 13);
  out[10] = uint8_t(out[10] & 0x70);
  size_t at = 13 + table;
  // Copy the extensions up to the image descriptor.
  while (gif[at] == 0x21) {
    size_t end = at + 2;
    while (gif[end] != 0) end += gif[end] + 1;
    out.insert(out.end(), gif.begin() + long(at), gif.begin() + long(end + 1));
    at = end + 1;
  }
  EXPECT_EQ(gif[at], 0x2C);
  out.insert(out.end(), gif.begin() + long(at), gif.begin() + long(at + 10));
  out.back() = uint8_t((gif[at + 9] & 0x40) | 0x80 | (gif[10] & 7));
  out.insert(out.end(), colours.begin(), colours.end());
  out.insert(out.end(), gif.begin() + long(at + 10), gif.end());
  return out;
}

// A two-colour file with its two table entries swapped: the same indices now
// stand for the other colour, so the table starts with white.
Bytes white_first(const Bytes& gif) {
  Bytes out = gif;
  EXPECT_EQ(out[10] & 0x87, 0x80);
  for (int c = 0; c < 3; ++c) std::swap(out[13 + c], out[16 + c]);
  return out;
}

struct ToolCase {
  const char* name;
  uint32_t width, height, colors;
  const char* command;  // %i input PPM, %o output GIF
  std::function<Bytes(const Bytes&)> transform;
  uint32_t format;  // of RstReadGIFHeader's description
};

std::string expand(std::string cmd, const std::string& in, const std::string& out) {
  cmd.replace(cmd.find("%i"), 2, in);
  cmd.replace(cmd.find("%o"), 2, out);
  return cmd;
}

TEST(RstGIFDecoder, ToolMadeFilesDecodeToTheOraclesPixels) {
  RstTestTempDir dir;
  const std::function<Bytes(const Bytes&)> same = [](const Bytes& b) { return b; };
  const ToolCase cases[] = {
      {"ppmtogif 87a", 37, 23, 200, "ppmtogif %i > %o", same, kGIFFormatIndexed},
      {"ppmtogif interlaced", 37, 23, 50, "ppmtogif -interlace %i > %o", same, kGIFFormatIndexed},
      {"ppmtogif comment 89a", 16, 9, 16, "ppmtogif -comment note %i > %o", same,
       kGIFFormatIndexed},
      {"interlaced, 5 rows", 7, 5, 8, "ppmtogif -interlace %i > %o", same, kGIFFormatIndexed},
      {"convert 87a interlaced", 41, 30, 100, "convert-im6.q16 %i -interlace GIF GIF87:%o", same,
       kGIFFormatIndexed},
      {"convert graphic control", 41, 30, 100, "convert-im6.q16 %i -delay 10 %o", same,
       kGIFFormatIndexed},
      {"local colour table", 30, 20, 60, "ppmtogif %i > %o", with_local_table, kGIFFormatIndexed},
      {"local table, interlaced", 30, 20, 60, "ppmtogif -interlace %i > %o", with_local_table,
       kGIFFormatIndexed},
      {"two colours, black first", 50, 12, 2, "ppmtogif %i > %o", same, kGIFFormatTwoColorGray},
      {"two colours, white first", 50, 12, 2, "ppmtogif %i > %o", white_first,
       kGIFFormatTwoColorGrayReverse},
      {"width 1", 1, 40, 4, "ppmtogif %i > %o", same, kGIFFormatIndexed},
      {"width 40000", 40000, 3, 256, "ppmtogif %i > %o", same, kGIFFormatIndexed},
      {"width 40000 interlaced", 40000, 9, 3, "ppmtogif -interlace %i > %o", same,
       kGIFFormatIndexed},
  };
  for (const ToolCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = dir.path("in.ppm");
    const std::string made = dir.path("made.gif");
    ASSERT_TRUE(picture(c.width, c.height, c.colors, c.width * 7 + c.height).save(in));
    const std::string cmd = expand(c.command, in, made) + " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const Bytes file = c.transform(RstTestTempDir::read_file(made));
    const std::string gif = dir.write_file("case.gif", file);
    const Decoded d = decode(file);
    ASSERT_EQ(d.status, 1);
    EXPECT_EQ(d.header.width, c.width);
    EXPECT_EQ(d.header.height, c.height);
    EXPECT_EQ(d.header.format, kGIFFormatIndexed);
    for (int32_t r : d.results) EXPECT_EQ(r, 1);
    EXPECT_EQ(to_rgb(d), oracle_rgb(gif, dir));

    ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
    const RstReadGIFHeader header(&storage);
    ASSERT_EQ(header.status(), 1);
    const RstHeader& h = header.header();
    EXPECT_EQ(h.width, c.width);
    EXPECT_EQ(h.height, c.height);
    EXPECT_EQ(h.encode_type, RstEncodeType::kGIFLZW);
    EXPECT_EQ(h.samples_per_pixel, 1u);
    ASSERT_TRUE(h.colormap);
    if (c.format == kGIFFormatIndexed) {
      EXPECT_EQ(h.bits_per_sample, 8u);
      EXPECT_EQ(h.color_type, RstColorType::rgb());
    } else {
      EXPECT_EQ(h.bits_per_sample, 1u);
      EXPECT_EQ(h.color_type, c.format == kGIFFormatTwoColorGray ? RstColorType::gray()
                                                                 : RstColorType::gray_reverse());
    }
    std::unique_ptr<RstGIFInfo, decltype(&std::free)> info(nullptr, &std::free);
    {
      std::unique_ptr<LiranoStream, StreamClose> s(rstCreateStreamByLiranoInputStorage(&storage));
      info.reset(rstGetGIFInfo(s.get()));
    }
    ASSERT_TRUE(info);
    EXPECT_EQ(info->format, c.format);
    EXPECT_EQ(info->input_coding, 0x800u);
    EXPECT_EQ(info->lzw_variant, 7);
    EXPECT_EQ(storage.tell(), 0);

    // The node hands out the same indices as 8-bit lines with the map.
    std::unique_ptr<RstRead, RstEnd> node(TestGIFNode::create(&storage));
    ASSERT_NE(node, nullptr);
    RstHeader nh(*node);
    EXPECT_EQ(nh.bits_per_sample, 8u);
    EXPECT_EQ(nh.color_type, RstColorType::rgb());
    EXPECT_EQ(rst_test_read_all(node.get()), d.rows);
  }
}

// A small file of ppmtogif; every line of the picture is distinct.
Bytes small_gif(const RstTestTempDir& dir, bool interlace) {
  const std::string in = dir.path("small.ppm");
  const std::string out = dir.path("small.gif");
  EXPECT_TRUE(picture(23, 11, 30, 5).save(in));
  const std::string cmd = std::string("ppmtogif ") + (interlace ? "-interlace " : "") + in + " > " +
                          out + " 2>/dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return RstTestTempDir::read_file(out);
}

// A file of ppmtogif whose lines are all distinct.
Bytes gif_of(const RstTestTempDir& dir, uint32_t width, uint32_t height, bool interlace) {
  const std::string in = dir.path("cut.ppm");
  const std::string out = dir.path("cut.gif");
  EXPECT_TRUE(picture(width, height, 200, width + height).save(in));
  const std::string cmd = std::string("ppmtogif ") + (interlace ? "-interlace " : "") + in + " > " +
                          out + " 2>/dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return RstTestTempDir::read_file(out);
}

// A GIF of 20 lines whose coded data breaks off in line 10: lines 1 to 9
// are decoded; reads 10 to 20 each return the line size and report 4; read
// 21 returns 0.
TEST(RstGIFDecoder, DataBrokenOffInLineTenKeepsTheHeightWithWarnings) {
  RstTestTempDir dir;
  const Bytes file = gif_of(dir, 16, 20, false);
  const Decoded whole = decode(file);
  ASSERT_EQ(whole.status, 1);
  ASSERT_EQ(whole.rows.size(), 20u);
  // The longest cut whose decoder fails in line 10.
  size_t cut = file.size();
  Decoded part;
  do {
    ASSERT_GT(cut, 0u);
    --cut;
    part = decode(Bytes(file.begin(), file.begin() + long(cut)));
  } while (part.status != 1 || part.results[9] != -3);
  for (size_t y = 0; y < 9; ++y) EXPECT_EQ(part.results[y], 1) << y;

  const Bytes data(file.begin(), file.begin() + long(cut));
  ByteArrayInputStorage storage(data.data(), int64_t(data.size()));
  RstTestReportScope reports;
  std::unique_ptr<RstRead, RstEnd> node(TestGIFNode::create(&storage));
  ASSERT_NE(node, nullptr);
  Bytes line(16);
  for (uint32_t y = 0; y < 9; ++y) {
    ASSERT_EQ(node->read(line.data()), 16u);
    EXPECT_EQ(line, whole.rows[y]) << y;
  }
  EXPECT_TRUE(reports.messages().empty());
  for (uint32_t y = 9; y < 20; ++y) {
    SCOPED_TRACE(y + 1);
    ASSERT_EQ(node->read(line.data()), 16u);
    ASSERT_EQ(reports.messages().size(), y - 8);
    EXPECT_EQ(reports.messages().back().code, 4);
    EXPECT_EQ(reports.messages().back().text, "RstReadTamsel::read()");
  }
  EXPECT_EQ(node->read(line.data()), 0u);
  EXPECT_EQ(reports.messages().size(), 11u);
  EXPECT_TRUE(reports.errors().empty());
}

// Cut at every byte, plain and interlaced: a file cut in its header is
// refused with an error; any other cut keeps the height, its lines exact up
// to the line in which the data broke, and every line from there on
// carries the warning 4 (plain images: as zeros after the broken line).
TEST(RstGIFDecoder, FileCutAtEveryByteKeepsTheHeightWithWarnings) {
  RstTestTempDir dir;
  for (bool interlace : {false, true}) {
    SCOPED_TRACE(interlace);
    const Bytes file = small_gif(dir, interlace);
    const Decoded whole = decode(file);
    ASSERT_EQ(whole.status, 1);
    size_t refused = 0;
    for (size_t cut = 0; cut < file.size(); ++cut) {
      SCOPED_TRACE(cut);
      const Bytes part(file.begin(), file.begin() + long(cut));
      ByteArrayInputStorage storage(part.data(), int64_t(part.size()));
      RstTestReportScope reports;
      std::unique_ptr<RstRead, RstEnd> node(TestGIFNode::create(&storage));
      if (!node) {
        EXPECT_LT(reports.last_error(), 0);  // a reported error
        ++refused;
        continue;
      }
      const Rows rows = rst_test_read_all(node.get());
      ASSERT_EQ(rows.size(), whole.rows.size());
      EXPECT_TRUE(reports.errors().empty());
      size_t warnings = 0;
      for (const auto& m : reports.messages()) {
        EXPECT_EQ(m.code, 4);
        EXPECT_EQ(m.text, "RstReadTamsel::read()");
        ++warnings;
      }
      // Lines that differ from the whole file's always come with a warning,
      // one on each line from the broken one on.
      if (rows != whole.rows) {
        EXPECT_GT(warnings, 0u);
      }
      const size_t broken = rows.size() - warnings;
      if (!interlace) {
        for (size_t y = 0; y < broken; ++y) EXPECT_EQ(rows[y], whole.rows[y]) << y;
        for (size_t y = broken + 1; y < rows.size(); ++y) EXPECT_EQ(rows[y], Bytes(23, 0)) << y;
      }
    }
    // The header, colour table and the first codes are needed at least.
    EXPECT_GT(refused, 0u);
    EXPECT_LT(refused, file.size());
  }
}

// A header stating more lines than its codes hold reads to its stated
// height with warnings; it is refused before a line, with the data's error,
// only when its size is beyond both what its codes could stand for and 2^24
// bytes. Here the small file's codes stand for far less than 2^24 bytes, so
// the bound decides: 256 x 65535 is within it, 257 x 65535 beyond.
TEST(RstGIFDecoder, StatedSizeIsRefusedOnlyBeyondItsCodesAndTheBound) {
  RstTestTempDir dir;
  const Bytes file = small_gif(dir, false);
  // The image descriptor: its width and height follow the separator, left
  // and top.
  size_t at = 0;
  while (file[at] != 0x2C || file[at + 5] != 23) ++at;
  // The minimum code size follows the descriptor (no local table); the
  // codes are read from the byte after it, each at least min + 1 bits wide.
  // After a clear code the i-th code stands for at most i bytes, and no
  // string is longer than the 4096-entry table.
  const uint64_t codes = (file.size() - (at + 11)) * 8 / (file[at + 10] + 1u);
  const uint64_t most = codes < 8192 ? codes * (codes + 1) / 2 : 4096 * codes;
  ASSERT_LT(most, uint64_t{256} * 65535);
  struct Case {
    uint16_t width, height;
    bool made;
  } cases[] = {{23, 11, true},     {23, 12, true},      {23, 65535, true},
               {256, 65535, true}, {257, 65535, false}, {65535, 65535, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    Bytes edited = file;
    edited[at + 5] = uint8_t(c.width & 0xFF);
    edited[at + 6] = uint8_t(c.width >> 8);
    edited[at + 7] = uint8_t(c.height & 0xFF);
    edited[at + 8] = uint8_t(c.height >> 8);
    ByteArrayInputStorage storage(edited.data(), int64_t(edited.size()));
    RstTestReportScope reports;
    std::unique_ptr<RstRead, RstEnd> node(TestGIFNode::create(&storage));
    ASSERT_EQ(node != nullptr, c.made);
    if (!node) {
      EXPECT_TRUE(reports.has_error(-3, "RstReadRasterTamsel::init()"));
      continue;
    }
    EXPECT_EQ(RstHeader(*node).height, c.height);
    if (c.width * uint64_t{c.height} <= 23 * 65535) {
      EXPECT_EQ(rst_test_read_all(node.get()).size(), c.height);
    }
    EXPECT_TRUE(reports.errors().empty());
  }
}

TEST(RstGIFDecoder, WindowsAndInterlacedOrder) {
  RstTestTempDir dir;
  for (bool interlace : {false, true}) {
    SCOPED_TRACE(interlace);
    const Bytes file = small_gif(dir, interlace);
    const Decoded whole = decode(file);
    ASSERT_EQ(whole.status, 1);
    const Decoded plain = decode(small_gif(dir, false));
    EXPECT_EQ(whole.rows, plain.rows);  // delivered top to bottom either way
    const Decoded window = decode(file, 3, 4);
    ASSERT_EQ(window.status, 1);
    EXPECT_EQ(window.rows, Rows(whole.rows.begin() + 3, whole.rows.begin() + 7));
    const Decoded beyond = decode(file, 50, 4);
    ASSERT_EQ(beyond.status, 1);
    EXPECT_EQ(beyond.rows, Rows(whole.rows.end() - 1, whole.rows.end()));
  }
}

TEST(RstGIFDecoder, HeaderRefusals) {
  RstTestTempDir dir;
  const Bytes good = small_gif(dir, false);
  Bytes gif88 = good;
  gif88[4] = '8';
  Bytes bad_block = good;
  bad_block.insert(bad_block.begin() + 13 + 3 * 32, 0x55);
  Bytes no_table = good;
  no_table[10] &= 0x7F;
  no_table.erase(no_table.begin() + 13, no_table.begin() + 13 + 3 * 32);
  // Ends inside an extension: no image descriptor, height 0.
  const Bytes in_extension = {'G', 'I', 'F', '8', '9',  'a',  1,  0,  1,
                              0,   0,   0,   0,   0x21, 0xFE, 10, 'a'};
  Bytes cut_descriptor(good.begin(), good.begin() + 13 + 3 * 32 + 6);
  Bytes bad_code_size = good;
  bad_code_size[13 + 3 * 32 + 10] = 12;
  struct Case {
    const char* name;
    const Bytes* file;
    int32_t decoder, header;
  } cases[] = {
      {"GIF88a", &gif88, -12, -12},
      {"stray block byte", &bad_block, -3, -3},
      {"no colour table", &no_table, -3, -3},
      {"ends inside an extension", &in_extension, -2, -2},
      {"descriptor cut short", &cut_descriptor, -3, -3},
      {"minimum code size 12", &bad_code_size, -3, -3},
  };
  ASSERT_EQ(good[13 + 3 * 32], 0x2C);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode(*c.file).status, c.decoder);
    ByteArrayInputStorage storage(c.file->data(), int64_t(c.file->size()));
    RstTestReportScope reports;
    const RstReadGIFHeader header(&storage);
    EXPECT_EQ(header.status(), c.header);
    EXPECT_TRUE(reports.messages().empty());
    EXPECT_EQ(storage.tell(), 0);
  }
}

TEST(RstReadGIFHeader, DescribesAFileMetAtAnOffsetFromItsOwnBytes) {
  RstTestTempDir dir;
  const Bytes gif = small_gif(dir, false);
  Bytes file(100, 0x42);
  file.insert(file.end(), gif.begin(), gif.end());
  ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
  storage.seek(100);
  const RstReadGIFHeader header(&storage);
  EXPECT_EQ(header.status(), 1);
  EXPECT_EQ(header.header().width, 23u);
  EXPECT_EQ(header.header().height, 11u);
  EXPECT_EQ(storage.tell(), 100);
}

TEST(RstGIFDecoder, HugeInterlacedImageIsRefusedBeforeAllocating) {
  // A 65535 x 65535 interlaced image would need 2 GiB of half-image buffer.
  Bytes file = {'G',  'I',  'F',  '8',  '9',  'a', 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0,
                0,    0,    0,    0,    255,  255, 255,  0x2C, 0,    0,    0,    0,
                0xFF, 0xFF, 0xFF, 0xFF, 0x40, 2,   2,    0x4C, 0x01, 0,    0x3B};
  EXPECT_EQ(decode(file).status, -1);
  // Plain, it needs no buffer; but its few codes cannot stand for 65535
  // lines of 65535 pixels, so the image is refused before a line as bad
  // data, not for memory. A window of its first 2 lines, 131070 bytes, is
  // within the readers' bound and is made.
  file[28] = 0;
  EXPECT_EQ(decode(file).status, -3);
  EXPECT_EQ(decode(file, 0, 2).status, 1);
}

}  // namespace
