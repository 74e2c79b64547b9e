// What the canvas painting, the PDF page reader and the TIFF-FX MRC page
// reader do when memory runs out: each failed allocation in turn either
// fails the create with nothing leaked (the leak check watches) or leaves a
// reader that delivers the page.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstColorType.h"
#include "raster/core/testing/RstTestAllocationFailure.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/mrc/RstComposeMRCCanvas.h"
#include "raster/mrc/RstMRCCanvas.h"
#include "raster/mrc/RstReadPDF.h"
#include "raster/mrc/RstReadTIFFMRC.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "raster/mrc/pdf/testing/PdfTestSupport.h"
#include "raster/mrc/testing/RstMRCHandPage.h"
#include "raster/mrc/testing/RstPDFTestFile.h"
#include "raster/pixelops/RstSelectPlaneMask.h"
#include "raster/readers/RstMakePrivateHeader.h"
#include "raster/readers/RstReadTIFF.h"

namespace {

using namespace rst_mrc_hand_page;

[[maybe_unused]] const bool kFormatsRegistered = (rst_register_formats(), true);

using Color = RstMRCCanvas::ConstantColor;
using CanvasPtr = std::unique_ptr<RstMRCCanvas, RstCanvasDelete>;
using Node = std::unique_ptr<RstRead, RstEnd>;

// A white 8-bit grey canvas of 40 x 12 with two grey objects.
CanvasPtr two_object_canvas() {
  CanvasPtr canvas(RstMRCCanvas::create(40, 12, Color({255}, RstColorType::gray(), 8)));
  const RstHeader h(10, 4, 8, 1, RstEncodeType::kRaw, RstColorType::gray());
  canvas->append(std::make_unique<RstMRCCanvas::UnmaskedImage>(RstTestSource::create(h),
                                                               RstMRCRect{2, 11, 1, 4}));
  canvas->append(std::make_unique<RstMRCCanvas::UnmaskedImage>(RstTestSource::create(h),
                                                               RstMRCRect{20, 29, 6, 9}));
  return canvas;
}

// Fails each checked allocation of `make` in turn until a run needs none:
// a failed run gives null after a failed allocation; a reader delivers
// `height` lines.
template <class Make>
void fail_each(Make make, uint32_t height) {
  for (long nth = 1; nth < 20000; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    RstTestReportScope reports;
    rst_test_allocation::fail_nth_nothrow(nth);
    Node node(make());
    const bool fired = rst_test_allocation::nothrow_failure_fired();
    rst_test_allocation::fail_nth_nothrow(0);
    if (!node) {
      ASSERT_TRUE(fired) << "the create failed without a failed allocation";
      continue;
    }
    EXPECT_EQ(rst_test_read_all(node.get()).size(), height);
    if (!fired) return;
  }
  ADD_FAILURE() << "the create never succeeded";
}

TEST(RstMRCAllocationTest, PaintingThatCannotBeMadeLeavesTheCanvasWithTheCaller) {
  const CanvasPtr reference = two_object_canvas();
  RstScale::Linear linear;
  std::vector<std::vector<uint8_t>> want;
  {
    CanvasPtr canvas = two_object_canvas();
    Node page(RstComposeMRCCanvas::create(canvas.release(), 40, 12, linear));
    ASSERT_NE(page, nullptr);
    want = rst_test_read_all(page.get());
    ASSERT_EQ(want.size(), 12u);
  }
  for (long nth = 1; nth < 2000; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    CanvasPtr canvas = two_object_canvas();
    RstTestReportScope reports;
    rst_test_allocation::fail_nth_nothrow(nth);
    Node page(RstComposeMRCCanvas::create(canvas.get(), 40, 12, linear));
    const bool fired = rst_test_allocation::nothrow_failure_fired();
    rst_test_allocation::fail_nth_nothrow(0);
    if (page) {
      // The painting owns the canvas now.
      (void)canvas.release();
      EXPECT_EQ(rst_test_read_all(page.get()), want);
      if (!fired) return;
      continue;
    }
    ASSERT_TRUE(fired);
    EXPECT_FALSE(reports.errors().empty());
    // The canvas is the caller's and whole: it paints as before (and is
    // deleted by the caller when it does not).
    Node again(RstComposeMRCCanvas::create(canvas.get(), 40, 12, linear));
    ASSERT_NE(again, nullptr);
    (void)canvas.release();
    EXPECT_EQ(rst_test_read_all(again.get()), want);
  }
  ADD_FAILURE() << "the painting never succeeded";
}

TEST(RstMRCAllocationTest, PDFPageReaderFreesItsCanvasWhenThePaintingCannotBeMade) {
  const std::string grey = "/Width 30 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8";
  const std::string file_bytes = pdf_pages_file(
      {"/MediaBox [0 0 30 8] /Resources << /XObject << /Im1 4 0 R >> >> /Contents 5 0 R"},
      {pdf_image(grey, std::string(240, 'a')),
       pdf_stream_object("", "q 30 0 0 8 0 0 cm /Im1 Do Q")});
  RstPDFTestFile file(file_bytes);
  fail_each(
      [&]() -> RstRead* {
        if (!file.storage()->rewind()) return nullptr;
        return RstReadPDF::create(file.storage(), 1u);
      },
      8);
}

// A 16 x 24 MRC page in three mask strips of 8 rows: the square mask over
// a red background covering the page and a half-resolution green
// foreground.
const std::vector<uint8_t> kRed = {120, 200, 150}, kGreen = {90, 40, 160};
std::vector<uint8_t> red_page() {
  HandPage p(16, 24, 8, square_mask(16, 24));
  const size_t background = p.add_solid_layer(1, 0, 0, 16, 24, 100, kRed);
  const size_t foreground = p.add_solid_layer(3, 0, 0, 8, 12, 50, kGreen);
  p.set_sub_ifds({background, foreground});
  return p.file.bytes();
}

std::vector<std::vector<uint8_t>> read_mrc(const std::vector<uint8_t>& file, bool scale_by_mask) {
  ByteArrayInputStorage storage(file.data(), static_cast<int64_t>(file.size()));
  RstPrivateHeaderHolder<RstReadTIFFHeader> primary(RstReadTIFF::private_header(&storage, 1u, 3));
  if (!primary) return {};
  Node reader(RstReadTIFFMRC::create(&storage, primary.get(), scale_by_mask));
  if (!reader) return {};
  return rst_test_read_all(reader.get());
}

TEST(RstMRCAllocationTest, BandWhoseSelectionFailsShowsTheMaskBlackOnWhite) {
  const std::vector<uint8_t> file = red_page();
  const std::vector<uint8_t> white = {255, 128, 96}, black = {0, 128, 96};
  // The page with the second band's selection failed.
  std::vector<std::vector<uint8_t>> want(24, std::vector<uint8_t>(16 * 3));
  for (uint32_t y = 0; y < 24; ++y) {
    for (uint32_t x = 0; x < 16; ++x) {
      const bool fore = in_square(x, y);
      const std::vector<uint8_t>& p =
          y >= 8 && y < 16 ? (fore ? black : white) : (fore ? kGreen : kRed);
      std::copy(p.begin(), p.end(), &want[y][x * 3]);
    }
  }
  for (bool by_mask : {false, true}) {
    SCOPED_TRACE(by_mask ? "scaled against the mask" : "plain scaling");
    // The selection nodes share their size with other nodes of a band
    // scaled against the mask: one of the first few failures of that size
    // is the second band's selection.
    bool seen = false;
    for (int skip = by_mask ? 0 : 1; skip < 8 && !seen; ++skip) {
      RstTestReportScope reports;
      std::vector<std::vector<uint8_t>> rows;
      {
        RstTestFailAllocation fail(sizeof(RstSelectPlane24Mask1), skip);
        rows = read_mrc(file, by_mask);
        EXPECT_TRUE(fail.fired());
      }
      ASSERT_EQ(rows.size(), 24u) << "skip " << skip;
      seen = rows == want;
      bool no_memory = false;
      for (const auto& e : reports.errors())
        no_memory = no_memory || e.code == RST_STATUS_NO_MEMORY;
      EXPECT_TRUE(no_memory);
    }
    EXPECT_TRUE(seen);
  }
}

// Every checked allocation of making and reading the page fails in turn:
// nothing leaks, and the rows that come are whole.
TEST(RstMRCAllocationTest, MRCPageReadWithEachAllocationFailing) {
  const std::vector<uint8_t> file = red_page();
  for (bool by_mask : {false, true}) {
    SCOPED_TRACE(by_mask ? "scaled against the mask" : "plain scaling");
    bool done = false;
    for (long nth = 1; nth < 20000 && !done; ++nth) {
      SCOPED_TRACE("allocation " + std::to_string(nth));
      RstTestReportScope reports;
      rst_test_allocation::fail_nth_nothrow(nth);
      const std::vector<std::vector<uint8_t>> rows = read_mrc(file, by_mask);
      const bool fired = rst_test_allocation::nothrow_failure_fired();
      rst_test_allocation::fail_nth_nothrow(0);
      EXPECT_LE(rows.size(), 24u);
      for (const auto& row : rows) ASSERT_EQ(row.size(), 16u * 3);
      if (!fired) {
        EXPECT_EQ(rows.size(), 24u);
        EXPECT_GT(nth, 20);
        done = true;
      }
    }
    EXPECT_TRUE(done);
  }
}

}  // namespace
