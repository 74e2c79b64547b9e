/*
 * Builds small PDF files in memory, puts each behind a named test storage and compares what
 * RstReadPDFHeader tells with values worked out from the page's drawing. The helpers write image,
 * content and page objects whose numbers must agree with the references in the page resources. The
 * tests cover single pages, the chain made for page 0, layers and thumbnails, refused files and
 * the Info strings. Several also check that the core is closed and the PDF lock free afterwards,
 * since both are shared by the whole process and a leak would upset later reads.
 */
#include "raster/mrc/RstReadPDFHeader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstEncodeType.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/mrc/pdf/testing/PdfTestSupport.h"
#include "raster/mrc/testing/RstPDFTestFile.h"

namespace {

constexpr const char* kInitialize = "RstReadPDFHeader::initialize()";

// Raw data for this image is 100 x 10 x 1 = 1000 bytes, the length the helpers pass; the refused
// case with 999 bytes is one short.
const std::string kGrey = "/Width 100 /Height 10 /ColorSpace /DeviceGray /BitsPerComponent 8";
// The matrix stretches the unit square of the image to 100 x 10 points, one point per pixel, which
// gives 72 pixels per inch.
const std::string kDraw = "q 100 0 0 10 0 0 cm /Im1 Do Q";

// The first entry of objects is object 5 and the second object 6, so the resources and the extra
// page entries must refer to them by these numbers.
std::string page_of(const std::string& content, const std::string& resources,
                    const std::vector<std::string>& objects, const std::string& extra = "") {
  return pdf_content_page(content, resources, objects, extra);
}

// The data and the matrix are parameters so that a case can spoil just one of them, the byte count
// or the upright placing.
std::string grey_page(const std::string& data = std::string(1000, 'g'),
                      const std::string& cm = "100 0 0 10 0 0") {
  return page_of("q " + cm + " cm /Im1 Do Q", "/XObject << /Im1 5 0 R >>",
                 {pdf_image(kGrey, data)});
}

// n pages drawing one grey image each.
std::string pages(int n) {
  std::vector<std::string> page_entries;
  std::vector<std::string> objects = {pdf_image(kGrey, std::string(1000, 'g'))};
  for (int i = 0; i < n; ++i) {
    // The page objects start at 3, so the shared image follows them at 3 + n and the contents come
    // after it. With n = 3 the image is object 6 and the contents are 7, 8 and 9.
    page_entries.push_back("/MediaBox [0 0 612 792] /Resources << /XObject << /Im1 " +
                           std::to_string(3 + n) + " 0 R >> >> /Contents " +
                           std::to_string(4 + n + i) + " 0 R");
    objects.push_back(pdf_stream_object("", kDraw));
  }
  return pdf_pages_file(page_entries, objects);
}

// A one-page file with an Info dictionary and more trailer entries.
std::string with_info(const std::string& info, const std::string& trailer_extra = "") {
  // The version written here shows in the document information as 150, ten times the core's 15.
  PdfBuilder b("%PDF-1.5\n");
  std::vector<PdfXrefRow> rows;
  rows.push_back(b.object(1, "<< /Type /Catalog /Pages 2 0 R >>"));
  rows.push_back(b.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"));
  rows.push_back(b.object(3,
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                          "/Resources << /XObject << /Im1 5 0 R >> >> /Contents 4 0 R >>"));
  rows.push_back(b.object(4, pdf_stream_object("", kDraw)));
  rows.push_back(b.object(5, pdf_image(kGrey, std::string(1000, 'g'))));
  rows.push_back(b.object(6, info));
  // The entry of object 0, which a classic cross-reference table keeps as a free entry with
  // generation 65535.
  rows.push_back(PdfXrefRow{0, 0, 0, 65535});
  // Size is the highest object number plus one: objects 0 to 6 make 7.
  return b.finish(b.classic_section(rows, "/Size 7 /Root 1 0 R /Info 6 0 R " + trailer_extra));
}

// A thumbnail: 8-bit grey samples of 4 x 2 pixels.
std::string thumbnail() {
  return pdf_stream_object("/Width 4 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8",
                           "abcdefgh");
}

using Header = std::unique_ptr<RstReadPDFHeader>;

TEST(RstReadPDFHeader, DescribesAGreyPage) {
  RstPDFTestFile file(grey_page());
  RstReadPDFHeader h(file.storage(), 1);
  ASSERT_TRUE(h.initialize());
  EXPECT_EQ(h.status(), 1);
  EXPECT_EQ(h.page(), 1u);
  // 100 pixels over 100 points of 1/72 inch each.
  EXPECT_EQ(h.x_resolution(), 72);
  EXPECT_EQ(h.y_resolution(), 72);
  EXPECT_EQ(h.layers(), 1);
  EXPECT_FALSE(h.has_thumbnail());
  EXPECT_EQ(h.page_width(), 612);
  EXPECT_EQ(h.page_height(), 792);
  EXPECT_EQ(h.area_left(), 0);
  // The area is measured from the top of the page while PDF places the image from the bottom: 792
  // - 0 - 10 = 782.
  EXPECT_EQ(h.area_top(), 782);
  EXPECT_EQ(h.header().width, 100u);
  EXPECT_EQ(h.header().height, 10u);
  EXPECT_EQ(h.header().bits_per_sample, 8u);
  EXPECT_EQ(h.header().samples_per_pixel, 1u);
  EXPECT_EQ(h.header().encode_type, RstEncodeType::kRaw);
  EXPECT_EQ(h.header().color_type, RstColorType::gray());
  ASSERT_NE(h.document_info(), nullptr);
  EXPECT_EQ(h.document_info()->version, 140);
  EXPECT_EQ(h.document_info()->page_count, 1);
  // The page number has reached the page count of 1, so no further header is made.
  EXPECT_EQ(h.next(), nullptr);
  EXPECT_EQ(pdfDoc(), nullptr) << "the core is left open";
}

TEST(RstReadPDFHeader, PageZeroChainsTheHeadersOfEveryPage) {
  RstPDFTestFile file(pages(3));
  RstReadPDFHeader first(file.storage(), 0);
  ASSERT_TRUE(first.initialize());
  EXPECT_EQ(first.status(), 1);
  // The header was asked for page 0 and renumbers itself to 1 before it builds the chain.
  EXPECT_EQ(first.page(), 1u);
  std::vector<const RstReadPDFHeader*> chain;
  for (const RstReadPDFHeader* h = &first; h != nullptr; h = h->next_header()) chain.push_back(h);
  ASSERT_EQ(chain.size(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(chain[i]->page(), i + 1);
    EXPECT_EQ(chain[i]->status(), 1);
    EXPECT_EQ(chain[i]->layers(), 1);
    // Each following header takes over the counted pointer of the one before, so the addresses are
    // equal and the Info strings are read once.
    EXPECT_EQ(chain[i]->document_info(), first.document_info()) << "one shared document";
  }
  // next() hands back the header already made, so walking the chain again neither reads the file
  // nor replaces a header.
  EXPECT_EQ(first.next(), chain[1]);
  EXPECT_EQ(first.next()->next(), chain[2]);
  EXPECT_EQ(first.next()->next()->next(), nullptr);
}

TEST(RstReadPDFHeader, ALongChainIsDeletedWithoutNesting) {
  RstPDFTestFile file(pages(300));
  auto first = std::make_unique<RstReadPDFHeader>(file.storage(), 0);
  ASSERT_TRUE(first->initialize());
  int n = 0;
  for (const RstReadPDFHeader* h = first.get(); h != nullptr; h = h->next_header()) ++n;
  EXPECT_EQ(n, 300);
  // The destructor takes the next pointer out of each header before that header dies, so the depth
  // of calls does not grow with the 300 pages.
  first.reset();
}

TEST(RstReadPDFHeader, ChainGoesOnPastRefusedPagesAsSinglePagesDo) {
  // Page 4 is refused by the core (a JBIG2 image), page 3 by the page
  // reader (no image): each header of the chain answers as the header of
  // its page alone, and the pages after them are read as well.
  const std::string mask = "/Width 16 /Height 8 /ImageMask true /BitsPerComponent 1";
  const std::vector<std::string> contents = {
      kDraw, kDraw, "q Q", "q 100 0 0 10 0 0 cm /Im2 Do Q", "q 32 0 0 16 0 0 cm /Im3 Do Q", kDraw};
  std::vector<std::string> page_entries;
  std::vector<std::string> objects = {pdf_image(kGrey, std::string(1000, 'g')),
                                      pdf_image(kGrey + " /Filter /JBIG2Decode", "not read"),
                                      pdf_image(mask, std::string(16, 'm'))};
  const int n = static_cast<int>(contents.size());
  for (int i = 0; i < n; ++i) {
    // With six pages the images are objects 9, 10 and 11, and the contents are 12 to 17. Each page
    // lists all three images, so only its content decides which one is drawn.
    const int first_object = 3 + n;
    page_entries.push_back("/MediaBox [0 0 612 792] /Resources << /XObject << /Im1 " +
                           std::to_string(first_object) + " 0 R /Im2 " +
                           std::to_string(first_object + 1) + " 0 R /Im3 " +
                           std::to_string(first_object + 2) + " 0 R >> >> /Contents " +
                           std::to_string(first_object + 3 + i) + " 0 R");
  }
  for (const std::string& c : contents) objects.push_back(pdf_stream_object("", c));
  RstPDFTestFile file(pdf_pages_file(page_entries, objects));
  RstReadPDFHeader first(file.storage(), 0);
  ASSERT_TRUE(first.initialize());
  std::vector<const RstReadPDFHeader*> chain;
  for (const RstReadPDFHeader* h = &first; h != nullptr; h = h->next_header()) chain.push_back(h);
  ASSERT_EQ(chain.size(), contents.size());
  EXPECT_EQ(pdfDoc(), nullptr) << "the core is left open";
  // Pages 3 and 4 carry a refusal, yet their initialize() answers true and they hold the document
  // information, which is what lets next() go on to pages 5 and 6.
  const int32_t statuses[] = {1, 1, -105, RST_STATUS_NOT_SUPPORTED, 1, 1};
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(i + 1);
    // This header opens the document by itself, whereas the chained ones read their pages on one
    // document kept open; both ways must agree.
    RstReadPDFHeader alone(file.storage(), static_cast<uint32_t>(i + 1));
    EXPECT_TRUE(alone.initialize());
    const RstReadPDFHeader& h = *chain[i];
    EXPECT_EQ(h.page(), static_cast<uint32_t>(i + 1));
    EXPECT_EQ(h.status(), statuses[i]);
    EXPECT_EQ(h.status(), alone.status());
    EXPECT_EQ(h.layers(), alone.layers());
    EXPECT_EQ(h.x_resolution(), alone.x_resolution());
    EXPECT_EQ(h.area_top(), alone.area_top());
    EXPECT_EQ(h.header().width, alone.header().width);
    EXPECT_EQ(h.header().bits_per_sample, alone.header().bits_per_sample);
  }
  EXPECT_EQ(chain[4]->x_resolution(), 36);  // the mask: 16 pixels over 32 points
  EXPECT_EQ(chain[5]->x_resolution(), 72);
}

TEST(RstReadPDFHeader, LayersThumbnailsAndThePaintedFormat) {
  const std::string rgb = "/Width 50 /Height 25 /ColorSpace /DeviceRGB /BitsPerComponent 8";
  // A row of 100 one-bit pixels is padded to 13 bytes, hence the 13 * 50 bytes of mask data in the
  // cases.
  const std::string mask = "/Width 100 /Height 50 /ImageMask true /BitsPerComponent 1";
  struct Case {
    const char* name;
    std::string pdf;
    int32_t layers;
    bool thumbnail;
    int32_t encode_type;
    uint32_t bits, samples;
  };
  // A thumbnail is not counted as a layer, so the first case keeps the image's own encoding. Two
  // layers turn the encoding into kPDFLayers, and the bits and samples rise to the photograph's 8
  // and 3 whichever of the two is drawn first.
  const std::vector<Case> cases = {
      {"an image and a thumbnail",
       page_of(kDraw, "/XObject << /Im1 5 0 R >>",
               {pdf_image(kGrey, std::string(1000, 'g')), thumbnail()}, "/Thumb 6 0 R"),
       1, true, RstEncodeType::kRaw, 8, 1},
      {"an image mask over a photograph",
       page_of("q 200 0 0 100 0 0 cm /Im1 Do Q q 100 0 0 50 50 25 cm /Im2 Do Q",
               "/XObject << /Im1 5 0 R /Im2 6 0 R >>",
               {pdf_image(rgb, std::string(50 * 25 * 3, 'c')),
                pdf_image(mask, std::string(13 * 50, 'm'))}),
       2, false, RstEncodeType::kPDFLayers, 8, 3},
      {"a mask first, then the photograph",
       page_of("q 100 0 0 50 50 25 cm /Im2 Do Q q 200 0 0 100 0 0 cm /Im1 Do Q",
               "/XObject << /Im1 5 0 R /Im2 6 0 R >>",
               {pdf_image(rgb, std::string(50 * 25 * 3, 'c')),
                pdf_image(mask, std::string(13 * 50, 'm'))}),
       2, false, RstEncodeType::kPDFLayers, 8, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstPDFTestFile file(c.pdf);
    RstReadPDFHeader h(file.storage(), 1);
    ASSERT_TRUE(h.initialize());
    EXPECT_EQ(h.status(), 1);
    EXPECT_EQ(h.layers(), c.layers);
    EXPECT_EQ(h.has_thumbnail(), c.thumbnail);
    // The thumbnail's header must exist exactly when the flag is set.
    EXPECT_EQ(h.thumbnail_header() != nullptr, c.thumbnail);
    EXPECT_EQ(h.header().encode_type, c.encode_type);
    EXPECT_EQ(h.header().bits_per_sample, c.bits);
    EXPECT_EQ(h.header().samples_per_pixel, c.samples);
  }
}

// The answer and the status are kept apart because a refused file can still answer true, with the
// status telling why it cannot be painted.
struct ResultCase {
  const char* name;
  std::string pdf;
  uint32_t page;
  bool answer;
  int32_t status;
};

std::vector<ResultCase> result_cases() {
  // The first three cases answer false, as the document cannot be opened as a PDF at all. The
  // others answer true with a status other than 1. A page with only a thumbnail opens without
  // trouble but counts no layers, which gives RST_STATUS_BAD_LINK.
  return {
      {"not a PDF", "GIF89a and more", 1, false, RST_STATUS_BAD_DATA},
      {"a short file", "%PD", 1, false, RST_STATUS_BAD_DATA},
      {"a damaged cross-reference",
       [] {
         // Everything up to the last startxref is kept and the offset replaced by 20, so the
         // "%PDF-" mark still passes and it is the core that finds the file malformed.
         std::string pdf = grey_page();
         return pdf.substr(0, pdf.rfind("startxref\n")) + "startxref\n20\n%%EOF\n";
       }(),
       1, false, -13},
      {"an encrypted file", with_info("<< >>", "/Encrypt << /Filter /Standard /V 1 >>"), 1, true,
       RST_STATUS_NOT_SUPPORTED},
      {"a page without images", page_of("q Q", "", {}), 1, true, -105},
      {"a skewed image", grey_page(std::string(1000, 'g'), "100 5 0 10 0 0"), 1, true,
       RST_STATUS_BAD_LINK},
      {"raw 100 x 10 with 999 bytes", grey_page(std::string(999, 'g')), 1, true,
       RST_STATUS_NOT_SUPPORTED},
      {"a JBIG2 image",
       page_of(kDraw, "/XObject << /Im1 5 0 R >>",
               {pdf_image(kGrey + " /Filter /JBIG2Decode", "not read")}),
       1, true, RST_STATUS_NOT_SUPPORTED},
      {"only a thumbnail", page_of("q Q", "", {thumbnail()}, "/Thumb 5 0 R"), 1, true,
       RST_STATUS_BAD_LINK},
  };
}

// Tries the lock from a second thread, because a thread that still held it might be let in again
// and notice nothing. A full read of a good page also shows that the core can be used after the
// refusal.
bool lock_is_free() {
  auto other = std::async(std::launch::async, [] {
    RstPDFTestFile file(grey_page());
    RstReadPDFHeader h(file.storage(), 1);
    return h.initialize() && h.status() == 1;
  });
  // The result is fetched only once it is ready, so a failed wait gives false by the short
  // circuit.
  return other.wait_for(std::chrono::seconds(20)) == std::future_status::ready && other.get();
}

TEST(RstReadPDFHeader, AnswerAndStatusOfRefusedFiles) {
  for (const ResultCase& c : result_cases()) {
    SCOPED_TRACE(c.name);
    RstPDFTestFile file(c.pdf);
    RstReadPDFHeader h(file.storage(), c.page);
    EXPECT_EQ(h.initialize(), c.answer);
    EXPECT_EQ(h.status(), c.status);
    EXPECT_EQ(pdfDoc(), nullptr) << "the core is left open";
    // The refused header is still alive here, so the lock must have been given back by
    // initialize() and not by the destructor.
    EXPECT_TRUE(lock_is_free());
  }
}

// The same failure is seen in both ways a report can end: inside a report scope it is collected
// and initialize() returns false, without one it leaves as an RstStatus exception.
TEST(RstReadPDFHeader, PageBeyondTheCountIsReported) {
  RstPDFTestFile file(pages(3));
  {
    RstTestReportScope scope;
    RstReadPDFHeader h(file.storage(), 4);
    EXPECT_FALSE(h.initialize());
    EXPECT_TRUE(scope.has_error(-206, kInitialize));
  }
  RstReadPDFHeader h(file.storage(), 4);
  try {
    // The report is thrown while the document is open, caught in initialize() and reported again
    // from there, so the code that arrives is still -206.
    h.initialize();
    ADD_FAILURE() << "no status exception";
  } catch (const RstStatus& status) {
    EXPECT_EQ(status.code(), -206);
  }
  // The exception passed through the open session and the held lock, and both must have been
  // undone on its way out.
  EXPECT_EQ(pdfDoc(), nullptr);
  EXPECT_TRUE(lock_is_free());
}

TEST(RstReadPDFHeader, InfoStringsAreReadInTheirCodePage) {
  // With a null name setlocale only asks for the current locale. The answer is copied into a
  // string because later calls may overwrite the buffer it points to.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  struct Case {
    const char* name;
    std::string title;  // as written in the Info dictionary
    std::string want;
  };
  // The FEFF and FFFE marks give the byte order of the same three code units, so both spellings
  // must end in the same bytes.
  const std::vector<Case> cases = {
      {"plain", "(Scanned page)", "Scanned page"},
      {"UTF-16 big-endian", "<FEFF0041304266F8>", "A\x82\xA0\x8F\x91"},
      {"UTF-16 little-endian", "<FFFE41004230F866>", "A\x82\xA0\x8F\x91"},
      {"empty", "()", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The other seven strings all differ, so two fields swapped in the header's table would show.
    RstPDFTestFile file(with_info("<< /Title " + c.title +
                                  " /Author (Ann) /Subject (S) /Keywords (K) /Creator (C) "
                                  "/Producer (P) /CreationDate (D:2024) /ModDate (D:2025) >>"));
    RstReadPDFHeader h(file.storage(), 1);
    ASSERT_TRUE(h.initialize());
    const RstPDFDocumentInfo& d = *h.document_info();
    EXPECT_EQ(d.version, 150);
    EXPECT_EQ(d.title, c.want);
    EXPECT_EQ(d.author, "Ann");
    EXPECT_EQ(d.subject, "S");
    EXPECT_EQ(d.keywords, "K");
    EXPECT_EQ(d.creator, "C");
    EXPECT_EQ(d.producer, "P");
    EXPECT_EQ(d.creation_date, "D:2024");
    EXPECT_EQ(d.mod_date, "D:2025");
  }
  // Reading the strings must leave the locale of the process as it was, whatever the conversion
  // needed meanwhile.
  EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), before);
}

// The bytes are a complete PDF file that passes the mark check, so the missing name alone makes
// the header answer false.
TEST(RstReadPDFHeader, StorageWithoutANameIsNotThisReadersFormat) {
  const std::string bytes = grey_page();
  ByteArrayInputStorage unnamed(bytes.data(), static_cast<int64_t>(bytes.size()));
  RstReadPDFHeader h(&unnamed, 1);
  EXPECT_FALSE(h.initialize());
  EXPECT_EQ(h.status(), RST_STATUS_BAD_DATA);
}

}  // namespace
