// Image-only PDF pages whose images are behind the filters the PDF core
// decodes, as independent tools make them: img2pdf from PNG files (grey,
// RGB and palette: Flate with PNG predictors) and from a JPEG, Ghostscript's
// pdfwrite of such a page, and qpdf's plain Flate recompression of them.
// Each page's image carries the filter and predictor it is named for (its
// dictionary as qpdf shows it), and the page read through the reader factory
// equals what `pdfimages -png` (pixel-exact) extracts from the same page; the
// JPEG page, decoded by our own inverse DCT, stays within a few steps. The
// image information probe reads such a page too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "preview/pivlen/RstImageInfo.h"
#include "raster/core/FileInputStorage.h"
#include "raster/core/RstRead.h"
#include "raster/core/RstRoot.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "raster/readers/RstReadRaster.h"
#include "tests/interop/PdfTestPictures.h"
#include "tests/interop/ToolRun.h"

namespace {

[[maybe_unused]] const bool kFormatsRegistered = (rst_register_formats(), true);

using Node = std::unique_ptr<RstRead, RstEnd>;

int max_difference(const RstTestPnm& a, const RstTestPnm& b) {
  int most = 0;
  for (size_t y = 0; y < a.rows.size(); ++y)
    for (size_t i = 0; i < a.rows[y].size(); ++i)
      most = std::max(most, std::abs(int(a.rows[y][i]) - int(b.rows[y][i])));
  return most;
}

class PdfFilterInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool :
         {"img2pdf", "qpdf", "gs", "pdfimages", "pngtopnm", "pnmtopng", "pnmquant", "cjpeg"}) {
      ASSERT_EQ(run(std::string("command -v ") + tool, dir_.path()).exit_code, 0)
          << tool << " is needed";
    }
    ASSERT_TRUE(pdf_test_picture(50, 30, 1).save(path("grey.pgm")));
    ASSERT_TRUE(pdf_test_picture(40, 24, 3).save(path("photo.ppm")));
    // True colour (pnmtopng would write a palette for few colours), a
    // 16-colour palette at 4 bits, and a JPEG without chroma subsampling.
    shell(
        "pnmtopng grey.pgm > grey.png && pnmtopng -force photo.ppm > rgb.png && "
        "pnmquant 16 photo.ppm 2>/dev/null | pnmtopng > palette.png && "
        "cjpeg -quality 90 -sample 1x1 photo.ppm > photo.jpg");
    for (const char* name : {"grey", "rgb", "palette"}) {
      shell(std::string("img2pdf ") + name + ".png -o " + name + ".pdf");
    }
    shell("img2pdf photo.jpg -o jpeg.pdf");
    // Ghostscript rewrites the RGB page with its own Flate coding (as an
    // image XObject: small images would otherwise go inline).
    shell(
        "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dAutoFilterColorImages=false "
        "-dColorImageFilter=/FlateEncode -dDownsampleColorImages=false -dMaxInlineImageSize=0 "
        "-o gs.pdf rgb.pdf");
    // qpdf undoes the predictors and writes plain Flate.
    for (const char* name : {"grey", "rgb", "palette", "gs"}) {
      shell(std::string("qpdf --decode-level=specialized --recompress-flate "
                        "--object-streams=disable ") +
            name + ".pdf " + name + "-plain.pdf");
    }
  }
  void shell(const std::string& command) {
    const ToolRun r = run("cd " + dir_.path().string() + " && " + command, dir_.path());
    ASSERT_EQ(r.exit_code, 0) << command << ": " << r.err;
  }
  std::string output(const std::string& command) {
    return run("cd " + dir_.path().string() + " && " + command, dir_.path()).out;
  }
  std::string path(const std::string& name) const { return (dir_.path() / name).string(); }

  // The dictionary of the one image on the PDF's first page, as qpdf shows
  // it ("<< /BitsPerComponent 8 ... /Filter /FlateDecode ... >>"); empty
  // when the page has not exactly one image.
  std::string image_dictionary(const std::string& pdf) {
    const std::string pages = output("qpdf --show-pages --with-images " + pdf);
    static const std::regex image(R"(\n +/[^ ]+: (\d+) (\d+) R, \d+ x \d+)");
    std::smatch m;
    if (!std::regex_search(pages, m, image) ||
        std::regex_search(m.suffix().first, pages.cend(), image))
      return {};
    const std::string shown = output("qpdf --show-object=" + m.str(1) + "," + m.str(2) + " " + pdf);
    const std::size_t start = shown.find("<<");
    return start == std::string::npos ? std::string() : shown.substr(start);
  }

  TempDir dir_;
};

TEST_F(PdfFilterInterop, EachPageEqualsWhatPdfimagesExtracts) {
  struct Case {
    const char* file;
    const char* filter;     // the image's /Filter
    const char* predictor;  // the /Predictor of its /DecodeParms, "" for none
    int tolerance;
  };
  const Case cases[] = {
      {"grey", "/FlateDecode", "15", 0},
      {"rgb", "/FlateDecode", "15", 0},
      {"palette", "/FlateDecode", "15", 0},
      {"gs", "/FlateDecode", "15", 0},
      {"grey-plain", "/FlateDecode", "", 0},
      {"rgb-plain", "/FlateDecode", "", 0},
      {"palette-plain", "/FlateDecode", "", 0},
      {"gs-plain", "/FlateDecode", "", 0},
      {"jpeg", "/DCTDecode", "", 8},
  };
  static const std::regex filter(R"(/Filter (/\w+|\[[^\]]*\]))");
  static const std::regex predictor(R"(/DecodeParms <<[^>]*/Predictor (\d+))");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string pdf = std::string(c.file) + ".pdf";
    const std::string dictionary = image_dictionary(pdf);
    ASSERT_FALSE(dictionary.empty()) << "no single image in " << pdf;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(dictionary, m, filter)) << dictionary;
    EXPECT_EQ(m.str(1), c.filter) << dictionary;
    EXPECT_EQ(std::regex_search(dictionary, m, predictor) ? m.str(1) : "", c.predictor)
        << dictionary;
    shell("pdfimages -png " + pdf + " want && pngtopnm want-000.png > want.pnm");
    const std::optional<RstTestPnm> want = RstTestPnm::load(path("want.pnm"));
    ASSERT_TRUE(want);
    FileInputStorage storage;
    ASSERT_TRUE(storage.open(path(pdf)));
    Node reader(RstReadRaster::create(&storage, 1));
    ASSERT_NE(reader, nullptr);
    const std::optional<RstTestPnm> got = RstTestPnm::from_node(reader.get());
    ASSERT_TRUE(got);
    ASSERT_EQ(got->width, want->width);
    ASSERT_EQ(got->rows.size(), want->rows.size());
    ASSERT_EQ(got->depth, want->depth);
    if (c.tolerance == 0) {
      EXPECT_TRUE(got->rows == want->rows);
    } else {
      EXPECT_LE(max_difference(pdf_test_to_rgb(*got), *want), c.tolerance);
    }
  }
}

TEST_F(PdfFilterInterop, ImageInformationOfAFlatePage) {
  for (const char* file : {"palette.pdf", "gs.pdf"}) {
    SCOPED_TRACE(file);
    FileInputStorage storage;
    ASSERT_TRUE(storage.open(path(file)));
    std::unique_ptr<RstImageInfo> info(RstImageInfo::create(&storage, 1));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->format_name(), "PDF");
    EXPECT_EQ(info->width, 40u);
    EXPECT_EQ(info->height, 24u);
    EXPECT_EQ(info->page_count(), 1);
  }
}

}  // namespace
