// Our MH, MR and MMR code, wrapped in a minimal TIFF, decodes in libtiff's
// tools (tifftopnm, tiffinfo -D) to exactly the source bitmap; PackBits
// likewise through tiffcp.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "raster/codec/RstEncodeMH.h"
#include "raster/codec/RstEncodeMMR.h"
#include "raster/codec/RstEncodeMR.h"
#include "raster/codec/RstPackBits.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestSource.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Rows = std::vector<Bytes>;

class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the X characters in place, so the template has to be a writable array and
    // not a string literal.
    char tmpl[] = "/tmp/ccitt_interop_XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Runs a shell command; returns its exit status and fills `err` with stderr.
int run(const std::string& cmd, const TempDir& dir, std::string* err) {
  const std::string err_file = dir.file("stderr.txt");
  const int rc = std::system((cmd + " 2>'" + err_file + "'").c_str());
  std::ifstream in(err_file);
  std::stringstream ss;
  ss << in.rdbuf();
  *err = ss.str();
  // A command that did not exit by itself, for instance one ended by a signal, gives -1, which no
  // test accepts as success.
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The low byte goes first, as the "II" mark in the header that tiff() writes demands; put32 does
// the same for four bytes, so 0x12345678 is stored as 78 56 34 12.
void put16(Bytes& b, uint16_t v) {
  b.push_back(v & 0xFF);
  b.push_back(v >> 8);
}
void put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}

// A single-strip little-endian TIFF, 1 bit per pixel, 0 = white.
Bytes tiff(uint32_t width, uint32_t height, uint16_t compression, uint32_t t4_options,
           const Bytes& strip) {
  struct Entry {
    uint16_t tag, type;
    uint32_t value;
  };
  // TIFF wants the entries in ascending tag order. The 0 for tag 273, the strip offset, is a
  // placeholder, because the offset depends on how many entries there are in the end.
  std::vector<Entry> e = {
      {256, 4, width},       {257, 4, height}, {258, 3, 1},
      {259, 3, compression}, {262, 3, 0},      {273, 4, 0},
      {277, 3, 1},           {278, 4, height}, {279, 4, static_cast<uint32_t>(strip.size())}};
  // Tags 292 and 293 hold the options of Group 3 and Group 4. Both are greater than 279, so
  // appending them keeps the order.
  if (compression == 3) e.push_back({292, 4, t4_options});
  if (compression == 4) e.push_back({293, 4, 0});
  Bytes b = {'I', 'I', 42, 0};
  put32(b, 8);
  // The strip follows the file header, the entry count, the entries and the next-IFD offset. Nine
  // entries put it at 122 and ten at 134.
  const uint32_t data_offset = 8 + 2 + 12 * static_cast<uint32_t>(e.size()) + 4;
  put16(b, static_cast<uint16_t>(e.size()));
  for (const Entry& x : e) {
    put16(b, x.tag);
    put16(b, x.type);
    // All entries hold a single value, which fits in the entry, so nothing has to be stored
    // between the IFD and the strip.
    put32(b, 1);
    const uint32_t v = x.tag == 273 ? data_offset : x.value;
    // A SHORT is placed at the start of the 4-byte value field, and the other two bytes are filled
    // up with zeros.
    if (x.type == 3) {
      put16(b, static_cast<uint16_t>(v));
      put16(b, 0);
    } else {
      put32(b, v);
    }
  }
  // A next-IFD offset of 0 ends the list of pages.
  put32(b, 0);
  b.insert(b.end(), strip.begin(), strip.end());
  return b;
}

void write_file(const std::string& path, const Bytes& b) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before a
  // tool opens the file.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

// Decodes a TIFF with tifftopnm; the PBM rows, checked by tiffinfo -D too.
Rows decode(const TempDir& dir, const Bytes& file, uint32_t width, uint32_t height) {
  const std::string tif = dir.file("in.tif"), pbm = dir.file("out.pbm");
  write_file(tif, file);
  // tiffinfo -D fails on damaged code where the decoders carry on.
  std::string err;
  // The && makes the exit status cover both tools: tifftopnm runs only if tiffinfo has accepted
  // the code.
  EXPECT_EQ(
      run("tiffinfo -D '" + tif + "' >/dev/null && tifftopnm -quiet '" + tif + "' >'" + pbm + "'",
          dir, &err),
      0)
      << err;
  EXPECT_EQ(err, "");
  std::string error;
  const auto decoded = RstTestPnm::load(pbm, &error);
  EXPECT_TRUE(decoded) << error;
  // The test has already failed at this point; blank rows of the expected shape just let the
  // caller go on without touching the empty result.
  if (!decoded) return Rows(height, Bytes((width + 7) / 8));
  EXPECT_EQ(decoded->format, RstTestPnm::Format::kPbm);
  EXPECT_EQ(decoded->width, width);
  EXPECT_EQ(decoded->height, height);
  return decoded->rows;
}

// Random noise of a given density, or text-like rows of glyph strokes.
Rows bitmap(uint32_t width, uint32_t height, int kind, uint32_t seed) {
  // The seed fixes the whole picture, so a failing case can be repeated.
  std::mt19937 rng(seed);
  Rows rows(height, Bytes((width + 7) / 8));
  auto set = [&](uint32_t x, uint32_t y) {
    rows[y][x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  };
  // Kinds 0 to 2 are noise with 50, 10 or 90 percent black pixels, and kind 3 draws strokes.
  if (kind < 3) {
    const int density[] = {50, 10, 90};
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        if (static_cast<int>(rng() % 100) < density[kind]) set(x, y);
      }
    }
  } else {
    // Lines of "glyphs": vertical and horizontal strokes in cells.
    for (uint32_t top = 2; top + 12 < height; top += 16) {
      // A glyph is drawn only if its cell fits, which takes a width of at least 12. For widths 1
      // to 9, kind 3 is therefore a blank page.
      for (uint32_t left = 3; left + 8 < width; left += 9 + rng() % 3) {
        // The low five bits each switch on one stroke, so a cell can also stay empty or combine
        // several strokes.
        const uint32_t shape = rng();
        for (uint32_t y = 0; y < 12; ++y) {
          for (uint32_t x = 0; x < 7; ++x) {
            const bool v = (shape & 1) && x < 2;
            const bool h = (shape & 2) && (y == 0 || y == 11);
            // The diagonal crosses the cell from column 0 in row 0 to column 6 in row 11, as 11 *
            // 7 / 12 is 6.
            const bool d = (shape & 4) && x == y * 7 / 12;
            const bool m = (shape & 8) && y == 5;
            const bool r = (shape & 16) && x > 4;
            if (v || h || d || m || r) set(left + x, top + y);
          }
        }
      }
    }
  }
  return rows;
}

// Bits beyond the width cleared, as the decoder delivers them.
Rows clean(Rows rows, uint32_t width) {
  if (width % 8 != 0) {
    // For width 9 the shift is 7 and the mask 0x80, which keeps the one pixel that the last byte
    // holds.
    for (Bytes& r : rows) r.back() &= static_cast<uint8_t>(0xFF << (8 - width % 8));
  }
  return rows;
}

// The compression and t4_options values describe the code to the TIFF reader, while kind selects
// the encoder in encode(). They have to fit together, or the tools would read the code by the
// wrong rules.
struct Scheme {
  const char* name;
  uint16_t compression;
  uint32_t t4_options;
  int kind;  // 0 MMR, 1 MH, 2 MH as TIFF compression 2, 3 MR K=2, 4 MR K=4
};

// Codes the rows through the encoder nodes, over a raw 1-bit source.
Bytes encode(const Scheme& s, uint32_t width, const Rows& rows) {
  RstTestSource::Config config;
  config.header = RstHeader(width, static_cast<uint32_t>(rows.size()), 1, 1, RstEncodeType::kRaw,
                            RstColorType::gray_reverse());
  config.lines = rows;
  RstRead* in = RstTestSource::create(std::move(config));
  RstRead* node = nullptr;
  if (s.kind == 0) {
    node = RstEncodeMMR::create(in);
  } else if (s.kind <= 2) {
    // TIFF compression 2 holds rows without EOL codes that each start on a byte boundary, so kind
    // 2 needs other options than the Group 3 code of kind 1.
    const RstMHOption o =
        s.kind == 1 ? RstMHOption() : RstMHOption(false, false, false, false, true);
    node = RstEncodeMH::create(in, &o);
  } else {
    // Alignment is taken from bit 2 of the same t4_options that go into the TIFF, so encoder and
    // tag cannot disagree: 5 turns it on and 1 does not.
    const RstMROption o(true, false, false, s.t4_options & 4, s.kind == 3 ? 2 : 4);
    node = RstEncodeMR::create(in, &o);
  }
  EXPECT_NE(node, nullptr);
  if (!node) return {};
  // From here on the chain is ended through RstEnd on leaving the function, whatever the read loop
  // does.
  std::unique_ptr<RstRead, RstEnd> chain(node);
  Bytes code;
  Bytes buf(node->line_bytes());
  // Coded lines differ in length, so just the n bytes that were returned are appended; 0 marks the
  // end.
  for (unsigned n; (n = node->read(buf.data())) != 0;)
    code.insert(code.end(), buf.begin(), buf.begin() + n);
  return code;
}

class CCITTEncodeInterop : public testing::TestWithParam<uint32_t> {};

TEST_P(CCITTEncodeInterop, LibtiffDecodesOurCodeToTheSource) {
  const Scheme schemes[] = {
      {"MMR", 4, 0, 0},
      {"MH", 3, 0, 1},
      {"MH compression 2", 2, 0, 2},
      {"MR K=2", 3, 1, 3},
      {"MR K=4 aligned", 3, 5, 4},
  };
  TempDir dir;
  const uint32_t width = GetParam();
  // The seed goes up with each kind, so the pictures of one width differ while repeated runs stay
  // the same.
  uint32_t seed = width;
  {
    for (int kind = 0; kind < 4; ++kind) {
      const uint32_t height = width < 100 ? 61 : 48;
      const Rows rows = clean(bitmap(width, height, kind, seed++), width);
      // All schemes code the same rows, so if one alone fails, the picture is not to blame.
      for (const Scheme& s : schemes) {
        SCOPED_TRACE(testing::Message() << s.name << " width " << width << " kind " << kind);
        const Bytes code = encode(s, width, rows);
        const Rows back =
            decode(dir, tiff(width, height, s.compression, s.t4_options, code), width, height);
        ASSERT_EQ(back, rows);
      }
    }
  }
}

// Widths 1 to 9 lie around a byte boundary. The largest ones need more than one make-up code for a
// blank row: 5000 is coded as 2560 + 2432 + 8, whereas 1728 has a make-up code of its own.
INSTANTIATE_TEST_SUITE_P(Widths, CCITTEncodeInterop,
                         testing::Values(1u, 7u, 8u, 9u, 1728u, 2480u, 4961u, 5000u));

TEST(PackBitsInterop, TiffcpDecodesOurLines) {
  TempDir dir;
  for (uint32_t width : {1u, 9u, 1728u, 4961u}) {
    for (int kind = 0; kind < 4; ++kind) {
      SCOPED_TRACE(testing::Message() << width << " " << kind);
      const uint32_t height = 40;
      const Rows rows = clean(bitmap(width, height, kind, 100 + kind), width);
      Bytes code;
      // TIFF wants PackBits runs to end with the row, so each row is packed by itself and the
      // results are joined.
      for (const Bytes& r : rows) {
        // The buffer starts at the worst-case size and is then cut to the length that encode_line
        // returns.
        Bytes line(RstPackBits::max_line_bytes(r.size()));
        RstEncodeBuffer buf(line.data(), static_cast<uint32_t>(line.size()));
        line.resize(RstPackBits::encode_line(buf, r.data(), static_cast<unsigned>(r.size())));
        code.insert(code.end(), line.begin(), line.end());
      }
      const std::string packed = dir.file("packed.tif"), raw = dir.file("raw.tif");
      write_file(packed, tiff(width, height, 32773, 0, code));
      std::string err;
      ASSERT_EQ(run("tiffcp -c none '" + packed + "' '" + raw + "'", dir, &err), 0) << err;
      EXPECT_EQ(err, "");
      std::ifstream in(raw, std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      const std::string all = ss.str();
      // tiffcp writes the uncompressed strip right after the 8-byte header.
      Bytes flat;
      for (const Bytes& r : rows) flat.insert(flat.end(), r.begin(), r.end());
      // This guards the slice below. The file is longer than header and pixels because it also has
      // to hold its IFD.
      ASSERT_GE(all.size(), 8 + flat.size());
      EXPECT_EQ(Bytes(all.begin() + 8, all.begin() + 8 + flat.size()), flat);
    }
  }
}

}  // namespace
