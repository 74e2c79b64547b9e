/*
 * Pins down the page-output block: where it lies in the job record, the byte positions of some of
 * its fields, and the values it holds at job start. The start values are checked on sample models
 * by filling a block with a known byte pattern first, so that both missing and unwanted writes
 * show. Settings are changed on the sample device before PageBlockInit runs, since the block takes
 * its values at that call. The label margin has its own table of cases because it depends on three
 * settings together.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>

#include "driver/common/ComServices.h"
#include "driver/common/ComSettings.h"
#include "driver/common/RenderServices.h"
#include "driver/common/testing/PdevTestSupport.h"
#include "driver/job/RmJobData.h"

namespace {

TEST(JobGetPageBlock, FindsTheBlockInsideTheJobRecord) {
  auto job = std::make_unique<RmJobData>();
  PageOutputParams* block = JobGetPageBlock(job.get());
  ASSERT_NE(block, nullptr);
  // A write through the pointer must appear in the job record, which a returned copy would fail.
  block->pageNumber = 3;
  EXPECT_EQ(job->page.pageNumber, 3);
  EXPECT_EQ(JobGetPageBlock(nullptr), nullptr);
}

// A field added, removed or resized ahead of these three can move them and fail the test; code
// that reads the block by offset would then read the wrong bytes.
TEST(PageOutputParams, SitsAtTheFixedPositionsTheLibrariesRead) {
  PageOutputParams block{};
  const auto* bytes = reinterpret_cast<const unsigned char*>(&block);
  block.listColours[8] = 0x11223344u;
  // Two different bytes, so the check can tell that the low one, 0x02, comes first in memory.
  block.zoomX = 0x0102;
  block.multiPageLibrary = &block;
  EXPECT_EQ(bytes[3460], 0x44);  // little-endian, last list colour
  EXPECT_EQ(bytes[3508], 0x02);
  void* library = nullptr;
  // Copying the bytes out avoids reading a pointer through a cast address.
  std::memcpy(&library, bytes + 3344, sizeof library);
  EXPECT_EQ(library, &block);
}

}  // namespace

namespace {

// Job start fills exactly the fields of its list: fixed values, values of the
// settings, and nothing else (the other bytes keep what they held).
TEST(PageBlockInit, FillsEveryListedFieldOnBothSampleModels) {
  for (const char* model : pdev_test::kSampleModelFiles) {
    SCOPED_TRACE(model);
    auto t = pdev_test::MakeSamplePdev(model);
    ASSERT_NE(t, nullptr);
    // 345 is the paper number PageBlockInit compares with, so zoomToA3 must become 1.
    ASSERT_EQ(t->set(262, 345), 0);  // output paper: the A3 zoom
    ASSERT_EQ(t->set(1302, 1), 0);   // cut rows and columns
    ASSERT_EQ(t->set(1311, 1), 0);
    RmPdev* pdev = &t->pdev;
    auto block = std::make_unique<PageOutputParams>();
    // The fixed start values contain no 0xAB byte, so a skipped field stands out; the copy taken
    // next records what the untouched fields must still hold.
    std::memset(block.get(), 0xAB, sizeof *block);
    const PageOutputParams before = *block;
    EXPECT_EQ(PageBlockInit(pdev, block.get()), 1);
    const PageOutputParams& b = *block;
    EXPECT_EQ(b.fillKind, 0);
    EXPECT_EQ(b.rasterOp, 0);
    EXPECT_EQ(b.fillGrey, 0);
    EXPECT_EQ(b.hatchBackGrey, -1);
    EXPECT_EQ(b.reserved144, 0);
    EXPECT_EQ(b.fillColour, 0u);
    EXPECT_EQ(b.reserved152, 0);
    EXPECT_EQ(b.hatchStyle, 0);
    EXPECT_EQ(b.blackHalftone, 1);
    EXPECT_EQ(b.redHalftone, 0);
    EXPECT_EQ(b.whiteIsSolid, ComGetItem463(pdev));
    EXPECT_EQ(b.textDensity, ComGetItem285(pdev));
    EXPECT_EQ(b.clipMode, 2);
    EXPECT_EQ(b.zoomToA3, 1);
    EXPECT_EQ(b.zoomFit, 0);
    EXPECT_EQ(b.zoomFactor, 0.0);
    EXPECT_EQ(b.zoomWidth, 0u);
    EXPECT_EQ(b.zoomHeight, 0u);
    EXPECT_EQ(b.scalingMethod, ComGetScalingMethod(pdev));
    // A braced list needs one common element type, so the fields are grouped by type; a field of
    // another type belongs in another loop.
    for (uint16_t v : {b.callType, b.resolution, b.outputResolution, b.deviceResolution,
                       b.pageNumber, b.nupKind, b.nupPageCount, b.landscape, b.bandDrawn,
                       b.pageReady, b.multiPageOpen, b.planeMode, b.bitmapFlags})
      EXPECT_EQ(v, 0);
    for (uint32_t v :
         {b.pageWidth, b.pageHeight, b.sheetWidth, b.sheetHeight, b.bandCount, b.whiteRows,
          b.bandTop, b.bandBottom, b.bandLeft, b.bandRight, b.bandWidth, b.bandHeight, b.bandNumber,
          b.planeBytes, b.rowBytes, b.drawColour, b.secondColour})
      EXPECT_EQ(v, 0u);
    EXPECT_EQ(b.blackPlane, nullptr);
    EXPECT_EQ(b.redPlane, nullptr);
    EXPECT_EQ(b.zoomX, 1000);
    EXPECT_EQ(b.zoomY, 1000);
    for (int32_t v : {b.paperListMode, b.userPatternState, b.userPatternCount, b.paperClass,
                      b.colourSplit, b.splitByRed, b.listGoesBlack, b.dropRedPlane, b.blackConvType,
                      b.redConvType, b.redConvThreshold, b.paperKind, b.pathState, b.imagePlane})
      EXPECT_EQ(v, 0);
    EXPECT_EQ(b.marginSwap, ComIsMarginSwap(pdev));
    EXPECT_EQ(b.topUnderMargin, ComIsTopUnderMargin(pdev));
    EXPECT_EQ(b.topMargin, ComGetTopMarginPixels(pdev));
    EXPECT_EQ(b.underMargin, ComGetUnderMarginPixels(pdev));
    EXPECT_EQ(b.imageOffset, ComIsImageOffset(pdev));
    EXPECT_EQ(b.offsetSideX, ComGetOffsetSideX(pdev));
    EXPECT_EQ(b.offsetSideY, ComGetOffsetSideY(pdev));
    EXPECT_EQ(b.offsetX, ComGetOffsetXPixels(pdev));
    EXPECT_EQ(b.offsetY, ComGetOffsetYPixels(pdev));
    EXPECT_EQ(b.saturationLimit, 255);
    EXPECT_EQ(b.redLimit, 255);
    EXPECT_EQ(b.listCount, 1);
    for (uint32_t colour : b.listColours) EXPECT_EQ(colour, 0xFFFFFFFFu);
    EXPECT_EQ(b.blackConvThreshold, 10);
    EXPECT_EQ(b.labelMarginMode, ComGetLabelMarginMode(pdev));
    // Held as 1 or 0 whatever the setting's non-zero value, unlike the fields compared with their
    // getters directly.
    EXPECT_EQ(b.pjlMode, ComIsPjlMode(pdev) != 0 ? 1 : 0);
    EXPECT_EQ(b.debugTuning, ComIsDebugTuning(pdev));
    EXPECT_EQ(b.whiteHatchClears, 1);
    for (char c : b.blackImage) EXPECT_EQ(c, 0);
    // What the list leaves alone.
    EXPECT_EQ(std::memcmp(b.nupNames, before.nupNames, sizeof b.nupNames), 0);
    EXPECT_EQ(std::memcmp(b.redImage, before.redImage, sizeof b.redImage), 0);
    EXPECT_EQ(std::memcmp(b.pageFile, before.pageFile, sizeof b.pageFile), 0);
    EXPECT_EQ(std::memcmp(b.multiPageFile, before.multiPageFile, sizeof b.multiPageFile), 0);
    EXPECT_EQ(b.savedSheetWidth, before.savedSheetWidth);
    EXPECT_EQ(b.multiPageStorage, before.multiPageStorage);
    EXPECT_EQ(b.paperOrientation, before.paperOrientation);
  }
  EXPECT_EQ(PageBlockInit(nullptr, nullptr), 0);
}

// The label margin needs its mode, PJL framing and at least one label part.
TEST(PageBlockInit, TheLabelMarginNeedsModeFramingAndAPart) {
  struct Case {
    int mode;
    int pjl;
    WORD part;  // a label part flag item, 0 none
    int expected;
  };
  // The first two rows meet the three conditions with different parts; the others each lack one:
  // the mode, the framing, the part.
  const Case cases[] = {
      {1, 1, 1299, 1}, {1, 1, 1304, 1}, {0, 1, 1300, 0}, {1, 0, 1301, 0}, {1, 1, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << c.pjl << " " << c.part);
    auto t = pdev_test::MakeSamplePdev("KRTM35.DDD");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->set(4620, c.mode), 0);
    ASSERT_EQ(t->set(4616, c.pjl), 0);
    // Sets the chosen part and clears the other three, so flags in the sample file cannot decide
    // the result; part 0 clears all four.
    for (WORD part : {1299, 1300, 1301, 1304}) ASSERT_EQ(t->set(part, part == c.part), 0);
    PageOutputParams block{};
    PageBlockInit(&t->pdev, &block);
    EXPECT_EQ(block.labelMargin, c.expected);
  }
}

}  // namespace
