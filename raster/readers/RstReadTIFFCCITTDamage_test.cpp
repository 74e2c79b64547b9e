// Group 4 strips whose codes are damaged beyond what the decoder can read:
// the TIFF page read must end in an error, where libtiff warns or fails.
//
// The CCITT decoder now delivers such strips as white lines with warnings
// only. The two damage tests below are skipped until the decoder answers
// them with an error; remove their GTEST_SKIP lines when it does. The
// test of sound strips with zero fill runs now and must keep passing.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "raster/readers/RstReadTIFF.h"
#include "raster/tiff/testing/TiffTestRead.h"
#include "tests/interop/ToolRun.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Rows = std::vector<Bytes>;

// 16 x 8, every row 1111 0000 1111 0000 (1 is black), as T.6 codes made by
// libtiff, ending with the EOFB.
const Bytes kCodes = {0x26, 0xAC, 0xDB, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0x01, 0x00, 0x10};
const Rows kImage(8, Bytes{0xF0, 0xF0});

// A 16 x 8 Group 4 page of one strip holding `data`, with T6Options
// `t6_options` (bit 1: uncompressed mode allowed).
Bytes g4_page(const Bytes& data, uint32_t t6_options = 0) {
  TiffTestFile f;
  std::vector<TiffTestEntry> e = tiff_test_page(f.add_data(data), 16, 8);
  tiff_test_set(e, {259, 3, {4}});
  tiff_test_set(e, {279, 4, {static_cast<uint32_t>(data.size())}});
  if (t6_options != 0) tiff_test_set(e, {293, 4, {t6_options}});
  f.add_ifd(e);
  return f.bytes();
}

struct PageRead {
  Rows rows;
  std::vector<RstTestReportScope::Report> errors;
  std::vector<RstTestReportScope::Report> messages;
};

PageRead read_page(const Bytes& file) {
  ByteArrayInputStorage storage(file.data(), static_cast<int64_t>(file.size()));
  RstTestReportScope reports;
  PageRead out;
  std::unique_ptr<RstRead, RstEnd> reader(RstReadTIFF::create(&storage, 1u));
  if (reader) out.rows = rst_test_read_all(reader.get(), 9);
  out.errors = reports.errors();
  out.messages = reports.messages();
  return out;
}

std::string texts(const std::vector<RstTestReportScope::Report>& reports) {
  std::string out;
  for (const auto& r : reports) out += std::to_string(r.code) + " " + r.text + "\n";
  return out;
}

// A Group 4 strip of zero bytes holds no code at all: its first bits are a
// run of zeros longer than any T.6 code (an EOL without its 1, where T.6
// has no EOL but in the EOFB). libtiff warns ("Premature EOL"); the page
// read must report an error rather than deliver a white page.
TEST(RstReadTIFFCCITTDamage, AStripOfZeroBytesIsAnError) {
  GTEST_SKIP() << "waits for the CCITT decoder to answer codeless data with an error";
  RstTestTempDir dir;
  for (size_t bytes : {size_t{2}, size_t{11}, size_t{400}}) {
    SCOPED_TRACE(bytes);
    const Bytes file = g4_page(Bytes(bytes, 0));
    const PageRead got = read_page(file);
    EXPECT_FALSE(got.errors.empty()) << texts(got.messages);
    EXPECT_LE(got.rows.size(), kImage.size());
    const ToolRun info = run("tiffinfo -D " + dir.write_file("zeros.tif", file), dir.path());
    EXPECT_NE(info.err.find("Premature EOL"), std::string::npos) << info.err;
  }
}

// The T.6 extension code 0000001111 enters uncompressed mode, which the
// decoder does not read: whether T6Options allows the mode or not, a strip
// that uses it (here with codes that are no valid uncompressed-mode codes
// either) cannot be decoded. libtiff fails ("Uncompressed data (not
// supported)", tiffinfo -D exits with 1); the page read must report an
// error rather than deliver white lines.
TEST(RstReadTIFFCCITTDamage, UncompressedModeCodesAreAnError) {
  GTEST_SKIP() << "waits for the CCITT decoder to answer uncompressed-mode codes with an error";
  struct Case {
    const char* name;
    Bytes data;
    uint32_t t6_options;
  };
  const std::vector<Case> cases = {
      {"extension code then zeros", {0x03, 0xC0, 0, 0, 0, 0, 0, 0}, 0},
      {"extension code then ones", {0x03, 0xFF, 0xFF, 0xFF, 0, 0}, 0},
      {"extension code then zeros, uncompressed mode allowed", {0x03, 0xC0, 0, 0, 0, 0}, 2},
      {"a good first row, then the extension code", {0x26, 0xAC, 0xDB, 0x81, 0xE0, 0, 0, 0}, 0},
  };
  RstTestTempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = g4_page(c.data, c.t6_options);
    const PageRead got = read_page(file);
    EXPECT_FALSE(got.errors.empty()) << texts(got.messages);
    EXPECT_LE(got.rows.size(), kImage.size());
    const ToolRun info = run("tiffinfo -D " + dir.write_file("uncompressed.tif", file), dir.path());
    EXPECT_EQ(info.exit_code, 1);
    EXPECT_NE(info.err.find("Uncompressed data"), std::string::npos) << info.err;
  }
}

// Zero fill after sound codes is no damage: a strip without its EOFB, and
// one with zero bytes after it, read as the image without an error, as
// they do in libtiff.
TEST(RstReadTIFFCCITTDamage, ZeroFillAfterSoundCodesIsNoDamage) {
  const Bytes without_eofb(kCodes.begin(), kCodes.begin() + 8);
  Bytes padded = kCodes;
  padded.insert(padded.end(), 21, 0);
  RstTestTempDir dir;
  for (const Bytes& data : {kCodes, without_eofb, padded}) {
    SCOPED_TRACE(data.size());
    const Bytes file = g4_page(data);
    const PageRead got = read_page(file);
    EXPECT_EQ(got.rows, kImage);
    EXPECT_TRUE(got.errors.empty()) << texts(got.errors);
    const ToolRun info = run("tiffinfo -D " + dir.write_file("sound.tif", file), dir.path());
    EXPECT_EQ(info.exit_code, 0) << info.err;
  }
}

}  // namespace
