// The PNG reader: files made by netpbm's pamtopng and ImageMagick read back
// equal to netpbm's pngtopam; files built here for the failure paths (a row
// that does not decode, a file cut short, sizes beyond the limits, chunks
// libpng warns about).
#include "raster/readers/RstReadPNG.h"

#include <gtest/gtest.h>
#include <zlib.h>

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

// Appends the value high byte first, as PNG stores its integers: 100000 (0x000186A0) becomes 00 01
// 86 A0.
void put32(Bytes& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// The length field counts the data alone, while the CRC covers the type and the data. That is why
// both are gathered in `body` first. `type` must have at least four characters.
void chunk(Bytes& out, const char* type, const Bytes& data) {
  put32(out, static_cast<uint32_t>(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  put32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// A PNG of 8-bit grey rows (each row starts with its filter byte), with extra
// chunks before the image data.
Bytes build_png(uint32_t width, uint32_t height, const Bytes& filtered,
                const std::vector<std::pair<const char*, Bytes>>& extra = {},
                uint8_t interlace = 0) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  put32(ihdr, width);
  put32(ihdr, height);
  // Bit depth 8, colour type 0 (grey), then the compression and filter methods, both 0, and the
  // interlace method.
  ihdr.insert(ihdr.end(), {8, 0, 0, 0, interlace});
  chunk(out, "IHDR", ihdr);
  // Placed between IHDR and IDAT, where colour chunks such as sRGB and gAMA have to stand.
  for (const auto& [type, data] : extra) chunk(out, type, data);
  // The sizes in IHDR are not checked against `filtered`, which lets tests claim huge images with
  // a few bytes of data.
  uLongf size = compressBound(static_cast<uLong>(filtered.size()));
  Bytes z(size);
  // `size` goes in as the buffer's capacity and comes out as the compressed length, to which the
  // buffer is then cut. EXPECT is used because ASSERT cannot return from a function with a result.
  EXPECT_EQ(compress(z.data(), &size, filtered.data(), static_cast<uLong>(filtered.size())), Z_OK);
  z.resize(size);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", {});
  return out;
}

// Grey rows 0..height-1, row y all y * 10, filter 0; row `bad` gets filter 7.
Bytes grey_rows(uint32_t width, uint32_t height, int bad = -1) {
  Bytes out;
  for (uint32_t y = 0; y < height; ++y) {
    // PNG defines filters 0 to 4, so 7 makes libpng fail on exactly this row. The default of -1
    // matches no row.
    out.push_back(int(y) == bad ? 7 : 0);
    out.insert(out.end(), width, static_cast<uint8_t>(y * 10));
  }
  return out;
}

struct ReadResult {
  Reader reader;
  std::vector<Bytes> rows;
};

// Rows of an image as 8-bit samples: maxval scaled to 255, bilevel as 0 and
// 255, grey widened to three samples when `rgb`.
std::vector<Bytes> samples(const RstTestPnm& pnm, bool rgb) {
  std::vector<Bytes> rows;
  for (uint32_t y = 0; y < pnm.height; ++y) {
    Bytes row;
    for (uint32_t x = 0; x < pnm.width; ++x) {
      for (uint32_t c = 0; c < (rgb ? 3u : pnm.depth); ++c) {
        // A source with one sample per pixel gives that sample for each c, which is how grey is
        // widened to three equal samples.
        const uint32_t i = x * pnm.depth + (pnm.depth == 1 ? 0 : c);
        uint32_t v = pnm.sample(i, y);
        if (pnm.format == RstTestPnm::Format::kPbm) {
          // In a PBM a set bit is black, the reverse of 8-bit grey.
          v = v ? 0 : 255;
        } else if (pnm.maxval > 255) {
          // Keeps the high byte, as png_set_strip_16 does in the reader: 0x12FF gives 0x12, with
          // no rounding.
          v >>= 8;
        } else {
          // Matches libpng's expansion of small depths: with maxval 3 a 2 becomes 170, and with
          // maxval 15 a 7 becomes 119.
          v = v * 255 / pnm.maxval;
        }
        row.push_back(uint8_t(v));
      }
    }
    rows.push_back(row);
  }
  return rows;
}

// Every row of a reader as 8-bit samples, palette indices looked up.
std::vector<Bytes> our_rows(RstRead* reader, std::string* error) {
  // The colormap decides how the rows are read: with one, each byte of a row is an index; without
  // one, the samples come out through RstTestPnm. If that conversion fails, the result is empty
  // and `error` should tell the caller why.
  const RstHeader header(*reader);
  std::vector<Bytes> rows;
  if (header.colormap) {
    for (const Bytes& line : rst_test_read_all(reader)) {
      Bytes row;
      for (uint8_t i : line) {
        for (uint32_t s = 0; s < 3; ++s) row.push_back(uint8_t(header.colormap->value(i, s)));
      }
      rows.push_back(row);
    }
    return rows;
  }
  const auto pnm = RstTestPnm::from_node(reader, error);
  if (!pnm) return rows;
  return samples(*pnm, false);
}

// One image to generate, the tool command that turns it into a PNG, and the IHDR fields that
// command is expected to write.
struct ToolCase {
  const char* name;
  // PNM written by the test: 'b' PBM; 'g' PGM; 'c' PPM; 'a' grey with alpha;
  // 'A' RGB with alpha; 'p' PPM of `colours` colours.
  char kind;
  uint32_t maxval;
  uint32_t colours;
  const char* command;  // %I the PNM, %O the PNG
  int bit_depth;        // of the PNG made, as IHDR tells
  int color_type;
  int interlace;
  uint32_t background = 0;  // 0xRRGGBB of the bKGD chunk the command writes
};

class PngFromTools : public ::testing::TestWithParam<ToolCase> {};

RstTestPnm make_pnm(const ToolCase& c, uint32_t w, uint32_t h) {
  // Seeded from the case alone, so two calls with the same arguments give the same image. The test
  // relies on this when it saves one copy and later composes the expected pixels from another.
  std::mt19937 rng(c.kind * 31 + c.maxval + c.colours);
  if (c.kind == 'b') {
    std::vector<Bytes> rows(h, Bytes((w + 7) / 8));
    for (auto& row : rows) {
      for (auto& b : row) b = uint8_t(rng());
      row.back() &= uint8_t(0xFF00 >> (w % 8));
    }
    return RstTestPnm::pbm(w, rows);
  }
  const uint32_t depth = c.kind == 'g' ? 1 : c.kind == 'a' ? 2 : c.kind == 'A' ? 4 : 3;
  const uint32_t bytes = c.maxval > 255 ? 2 : 1;
  std::vector<Bytes> rows(h, Bytes(w * depth * bytes));
  std::vector<uint32_t> palette(c.colours);
  for (auto& p : palette) p = rng();
  for (auto& row : rows) {
    for (uint32_t x = 0; x < w; ++x) {
      // One colour is drawn per pixel and its samples are taken from it byte by byte, so the image
      // holds no more than `colours` distinct colours. With 0 colours the modulo is not evaluated
      // and samples are drawn independently.
      const uint32_t colour = c.colours ? palette[rng() % c.colours] : 0;
      for (uint32_t s = 0; s < depth; ++s) {
        uint32_t v = c.colours ? (colour >> (8 * s)) & 0xFF : rng() % (c.maxval + 1);
        // Alpha: fully clear, fully opaque and between.
        if ((c.kind == 'a' || c.kind == 'A') && s == depth - 1) {
          const uint32_t between = static_cast<uint32_t>(rng() % (c.maxval + 1));
          // Columns 0, 3, 6 and so on are fully clear, columns 1, 4, 7 fully opaque, and the rest
          // get a random alpha.
          v = x % 3 == 0 ? 0 : x % 3 == 1 ? c.maxval : between;
        }
        // PNM stores samples with a maxval above 255 as two bytes, high byte first.
        if (bytes == 2) {
          row[(x * depth + s) * 2] = uint8_t(v >> 8);
          row[(x * depth + s) * 2 + 1] = uint8_t(v);
        } else {
          row[x * depth + s] = uint8_t(v);
        }
      }
    }
  }
  if (c.kind == 'g') return RstTestPnm::pgm(w, rows, c.maxval);
  if (c.kind == 'a') return RstTestPnm::pam(w, 2, "GRAYSCALE_ALPHA", rows, c.maxval);
  if (c.kind == 'A') return RstTestPnm::pam(w, 4, "RGB_ALPHA", rows, c.maxval);
  return RstTestPnm::ppm(w, rows, c.maxval);
}

// An 8-bit RGB-with-alpha image composed on a background colour 0xRRGGBB.
std::vector<Bytes> composed(const RstTestPnm& rgba, uint32_t background) {
  std::vector<Bytes> rows;
  for (uint32_t y = 0; y < rgba.height; ++y) {
    Bytes row;
    for (uint32_t x = 0; x < rgba.width; ++x) {
      const uint32_t a = rgba.sample(x * 4 + 3, y);
      for (uint32_t s = 0; s < 3; ++s) {
        // Takes red, green and blue in turn: 0x2080C0 gives 0x20, 0x80 and 0xC0.
        const uint32_t bg = (background >> (16 - 8 * s)) & 0xFF;
        // Weighted mean with rounding. Sample 200 with alpha 128 over 32 gives (25600 + 4064 +
        // 127) / 255 = 116; with alpha 0 the background comes out exactly.
        row.push_back(uint8_t((rgba.sample(x * 4 + s, y) * a + bg * (255 - a) + 127) / 255));
      }
    }
    rows.push_back(row);
  }
  return rows;
}

// Both placeholders must be present, and only the first of each is replaced. The paths are quoted
// for the shell.
std::string substitute(std::string text, const std::string& in, const std::string& out) {
  text.replace(text.find("%I"), 2, "'" + in + "'");
  text.replace(text.find("%O"), 2, "'" + out + "'");
  return text;
}

// Takes one generated image through an external tool to a PNG, decodes it both with pngtopam and
// with the reader, and compares sample by sample. The tools must be installed, since a failing
// command fails the test.
TEST_P(PngFromTools, EqualsPngtopam) {
  const ToolCase& c = GetParam();
  RstTestReportScope reports;
  RstTestTempDir dir;
  const uint32_t w = 29, h = 11;
  ASSERT_TRUE(make_pnm(c, w, h).save(dir.path("in.pam")));
  const std::string png = dir.path("in.png");
  std::string cmd = substitute(c.command, dir.path("in.pam"), png) + " 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const Bytes file = RstTestTempDir::read_file(png);
  // The signature takes 8 bytes and the IHDR chunk 25, so a longer file has all the header bytes
  // looked at below.
  ASSERT_GT(file.size(), 33u);
  // IHDR data starts at byte 16 with width and height, which puts bit depth at 24, colour type at
  // 25 and interlace at 28. Checking them shows that the tool wrote the format this case is meant
  // to cover, not a smaller one it found sufficient.
  ASSERT_EQ(file[24], c.bit_depth);
  ASSERT_EQ(file[25], c.color_type);
  ASSERT_EQ(file[28], c.interlace);
  const bool alpha = c.kind == 'a' || c.kind == 'A';
  const RstTestPnm source = make_pnm(c, w, h);
  cmd = std::string("pngtopam ") + (alpha ? "-mix " : "") + "'" + png + "' > '" +
        dir.path("out.pam") + "' 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const auto oracle = RstTestPnm::load(dir.path("out.pam"));
  ASSERT_TRUE(oracle);

  ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
  Reader reader(RstReadPNG::create(&storage, nullptr));
  ASSERT_NE(reader, nullptr);
  std::string error;
  const std::vector<Bytes> ours = our_rows(reader.get(), &error);
  ASSERT_EQ(ours.size(), h) << error;
  // The reader's row size tells whether it gave three samples per pixel; a grey picture from
  // pngtopam is then widened to match. Reading ours[0] relies on the row count asserted just
  // before.
  std::vector<Bytes> expected = samples(*oracle, ours[0].size() == size_t(w) * 3);
  if (c.background) {
    // pngtopam -mix does not compose on the bKGD colour (it gives other
    // values for fully transparent pixels): the expected pixels are
    // composed here from the source image.
    expected = composed(source, c.background);
  }
  ASSERT_EQ(expected.size(), h);
  for (uint32_t y = 0; y < h; ++y) {
    ASSERT_EQ(ours[y].size(), expected[y].size());
    for (size_t i = 0; i < ours[y].size(); ++i) {
      const int d = int(ours[y][i]) - int(expected[y][i]);
      // Composing alpha may round differently in the two programs, so one level is allowed there;
      // other images must match exactly.
      ASSERT_LE(std::abs(d), alpha ? 1 : 0) << "row " << y << " sample " << i;
    }
  }
  EXPECT_TRUE(reports.errors().empty());
}

constexpr const char* kPamtopng = "pamtopng %I > %O";
constexpr const char* kPalette = "convert-im6.q16 %I -define png:bit-depth=%D PNG8:%O";

std::string palette_command(int depth) {
  std::string text = kPalette;
  text.replace(text.find("%D"), 2, std::to_string(depth));
  return text;
}

// ToolCase keeps bare pointers into these strings, so they have to outlive the tests; temporaries
// would leave the pointers dangling.
const std::string kPalette1 = palette_command(1), kPalette2 = palette_command(2),
                  kPalette4 = palette_command(4), kPalette8 = palette_command(8);

// The palette cases reach both branches of our_rows(): depths 1 and 8 arrive as indices with a
// colormap, while 2 and 4 arrive already expanded to RGB. The last two cases go through the reader
// that decodes the whole image at once.
INSTANTIATE_TEST_SUITE_P(
    Table, PngFromTools,
    ::testing::Values(
        ToolCase{"grey1", 'b', 1, 0, kPamtopng, 1, 0, 0},
        ToolCase{"grey2", 'g', 3, 0, kPamtopng, 2, 0, 0},
        ToolCase{"grey4", 'g', 15, 0, kPamtopng, 4, 0, 0},
        ToolCase{"grey8", 'g', 255, 0, kPamtopng, 8, 0, 0},
        ToolCase{"grey16", 'g', 65535, 0, kPamtopng, 16, 0, 0},
        ToolCase{"rgb8", 'c', 255, 0, kPamtopng, 8, 2, 0},
        ToolCase{"rgb16", 'c', 65535, 0, kPamtopng, 16, 2, 0},
        ToolCase{"rgb8_imagemagick", 'c', 255, 0, "convert-im6.q16 %I PNG24:%O", 8, 2, 0},
        ToolCase{"palette1", 'p', 255, 2, kPalette1.c_str(), 1, 3, 0},
        ToolCase{"palette2", 'p', 255, 4, kPalette2.c_str(), 2, 3, 0},
        ToolCase{"palette4", 'p', 255, 16, kPalette4.c_str(), 4, 3, 0},
        ToolCase{"palette8", 'p', 255, 100, kPalette8.c_str(), 8, 3, 0},
        ToolCase{"grey_alpha", 'a', 255, 0, kPamtopng, 8, 4, 0},
        ToolCase{"rgba", 'A', 255, 0, kPamtopng, 8, 6, 0},
        ToolCase{"rgba16", 'A', 65535, 0, kPamtopng, 16, 6, 0},
        ToolCase{"rgba_bkgd", 'A', 255, 0, "pamtopng -background=rgb:20/80/c0 %I > %O", 8, 6, 0,
                 0x2080C0},
        ToolCase{"rgb_interlaced", 'c', 255, 0, "pamtopng -interlace %I > %O", 8, 2, 1},
        ToolCase{"palette_interlaced", 'p', 255, 16,
                 "convert-im6.q16 %I -interlace PNG -define png:bit-depth=4 PNG8:%O", 4, 3, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PngRead, ResetGivesTheSameRows) {
  const Bytes file = build_png(5, 6, grey_rows(5, 6));
  RstTestReportScope reports;
  ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
  Reader reader(RstReadPNG::create(&storage, nullptr));
  ASSERT_NE(reader, nullptr);
  Bytes line(5);
  ASSERT_EQ(reader->read(line.data()), 5u);
  // Resets in the middle of the image; the later resets come after the last row, so both states of
  // libpng are left behind and rebuilt.
  reader->reset();
  const auto first = rst_test_read_all(reader.get());
  ASSERT_EQ(first.size(), 6u);
  EXPECT_EQ(first[3], Bytes(5, 30));
  reader->reset();
  // Skipping must land on the same row as reading: after two skipped rows, the rest equals the
  // first pass from row 2 on.
  EXPECT_EQ(reader->skip(2), 2u);
  EXPECT_EQ(rst_test_read_all(reader.get()), std::vector<Bytes>(first.begin() + 2, first.end()));
  reader->reset();
  EXPECT_EQ(rst_test_read_all(reader.get()), first);
  EXPECT_TRUE(reports.errors().empty());
}

// Row 3 has the undefined filter, so rows 0 to 2 are delivered and the next read fails. One more
// read afterwards must return 0 without adding a second report.
TEST(PngRead, ABadRowIsReportedOnceAndEndsTheImage) {
  const Bytes file = build_png(8, 6, grey_rows(8, 6, 3));
  RstTestReportScope reports;
  ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
  Reader reader(RstReadPNG::create(&storage, nullptr));
  ASSERT_NE(reader, nullptr);
  const auto rows = rst_test_read_all(reader.get());
  EXPECT_EQ(rows.size(), 3u);
  Bytes line(8);
  EXPECT_EQ(reader->read(line.data()), 0u);
  ASSERT_EQ(reports.errors().size(), 1u);
  EXPECT_EQ(reports.errors()[0].code, -4);
}

TEST(PngRead, ABadRowFailsAnInterlacedImage) {
  // An interlaced 1 x 1 image is one pass of one row.
  const Bytes file = build_png(1, 1, Bytes{9, 50}, {}, 1);
  RstTestReportScope reports;
  ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
  Reader reader(RstReadPNG::create(&storage, nullptr));
  // This reader decodes during creation, so the bad row leaves no reader at all, where the
  // row-by-row reader would still open.
  EXPECT_EQ(reader, nullptr);
  EXPECT_EQ(reports.last_error(), -4);
  // The same file with a valid filter byte opens, which shows that the filter alone caused the
  // failure above.
  const Bytes good = build_png(1, 1, Bytes{0, 50}, {}, 1);
  ByteArrayInputStorage good_storage(good.data(), int64_t(good.size()));
  Reader good_reader(RstReadPNG::create(&good_storage, nullptr));
  ASSERT_NE(good_reader, nullptr);
  EXPECT_EQ(rst_test_read_all(good_reader.get()), (std::vector<Bytes>{{50}}));
}

TEST(PngRead, WarningsDoNotStopTheFile) {
  // An sRGB chunk with an unknown rendering intent, and a gAMA chunk that
  // contradicts it: libpng warns about both.
  const Bytes file =
      build_png(4, 2, grey_rows(4, 2), {{"sRGB", {9}}, {"gAMA", {0, 1, 0x86, 0xA0}}});
  RstTestReportScope reports;
  ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
  Reader reader(RstReadPNG::create(&storage, nullptr));
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(rst_test_read_all(reader.get()).size(), 2u);
  EXPECT_TRUE(reports.errors().empty());
  bool warned = false;
  // The warning has to appear among the messages, while the list of errors stays empty.
  for (const auto& m : reports.messages()) warned |= m.code == RstPNGTypes::kWarning;
  EXPECT_TRUE(warned);
}

// Sizes to claim in IHDR, and the error code that must turn up among the reports.
struct SizeCase {
  const char* name;
  uint32_t width;
  uint32_t height;
  uint8_t interlace;
  int code;
};

class PngSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PngSizes, OversizedFilesGiveACode) {
  const SizeCase& c = GetParam();
  // The image data is just two rows of four pixels in every case; only the header claims more.
  const Bytes file = build_png(c.width, c.height, grey_rows(4, 2), {}, c.interlace);
  RstTestReportScope reports;
  ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
  Reader reader(RstReadPNG::create(&storage, nullptr));
  if (reader) rst_test_read_all(reader.get(), 4);
  EXPECT_EQ(reader, nullptr);
  bool found = false;
  // Any report may carry the code, because create() adds one of its own when the probe yields no
  // header.
  for (const auto& e : reports.errors()) found |= e.code == c.code;
  EXPECT_TRUE(found);
}

// The first two exceed kMaxDimension and are stopped while the header is read. The other two have
// accepted dimensions and are stopped in initiate(): one by kMaxImageBytes, the other by the bound
// taken from the file's size.
INSTANTIATE_TEST_SUITE_P(
    Table, PngSizes,
    ::testing::Values(SizeCase{"wider_than_limit", 2000000, 1, 0, -13},
                      SizeCase{"taller_than_limit", 1, 2000000, 0, -13},
                      SizeCase{"interlaced_whole_image", 1000000, 1000000, 1, -13},
                      SizeCase{"interlaced_beyond_file", 30000, 30000, 1, -13}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PngRead, TruncatedFilesGiveACode) {
  for (uint8_t interlace : {0, 1}) {
    const Bytes full = build_png(16, 12, grey_rows(16, 12), {}, interlace);
    // Tries each shorter length from the empty file up. The last 12 bytes are the empty IEND
    // chunk, which the rows do not need, so cuts inside it are left out.
    for (size_t size = 0; size < full.size() - 12; ++size) {
      SCOPED_TRACE(size);
      RstTestReportScope reports;
      ByteArrayInputStorage storage(full.data(), int64_t(size));
      Reader reader(RstReadPNG::create(&storage, nullptr));
      // A cut in the image data can still leave a reader for the row-by-row case, which must then
      // stop before the twelfth row.
      if (reader) {
        const auto rows = rst_test_read_all(reader.get());
        EXPECT_LT(rows.size(), 12u);
      }
      EXPECT_NE(reports.last_error(), 1);
    }
  }
}

TEST(PngFactory, FindsAPngInMemoryAndDeclinesOthersSilently) {
  rst_register_formats();
  const Bytes file = build_png(3, 2, grey_rows(3, 2));
  {
    RstTestReportScope reports;
    ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
    Reader reader(RstReadRaster::create(&storage, 1));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(rst_test_read_all(reader.get()), (std::vector<Bytes>{{0, 0, 0}, {10, 10, 10}}));
    EXPECT_TRUE(reports.errors().empty());
  }
  // The opening bytes of a JPEG and of a little-endian TIFF. The probe must return null for them
  // without any message, since being another format is no error while a reader is being looked
  // for.
  for (const Bytes& other : {Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0},
                             Bytes{'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0}}) {
    RstTestReportScope reports;
    ByteArrayInputStorage storage(other.data(), int64_t(other.size()));
    EXPECT_EQ(RstReadPNG::private_header(&storage), nullptr);
    EXPECT_TRUE(reports.messages().empty());
  }
}

}  // namespace
