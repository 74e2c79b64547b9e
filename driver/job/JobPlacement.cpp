/*
 * Converts a page set-up in tenths of a millimetre to device pixels, has the layout build a page
 * transform from them, and turns that into points on the sheet. LayoutPlacePage is the hub:
 * LayoutToDevice fills the placement record, LayoutBuildPageTransform works on it and
 * XformDeviceToPoints finishes. The current page and the stamp both pass through it, the stamp
 * with an altered copy of the set-up and sometimes a final half turn. Page number and side come
 * from the PDEV's counters, which are read here and not advanced.
 */
#include "driver/job/JobPlacement.h"

#include <limits>

#include "driver/common/RenderServices.h"
#include "driver/common/RmPdev.h"
#include "driver/job/Xform.h"

namespace {

// Both resolutions are divisors in XformDeviceToPoints and JobSetStampPosition, so a zero on
// either axis has to be refused before the arithmetic there.
bool HasResolution(const JobPageSetup& setup) {
  return setup.resolutionX > 0 && setup.resolutionY > 0;
}

// A new printable offset of the paper geometry; false when it leaves the
// field's range.
bool SetOffset(SHORT* field, LONGLONG value) {
  if (value < std::numeric_limits<SHORT>::min() || value > std::numeric_limits<SHORT>::max())
    return false;
  *field = static_cast<SHORT>(value);
  return true;
}

}  // namespace

int LayoutToDevicePixels(const JobPageSetup* setup, float* out, LONG length, int axis) {
  if (setup == nullptr || out == nullptr) return -1;
  const LONG resolution = axis == kLayoutAxisX ? setup->resolutionX : setup->resolutionY;
  if (resolution <= 0) return -1;
  *out = static_cast<float>(length) * static_cast<float>(resolution) / 254.0f;
  return 0;
}

float LayoutScaleLength(const JobPageSetup* setup, LONG length, int axis) {
  float value = 0;
  // A failed conversion reads as 0. LayoutToDevice therefore succeeds even with a bad resolution,
  // and a caller that must tell the two apart checks the resolution itself.
  return LayoutToDevicePixels(setup, &value, length, axis) == 0 ? value : 0.0f;
}

int LayoutToDevice(PageLayoutRecord* placement, const JobPageSetup* setup) {
  if (placement == nullptr || setup == nullptr) return -1;
  const auto x = [setup](LONG v) { return LayoutScaleLength(setup, v, kLayoutAxisX); };
  const auto y = [setup](LONG v) { return LayoutScaleLength(setup, v, kLayoutAxisY); };
  const JobPaperGeometry& page = setup->logicalPage;
  const JobPaperGeometry& paper = setup->paper;
  // A landscape page lies across the device's axes: its lengths swap.
  const bool across = setup->orientation != 0;
  // The offsets swap together with the lengths. With offsets (50, 100) and a 900 x 1300 box, a
  // landscape page starts at 100 along x and runs 1300, and starts at 50 along y and runs 900.
  const LONG pageX = across ? page.printableY : page.printableX;
  const LONG pageY = across ? page.printableX : page.printableY;
  const LONG printableAlongX = across ? page.printableHeight : page.printableWidth;
  const LONG printableAlongY = across ? page.printableWidth : page.printableHeight;
  PageLayoutRecord& r = *placement;
  r = PageLayoutRecord{};
  r.paperWidth = x(across ? page.height : page.width);
  r.paperHeight = y(across ? page.width : page.height);
  // The printable box of the device, its top at the y offset.
  r.imageLeft = x(pageX);
  // imageTop is the far edge, offset plus height, and imageBottom the offset alone, so top is the
  // larger number. XformDeviceToPoints shifts by imageBottom for this reason.
  r.imageTop = y(pageY + printableAlongY);
  r.imageRight = x(pageX + printableAlongX);
  r.imageBottom = y(pageY);
  // The paper keeps its own axes in either orientation; only the logical page is swapped.
  r.sheetWidth = x(paper.width);
  r.sheetHeight = y(paper.height);
  r.sheetLeft = x(paper.printableX);
  r.sheetTop = y(paper.printableY + paper.printableHeight);
  r.sheetRight = x(paper.printableX + paper.printableWidth);
  r.sheetBottom = y(paper.printableY);
  r.flipKind = setup->bindingKind;
  r.fixedZoom = setup->zoomGiven;
  r.zoomPercent = setup->zoom;
  r.pageLandscape = setup->orientation;
  r.sheetLandscape = 0;
  r.arrangementLandscape = setup->landscape;
  r.duplexKind = setup->duplexKind;
  r.pageOrder = setup->item264;
  r.pagesPerSheet = setup->pagesPerSide;
  r.bindingSide = setup->item267Class;
  r.frontMargin = x(setup->item268);
  r.backMargin = x(setup->item269);
  r.keepSize = setup->item1283;
  r.alignment = setup->item382Class;
  // The logical page's margins, measured along the axis they lie on.
  const int leftRight = across ? kLayoutAxisY : kLayoutAxisX;
  const int topBottom = across ? kLayoutAxisX : kLayoutAxisY;
  r.offset1 = LayoutScaleLength(setup, page.marginLeft, leftRight);
  r.offset2 = LayoutScaleLength(setup, page.marginRight, leftRight);
  r.offset3 = LayoutScaleLength(setup, page.marginTop, topBottom);
  r.offset4 = LayoutScaleLength(setup, page.marginBottom, topBottom);
  return 0;
}

int LayoutGetPageRect(PageLayoutRecord* placement, const JobPageSetup* setup) {
  if (placement == nullptr || setup == nullptr || !HasResolution(*setup)) return -1;
  return LayoutToDevice(placement, setup);
}

int XformDeviceToPoints(const JobPageSetup* setup, const PageLayoutRecord* placement,
                        const LayoutTransform* transform, LayoutTransform* out) {
  if (setup == nullptr || placement == nullptr || transform == nullptr || out == nullptr ||
      !HasResolution(*setup))
    return -1;
  // The steps apply in the order they are composed. With imageLeft 10, imageBottom 20, paperHeight
  // 100, an identity transform and 300 x 150 dpi, the origin shifts to (10, 20), flips to (10, 80)
  // and ends at (2.4, 38.4) points.
  LayoutTransform t{{1, 0, 0, 1, placement->imageLeft, placement->imageBottom}};
  const LayoutTransform flip{{1, 0, 0, -1, 0, placement->paperHeight}};
  const LayoutTransform points{{72.0f / static_cast<float>(setup->resolutionX), 0, 0,
                                72.0f / static_cast<float>(setup->resolutionY), 0, 0}};
  XformCompose(&t, &t, &flip);
  XformCompose(&t, &t, transform);
  XformCompose(out, &t, &points);
  return 0;
}

int LayoutPlacePage(LayoutTransform* out, const JobPageSetup* setup, WORD pageNumber, int side) {
  if (out == nullptr || setup == nullptr || (side != 0 && side != 1)) return -1;
  PageLayoutRecord placement{};
  LayoutTransform device{};
  // The layout is given pages and sides counted from 1, while callers here count from 0: page 0 on
  // side 1 goes in as page 1, side 2.
  if (LayoutToDevice(&placement, setup) != 0 ||
      LayoutBuildPageTransform(&device, &placement, static_cast<WORD>(pageNumber + 1),
                               static_cast<WORD>(side + 1)) != 0)
    return -1;
  return XformDeviceToPoints(setup, &placement, &device, out);
}

int LayoutPlaceForSide(LayoutTransform* out, const JobPageSetup* setup, WORD pageNumber, int side) {
  if (out == nullptr || setup == nullptr || !HasResolution(*setup)) return -1;
  return LayoutPlacePage(out, setup, pageNumber, side);
}

int JobGetPageTransform(RmPdev* pdev, LayoutTransform* out) {
  if (pdev == nullptr || out == nullptr) return -1;
  const JobPageCounters& counters = pdev->job.state.counters;
  return LayoutPlacePage(out, &pdev->job.pageSetup, counters.logicalPagesOnSide, counters.side);
}

int JobIsSheetTurned(const RmPdev* pdev) {
  if (pdev == nullptr) return 1;
  const JobPageSetup& setup = pdev->job.pageSetup;
  const bool booklet = pdev->job.settings.booklet != 0;
  const bool landscape = setup.landscape != 0;
  bool turned = false;
  switch (setup.pagesPerSide) {
    case 1:
      turned = booklet ? landscape : setup.orientation != 0;
      break;
    case 2:
    case 8:
      turned = !landscape;
      break;
    case 4:
      turned = landscape;
      break;
    default:
      return 0;
  }
  return (booklet ? !turned : turned) ? 1 : 0;
}

int JobSetStampPosition(RmPdev* pdev, LayoutTransform* out, LONG x, LONG y, int turned) {
  if (pdev == nullptr || out == nullptr) return -1;
  const JobPageSetup& real = pdev->job.pageSetup;
  if (!HasResolution(real)) return -1;
  const bool isTurned = turned != 0;
  // The paper is the page: its whole printable box, margins at its offsets,
  // one page at actual size, nothing bound.
  JobPageSetup stamp = real;
  JobPaperGeometry& page = stamp.logicalPage;
  // Copied before the paper's offsets move below, so the logical page keeps the original offsets
  // and only the sheet's printable box shifts.
  page = stamp.paper;
  page.marginLeft = page.marginRight = page.printableX;
  page.marginTop = page.marginBottom = page.printableY;
  stamp.pagesPerSide = 1;
  stamp.zoomGiven = 0;
  stamp.zoom = 100;
  stamp.item267Class = 0;
  stamp.item264 = 0;
  stamp.bindingKind = 0;
  stamp.orientation = isTurned ? 1 : 0;
  // The stamp position moves the paper's printable box (tenths of a mm).
  const LONGLONG dx = LONGLONG{x} * 254 / real.resolutionX;
  // The product is taken in 64 bits because a LONG times 254 can overflow. The division drops any
  // fraction of a tenth; 100 pixels at 508 dpi give 50.
  const LONGLONG dy = LONGLONG{y} * 254 / real.resolutionY;
  JobPaperGeometry& paper = stamp.paper;
  // Pixel y runs down and the paper's offset runs up, hence -dy. A turned stamp trades the axes
  // and keeps both signs: (100, 200) at 254 dpi adds 200 to the x offset and 100 to the y offset.
  const LONGLONG newX = paper.printableX + (isTurned ? dy : dx);
  const LONGLONG newY = paper.printableY + (isTurned ? dx : -dy);
  if (!SetOffset(&paper.printableX, newX) || !SetOffset(&paper.printableY, newY)) return -1;
  const JobPageCounters& counters = pdev->job.state.counters;
  LayoutTransform t{};
  if (LayoutPlacePage(&t, &stamp, counters.logicalPagesOnSide, counters.side) != 0) return -1;
  const bool booklet = pdev->job.settings.booklet != 0;
  // Asks the real set-up, because the copy has been forced to one page per side and no binding. A
  // booklet gives the half turn to the stamp that is not turned; otherwise only a single page can
  // get it, as its binding decides.
  const bool halfTurn =
      booklet ? !isTurned
              : real.pagesPerSide == 1 && LayoutIsSideFlipped(real.bindingKind, isTurned) != 0;
  if (halfTurn) XformRotate180(&t, &t, real.paper.width, real.paper.height);
  *out = t;
  return 0;
}

// At each angle b scales what lands on the output x axis and c what lands on y, while the extents
// enter the shift unscaled. At 90 degrees x' = b * y and y' = h - c * x.
int PescSetRotation(PescRotation* record, int degrees, float xFactor, float yFactor) {
  if (record == nullptr) return -1;
  const float b = xFactor;
  const float c = yFactor;
  const float w = record->xExtent;
  const float h = record->yExtent;
  switch (degrees) {
    case 90:
      record->transform = LayoutTransform{{0, -c, b, 0, 0, h}};
      break;
    case 180:
      record->transform = LayoutTransform{{-b, 0, 0, -c, w, h}};
      break;
    case 270:
      record->transform = LayoutTransform{{0, c, -b, 0, w, 0}};
      break;
    default:
      record->transform = LayoutTransform{{b, 0, 0, c, 0, 0}};
      break;
  }
  return 0;
}
