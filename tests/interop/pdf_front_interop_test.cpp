// The PDF front of the reader factory and of the image information on
// image-only PDF files that img2pdf makes at test time from a cjpeg JPEG and
// from PBM and PGM files (their Flate streams undone by qpdf): each page
// read through the factory equals what pdfimages extracts, the resolution
// and page count are those pdfimages and pdfinfo tell, and PDFs held in
// memory are passed over without a report.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "preview/pivlen/RstImageInfo.h"
#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/FileInputStorage.h"
#include "raster/core/RstRead.h"
#include "raster/core/RstRoot.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/mrc/RstReadPDF.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "raster/readers/RstReadRaster.h"
#include "tests/interop/PdfTestPictures.h"
#include "tests/interop/ToolRun.h"

namespace {

namespace fs = std::filesystem;

[[maybe_unused]] const bool kFormatsRegistered = (rst_register_formats(), true);

using Node = std::unique_ptr<RstRead, RstEnd>;
constexpr const char* kFactory = "RstReadRaster::create()";

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The largest difference of two samples of images of one size and depth.
int max_difference(const RstTestPnm& a, const RstTestPnm& b) {
  int most = 0;
  for (size_t y = 0; y < a.rows.size(); ++y)
    for (size_t i = 0; i < a.rows[y].size(); ++i)
      most = std::max(most, std::abs(int(a.rows[y][i]) - int(b.rows[y][i])));
  return most;
}

class PdfFrontInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"img2pdf", "qpdf", "pdfimages", "pdfinfo", "cjpeg", "pngtopnm",
                             "pnmtopng"}) {
      ASSERT_EQ(run(std::string("command -v ") + tool, dir_.path()).exit_code, 0)
          << tool << " is needed";
    }
    // Page 1 a JPEG photograph, page 2 a PBM, page 3 a PGM, all at 150 dpi.
    ASSERT_TRUE(pdf_test_picture(120, 80, 3).save(path("photo.ppm").string()));
    ASSERT_TRUE(pdf_test_picture(61, 37, 0).save(path("lines.pbm").string()));
    ASSERT_TRUE(pdf_test_picture(50, 30, 1).save(path("grey.pgm").string()));
    shell(
        "cjpeg -quality 90 -sample 1x1 photo.ppm > photo.jpg && img2pdf -s 150dpix150dpi photo.jpg lines.pbm "
        "grey.pgm -o flate.pdf && qpdf --stream-data=uncompress flate.pdf three.pdf");
  }
  // Runs a shell command in the folder; fails the test when it fails.
  void shell(const std::string& command) {
    const ToolRun r = run("cd " + dir_.path().string() + " && " + command, dir_.path());
    ASSERT_EQ(r.exit_code, 0) << command << ": " << r.err;
  }
  std::string output(const std::string& command) {
    return run("cd " + dir_.path().string() + " && " + command, dir_.path()).out;
  }
  fs::path path(const std::string& name) const { return dir_.path() / name; }

  TempDir dir_;
};

TEST_F(PdfFrontInterop, EachPageThroughTheFactoryEqualsWhatPdfimagesExtracts) {
  FileInputStorage storage;
  ASSERT_TRUE(storage.open(path("three.pdf").string()));
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    const std::string n = std::to_string(page);
    shell("pdfimages -png -f " + n + " -l " + n + " three.pdf p" + n + " && pngtopnm p" + n +
          "-000.png > want" + n + ".pnm");
    const std::optional<RstTestPnm> want = RstTestPnm::load(path("want" + n + ".pnm").string());
    ASSERT_TRUE(want);
    ASSERT_TRUE(storage.rewind());
    Node reader(RstReadRaster::create(&storage, static_cast<unsigned>(page)));
    ASSERT_NE(reader, nullptr);
    std::optional<RstTestPnm> got = RstTestPnm::from_node(reader.get());
    ASSERT_TRUE(got);
    ASSERT_EQ(got->width, want->width);
    ASSERT_EQ(got->rows.size(), want->rows.size());
    ASSERT_EQ(got->depth, want->depth);
    if (page == 1) {
      // The JPEG page comes as the decoder's 8-bit YCbCr samples (no chroma
      // subsampling here); converted to RGB they stay within a few steps of
      // pdfimages's decoding, which has its own inverse DCT.
      EXPECT_LE(max_difference(pdf_test_to_rgb(*got), *want), 8);
    } else {
      EXPECT_TRUE(got->rows == want->rows);
    }
  }
}

TEST_F(PdfFrontInterop, PageBeyondTheDocumentIsReportedThenTheFactoryGoesOn) {
  ASSERT_EQ(output("pdfinfo three.pdf | grep '^Pages:' | tr -s ' '"), "Pages: 3\n");
  FileInputStorage storage;
  ASSERT_TRUE(storage.open(path("three.pdf").string()));
  RstTestReportScope reports;
  EXPECT_EQ(RstReadRaster::create(&storage, 4), nullptr);
  const auto errors = reports.errors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].code, -206);
  EXPECT_EQ(errors[1].code, RST_STATUS_BAD_DATA);
  EXPECT_EQ(errors[1].text, kFactory);
  // The image information passes the header's report on and finds nothing.
  ASSERT_TRUE(storage.rewind());
  std::unique_ptr<RstImageInfo> info(RstImageInfo::create(&storage, 4));
  EXPECT_EQ(info, nullptr);
  ASSERT_EQ(reports.errors().size(), 3u);
  EXPECT_EQ(reports.errors()[2].code, -206);
  EXPECT_EQ(storage.tell(), 0);
}

TEST_F(PdfFrontInterop, EncryptedFileIsRefusedWithItsOwnReport) {
  shell("qpdf --encrypt user owner 256 -- three.pdf locked.pdf");
  FileInputStorage storage;
  ASSERT_TRUE(storage.open(path("locked.pdf").string()));
  RstTestReportScope reports;
  EXPECT_EQ(RstReadRaster::create(&storage, 1), nullptr);
  ASSERT_FALSE(reports.errors().empty());
  EXPECT_EQ(reports.errors()[0].code, RST_STATUS_NOT_SUPPORTED);
  // The PDF row is final: no later format is tried and "not an image" is
  // not reported over it.
  EXPECT_FALSE(reports.has_error(RST_STATUS_BAD_DATA, kFactory));
}

TEST_F(PdfFrontInterop, SwitchOffLeavesThePdfUnrecognisedWithoutAReport) {
  FileInputStorage storage;
  ASSERT_TRUE(storage.open(path("three.pdf").string()));
  RstStatusCenter* centre = RstStatusCenter::instance();
  RstTestReportScope reports;
  centre->set_reader_switch(RstReadPDF::kReaderSwitch, false);
  Node reader(RstReadRaster::create(&storage, 1));
  std::unique_ptr<RstImageInfo> info(RstImageInfo::create(&storage, 1));
  centre->set_reader_switch(RstReadPDF::kReaderSwitch, true);
  EXPECT_EQ(reader, nullptr);
  EXPECT_EQ(info, nullptr);
  ASSERT_EQ(reports.errors().size(), 1u);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_DATA, kFactory));
}

TEST_F(PdfFrontInterop, MemoryStoragesPassThePdfOverAndFindThePng) {
  shell("pnmtopng grey.pgm > grey.png");
  struct Case {
    const char* file;
    bool found;
  };
  for (const Case& c : {Case{"grey.png", true}, Case{"three.pdf", false}}) {
    SCOPED_TRACE(c.file);
    const std::string bytes = read_file(path(c.file));
    ASSERT_FALSE(bytes.empty());
    ByteArrayInputStorage memory(bytes.data(), static_cast<int64_t>(bytes.size()));
    RstTestReportScope reports;
    Node reader(RstReadRaster::create(&memory, 1));
    ASSERT_TRUE(memory.rewind());
    std::unique_ptr<RstImageInfo> info(RstImageInfo::create(&memory, 1));
    EXPECT_EQ(reader != nullptr, c.found);
    EXPECT_EQ(info != nullptr, c.found);
    if (c.found) {
      EXPECT_TRUE(reports.errors().empty());
      EXPECT_EQ(RstHeader(*reader).width, 50u);
      EXPECT_EQ(info->format_name(), "PNG");
    } else {
      ASSERT_EQ(reports.errors().size(), 1u);
      EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_DATA, kFactory));
    }
  }
}

TEST_F(PdfFrontInterop, ImageInformationOfTheThreePageFile) {
  // pdfimages lists each image's resolution: 150 dpi every one.
  const std::string list = output("pdfimages -list three.pdf");
  EXPECT_NE(list.find(" 150   150 "), std::string::npos) << list;
  FileInputStorage storage;
  ASSERT_TRUE(storage.open(path("three.pdf").string()));
  std::unique_ptr<RstImageInfo> info(RstImageInfo::create(&storage, 1));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->format().value(), 12);
  EXPECT_EQ(info->format_name(), "PDF");
  EXPECT_EQ(info->width, 120u);
  EXPECT_EQ(info->height, 80u);
  EXPECT_EQ(info->x_resolution, 150);
  EXPECT_EQ(info->y_resolution, 150);
  EXPECT_EQ(info->compression_name(), "JPEG");
  // The count came with the probe: with the file gone, a second walk could
  // not count the pages.
  std::unique_ptr<RstImageInfo> second(RstImageInfo::create(&storage, 2));
  ASSERT_NE(second, nullptr);
  fs::remove(path("three.pdf"));
  EXPECT_EQ(info->page_count(), 3);
  EXPECT_EQ(second->page_count(), 3);
  EXPECT_EQ(second->format_name(), "PDF");
  EXPECT_EQ(second->width, 61u);
  EXPECT_EQ(second->height, 37u);
  EXPECT_EQ(second->bits_per_sample, 1u);
  EXPECT_EQ(second->x_resolution, 150);
}

}  // namespace
