// The PDF front: its probe and reader on files built here, through the
// reader factory, on storages the PDF core cannot read (no name) and with
// the PDF reader switch off.
#include "raster/mrc/RstReadPDF.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "raster/mrc/pdf/testing/PdfTestSupport.h"
#include "raster/mrc/testing/RstPDFTestFile.h"
#include "raster/readers/RstMakePrivateHeader.h"
#include "raster/readers/RstReadRaster.h"

namespace {

// The comma expression registers the formats during static initialisation, before a test body
// runs, and stores true. Nothing reads the variable afterwards, hence the attribute.
[[maybe_unused]] const bool kFormatsRegistered = (rst_register_formats(), true);

using Reader = std::unique_ptr<RstRead, RstEnd>;
using Header = RstPrivateHeaderHolder<RstReadPDFHeader>;

// Compared with the text of the factory's own report, so it has to match that text exactly.
constexpr const char* kFactory = "RstReadRaster::create()";

// 100 by 10 samples of one byte make 1000 bytes, the length of the data pages() gives each image.
// Change the two together.
const std::string kGrey = "/Width 100 /Height 10 /ColorSpace /DeviceGray /BitsPerComponent 8";
// The matrix stretches the unit square of the image to 100 by 10 units at the page origin. The
// name Im1 must match the one in the page resources.
const std::string kDraw = "q 100 0 0 10 0 0 cm /Im1 Do Q";

// n pages, page i drawing a grey image of the sample value 'a' + i.
std::string pages(int n) {
  std::vector<std::string> page_entries;
  std::vector<std::string> objects;
  // The images go in first because the page entries refer to objects by number: image i is 3 + n +
  // i. With n = 2 the images are objects 5 and 6.
  for (int i = 0; i < n; ++i) {
    objects.push_back(pdf_image(kGrey, std::string(1000, static_cast<char>('a' + i))));
  }
  for (int i = 0; i < n; ++i) {
    page_entries.push_back("/MediaBox [0 0 612 792] /Resources << /XObject << /Im1 " +
                           std::to_string(3 + n + i) + " 0 R >> >> /Contents " +
                           std::to_string(3 + 2 * n + i) + " 0 R");
  }
  // The content streams must follow all the images, since the entries expect stream i at 3 + 2n +
  // i: objects 7 and 8 for n = 2.
  for (int i = 0; i < n; ++i) objects.push_back(pdf_stream_object("", kDraw));
  return pdf_pages_file(page_entries, objects);
}

// Turns one reader switch off for the life of the scope.
class SwitchOff {
 public:
  explicit SwitchOff(size_t index) : index_(index) {
    RstStatusCenter::instance()->set_reader_switch(index_, false);
  }
  // Turns the switch on whatever its state was before, so scopes for the same index must not be
  // nested.
  ~SwitchOff() { RstStatusCenter::instance()->set_reader_switch(index_, true); }
  // A copy would turn the switch back on when it ended, while the first scope still needs it off.
  SwitchOff(const SwitchOff&) = delete;
  SwitchOff& operator=(const SwitchOff&) = delete;

 private:
  size_t index_;
};

TEST(RstReadPDF, FactoryReadsEachPageOfTheFile) {
  RstPDFTestFile file(pages(3));
  for (unsigned page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    // One storage serves all three passes, so each starts from the beginning and not from where
    // the last reader left it.
    ASSERT_TRUE(file.storage()->rewind());
    Reader reader(RstReadRaster::create(file.storage(), page));
    ASSERT_NE(reader, nullptr);
    const RstHeader h(*reader);
    EXPECT_EQ(h.width, 100u);
    EXPECT_EQ(h.height, 10u);
    EXPECT_EQ(h.samples_per_pixel, 1u);
    EXPECT_EQ(h.bits_per_sample, 8u);
    const std::vector<std::vector<uint8_t>> lines = rst_test_read_all(reader.get());
    ASSERT_EQ(lines.size(), 10u);
    for (const auto& line : lines) {
      ASSERT_EQ(line.size(), 100u);
      // Pages count from 1 but the sample values from 'a' + 0, so page 2 must give lines of 'b'.
      EXPECT_EQ(line, std::vector<uint8_t>(100, static_cast<uint8_t>('a' + page - 1)));
    }
  }
}

TEST(RstReadPDF, ProbeGivesThePageHeaderAndCreateFollowsIt) {
  RstPDFTestFile file(pages(2));
  Header header(RstReadPDF::private_header(file.storage(), 2));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->page(), 2u);
  EXPECT_EQ(header->status(), 1);
  ASSERT_NE(header->document_info(), nullptr);
  // The count is of the whole file, not of the pages from the requested one on.
  EXPECT_EQ(header->document_info()->page_count, 2);
  EXPECT_EQ(header->header().width, 100u);
  // The header of page 0 describes page 1 and chains page 2.
  Header chain(RstReadPDF::private_header(file.storage(), 0));
  ASSERT_NE(chain, nullptr);
  EXPECT_NE(chain->next_header(), nullptr);
  // The header form reads the header's page; without a header, or with the
  // header of page 0, page 1.
  struct Case {
    // Borrowed from the holders above, which outlive the loop.
    RstReadPDFHeader* header;
    uint8_t sample;
  };
  for (const Case& c : {Case{header.get(), 'b'}, Case{nullptr, 'a'}, Case{chain.get(), 'a'}}) {
    Reader reader(RstReadPDF::create(file.storage(), c.header));
    ASSERT_NE(reader, nullptr);
    const auto lines = rst_test_read_all(reader.get());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0][0], c.sample);
  }
}

TEST(RstReadPDF, PageBeyondTheDocumentIsReportedAndTheFactoryGoesOn) {
  RstPDFTestFile file(pages(3));
  RstTestReportScope reports;
  EXPECT_EQ(RstReadRaster::create(file.storage(), 4), nullptr);
  const auto errors = reports.errors();
  // The order matters: the PDF header reports first, then the factory adds its own error once no
  // format has given a reader.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].code, -206);
  EXPECT_EQ(errors[0].text, "RstReadPDFHeader::initialize()");
  EXPECT_EQ(errors[1].code, RST_STATUS_BAD_DATA);
  EXPECT_EQ(errors[1].text, kFactory);
}

TEST(RstReadPDF, StorageWithoutANameIsDeclinedSilently) {
  const std::string bytes = pages(1);
  ByteArrayInputStorage memory(bytes.data(), static_cast<int64_t>(bytes.size()));
  RstTestReportScope reports;
  EXPECT_EQ(RstReadPDF::private_header(&memory, 1), nullptr);
  EXPECT_EQ(RstReadPDF::create(&memory, 1u), nullptr);
  EXPECT_TRUE(reports.messages().empty());
  // The factory tries every later format and finds none.
  EXPECT_EQ(RstReadRaster::create(&memory, 1), nullptr);
  // Still a single error for the whole test: the two direct calls added none, and the factory
  // reports once, not once per format.
  ASSERT_EQ(reports.errors().size(), 1u);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_DATA, kFactory));
}

TEST(RstReadPDF, SwitchOffLeavesPdfFilesUnrecognisedWithoutAReport) {
  RstPDFTestFile file(pages(1));
  RstTestReportScope reports;
  {
    // The inner block ends this scope before the last read, which needs the switch on again.
    SwitchOff off(RstReadPDF::kReaderSwitch);
    EXPECT_EQ(RstReadPDF::private_header(file.storage(), 1), nullptr);
    EXPECT_EQ(RstReadPDF::create(file.storage(), 1u), nullptr);
    // A null storage and page 0 are reported as bad arguments while the switch is on. Silence here
    // shows that the switch is tested before the arguments.
    EXPECT_EQ(RstReadPDF::create(nullptr, 0u), nullptr);
    // Has to come before the factory call, which does report.
    EXPECT_TRUE(reports.messages().empty());
    EXPECT_EQ(RstReadRaster::create(file.storage(), 1), nullptr);
  }
  ASSERT_EQ(reports.errors().size(), 1u);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_DATA, kFactory));
  // Back on, the same storage reads.
  ASSERT_TRUE(file.storage()->rewind());
  Reader reader(RstReadRaster::create(file.storage(), 1));
  EXPECT_NE(reader, nullptr);
}

TEST(RstReadPDF, BadArgumentsAreReported) {
  RstPDFTestFile file(pages(1));
  RstTestReportScope reports;
  EXPECT_EQ(RstReadPDF::private_header(nullptr, 1), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstReadPDF::private_header()"));
  EXPECT_EQ(RstReadPDF::create(nullptr, 1u), nullptr);
  // The u suffix selects the page number form; a plain 0 could also convert to a null header
  // pointer.
  EXPECT_EQ(RstReadPDF::create(file.storage(), 0u), nullptr);
  // One error for each call above: the probe without a storage, create() without a storage, and
  // page 0.
  EXPECT_EQ(reports.errors().size(), 3u);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstReadPDF::create()"));
}

TEST(RstReadPDF, OtherNamedFilesAreNotPdfAndAreDeclinedSilently) {
  // Unlike the memory storage, this one has a name, so it is the content that makes the probe
  // decline.
  RstPDFTestFile file("GIF89a not a PDF at all");
  RstTestReportScope reports;
  EXPECT_EQ(RstReadPDF::private_header(file.storage(), 1), nullptr);
  EXPECT_TRUE(reports.messages().empty());
}

}  // namespace
