#include "driver/render/SheetStamp.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "driver/common/ComSettings.h"
#include "driver/render/Cmd.h"
#include "driver/render/PageOutputSteps.h"
#include "driver/render/TiffOutput.h"

namespace {

constexpr SHORT kFieldOff = -1;

// The sheet the gathered pages are composed onto, in rendering pixels, as it
// lies: two pages lie across it. False before the page has its sizes.
bool NupSheet(const PageOutputParams& b, LONGLONG* width, LONGLONG* height) {
  if (PageNupPerSheet(&b) == 0 || b.sheetWidth == 0 || b.sheetHeight == 0) return false;
  const bool across = b.nupKind == 1;
  *width = across ? b.sheetHeight : b.sheetWidth;
  *height = across ? b.sheetWidth : b.sheetHeight;
  return true;
}

// Whether the job stamp is drawn now onto a page that becomes a cell of an
// N-up sheet of TIFF mode.
bool DrawsSheetStamp(const RmPdev* pdev) {
  if (pdev == nullptr || pdev->jobData == nullptr) return false;
  const JobState& state = pdev->job.state;
  if (state.annotationDrawing == 0 || state.headerDrawing != 0) return false;
  const PageOutputParams& b = pdev->jobData->page;
  LONGLONG width = 0, height = 0;
  return b.planeMode == 0 && ComIsPageFileMode(pdev) == 0 && NupSheet(b, &width, &height);
}

// The shift along one side that keeps a text aligned by `align` (1 to the
// start, 2 centred, 3 to the end) where it was in a box of `box` pixels, on a
// side of `sheet` pixels.
LONGLONG AlignShift(int align, float box, LONGLONG sheet) {
  const double room = static_cast<double>(sheet) - static_cast<double>(box);
  if (align == 2) return static_cast<LONGLONG>(room / 2);
  if (align == 3) return static_cast<LONGLONG>(room);
  return 0;
}

LONG Clamped(LONGLONG v) {
  constexpr LONGLONG kMax = LONGLONG{1} << 30;
  return static_cast<LONG>(v < -kMax ? -kMax : v > kMax ? kMax : v);
}

// Grows a malloc'd array to hold `need` items of `size` bytes.
template <typename T>
bool Reserve(T** items, uint32_t* capacity, uint64_t need) {
  if (need <= *capacity) return true;
  if (need > std::numeric_limits<uint32_t>::max() / 2) return false;
  uint64_t grown = uint64_t{*capacity} * 2;
  if (grown < need) grown = need;
  if (grown < 16) grown = 16;
  void* more = std::realloc(*items, static_cast<size_t>(grown) * sizeof(T));
  if (more == nullptr) return false;
  *items = static_cast<T*>(more);
  *capacity = static_cast<uint32_t>(grown);
  return true;
}

}  // namespace

int SheetStampRouteOf(const RmPdev* pdev) {
  if (!DrawsSheetStamp(pdev)) return kSheetStampNone;
  return pdev->jobData->page.bandNumber == 1 ? kSheetStampKeep : kSheetStampSkip;
}

POINTL SheetStampPlace(const RmPdev* pdev, POINTL sent, float boxWidth, float boxHeight) {
  if (!DrawsSheetStamp(pdev)) return sent;
  LONGLONG width = 0, height = 0;
  NupSheet(pdev->jobData->page, &width, &height);
  // The fields of the stamp are drawn as one text at one position code:
  // bits 8-11 the column (1 left, 2 centre, 3 right), bits 0-3 the row
  // (1 top, 2 middle, 3 bottom).
  int code = 0;
  for (SHORT marker : pdev->job.settings.jobInfoMarkers) {
    if (marker != kFieldOff) {
      code = static_cast<WORD>(marker);
      break;
    }
  }
  return POINTL{Clamped(sent.x + AlignShift((code >> 8) & 15, boxWidth, width)),
                Clamped(sent.y + AlignShift(code & 15, boxHeight, height))};
}

bool SheetStampKeep(RmJobData* job, LONG x, LONG y, LONG width, LONG height, const BYTE* rows,
                    size_t stride) {
  if (job == nullptr || width <= 0 || height <= 0) return false;
  SheetInkStore& ink = job->sheetInk;
  const uint64_t rowBytes = (uint64_t(width) + 7) / 8;
  const uint64_t bytes = rowBytes * uint64_t(height);
  if ((rows != nullptr && stride < rowBytes) || bytes > std::numeric_limits<uint32_t>::max() / 2 ||
      !Reserve(&ink.glyphs, &ink.capacity, uint64_t{ink.count} + 1) ||
      !Reserve(&ink.bits, &ink.bitCapacity, uint64_t{ink.bitBytes} + bytes))
    return false;
  uint8_t* to = ink.bits + ink.bitBytes;
  for (LONG r = 0; r < height; ++r) {
    uint8_t* row = to + rowBytes * static_cast<uint64_t>(r);
    if (rows != nullptr)
      std::memcpy(row, rows + stride * static_cast<size_t>(r), static_cast<size_t>(rowBytes));
    else
      std::memset(row, 0xFF, static_cast<size_t>(rowBytes));
  }
  // The band's rows start at its top on the page, which is the sheet's
  // corner for the page's first band.
  const PageOutputParams& b = job->page;
  SheetInkGlyph& g = ink.glyphs[ink.count];
  g.x = x;
  g.y = Clamped(LONGLONG{y} + b.bandTop);
  g.width = width;
  g.height = height;
  g.clear = b.rasterOp == kCmdOpAnd ? 1 : 0;
  g.offset = ink.bitBytes;
  ink.count += 1;
  ink.bitBytes += static_cast<uint32_t>(bytes);
  return true;
}

void SheetStampClear(SheetInkStore* ink) {
  if (ink == nullptr) return;
  ink->count = 0;
  ink->bitBytes = 0;
}

int SheetStampInk(PageOutputParams* block, WorkDirBuffer* dirs, SheetInkStore* ink) {
  if (ink == nullptr || ink->count == 0) return 0;
  const SheetInk kept{ink->glyphs, ink->count, ink->bits, ink->bitBytes};
  SheetStampClear(ink);
  if (block == nullptr || dirs == nullptr) return -1;
  using InkExport = int (*)(PageOutputParams*, WorkDirBuffer*, const SheetInk*);
  DriverLibrary library(kTiffPageLibrary);
  auto inkSheet = library.find<InkExport>("InkNupTIFFFile");
  return inkSheet != nullptr && inkSheet(block, dirs, &kept) == 0 ? 0 : -1;
}
