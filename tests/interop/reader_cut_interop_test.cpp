// Files that end before their stated height, made by independent tools and
// cut in the test, read through the reader factory: each reader ends the
// page with an error (a read of 0 bytes with an error report) once its data
// is used up, rather than delivering rows up to the stated height. A JPEG
// that states 65535 x 65535 pixels in a few kilobytes is refused before a
// line is read. The line budget of each read is the stated height, so a
// reader that padded the page would show as a full read.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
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

class ReaderCutInterop : public ::testing::Test {
 protected:
  void shell(const std::string& command) {
    const ToolRun r = run("cd " + dir_.path().string() + " && " + command, dir_.path());
    ASSERT_EQ(r.exit_code, 0) << command << ": " << r.err;
  }
  std::string path(const std::string& name) const { return (dir_.path() / name).string(); }

  // Reads the file's first page through the factory with a budget of its
  // stated height in lines: the lines delivered before the read ended,
  // -1 when the factory refused the file.
  int64_t lines_read(const std::string& name, bool* reported) {
    FileInputStorage storage;
    if (!storage.open(path(name))) return -2;
    RstTestReportScope reports;
    Node reader(RstReadRaster::create(&storage, 1));
    if (!reader) {
      *reported = !reports.errors().empty();
      return -1;
    }
    const RstHeader h(*reader);
    std::vector<uint8_t> line(reader->line_bytes());
    int64_t y = 0;
    while (y < h.height && reader->read(line.data()) != 0) ++y;
    *reported = !reports.errors().empty();
    return y;
  }

  TempDir dir_;
};

// 64 x 200 pictures coded by the tools, cut in the middle of their data.
TEST_F(ReaderCutInterop, EachReaderEndsWhereItsDataEnds) {
  ASSERT_TRUE(pdf_test_picture(64, 200, 3).save(path("photo.ppm")));
  ASSERT_TRUE(pdf_test_picture(64, 200, 0).save(path("lines.pbm")));
  struct Case {
    const char* file;
    const char* command;
  };
  const Case cases[] = {
      {"photo.png", "pnmtopng photo.ppm > photo.png"},
      {"photo.jpg", "cjpeg -quality 90 photo.ppm > photo.jpg"},
      {"photo.bmp", "ppmtobmp photo.ppm > photo.bmp"},
      {"photo.gif", "pnmquant 64 photo.ppm 2>/dev/null | pamtogif > photo.gif"},
      {"photo.ras", "pnmtorast photo.ppm > photo.ras"},
      {"lines.ras", "pnmtorast -rle lines.pbm > lines.ras"},
      {"photo.tif", "pnmtotiff -lzw -rowsperstrip 8 photo.ppm > photo.tif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    shell(c.command);
    bool reported = false;
    ASSERT_EQ(lines_read(c.file, &reported), 200) << "the whole file reads";
    EXPECT_FALSE(reported);
    const Bytes whole = slurp(path(c.file));
    spill(path(std::string("cut-") + c.file),
          Bytes(whole.begin(), whole.begin() + whole.size() / 2));
    const int64_t got = lines_read(std::string("cut-") + c.file, &reported);
    EXPECT_LT(got, 200);
    EXPECT_TRUE(reported);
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
  bool reported = false;
  EXPECT_EQ(lines_read("huge.jpg", &reported), -1);
  EXPECT_TRUE(reported);
}

}  // namespace
