// Files that end before their stated height, made by independent tools and
// cut in the test, read through the reader factory: each reader's exact
// delivery is asserted, the lines it gives (read on past the stated height,
// so a reader that padded beyond it would show) and its verdict: the whole
// height with warnings, a page ended early with an error, or the file
// refused. A JPEG that states 65535 x 65535 pixels in a few kilobytes is
// refused before a line is read.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "raster/core/FileInputStorage.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstRead.h"
#include "raster/core/RstRoot.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "raster/readers/RstReadRaster.h"
#include "tests/interop/PdfTestPictures.h"
#include "tests/interop/ToolRun.h"

namespace {

[[maybe_unused]] const bool kFormatsRegistered = (rst_register_formats(), true);

using Node = std::unique_ptr<RstRead, RstEnd>;
using Bytes = std::vector<char>;

Bytes slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void spill(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The whole rows a cut Sun raster file of 24-bit pixels holds: its pixels
// follow the 32-byte header and the colour map, each row padded to 16 bits.
int64_t sun_rows_held(const Bytes& file) {
  const auto be32 = [&](size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(file[at + i]);
    return v;
  };
  const uint32_t row = (be32(4) * be32(12) / 8 + 1) / 2 * 2;
  return (static_cast<int64_t>(file.size()) - 32 - be32(28)) / row;
}

// Stands for the rows the cut file holds (sun_rows_held).
constexpr int64_t kRowsHeld = -2;

class ReaderCutInterop : public ::testing::Test {
 protected:
  void shell(const std::string& command) {
    const ToolRun r = run("cd " + dir_.path().string() + " && " + command, dir_.path());
    ASSERT_EQ(r.exit_code, 0) << command << ": " << r.err;
  }
  std::string path(const std::string& name) const { return (dir_.path() / name).string(); }

  // What a reader delivers: the lines read before a read returned 0 (-1
  // when the factory refused the file), whether an error was reported, and
  // the codes of the warnings.
  struct Delivery {
    int64_t lines = -1;
    bool error = false;
    std::set<int> warnings;  // but 100, the tools' missing resolution
  };

  // Reads the file's first page through the factory, asking for lines
  // until a read gives 0 or 1000 lines more than the stated height came.
  Delivery delivered(const std::string& name) {
    Delivery d;
    FileInputStorage storage;
    EXPECT_TRUE(storage.open(path(name))) << name;
    RstTestReportScope reports;
    Node reader(RstReadRaster::create(&storage, 1));
    if (reader) {
      const RstHeader h(*reader);
      std::vector<uint8_t> line(reader->line_bytes());
      d.lines = 0;
      while (d.lines < int64_t{h.height} + 1000 && reader->read(line.data()) != 0) ++d.lines;
    }
    d.error = !reports.errors().empty();
    reports_.clear();
    for (const auto& m : reports.messages()) {
      if (m.code > 0 && m.code != 100) d.warnings.insert(m.code);
      reports_ += std::to_string(m.code) + " " + m.text + "\n";
    }
    return d;
  }

  TempDir dir_;
  std::string reports_;  // every report of the last read, for a failure's message
};

// 64 x 200 pictures coded by the tools, cut in the middle of their data.
TEST_F(ReaderCutInterop, EachReaderDeliversWhatItsKindGivesForCutData) {
  ASSERT_TRUE(pdf_test_picture(64, 200, 3).save(path("photo.ppm")));
  ASSERT_TRUE(pdf_test_picture(64, 200, 0).save(path("lines.pbm")));
  struct Case {
    const char* file;
    const char* command;
    Delivery cut;  // what the reader delivers from the first half of the file
  };
  const Case cases[] = {
      // Raw and coded readers keep the stated height and warn: the raw rows
      // of a bitmap with the raw reader's 3, the JPEG rows with the
      // decoder's 3 on each MCU row past the data, GIF lines with 4 from
      // the line where the LZW data broke.
      {"photo.bmp", "ppmtobmp photo.ppm > photo.bmp", {200, false, {3}}},
      {"photo.jpg", "cjpeg -quality 90 photo.ppm > photo.jpg", {200, false, {3}}},
      {"photo.gif", "pnmquant 64 photo.ppm 2>/dev/null | pamtogif > photo.gif", {200, false, {4}}},
      // The PNG reader and the Sun raster run-length reader fail the first
      // read of a cut file. The plain Sun raster reader hands out the whole
      // rows the file holds, then fails.
      {"photo.png", "pnmtopng photo.ppm > photo.png", {0, true, {}}},
      {"photo.ras", "pnmtorast photo.ppm > photo.ras", {kRowsHeld, true, {}}},
      {"lines.ras", "pnmtorast -rle lines.pbm > lines.ras", {0, true, {}}},
      // libtiff writes the directory after the strips: half the file has
      // none, and is refused.
      {"photo.tif", "pnmtotiff -lzw -rowsperstrip 8 photo.ppm > photo.tif", {-1, true, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    shell(c.command);
    const Delivery whole = delivered(c.file);
    ASSERT_EQ(whole.lines, 200) << "the whole file reads";
    EXPECT_FALSE(whole.error);
    EXPECT_TRUE(whole.warnings.empty());
    const Bytes bytes = slurp(path(c.file));
    const Bytes cut(bytes.begin(), bytes.begin() + long(bytes.size() / 2));
    spill(path(std::string("cut-") + c.file), cut);
    const Delivery got = delivered(std::string("cut-") + c.file);
    EXPECT_EQ(got.lines, c.cut.lines == kRowsHeld ? sun_rows_held(cut) : c.cut.lines) << reports_;
    EXPECT_EQ(got.error, c.cut.error);
    EXPECT_EQ(got.warnings, c.cut.warnings) << reports_;
  }
}

TEST_F(ReaderCutInterop, AJpegStatingMoreThanItsDataHoldsIsRefused) {
  ASSERT_TRUE(pdf_test_picture(64, 48, 3).save(path("photo.ppm")));
  shell("cjpeg -quality 90 photo.ppm > photo.jpg");
  Bytes jpeg = slurp(path("photo.jpg"));
  // The frame header's height and width (SOF0: FF C0, length, precision).
  size_t at = 2;
  while (at + 4 < jpeg.size() && static_cast<uint8_t>(jpeg[at + 1]) != 0xC0) {
    at += 2 + (static_cast<uint8_t>(jpeg[at + 2]) << 8 | static_cast<uint8_t>(jpeg[at + 3]));
  }
  ASSERT_LT(at + 9, jpeg.size());
  for (size_t i = at + 5; i < at + 9; ++i) jpeg[i] = '\xFF';
  spill(path("huge.jpg"), jpeg);
  const Delivery got = delivered("huge.jpg");
  EXPECT_EQ(got.lines, -1);
  EXPECT_TRUE(got.error);
}

}  // namespace
