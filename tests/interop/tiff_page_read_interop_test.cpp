// The TIFF page reader against libtiff's tifftopnm: files made by pnmtotiff,
// tiffcp and ImageMagick, read through the reader factory, give the pixels
// tifftopnm gives for the same file.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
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
#include "tests/interop/ToolRun.h"

namespace {

// Registration runs while the program's static objects are set up, so the formats are in place
// before the first test body. The comma expression exists only to give the constant a value.
[[maybe_unused]] const bool kFormatsRegistered = (rst_register_formats(), true);

using Bytes = std::vector<uint8_t>;
using Rows = std::vector<Bytes>;

// 203 is no multiple of 8, so a bilevel row takes 26 bytes and only the top 3 bits of the last one
// hold pixels. The padding rules are thus tested by each bilevel case.
constexpr uint32_t kWidth = 203, kHeight = 150;

// Source pictures: text-like bilevel rows, grey ramps with noise, colour.
RstTestPnm source(char kind) {
  // The seed is the kind itself and the mt19937 sequence is fixed by the standard, so a kind gives
  // the same picture in every run.
  std::mt19937 rng(static_cast<uint32_t>(kind));
  Rows rows(kHeight);
  for (uint32_t y = 0; y < kHeight; ++y) {
    switch (kind) {
      case 'b': {
        rows[y].assign((kWidth + 7) / 8, 0);
        // Rows go in bands of six and every third band is white, for example rows 6 to 11 and 24
        // to 29. ANDing two random words leaves about a quarter of the bits black.
        for (auto& b : rows[y]) b = (y / 6) % 3 == 1 ? 0 : static_cast<uint8_t>(rng() & rng());
        // 203 % 8 is 3, and 0xFF00 >> 3 cut to a byte is 0xE0, which keeps the three real pixels.
        // The formula holds only for a width that is no multiple of 8; at a remainder of 0 it
        // would clear the whole byte.
        rows[y].back() &= static_cast<uint8_t>(0xFF00 >> (kWidth % 8));
        break;
      }
      case 'g':
        // The sum wraps at 256, so the ramp has jumps: x 202 and y 149 give 351, stored as 95.
        for (uint32_t x = 0; x < kWidth; ++x) rows[y].push_back(static_cast<uint8_t>(x + y));
        break;
      case 'w':  // 16-bit grey, most significant byte first
        for (uint32_t x = 0; x < kWidth; ++x) {
          // The largest value is 60600 + 2533 + 6 = 63139, so the ramp never reaches the mask and
          // both bytes of a sample carry data.
          const uint32_t v = (x * 300 + y * 17 + rng() % 7) & 0xFFFF;
          rows[y].push_back(static_cast<uint8_t>(v >> 8));
          rows[y].push_back(static_cast<uint8_t>(v));
        }
        break;
      case 'p':  // few colours: pnmtotiff makes a palette image
        for (uint32_t x = 0; x < kWidth; ++x) {
          // The remainder takes five values, so c is 0, 60, 120, 180 or 240 and the picture has
          // five colours, which fit a palette easily.
          const uint8_t c = static_cast<uint8_t>(((x / 10 + y / 7) % 5) * 60);
          rows[y].insert(rows[y].end(), {c, static_cast<uint8_t>(255 - c), 128});
        }
        break;
      default:  // 'c' full colour
        for (uint32_t x = 0; x < kWidth; ++x) {
          rows[y].insert(rows[y].end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                                         static_cast<uint8_t>(rng())});
        }
        break;
    }
  }
  switch (kind) {
    case 'b':
      return RstTestPnm::pbm(kWidth, rows);
    case 'g':
      return RstTestPnm::pgm(kWidth, rows);
    case 'w':
      return RstTestPnm::pgm(kWidth, rows, 65535);
    default:
      return RstTestPnm::ppm(kWidth, rows);
  }
}

struct ToolCase {
  const char* name;
  char kind;
  // Makes out.tif from in.pnm (both in the working folder).
  std::string command;
};

// The trailing space lets the arguments be appended directly, and the std::string type makes +
// work with the literals in cases().
const std::string kIm = "convert-im6.q16 -limit memory 1GiB ";

std::vector<ToolCase> cases() {
  std::vector<ToolCase> list;
  // Five codings times two photometrics give ten cases. With -r 64 the 150 rows fall into strips
  // of 64, 64 and 22, so a short last strip is covered too.
  for (const char* c : {"none", "g3", "g3:2d", "g4", "packbits"}) {
    for (const char* photometric : {"-miniswhite", "-minisblack"}) {
      list.push_back({"bilevel", 'b',
                      std::string("pnmtotiff -none ") + photometric +
                          " in.pnm > a.tif && tiffcp -r 64 -c " + c + " a.tif out.tif"});
    }
  }
  list.push_back({"g4 lsb2msb", 'b',
                  "pnmtotiff -none in.pnm > a.tif && tiffcp -c g4 -f lsb2msb a.tif out.tif"});
  list.push_back({"g4 MM", 'b', "pnmtotiff -none in.pnm > a.tif && tiffcp -B -c g4 a.tif out.tif"});
  // Seven rows a strip make 22 strips, the last with only 3 rows.
  list.push_back({"grey", 'g', "pnmtotiff -none in.pnm > a.tif && tiffcp -r 7 a.tif out.tif"});
  list.push_back(
      {"grey packbits", 'g', "pnmtotiff -none in.pnm > a.tif && tiffcp -c packbits a.tif out.tif"});
  list.push_back({"palette", 'p', "pnmtotiff -none in.pnm > a.tif && tiffcp -r 33 a.tif out.tif"});
  list.push_back({"rgb", 'c',
                  "pnmtotiff -none -truecolor in.pnm > a.tif && tiffcp -c packbits a.tif out.tif"});
  // This case and the next hold the same 16-bit samples in opposite byte orders, and both must
  // come out alike.
  list.push_back(
      {"16-bit grey II", 'w', "pnmtotiff -none in.pnm > a.tif && tiffcp -L a.tif out.tif"});
  list.push_back({"16-bit grey MM", 'w',
                  "pnmtotiff -none in.pnm > a.tif && tiffcp -B -c packbits a.tif out.tif"});
  // The alpha channel makes four samples a pixel in the file, while tifftopnm writes a PPM with
  // three, so the reader's rows must match without the fourth.
  list.push_back({"ImageMagick rgba", 'c', kIm + "in.pnm -alpha set -compress none out.tif"});
  list.push_back({"ImageMagick rgb rle", 'c', kIm + "in.pnm -compress rle out.tif"});
  list.push_back({"ImageMagick group4", 'b', kIm + "in.pnm -compress group4 out.tif"});
  list.push_back({"ImageMagick grey", 'g',
                  kIm + "in.pnm -compress none -define tiff:rows-per-strip=10 out.tif"});
  return list;
}

// Our lines in tifftopnm's form: PBM bits 1 = black, palettes expanded,
// 16-bit samples most significant byte first.
Rows as_pnm(const RstHeader& h, Rows lines) {
  for (Bytes& line : lines) {
    // The first matching branch wins; lines that fit none, such as 8-bit grey or RGB, already have
    // tifftopnm's form and pass unchanged.
    if (h.bits_per_sample == 1 && h.color_type == RstColorType::gray()) {
      for (uint8_t& b : line) b = static_cast<uint8_t>(~b);
      // The inversion turned the zero padding bits into ones, and PBM rows are compared as whole
      // bytes, so the padding must be cleared again.
      if (h.width % 8 != 0) line.back() &= static_cast<uint8_t>(0xFF00 >> (h.width % 8));
    } else if (h.colormap) {
      Bytes rgb;
      for (uint8_t index : line) {
        // An entry is three bytes, so index 2 takes bytes 6 to 8 of the colour map. The line grows
        // to three times its length.
        const uint8_t* entry = h.colormap->data() + 3 * index;
        rgb.insert(rgb.end(), entry, entry + 3);
      }
      line = rgb;
    } else if (h.bits_per_sample == 16) {
      for (size_t i = 0; i + 1 < line.size(); i += 2) {
        // The low byte comes first here, as on a little-endian machine: bytes 34 12 (hex) give
        // 0x1234 and go back as 12 34.
        const uint16_t v = static_cast<uint16_t>(line[i] | line[i + 1] << 8);  // machine order
        line[i] = static_cast<uint8_t>(v >> 8);
        line[i + 1] = static_cast<uint8_t>(v);
      }
    }
  }
  return lines;
}

class TiffPageRead : public testing::TestWithParam<ToolCase> {};

TEST_P(TiffPageRead, EqualsTifftopnm) {
  const ToolCase& c = GetParam();
  RstTestTempDir dir;
  ASSERT_TRUE(source(c.kind).save(dir.path("in.pnm")));
  // The commands use bare file names, so each must first change into the temporary folder.
  const ToolRun make = run("cd '" + dir.path() + "' && " + c.command, dir.path());
  ASSERT_EQ(make.exit_code, 0) << c.command << "\n" << make.err;
  // With -byrow tifftopnm converts row by row instead of through libtiff's whole-image RGBA
  // decoding, which has only 8 bits a sample.
  const ToolRun topnm = run("cd '" + dir.path() + "' && tifftopnm " +
                                (c.kind == 'w' ? "-byrow " : "") + "out.tif > want.pnm",
                            dir.path());
  ASSERT_EQ(topnm.exit_code, 0) << topnm.err;
  const auto want = RstTestPnm::load(dir.path("want.pnm"));
  ASSERT_TRUE(want.has_value());

  const Bytes file = RstTestTempDir::read_file(dir.path("out.tif"));
  // Locals are destroyed in reverse order, so the reader ends before the storage, and the storage
  // before the bytes it was made from. Keep these declarations in this order.
  ByteArrayInputStorage storage(file.data(), static_cast<int64_t>(file.size()));
  // The scope opens before the reader is created, so the reason for a null reader can be shown.
  RstTestReportScope reports;
  std::unique_ptr<RstRead, RstEnd> reader(RstReadRaster::create(&storage, 1));
  ASSERT_NE(reader, nullptr) << reports.last_error();
  const RstHeader h(*reader);
  EXPECT_EQ(h.width, want->width);
  EXPECT_EQ(h.height, want->height);
  const Rows ours = as_pnm(h, rst_test_read_all(reader.get()));
  // Equal row counts must be certain before the loop indexes both lists.
  ASSERT_EQ(ours.size(), want->rows.size());
  for (size_t y = 0; y < ours.size(); ++y) {
    ASSERT_EQ(ours[y], want->rows[y]) << "row " << y;
  }
  // Right pixels are not enough: a file that decodes with a reported error still fails.
  EXPECT_TRUE(reports.errors().empty()) << reports.last_error();
}

INSTANTIATE_TEST_SUITE_P(Files, TiffPageRead, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<ToolCase>& info) {
                           // gtest wants unique names made of letters, digits and underscores. The
                           // index makes the ten "bilevel" cases differ, and the eleventh case
                           // becomes "10_g4_lsb2msb".
                           std::string name = std::to_string(info.index) + "_" + info.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

}  // namespace
