/*
 * Checks the PDF page reader from outside: each test writes a small PDF to a temporary file,
 * creates a reader on one page, then looks either at the in-memory IMT header or at the lines its
 * canvas paints. The helpers at the top build the pages at one image pixel a point, so that
 * points, pixels and expected numbers agree at 72 dpi. The refusal tests compare the reported code
 * and the method named in the report, and then check that the core is closed and the PDF lock
 * free. The last test runs two readers in parallel threads.
 */
#include "raster/mrc/RstReadPDFToMRCCanvasImpl.h"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstRoot.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/mrc/RstReadIMTToMRCCanvas.h"
#include "raster/mrc/pdf/testing/PdfTestSupport.h"
#include "raster/mrc/testing/RstPDFTestFile.h"

namespace {

using Reader = std::unique_ptr<RstReadPDFToMRCCanvasImpl, RstEnd>;
using Canvas = std::unique_ptr<RstMRCCanvas, RstCanvasDelete>;
using IMTHeader = std::unique_ptr<RstReadIMTHeader, RstPrivateHeaderRelease>;

// The text of a report tells which stage refused: this one covers opening the file and fetching
// the page, the next the rewrite of a page table that the core has already delivered.
constexpr const char* kInitiate = "RstReadPDFToMRCCanvasImpl::initiate()";
constexpr const char* kModImt = "RstReadPDFToMRCCanvasImpl::mod_imt()";

// Raw 8-bit grey samples: a ramp that differs on every line.
std::string grey_samples(int width, int height) {
  // The sample at (x, y) is 7x + 13y modulo 256, so (1, 2) is 7 + 26 = 33. Neighbouring lines
  // start 13 apart, which makes a line painted at the wrong height visible.
  std::string s;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) s.push_back(static_cast<char>((x * 7 + y * 13) & 0xFF));
  return s;
}

// A 612 x 792 point page drawing image XObject 5 with the matrix `cm`.
std::string one_image_page(const std::string& cm, const std::string& entries,
                           const std::string& data) {
  // The image is the first extra object handed to pdf_content_page and is addressed as object 5;
  // tests that pass more images count on from there with 6 and 7.
  return pdf_content_page("q " + cm + " cm /Im1 Do Q", "/XObject << /Im1 5 0 R >>",
                          {pdf_image(entries, data)});
}

// Without a filter these entries need exactly 100 x 10 = 1,000 data bytes. Tests append /Filter or
// /DecodeParms to the string, so it has to stay an open list of entries.
const std::string kGrey100x10 = "/Width 100 /Height 10 /ColorSpace /DeviceGray /BitsPerComponent 8";

// A raw grey image of 100 x 10 pixels drawn at 1 point a pixel (72 dpi),
// its lower left corner at (x, y) points.
std::string grey_page(int x = 0, int y = 0) {
  // The matrix stretches the unit square of the image to 100 x 10 points and moves it by (x, y),
  // counted from the bottom of the page.
  return one_image_page("100 0 0 10 " + std::to_string(x) + " " + std::to_string(y), kGrey100x10,
                        grey_samples(100, 10));
}

// Three pages, each a grey image; the second with the Rotate entry given.
std::string three_pages(const std::string& second_page_extra = "") {
  // The object numbers depend on the order of the list below: the shared image comes first as
  // object 6, then one content stream for each page as 7, 8 and 9. Reordering the list breaks the
  // references.
  const std::string content = "q 100 0 0 10 0 0 cm /Im1 Do Q";
  std::vector<std::string> pages;
  for (int i = 0; i < 3; ++i) {
    pages.push_back(
        "/MediaBox [0 0 612 792] /Resources << /XObject << /Im1 6 0 R >> >> "
        "/Contents " +
        std::to_string(7 + i) + " 0 R " + (i == 1 ? second_page_extra : ""));
  }
  return pdf_pages_file(
      pages, {pdf_image(kGrey100x10, grey_samples(100, 10)), pdf_stream_object("", content),
              pdf_stream_object("", content), pdf_stream_object("", content)});
}

// The file's cross-reference offset pointed at the middle of an object.
std::string damaged_xref(std::string pdf) {
  // The last startxref is the one that counts, so the search runs from the end, and everything
  // from there on is replaced. The input must contain the keyword followed by a plain newline.
  const size_t at = pdf.rfind("startxref\n");
  return pdf.substr(0, at) + "startxref\n20\n%%EOF\n";
}

// Parses the IMT file the reader holds in memory. The read position is set back first, and make()
// rewinds again, so a test may look at the header before it asks for the canvas.
IMTHeader imt_header_of(RstReadPDFToMRCCanvasImpl& reader) {
  InputStorage* imt = reader.imt_storage();
  if (imt == nullptr || !imt->rewind()) return nullptr;
  return IMTHeader(RstReadIMTToMRCCanvas::private_header(imt));
}

// A record is 24 words of 4 bytes, and the last six hold the placement: 18 and 21 are the float
// scales a and d, while 22 and 23 are the integers e and f and are compared without this cast.
float float_word(const RstIMSObjectEntry& e, int i) { return std::bit_cast<float>(e.word[i]); }

// The core places the image at 600 dpi, so 100 points are about 833.3 table pixels and the scale
// is 100 / 833.3 = 0.12. The page width of 5,100 then becomes 612 and the resolution 72, whatever
// the image's position.
TEST(RstReadPDFToMRCCanvasImpl, GreyImageBecomesAnIMTFileOfTheImageArea) {
  struct Case {
    const char* name;
    int x, y;  // the image's lower left corner in points
  };
  for (const Case& c : {Case{"at the page corner", 0, 0}, Case{"inside the page", 150, 300}}) {
    SCOPED_TRACE(c.name);
    RstPDFTestFile file(grey_page(c.x, c.y));
    Reader reader(RstReadPDFToMRCCanvasImpl::create(file.storage(), 1));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->rotation(), 0);
    EXPECT_EQ(reader->page_width(), 612);
    EXPECT_EQ(reader->page_height(), 792);
    EXPECT_EQ(reader->area_left(), c.x);
    // PDF counts upwards from the bottom edge and the reader downwards from the top. With y = 300
    // the image's top edge lies at 792 - 300 - 10 = 482.
    EXPECT_EQ(reader->area_top(), 792 - c.y - 10);
    IMTHeader h = imt_header_of(*reader);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->status(), 1);
    EXPECT_EQ(h->width, 100u);
    EXPECT_EQ(h->height, 10u);
    EXPECT_EQ(h->x_resolution, 72u);
    EXPECT_EQ(h->y_resolution, 72u);
    ASSERT_EQ(h->entries.size(), 2u);
    const RstIMSObjectEntry& e = h->entries[0];
    EXPECT_EQ(e.type(), 1u);
    // mod_imt() fills in the row bytes of raw grey from the data width, and the product with the
    // height must equal the data size.
    EXPECT_EQ(e.row_bytes(), 100u);
    EXPECT_EQ(e.color(), 16u);
    EXPECT_FLOAT_EQ(float_word(e, 18), 100.0f);
    // The height is negative because the record is anchored at the bottom edge. After cropping,
    // the offsets count from the area's corner, so the bottom edge is at 10 for both positions.
    EXPECT_FLOAT_EQ(float_word(e, 21), -10.0f);
    EXPECT_EQ(e.word[22], 0u);
    EXPECT_EQ(e.word[23], 10u);
    EXPECT_TRUE(h->entries[1].is_end_marker());
  }
}

// The image sits away from the page corner, yet the canvas has just its 10 lines of 100 bytes: the
// empty page around it is cropped off.
TEST(RstReadPDFToMRCCanvasImpl, CanvasPaintsTheStoredSamples) {
  RstPDFTestFile file(grey_page(40, 40));
  Reader reader(RstReadPDFToMRCCanvasImpl::create(file.storage(), 1));
  ASSERT_NE(reader, nullptr);
  RstMRCCanvas* canvas = reader->make();
  ASSERT_NE(canvas, nullptr);
  ASSERT_EQ(canvas->objects().size(), 1u);
  const auto lines = rst_test_paint(canvas);
  ASSERT_EQ(lines.size(), 10u);
  const std::string want = grey_samples(100, 10);
  for (size_t y = 0; y < lines.size(); ++y) {
    EXPECT_EQ(std::string(lines[y].begin(), lines[y].end()), want.substr(y * 100, 100)) << y;
  }
}

// Images behind the core's filters paint their decoded samples, and the
// canvas keeps them after the reader has ended: a Flate grey image with PNG
// predictors, an LZW RGB image and an ASCII85-over-Flate image mask in red,
// side by side at 72 dpi.
TEST(RstReadPDFToMRCCanvasImpl, DecodedImagesPaintAfterTheReaderHasEnded) {
  const std::string grey = grey_samples(100, 10);
  std::string rgb;
  // The three channels run differently, so swapped or shifted bytes show up: pixel 100 is (100,
  // 300 - 256 = 44, 255 - 100 = 155).
  for (int i = 0; i < 100 * 10; ++i) {
    rgb += static_cast<char>(i & 0xFF);
    rgb += static_cast<char>((i * 3) & 0xFF);
    rgb += static_cast<char>(255 - (i & 0xFF));
  }
  std::string mask;
  // 100 one-bit pixels take 13 bytes a row, the last 4 bits being padding. The two patterns are
  // complements, so a mask moved by one row would paint the opposite pixels.
  for (int y = 0; y < 10; ++y) mask += std::string(13, y % 2 == 0 ? '\xF0' : '\x0F');
  const std::string pdf = pdf_content_page(
      "q 100 0 0 10 0 0 cm /Im1 Do Q q 100 0 0 10 100 0 cm /Im2 Do Q "
      "q 1 0 0 rg 100 0 0 10 200 0 cm /Im3 Do Q",
      "/XObject << /Im1 5 0 R /Im2 6 0 R /Im3 7 0 R >>",
      {pdf_image(kGrey100x10 + " /Filter /FlateDecode /DecodeParms << /Predictor 15 "
                               "/Columns 100 >>",
                 zlib_compress(png_predict(grey, 100, 1, {0, 1, 2, 3, 4}))),
       pdf_image("/Width 100 /Height 10 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                 "/Filter /LZWDecode",
                 lzw_encode(rgb)),
       pdf_image("/Width 100 /Height 10 /ImageMask true /BitsPerComponent 1 "
                 "/Filter [/ASCII85Decode /FlateDecode]",
                 ascii85_encode(zlib_compress(mask)))});
  RstPDFTestFile file(pdf);
  Canvas canvas;
  {
    Reader reader(RstReadPDFToMRCCanvasImpl::create(file.storage(), 1));
    ASSERT_NE(reader, nullptr);
    IMTHeader h = imt_header_of(*reader);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->entries.size(), 4u);
    // The sizes are those of the decoded samples, 100 x 10, 3 x 1,000 and 13 x 10, and not of the
    // compressed streams. The offset 0 goes with samples held in memory instead of at a place in
    // the file.
    EXPECT_EQ(h->entries[0].data_size(), 1000u);
    EXPECT_EQ(h->entries[1].data_size(), 3000u);
    EXPECT_EQ(h->entries[2].data_size(), 130u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(h->entries[i].data_offset(), 0u);
    // The canvas has to leave this block before the reader is destroyed at its end; from then on
    // its objects alone keep the decoded samples alive.
    canvas.reset(reader->make());
  }
  ASSERT_NE(canvas, nullptr);
  ASSERT_EQ(canvas->objects().size(), 3u);
  const auto lines = rst_test_paint(canvas.release());
  ASSERT_EQ(lines.size(), 10u);
  for (size_t y = 0; y < lines.size(); ++y) {
    SCOPED_TRACE(y);
    // Three images of 100 pixels stand side by side, and the colour ones make the canvas three
    // bytes a pixel. The grey image must therefore repeat its sample in each channel.
    ASSERT_EQ(lines[y].size(), 300u * 3);
    for (int x = 0; x < 100; ++x) {
      const uint8_t g = static_cast<uint8_t>(grey[y * 100 + x]);
      EXPECT_EQ(lines[y][3 * x], g);
      EXPECT_EQ(lines[y][3 * x + 1], g);
      EXPECT_EQ(lines[y][3 * x + 2], g);
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(lines[y][3 * (100 + x) + k], static_cast<uint8_t>(rgb[3 * (y * 100 + x) + k]));
      }
      // The mask paints red where its sample is 0 (the default Decode).
      const bool set = (static_cast<uint8_t>(mask[y * 13 + x / 8]) >> (7 - x % 8)) & 1;
      const uint8_t* p = &lines[y][3 * (200 + x)];
      // Red is 255 both for paint and for white paper, so green and blue decide. In row 0 the byte
      // is 0xF0: pixels 0 to 3 stay white and pixels 4 to 7 turn red.
      EXPECT_EQ(p[0], 255);
      EXPECT_EQ(p[1], set ? 255 : 0);
      EXPECT_EQ(p[2], set ? 255 : 0);
    }
  }
}

// A Flate image drawn many times is decoded once and paints as drawn once,
// wherever each draw places it: in place a hundred times, and tiled two by
// two under two names of the same object.
TEST(RstReadPDFToMRCCanvasImpl, AnImageDrawnManyTimesPaintsItsSamplesAtEachPlace) {
  const std::string grey = grey_samples(100, 10);
  std::string in_place, tiled;
  for (int i = 0; i < 100; ++i) in_place += "q 100 0 0 10 0 0 cm /Im1 Do Q ";
  // The four draws land at (0, 0), (100, 0), (0, 10) and (100, 10), with the names alternating
  // between Im1 and Im2, which both refer to object 5.
  for (int i = 0; i < 4; ++i) {
    tiled += "q 100 0 0 10 " + std::to_string(i % 2 * 100) + " " + std::to_string(i / 2 * 10) +
             " cm /Im" + std::to_string(1 + i % 2) + " Do Q ";
  }
  struct Case {
    const char* name;
    std::string content;
    size_t objects;
    int columns, rows;  // of copies of the image on the canvas
  };
  for (const Case& c : {Case{"once", "q 100 0 0 10 0 0 cm /Im1 Do Q", 1, 1, 1},
                        Case{"a hundred times in place", in_place, 100, 1, 1},
                        Case{"tiled", tiled, 4, 2, 2}}) {
    SCOPED_TRACE(c.name);
    RstPDFTestFile file(pdf_content_page(
        c.content, "/XObject << /Im1 5 0 R /Im2 5 0 R >>",
        {pdf_image(kGrey100x10 + " /Filter /FlateDecode", zlib_compress(grey))}));
    Canvas canvas;
    {
      Reader reader(RstReadPDFToMRCCanvasImpl::create(file.storage(), 1));
      ASSERT_NE(reader, nullptr);
      canvas.reset(reader->make());
    }
    ASSERT_NE(canvas, nullptr);
    // Each draw gives an object of its own, even when a hundred of them cover the same place.
    EXPECT_EQ(canvas->objects().size(), c.objects);
    const auto lines = rst_test_paint(canvas.release());
    ASSERT_EQ(lines.size(), size_t{10} * c.rows);
    for (size_t y = 0; y < lines.size(); ++y) {
      std::string want;
      for (int i = 0; i < c.columns; ++i) want += grey.substr(y % 10 * 100, 100);
      EXPECT_EQ(std::string(lines[y].begin(), lines[y].end()), want) << y;
    }
  }
}

TEST(RstReadPDFToMRCCanvasImpl, ImageMaskIsTheReferenceEvenWhenItComesSecond) {
  // An RGB image of 50 x 25 pixels drawn over 200 x 100 points (18 dpi),
  // then an image mask of 100 x 50 pixels over 100 x 50 points (72 dpi).
  const std::string rgb(50 * 25 * 3, '\x80');
  const std::string mask(13 * 50, '\x55');
  const std::string pdf = pdf_content_page(
      "q 200 0 0 100 0 0 cm /Im1 Do Q q 1 0 0 rg 100 0 0 50 50 25 cm /Im2 Do Q",
      "/XObject << /Im1 5 0 R /Im2 6 0 R >>",
      {pdf_image("/Width 50 /Height 25 /ColorSpace /DeviceRGB /BitsPerComponent 8", rgb),
       pdf_image("/Width 100 /Height 50 /ImageMask true /BitsPerComponent 1", mask)});
  RstPDFTestFile file(pdf);
  Reader reader(RstReadPDFToMRCCanvasImpl::create(file.storage(), 1));
  ASSERT_NE(reader, nullptr);
  IMTHeader h = imt_header_of(*reader);
  ASSERT_NE(h, nullptr);
  // The mask sets the scale: 100 pixels over 100 points give 72 dpi. Had the first image been
  // taken, the result would be 18 dpi and an area of 50 x 25 instead of 200 x 100.
  EXPECT_EQ(h->x_resolution, 72u);
  EXPECT_EQ(h->y_resolution, 72u);
  EXPECT_EQ(h->width, 200u);
  EXPECT_EQ(h->height, 100u);
  ASSERT_EQ(h->entries.size(), 3u);
  const RstIMSObjectEntry& image = h->entries[0];
  // The row bytes describe the stored data, 3 x 50, and do not follow the scale. Only the
  // placement does, so 50 stored pixels are drawn 200 wide.
  EXPECT_EQ(image.row_bytes(), 150u);
  EXPECT_FLOAT_EQ(float_word(image, 18), 200.0f);
  EXPECT_FLOAT_EQ(float_word(image, 21), -100.0f);
  EXPECT_EQ(image.word[22], 0u);
  EXPECT_EQ(image.word[23], 100u);
  const RstIMSObjectEntry& stencil = h->entries[1];
  EXPECT_EQ(stencil.type(), 3u);
  EXPECT_FLOAT_EQ(float_word(stencil, 18), 100.0f);
  EXPECT_EQ(stencil.word[22], 50u);
  // The mask's bottom edge is 25 points above that of the area, which is 100 high, so it lies at
  // 100 - 25 = 75 from the top.
  EXPECT_EQ(stencil.word[23], 75u);
  Canvas canvas(reader->make());
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->objects().size(), 2u);
}

// Both one-bit record types end as type 7, and the polarity moves into the colour: 2 for Gray, 1
// for GrayReverse. Raw and fax-coded data use opposite defaults, and inverting either swaps its
// value.
TEST(RstReadPDFToMRCCanvasImpl, OneBitRecordsTakeTheColourTheirSamplesMean) {
  struct Case {
    const char* name;
    std::string entries;
    uint32_t colour;
  };
  const std::string bits = "/Width 16 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 1";
  const std::vector<Case> cases = {
      {"raw, 0 black", bits, 2},
      {"raw, Decode [1 0]", bits + " /Decode [1 0]", 1},
      {"Group 4, 1 black", bits + " /Filter /CCITTFaxDecode /DecodeParms << /K -1 >>", 1},
      {"Group 4, BlackIs1",
       bits + " /Filter /CCITTFaxDecode /DecodeParms << /K -1 /BlackIs1 true >>", 2},
      {"Group 3, Decode [1 0]",
       bits + " /Filter /CCITTFaxDecode /DecodeParms << /K 0 >> /Decode [1 0]", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 16 bytes are what 8 raw rows of 2 bytes need, as the size check demands. The fax cases can
    // carry the same bytes because only the header is examined and nothing is painted.
    RstPDFTestFile file(one_image_page("16 0 0 8 0 0", c.entries, std::string(16, '\x0F')));
    Reader reader(RstReadPDFToMRCCanvasImpl::create(file.storage(), 1));
    ASSERT_NE(reader, nullptr);
    IMTHeader h = imt_header_of(*reader);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->entries[0].type(), 7u);
    EXPECT_EQ(h->entries[0].color(), c.colour);
  }
}

struct RefusalCase {
  const char* name;
  std::string pdf;
  uint32_t page;
  int32_t code;
  const char* text;
};

std::vector<RefusalCase> refusal_cases() {
  // Sizes of 999 and 1,001 bytes enclose the one accepted value, 1,000. The tiny matrix makes the
  // scale about 1.2e8, and 5,100 table pixels times that is far beyond 2^31 - 1.
  return {
      {"page 4 of 3", three_pages(), 4, -206, kInitiate},
      {"a page without images", pdf_content_page("q Q", "", {}), 1, -105, kModImt},
      {"a skewed image", one_image_page("100 5 0 10 0 0", kGrey100x10, grey_samples(100, 10)), 1,
       RST_STATUS_BAD_LINK, kModImt},
      {"a rotated image", one_image_page("0 10 -100 0 100 0", kGrey100x10, grey_samples(100, 10)),
       1, RST_STATUS_BAD_LINK, kModImt},
      {"raw 100 x 10 with 999 bytes",
       one_image_page("100 0 0 10 0 0", kGrey100x10, std::string(999, 'x')), 1,
       RST_STATUS_NOT_SUPPORTED, kModImt},
      {"raw 100 x 10 with 1,001 bytes",
       one_image_page("100 0 0 10 0 0", kGrey100x10, std::string(1001, 'x')), 1,
       RST_STATUS_NOT_SUPPORTED, kModImt},
      {"an image drawn to nothing",
       one_image_page("0 0 0 0 0 0", kGrey100x10, grey_samples(100, 10)), 1, RST_STATUS_BAD_LINK,
       kModImt},
      {"an image scaled beyond 32 bits",
       one_image_page("0.0000001 0 0 0.0000001 0 0", kGrey100x10, grey_samples(100, 10)), 1,
       RST_STATUS_BAD_LINK, kModImt},
      // The core refuses image data that ends before the last row (its
      // result 14, reported as 0).
      {"a Flate image a row short",
       one_image_page("100 0 0 10 0 0", kGrey100x10 + " /Filter /FlateDecode",
                      zlib_compress(grey_samples(100, 9))),
       1, 0, kInitiate},
      {"DCT data behind ASCIIHex",
       one_image_page("100 0 0 10 0 0", kGrey100x10 + " /Filter [/ASCIIHexDecode /DCTDecode]",
                      "00>"),
       1, RST_STATUS_NOT_SUPPORTED, kInitiate},
      {"a damaged cross-reference", damaged_xref(grey_page()), 1, -13, kInitiate},
      {"no PDF at all", "just some text\n", 1, -13, kInitiate},
  };
}

// Whether another thread can read a good file within a few seconds: the
// PDF lock is free.
bool lock_is_free() {
  // The check needs a second thread: create() with a kept-open document takes the lock again while
  // its caller holds it, so a try on the same thread would succeed even with the lock still held.
  auto other = std::async(std::launch::async, [] {
    RstPDFTestFile file(grey_page());
    Reader reader(RstReadPDFToMRCCanvasImpl::create(file.storage(), 1));
    return reader != nullptr;
  });
  return other.wait_for(std::chrono::seconds(20)) == std::future_status::ready && other.get();
}

// Each file is refused twice, once with the reports collected and once with them thrown. The
// second run shows that an exception leaving create() still closes the core and gives up the lock.
TEST(RstReadPDFToMRCCanvasImpl, RefusedFilesAreReportedAndLeaveTheLockFree) {
  for (const RefusalCase& c : refusal_cases()) {
    SCOPED_TRACE(c.name);
    RstPDFTestFile file(c.pdf);
    {
      // While the scope lives, reports are recorded and create() returns null. It has to end
      // before the try block below, which relies on the default observer.
      RstTestReportScope scope;
      Reader reader(RstReadPDFToMRCCanvasImpl::create(file.storage(), c.page));
      EXPECT_EQ(reader, nullptr);
      EXPECT_EQ(scope.last_error(), c.code);
      EXPECT_TRUE(scope.has_error(c.code, c.text));
    }
    // With the default observer the report raises its code.
    try {
      Reader reader(RstReadPDFToMRCCanvasImpl::create(file.storage(), c.page));
      ADD_FAILURE() << "no status exception";
    } catch (const RstStatus& status) {
      EXPECT_EQ(status.code(), c.code);
    }
    EXPECT_EQ(pdfDoc(), nullptr) << "the core is left open";
    EXPECT_TRUE(lock_is_free());
  }
}

// A failed open is neither a malformed nor an unsupported file for core_status(), so it falls to
// the default and is reported as 0.
TEST(RstReadPDFToMRCCanvasImpl, FileThatCannotBeOpenedReportsZero) {
  auto file = RstPDFTestFile::missing();
  RstTestReportScope scope;
  EXPECT_EQ(RstReadPDFToMRCCanvasImpl::create(file->storage(), 1), nullptr);
  EXPECT_TRUE(scope.has_error(0, kInitiate));
  EXPECT_TRUE(lock_is_free());
}

TEST(RstReadPDFToMRCCanvasImpl, ArgumentsAndStoragesWithoutAName) {
  RstPDFTestFile file(grey_page());
  RstTestReportScope scope;
  EXPECT_EQ(RstReadPDFToMRCCanvasImpl::create(nullptr, 1), nullptr);
  EXPECT_EQ(RstReadPDFToMRCCanvasImpl::create(file.storage(), 0), nullptr);
  // One report each for the null storage and for page 0. The count is checked again below, where
  // the unnamed storage must add none.
  EXPECT_EQ(scope.errors().size(), 2u);
  EXPECT_TRUE(scope.has_error(RST_STATUS_BAD_ARGUMENT, "RstReadPDFToMRCCanvasImpl::create()"));
  const std::string bytes = grey_page();
  ByteArrayInputStorage unnamed(bytes.data(), static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(RstReadPDFToMRCCanvasImpl::create(&unnamed, 1), nullptr);
  EXPECT_EQ(scope.errors().size(), 2u) << "a storage without a name is not reported";
}

TEST(RstReadPDFToMRCCanvasImpl, OneCanvasPerReader) {
  RstPDFTestFile file(grey_page());
  Reader reader(RstReadPDFToMRCCanvasImpl::create(file.storage(), 1));
  ASSERT_NE(reader, nullptr);
  Canvas first(reader->make());
  ASSERT_NE(first, nullptr);
  {
    RstTestReportScope scope;
    EXPECT_EQ(reader->make(), nullptr);
    EXPECT_TRUE(scope.has_error(0, "RstReadPDFToMRCCanvasImpl::make()"));
  }
  // The reader takes its IMT buffer with it, so painting must not need that. The raw samples are
  // still read from the PDF, which is why file has to live until the end of the test.
  reader.reset();
  EXPECT_EQ(rst_test_paint(first.release()).size(), 10u) << "the first canvas stays valid";
}

// Only the second page carries a Rotate entry; for the other two the reader turns the core's -1
// into 0.
TEST(RstReadPDFToMRCCanvasImpl, PagesOfADocumentAndTheirRotation) {
  RstPDFTestFile file(three_pages("/Rotate 90"));
  for (uint32_t page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    Reader reader(RstReadPDFToMRCCanvasImpl::create(file.storage(), page));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->page(), page);
    EXPECT_EQ(reader->rotation(), page == 2 ? 90 : 0);
  }
}

TEST(RstReadPDFToMRCCanvasImpl, ThreadsReadingDifferentFilesGetTheCanvasesOfOneThread) {
  RstPDFTestFile a(grey_page(0, 0), "a.pdf");
  RstPDFTestFile b(grey_page(300, 500), "b.pdf");
  // A failure code left recorded from before fails neither thread's
  // paintings: each painting stands on the results of its own steps.
  RstStatusCenter::instance()->exchange_code(RST_STATUS_NOT_POSSIBLE);
  auto paint_of = [](const std::string& path) {
    // Each call has its own storage, reader and canvas, so the threads share only what lies behind
    // the PDF lock. The storage is declared first and outlives the painting that reads from it.
    FileInputStorage storage;
    storage.open(path);
    Reader reader(RstReadPDFToMRCCanvasImpl::create(&storage, 1));
    if (!reader) return std::vector<std::vector<uint8_t>>{};
    RstMRCCanvas* canvas = reader->make();
    return canvas ? rst_test_paint(canvas) : std::vector<std::vector<uint8_t>>{};
  };
  const auto want_a = paint_of(a.path());
  const auto want_b = paint_of(b.path());
  // paint_of() answers a failure with an empty result, and two empty results would compare equal,
  // so the reference must hold lines.
  ASSERT_FALSE(want_a.empty());
  auto run = [&](const std::string& path, const std::vector<std::vector<uint8_t>>& want) {
    int same = 0;
    for (int i = 0; i < 20; ++i) same += paint_of(path) == want ? 1 : 0;
    return same;
  };
  // The async policy forces a thread for each run; without it the work could be put off until
  // get() and the two would run one after the other.
  auto first = std::async(std::launch::async, run, a.path(), want_a);
  auto second = std::async(std::launch::async, run, b.path(), want_b);
  EXPECT_EQ(first.get(), 20);
  EXPECT_EQ(second.get(), 20);
}

}  // namespace
