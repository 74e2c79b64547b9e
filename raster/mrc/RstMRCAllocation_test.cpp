// What the canvas painting, the PDF page reader and the TIFF-FX MRC page
// reader do when memory runs out: each failed allocation in turn either
// fails the create with nothing leaked (the leak check watches) or leaves a
// reader that delivers the whole page.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "raster/core/RstColorType.h"
#include "raster/core/testing/RstTestAllocationFailure.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/mrc/RstComposeMRCCanvas.h"
#include "raster/mrc/RstMRCCanvas.h"
#include "raster/mrc/RstReadPDF.h"
#include "raster/mrc/pdf/testing/PdfTestSupport.h"
#include "raster/mrc/testing/RstPDFTestFile.h"

namespace {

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
      {pdf_image(grey, std::string(240, 'a')), pdf_stream_object("", "q 30 0 0 8 0 0 cm /Im1 Do Q")});
  RstPDFTestFile file(file_bytes);
  fail_each(
      [&]() -> RstRead* {
        if (!file.storage()->rewind()) return nullptr;
        return RstReadPDF::create(file.storage(), 1u);
      },
      8);
}

}  // namespace
