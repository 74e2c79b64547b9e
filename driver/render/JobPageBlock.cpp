// The page-output block inside the job record, and its values at job start.
#include <cstring>

#include "driver/common/ComServices.h"
#include "driver/common/ComSettings.h"
#include "driver/common/RenderServices.h"
#include "driver/job/RmJobData.h"
#include "driver/render/Band.h"

namespace {
constexpr LONG kOutputPaperA3Zoom = 345;
constexpr uint16_t kZoomIdentity = 1000;  // per mille
constexpr int32_t kColourLimitNone = 255;
constexpr int32_t kBlackThresholdDefault = 10;
}  // namespace

// Puts back the drawing values alone and leaves the page and job fields as they are; PageBlockInit
// uses it as its first step. hatchBackGrey starts at -1, which keeps it distinct from grey 0.
void PageBlockResetDrawState(PageOutputParams* block) {
  if (block == nullptr) return;
  block->fillKind = 0;
  block->rasterOp = 0;
  block->fillGrey = 0;
  block->hatchBackGrey = -1;
  block->reserved144 = 0;
  block->fillColour = 0;
  block->reserved152 = 0;
  block->hatchStyle = 0;
}

// The result points into the job record, not to a copy: writes through it change the job, and it
// must not outlive the record.
PageOutputParams* JobGetPageBlock(RmJobData* jobData) {
  return jobData != nullptr ? &jobData->page : nullptr;
}

// Fills the block field by field and returns 1, or returns 0 with nothing written when either
// pointer is null. The block is not cleared as a whole, so a field with no line here keeps its
// earlier contents, and a new field needs its own assignment.
int PageBlockInit(RmPdev* pdev, PageOutputParams* block) {
  if (pdev == nullptr || block == nullptr) return 0;
  PageOutputParams& b = *block;
  // The band rasteriser's state.
  PageBlockResetDrawState(block);
  b.blackHalftone = ComIsItem1311(pdev);
  b.redHalftone = 0;
  b.whiteIsSolid = ComGetItem463(pdev);
  b.textDensity = ComGetItem285(pdev);
  b.clipMode = static_cast<uint16_t>(ComGetClipMode(pdev));
  b.zoomToA3 = ComGetOutputPaper(pdev) == kOutputPaperA3Zoom ? 1 : 0;
  b.zoomFit = 0;
  b.zoomFactor = 0;
  b.zoomWidth = 0;
  b.zoomHeight = 0;
  b.scalingMethod = static_cast<uint16_t>(ComGetScalingMethod(pdev));
  // The page's numbers and sizes come with its first band.
  b.callType = 0;
  b.resolution = 0;
  b.outputResolution = 0;
  b.deviceResolution = 0;
  b.pageNumber = 0;
  b.nupKind = 0;
  b.pageWidth = 0;
  b.pageHeight = 0;
  b.sheetWidth = 0;
  b.sheetHeight = 0;
  b.nupPageCount = 0;
  b.landscape = 0;
  b.bandCount = 0;
  // 1000 per mille is a factor of 1, so the neutral value here is not 0.
  b.zoomY = kZoomIdentity;
  b.zoomX = kZoomIdentity;
  b.paperListMode = 0;
  b.whiteRows = 0;
  b.bandDrawn = 0;
  b.bandWidth = 0;
  b.bandHeight = 0;
  b.bandNumber = 0;
  // The pointers are dropped, not freed: planes this block alone refers to must be released before
  // the call.
  b.blackPlane = nullptr;
  b.redPlane = nullptr;
  b.planeBytes = 0;
  b.rowBytes = 0;
  b.pageReady = 0;
  b.multiPageOpen = 0;
  b.bandTop = 0;
  b.bandBottom = 0;
  b.bandLeft = 0;
  b.bandRight = 0;
  b.userPatternState = 0;
  b.userPatternCount = 0;
  b.paperClass = 0;
  // Margins and offsets stay for the whole job.
  b.marginSwap = ComIsMarginSwap(pdev);
  b.topUnderMargin = ComIsTopUnderMargin(pdev);
  b.topMargin = ComGetTopMarginPixels(pdev);
  b.underMargin = ComGetUnderMarginPixels(pdev);
  b.imageOffset = ComIsImageOffset(pdev);
  b.offsetSideX = ComGetOffsetSideX(pdev);
  b.offsetSideY = ComGetOffsetSideY(pdev);
  b.offsetX = ComGetOffsetXPixels(pdev);
  b.offsetY = ComGetOffsetYPixels(pdev);
  b.drawColour = 0;
  b.secondColour = 0;
  // Colour split: nothing listed until the first page sets the list.
  b.saturationLimit = kColourLimitNone;
  b.redLimit = kColourLimitNone;
  b.planeMode = 0;
  b.colourSplit = 0;
  b.splitByRed = 0;
  b.listGoesBlack = 0;
  b.listCount = 1;
  // memset writes bytes, and four bytes of 0xFF make each 32-bit colour 0xFFFFFFFF.
  std::memset(b.listColours, 0xFF, sizeof b.listColours);
  b.dropRedPlane = 0;
  b.blackConvType = 0;
  b.blackConvThreshold = kBlackThresholdDefault;
  b.redConvType = 0;
  b.redConvThreshold = 0;
  const bool pjl = ComIsPjlMode(pdev) != 0;
  // One label part out of the four is enough.
  const bool labelPart = ComIsLabelPart1(pdev) != 0 || ComIsLabelPart2(pdev) != 0 ||
                         ComIsLabelPart3(pdev) != 0 || ComIsLabelPart4(pdev) != 0;
  b.labelMarginMode = ComGetLabelMarginMode(pdev);
  // The condition spans the whole && chain: mode 1 with PJL and one part gives 1, and if one of
  // the three is missing the result is 0. labelMarginMode itself keeps the value of the setting.
  b.labelMargin = b.labelMarginMode != 0 && pjl && labelPart ? 1 : 0;
  b.paperKind = 0;
  // The whole flag word may have only high bits set: kept as 1 or 0.
  b.pjlMode = pjl ? 1 : 0;
  b.debugTuning = ComIsDebugTuning(pdev);
  b.pathState = 0;
  b.whiteHatchClears = 1;
  b.bitmapFlags = 0;
  b.imagePlane = 0;
  std::memset(b.blackImage, 0, sizeof b.blackImage);
  return 1;
}
