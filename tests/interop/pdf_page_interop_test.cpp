// The PDF page reader and page header on files that independent tools make
// at test time: img2pdf of a cjpeg JPEG, of PBM, PGM and PPM files (their
// Flate streams undone by qpdf), and of a Group 4 TIFF from Ghostscript;
// Ghostscript's pdfwrite of an image mask over a DCT photograph and of image
// masks of every polarity, raw and CCITT-coded; qpdf's
// encryption and exiftool's UTF-16 Title. Painted pages are compared with
// the source pixels, with Ghostscript's and with pdftoppm's renders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/FileInputStorage.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstEncodeType.h"
#include "raster/core/RstRead.h"
#include "raster/core/RstRoot.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/geometry/RstScale.h"
#include "raster/mrc/RstComposeMRCCanvas.h"
#include "raster/mrc/RstReadIMTToMRCCanvas.h"
#include "raster/mrc/RstReadPDFHeader.h"
#include "raster/mrc/RstReadPDFToMRCCanvasImpl.h"
#include "raster/mrc/pdf/PdfCore.h"
#include "raster/readers/RstReadJPEG.h"
#include "tests/interop/PdfTestPictures.h"
#include "tests/interop/ToolRun.h"

namespace {

namespace fs = std::filesystem;

using Reader = std::unique_ptr<RstReadPDFToMRCCanvasImpl, RstEnd>;
using Node = std::unique_ptr<RstRead, RstEnd>;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The reader of page 1 of the file; its storage lives as long as it.
struct OpenPage {
  explicit OpenPage(const fs::path& file) {
    storage.open(file.string());
    reader.reset(RstReadPDFToMRCCanvasImpl::create(&storage, 1));
  }
  // The canvas painted at scale 1 with the linear command, as an image.
  std::optional<RstTestPnm> paint() {
    if (!reader) return std::nullopt;
    std::unique_ptr<RstMRCCanvas, RstCanvasDelete> canvas(reader->make());
    if (!canvas) return std::nullopt;
    RstScale::Linear linear;
    Node page(RstComposeMRCCanvas::create(canvas.get(), 1.0, linear));
    if (!page) return std::nullopt;
    canvas.release();  // the page owns it now
    return RstTestPnm::from_node(page.get());
  }
  FileInputStorage storage;
  Reader reader;
};

class PdfPageInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"img2pdf", "qpdf", "pdfimages", "pdftoppm", "pdfinfo", "gs", "cjpeg",
                             "exiftool", "iconv", "pnmtopng"}) {
      ASSERT_EQ(run(std::string("command -v ") + tool, dir_.path()).exit_code, 0)
          << tool << " is needed";
    }
  }
  // Runs a shell command in the folder; fails the test when it fails.
  void shell(const std::string& command) {
    const ToolRun r = run("cd " + dir_.path().string() + " && " + command, dir_.path());
    ASSERT_EQ(r.exit_code, 0) << command << ": " << r.err;
  }
  fs::path path(const std::string& name) const { return dir_.path() / name; }

  TempDir dir_;
};

TEST_F(PdfPageInterop, JpegPageFromImg2pdfPaintsAsTheJpegReaderDecodesTheStream) {
  ASSERT_TRUE(pdf_test_picture(120, 80, 3).save(path("photo.ppm").string()));
  shell(
      "cjpeg -quality 90 photo.ppm > photo.jpg && img2pdf -s 300dpix300dpi photo.jpg -o "
      "photo.pdf && pdfimages -j photo.pdf extracted");
  OpenPage page(path("photo.pdf"));
  ASSERT_NE(page.reader, nullptr);
  InputStorage* imt = page.reader->imt_storage();
  ASSERT_NE(imt, nullptr);
  ASSERT_TRUE(imt->rewind());
  std::unique_ptr<RstReadIMTHeader, RstPrivateHeaderRelease> h(
      RstReadIMTToMRCCanvas::private_header(imt));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->x_resolution, 300u);
  EXPECT_EQ(h->y_resolution, 300u);
  EXPECT_EQ(h->width, 120u);
  EXPECT_EQ(h->height, 80u);
  ASSERT_EQ(h->entries.size(), 2u);
  EXPECT_EQ(h->entries[0].color(), 38u);
  EXPECT_EQ(h->entries[0].word[22], 0u);
  EXPECT_EQ(h->entries[0].word[23], 80u);  // the bottom edge: placed at (0, 0)
  EXPECT_EQ(page.reader->area_left(), 0);
  EXPECT_EQ(page.reader->area_top(), 0);

  const std::string jpeg = read_file(path("extracted-000.jpg"));
  ASSERT_FALSE(jpeg.empty());
  ByteArrayInputStorage storage(jpeg.data(), static_cast<int64_t>(jpeg.size()));
  Node decoder(RstReadJPEG::create(&storage, nullptr, nullptr));
  ASSERT_NE(decoder, nullptr);
  const std::optional<RstTestPnm> want = RstTestPnm::from_node(decoder.get());
  ASSERT_TRUE(want);
  const std::optional<RstTestPnm> got = page.paint();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->width, want->width);
  EXPECT_EQ(got->depth, want->depth);
  EXPECT_TRUE(got->rows == want->rows);

  RstReadPDFHeader header(&page.storage, 1);
  ASSERT_TRUE(header.initialize());
  EXPECT_EQ(header.status(), 1);
  EXPECT_EQ(header.x_resolution(), 300);
  EXPECT_EQ(header.layers(), 1);
  EXPECT_EQ(header.header().encode_type, RstEncodeType::kJPEG);
  EXPECT_EQ(header.header().color_type, RstColorType::ycbcr());
}

TEST_F(PdfPageInterop, UncompressedNetpbmPagesPaintToTheSourcePixels) {
  struct Case {
    const char* name;
    uint32_t depth;  // 0 PBM, 1 PGM, 3 PPM
  };
  for (const Case& c : {Case{"pbm", 0}, Case{"pgm", 1}, Case{"ppm", 3}}) {
    SCOPED_TRACE(c.name);
    const RstTestPnm source = pdf_test_picture(61, 37, c.depth);
    const std::string in = std::string("src.") + c.name;
    ASSERT_TRUE(source.save(path(in).string()));
    shell("img2pdf " + in + " -o flate.pdf && qpdf --stream-data=uncompress flate.pdf raw.pdf");
    OpenPage page(path("raw.pdf"));
    ASSERT_NE(page.reader, nullptr);
    const std::optional<RstTestPnm> got = page.paint();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->width, source.width);
    EXPECT_EQ(got->depth, source.depth);
    EXPECT_TRUE(got->rows == source.rows);
  }
}

TEST_F(PdfPageInterop, GhostscriptGroup4PagePaintsAsItsPbmRender) {
  write_file(path("text.ps"),
             "%!PS\n<< /PageSize [144 72] >> setpagedevice\n"
             "/Helvetica findfont 20 scalefont setfont 10 30 moveto (Page 1) show\n"
             "4 setlinewidth 5 5 moveto 139 67 lineto stroke showpage\n");
  const std::string gs = "gs -q -dNOPAUSE -dBATCH -dSAFER -r200 ";
  shell(gs + "-sDEVICE=tiffg4 -sOutputFile=text.tif text.ps && " + gs +
        "-sDEVICE=pbmraw -sOutputFile=text.pbm text.ps && img2pdf text.tif -o text.pdf");
  const std::optional<RstTestPnm> want = RstTestPnm::load(path("text.pbm").string());
  ASSERT_TRUE(want);
  OpenPage page(path("text.pdf"));
  ASSERT_NE(page.reader, nullptr);
  const std::optional<RstTestPnm> got = page.paint();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->width, want->width);
  EXPECT_EQ(got->depth, want->depth);
  EXPECT_TRUE(got->rows == want->rows);
}

// PSNR of two 8-bit images of the same size and depth, over the pixels
// that `skip` does not name.
template <class Skip>
double psnr(const RstTestPnm& a, const RstTestPnm& b, Skip skip) {
  double sum = 0;
  size_t n = 0;
  for (size_t y = 0; y < a.rows.size(); ++y) {
    for (size_t i = 0; i < a.rows[y].size(); ++i) {
      if (skip(static_cast<int>(i / a.depth), static_cast<int>(y))) continue;
      const double d = double(a.rows[y][i]) - double(b.rows[y][i]);
      sum += d * d;
      ++n;
    }
  }
  return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * n / sum);
}

TEST_F(PdfPageInterop, ImageMaskOverAPhotographPaintsLikePdftoppm) {
  // A 60 x 40 RGB ramp over 180 x 130 points, a 96 x 72 blue mask of 2 x 2
  // blocks over 120 x 90 points: the mask is the reference (57.6 dpi). The mask's
  // polarity false paints its 0 bits: Ghostscript stores it with Decode
  // [0 1], the default that the page table keeps.
  std::ostringstream ps;
  ps << "%!PS\n<< /PageSize [200 150] >> setpagedevice\n"
        "gsave 10 10 translate 180 130 scale\n60 40 8 [60 0 0 -40 0 40] {<";
  const RstTestPnm photo = pdf_test_picture(60, 40, 3);
  for (const auto& row : photo.rows)
    for (uint8_t v : row) ps << "0123456789abcdef"[v >> 4] << "0123456789abcdef"[v & 15];
  ps << ">} false 3 colorimage grestore\n0 0 1 setrgbcolor\n"
        "gsave 40 30 translate 120 90 scale\n96 72 false [96 0 0 -72 0 72] {<";
  for (int y = 0; y < 72; ++y)
    for (int xb = 0; xb < 12; ++xb) ps << (((y / 36) + (xb / 6)) % 2 == 0 ? "ff" : "00");
  ps << ">} imagemask grestore showpage\n";
  write_file(path("mask.ps"), ps.str());
  shell(
      "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dAutoFilterColorImages=false "
      "-dColorImageFilter=/DCTEncode -dDownsampleColorImages=false "
      "-dDownsampleMonoImages=false -dMaxInlineImageSize=0 -sOutputFile=mask.pdf mask.ps");

  FileInputStorage storage;
  storage.open(path("mask.pdf").string());
  RstReadPDFHeader header(&storage, 1);
  ASSERT_TRUE(header.initialize());
  EXPECT_EQ(header.status(), 1);
  EXPECT_EQ(header.layers(), 2);
  EXPECT_EQ(header.header().encode_type, RstEncodeType::kPDFLayers);
  EXPECT_EQ(header.header().bits_per_sample, 8u);
  EXPECT_EQ(header.header().samples_per_pixel, 3u);
  EXPECT_EQ(header.x_resolution(), 58);
  EXPECT_EQ(header.y_resolution(), 58);
  EXPECT_EQ(header.header().color_type, RstColorType::ycbcr());  // the JPEG photograph's

  OpenPage page(path("mask.pdf"));
  ASSERT_NE(page.reader, nullptr);
  const std::optional<RstTestPnm> got = page.paint();
  ASSERT_TRUE(got);
  ASSERT_EQ(got->depth, 3u);
  // pdftoppm at the canvas scale: 0.8 pixels a point.
  shell("pdftoppm -r 57.6 mask.pdf render");
  const std::optional<RstTestPnm> full = RstTestPnm::load(path("render-1.ppm").string());
  ASSERT_TRUE(full);
  const int left = page.reader->area_left(), top = page.reader->area_top();
  ASSERT_LE(left + got->width, full->width);
  ASSERT_LE(top + got->rows.size(), full->rows.size());
  RstTestPnm crop = *got;
  for (size_t y = 0; y < got->rows.size(); ++y) {
    const auto& from = full->rows[top + y];
    crop.rows[y].assign(from.begin() + 3 * left, from.begin() + 3 * (left + got->width));
  }
  // pdftoppm paints every pixel an image mask's edge touches (its mask
  // comes out 97 x 74 here): the pixels next to the mask's block edges are
  // left out of the comparison.
  auto near_edge = [](int v, std::initializer_list<int> edges) {
    for (int e : edges)
      if (v >= e - 1 && v <= e) return true;
    return false;
  };
  const int mask_left = 24, mask_top = 16;  // 40 - 10 and 150 - 30 - 90 - 10 points at 0.8
  EXPECT_GE(psnr(pdf_test_to_rgb(*got), crop,
                 [&](int x, int y) {
                   return near_edge(x, {mask_left, mask_left + 48, mask_left + 96}) ||
                          near_edge(y, {mask_top, mask_top + 36, mask_top + 72});
                 }),
            30.0);
}

TEST_F(PdfPageInterop, ImageMasksOfEveryPolarityPaintLikePdftoppm) {
  // A 96 x 72 blue image mask over 120 x 90 points (57.6 dpi), of blocks
  // that its complement does not repeat, stored raw or CCITT-coded by
  // Ghostscript's pdfwrite from the boolean and the dictionary form of
  // imagemask: Ghostscript writes polarity true and Decode [1 0] as Decode
  // [1 0], polarity false and Decode [0 1] without Decode.
  std::string data;
  for (int y = 0; y < 72; ++y)
    for (int xb = 0; xb < 12; ++xb) data += ((y / 8) + (xb / 2)) % 3 == 0 ? "ff" : "00";
  const std::string matrix = "[96 0 0 -72 0 72]";
  const std::string source = "{<" + data + ">}";
  auto dictionary = [&](const char* decode) {
    return "<< /ImageType 1 /Width 96 /Height 72 /BitsPerComponent 1 /Decode " +
           std::string(decode) + " /ImageMatrix " + matrix + " /DataSource " + source + " >>";
  };
  struct Case {
    const char* name;
    std::string imagemask;  // the operands of imagemask
    bool raw;
  };
  const std::vector<Case> cases = {
      {"polarity true, CCITT", "96 72 true " + matrix + " " + source, false},
      {"polarity true, raw", "96 72 true " + matrix + " " + source, true},
      {"polarity false, CCITT", "96 72 false " + matrix + " " + source, false},
      {"polarity false, raw", "96 72 false " + matrix + " " + source, true},
      {"Decode [1 0], CCITT", dictionary("[1 0]"), false},
      {"Decode [1 0], raw", dictionary("[1 0]"), true},
      {"Decode [0 1], CCITT", dictionary("[0 1]"), false},
      {"Decode [0 1], raw", dictionary("[0 1]"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(path("stencil.ps"),
               "%!PS\n<< /PageSize [200 150] >> setpagedevice\n"
               "0 0 1 setrgbcolor gsave 40 30 translate 120 90 scale\n" +
                   c.imagemask + " imagemask grestore showpage\n");
    shell(std::string("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite "
                      "-dDownsampleMonoImages=false -dMaxInlineImageSize=0 ") +
          (c.raw ? "-dEncodeMonoImages=false " : "") +
          "-sOutputFile=stencil.pdf stencil.ps && pdftoppm -r 57.6 stencil.pdf stencil");
    ASSERT_EQ(read_file(path("stencil.pdf")).find("/CCITTFaxDecode") == std::string::npos, c.raw);
    OpenPage page(path("stencil.pdf"));
    ASSERT_NE(page.reader, nullptr);
    const std::optional<RstTestPnm> got = page.paint();
    ASSERT_TRUE(got);
    ASSERT_EQ(got->depth, 3u);
    const std::optional<RstTestPnm> render = RstTestPnm::load(path("stencil-1.ppm").string());
    ASSERT_TRUE(render);
    const int left = page.reader->area_left(), top = page.reader->area_top();
    ASSERT_LE(left + got->width, render->width);
    ASSERT_LE(top + got->rows.size(), render->rows.size());
    // pdftoppm paints every pixel that an edge of the mask's blocks touches:
    // only pixels whose neighbours all have its colour in the render are
    // compared, and those must be most of the mask.
    auto rendered = [&](int x, int y) {
      const auto& row = render->rows[top + y];
      return std::vector<uint8_t>(row.begin() + 3 * (left + x), row.begin() + 3 * (left + x + 1));
    };
    size_t compared = 0, differing = 0;
    const int width = static_cast<int>(got->width), height = static_cast<int>(got->rows.size());
    for (int y = 1; y + 1 < height; ++y) {
      for (int x = 1; x + 1 < width; ++x) {
        const std::vector<uint8_t> want = rendered(x, y);
        bool uniform = true;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) uniform = uniform && rendered(x + dx, y + dy) == want;
        if (!uniform) continue;
        ++compared;
        const std::vector<uint8_t> mine(got->rows[y].begin() + 3 * x,
                                        got->rows[y].begin() + 3 * (x + 1));
        differing += mine == want ? 0 : 1;
      }
    }
    EXPECT_GT(compared, static_cast<size_t>(width * height / 2));
    EXPECT_EQ(differing, 0u);
  }
}

TEST_F(PdfPageInterop, HeaderChainOfAGhostscriptDocumentOf300Pages) {
  // Page i draws a CCITT-coded image mask of (16 + 8 (i mod 4)) x 8 pixels
  // over 72 x 36 points: its header tells that width as its resolution.
  constexpr int kPages = 300;
  write_file(path("pages.ps"),
             "%!PS\n<< /PageSize [100 60] >> setpagedevice\n"
             "0 1 299 { /i exch def /w i 4 mod 8 mul 16 add def 10 10 translate 72 36 scale\n"
             "  w 8 true [w 0 0 -8 0 8] { w string dup 0 i 256 mod put } imagemask showpage\n"
             "} for\n");
  shell(
      "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dDownsampleMonoImages=false "
      "-dMaxInlineImageSize=0 -sOutputFile=pages.pdf pages.ps");
  FileInputStorage storage;
  storage.open(path("pages.pdf").string());
  auto first = std::make_unique<RstReadPDFHeader>(&storage, 0);
  ASSERT_TRUE(first->initialize());
  ASSERT_NE(first->document_info(), nullptr);
  EXPECT_EQ(first->document_info()->page_count, kPages);
  int page = 0;
  for (const RstReadPDFHeader* h = first.get(); h != nullptr; h = h->next_header()) {
    ++page;
    SCOPED_TRACE(page);
    EXPECT_EQ(h->page(), static_cast<uint32_t>(page));
    EXPECT_EQ(h->status(), 1);
    EXPECT_EQ(h->layers(), 1);
    EXPECT_EQ(h->x_resolution(), 16 + 8 * ((page - 1) % 4));
    EXPECT_EQ(h->y_resolution(), 16);
    EXPECT_EQ(h->header().width, static_cast<uint32_t>(16 + 8 * ((page - 1) % 4)));
    EXPECT_EQ(h->header().height, 8u);
    EXPECT_EQ(h->document_info(), first->document_info());
  }
  EXPECT_EQ(page, kPages);
  EXPECT_EQ(pdfDoc(), nullptr) << "the core is left open";
  first.reset();  // the chain goes one header at a time
}

TEST_F(PdfPageInterop, EncryptedFileIsDescribedAsUnsupported) {
  ASSERT_TRUE(pdf_test_picture(40, 30, 1).save(path("grey.pgm").string()));
  shell(
      "img2pdf grey.pgm -o plain.pdf && qpdf --stream-data=uncompress plain.pdf raw.pdf && "
      "qpdf --encrypt user owner 256 -- raw.pdf locked.pdf");
  FileInputStorage storage;
  storage.open(path("locked.pdf").string());
  RstReadPDFHeader header(&storage, 1);
  EXPECT_TRUE(header.initialize());
  EXPECT_EQ(header.status(), RST_STATUS_NOT_SUPPORTED);
  EXPECT_EQ(pdfDoc(), nullptr);
  try {
    Reader reader(RstReadPDFToMRCCanvasImpl::create(&storage, 1));
    ADD_FAILURE() << "no status exception";
  } catch (const RstStatus& status) {
    EXPECT_EQ(status.code(), RST_STATUS_NOT_SUPPORTED);
  }
}

TEST_F(PdfPageInterop, FlateImageFromImg2pdfOfAPngIsDescribed) {
  ASSERT_TRUE(pdf_test_picture(40, 30, 3).save(path("colour.ppm").string()));
  shell("pnmtopng -force colour.ppm > colour.png && img2pdf colour.png -o flate.pdf");
  FileInputStorage storage;
  storage.open(path("flate.pdf").string());
  RstReadPDFHeader header(&storage, 1);
  EXPECT_TRUE(header.initialize());
  EXPECT_EQ(header.status(), 1);
  EXPECT_EQ(header.layers(), 1);
  EXPECT_EQ(header.header().width, 40u);
  EXPECT_EQ(header.header().height, 30u);
  EXPECT_EQ(header.header().bits_per_sample, 8u);
  EXPECT_EQ(header.header().samples_per_pixel, 3u);
}

TEST_F(PdfPageInterop, Utf16TitleFromExiftoolIsReadInCodePage932) {
  ASSERT_TRUE(pdf_test_picture(40, 30, 1).save(path("grey.pgm").string()));
  const std::string title = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xEF\xBD\x9E A";  // 日本語 ～ A
  write_file(path("title.txt"), title);
  shell(
      "img2pdf grey.pgm -o flate.pdf && qpdf --stream-data=uncompress flate.pdf raw.pdf && "
      "exiftool -q -Title\\<=title.txt -o titled.pdf raw.pdf && "
      "iconv -f UTF-8 -t CP932 title.txt > title.932");
  const std::string want = read_file(path("title.932"));
  ASSERT_FALSE(want.empty());
  // exiftool stores text outside ASCII as UTF-16 with its mark.
  EXPECT_NE(read_file(path("titled.pdf")).find("/Title <feff"), std::string::npos);
  const std::string locale_before = std::setlocale(LC_ALL, nullptr);
  FileInputStorage storage;
  storage.open(path("titled.pdf").string());
  RstReadPDFHeader header(&storage, 1);
  ASSERT_TRUE(header.initialize());
  ASSERT_NE(header.document_info(), nullptr);
  EXPECT_EQ(header.document_info()->title, want);
  EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), locale_before);
}

}  // namespace
