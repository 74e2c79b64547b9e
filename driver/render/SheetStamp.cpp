#include "driver/render/SheetStamp.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "driver/common/ComSettings.h"
#include "driver/render/Cmd.h"
#include "driver/render/PageOutputSteps.h"
#include "driver/render/TiffOutput.h"

namespace {

constexpr int32_t kBlackSheet = 0;
constexpr int32_t kRedSheet = 1;

// Whether what is drawn now is drawn once for the whole N-up sheet the page
// goes onto: the job stamp, or the header/footer line of the sheet (drawn
// per sheet, tiled over it, only with item 1288 on); not while such a
// drawing is made in a band of its own.
bool DrawsSheetInk(const RmPdev* pdev) {
  if (pdev == nullptr || pdev->jobData == nullptr || pdev->jobData->sheetInk.banded != 0)
    return false;
  const JobState& state = pdev->job.state;
  const bool stamp = state.annotationDrawing != 0 && state.headerDrawing == 0;
  const bool sheetLine = state.headerDrawing != 0 && pdev->job.settings.overlayPerSheet != 0;
  uint32_t width = 0, height = 0;
  return (stamp || sheetLine) && PageNupSheetSize(&pdev->jobData->page, &width, &height);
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

// Keeps a glyph whose top left is at `x`, `y` of the sheet.
bool Keep(SheetInkStore& ink, LONG x, LONG y, LONG width, LONG height, const BYTE* rows,
          size_t stride, bool clear, int32_t plane) {
  if (width <= 0 || height <= 0) return false;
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
  SheetInkGlyph& g = ink.glyphs[ink.count];
  g.x = x;
  g.y = y;
  g.width = width;
  g.height = height;
  g.clear = clear ? 1 : 0;
  g.offset = ink.bitBytes;
  g.plane = plane;
  ink.count += 1;
  ink.bitBytes += static_cast<uint32_t>(bytes);
  return true;
}

// The rows of a plane of `width` x `height` pixels that hold ink: [first,
// end); first == end when none does.
void InkedRows(const uint8_t* plane, uint32_t rowBytes, LONG height, LONG* first, LONG* end) {
  const auto inked = [&](LONG r) {
    const uint8_t* row = plane + size_t{rowBytes} * static_cast<size_t>(r);
    return std::any_of(row, row + rowBytes, [](uint8_t b) { return b != 0; });
  };
  LONG top = 0;
  while (top < height && !inked(top)) ++top;
  LONG bottom = height;
  while (bottom > top && !inked(bottom - 1)) --bottom;
  *first = top;
  *end = bottom;
}

}  // namespace

int SheetStampRouteOf(const RmPdev* pdev) {
  if (!DrawsSheetInk(pdev)) return kSheetStampNone;
  return pdev->jobData->page.bandNumber == 1 ? kSheetStampKeep : kSheetStampSkip;
}

bool SheetStampSheet(const RmPdev* pdev, LONG* width, LONG* height) {
  if (pdev == nullptr || pdev->jobData == nullptr || width == nullptr || height == nullptr)
    return false;
  uint32_t w = 0, h = 0;
  if (!PageNupSheetSize(&pdev->jobData->page, &w, &h)) return false;
  *width = Clamped(w);
  *height = Clamped(h);
  return true;
}

DWORD SheetStampPagesPerSheet(const RmPdev* pdev) {
  if (pdev == nullptr) return 0;
  const DWORD perSide = pdev->job.settings.pagesPerSide;
  const auto cells = static_cast<DWORD>(PageNupCellsOfKind(ComGetNupKind(pdev)));
  return cells != 0 && cells < perSide ? cells : perSide;
}

DWORD SheetStampSheetsDone(const RmPdev* pdev) {
  if (pdev == nullptr) return 0;
  const JobPageCounters& c = pdev->job.state.counters;
  const DWORD perSide = pdev->job.settings.pagesPerSide;
  const DWORD perSheet = SheetStampPagesPerSheet(pdev);
  if (perSheet == 0 || perSheet >= perSide) return c.sheets;
  // A side of the job is composed as several sides of the output: those of
  // the sides before, and those of this side its pages have filled.
  const DWORD sides = pdev->job.settings.sidesPerSheet == 2 ? 2 : 1;
  const DWORD side = sides == 2 && c.side == 1 ? 1 : 0;
  const DWORD done = (DWORD{c.sheets} * sides + side) * (perSide / perSheet) +
                     c.logicalPagesOnSide / perSheet;
  // Printed two-sided, the output's sides pair front and back on one paper
  // each: a side is numbered as the paper it prints on.
  return done / sides;
}

bool SheetStampKeep(RmJobData* job, LONG x, LONG y, LONG width, LONG height, const BYTE* rows,
                    size_t stride) {
  if (job == nullptr) return false;
  // The band's rows start at its top on the page, which is the sheet's
  // corner for the page's first band.
  const PageOutputParams& b = job->page;
  const bool red =
      b.planeMode != 0 && b.redPlane != nullptr && CmdColourToRed(job, b.drawColour) == 1;
  return Keep(job->sheetInk, x, Clamped(LONGLONG{y} + b.bandTop), width, height, rows, stride,
              b.rasterOp == kCmdOpAnd, red ? kRedSheet : kBlackSheet);
}

SheetStampBand::SheetStampBand(RmJobData* job, LONG width, LONG height) : job_(job) {
  if (job == nullptr || width <= 0 || height <= 0) return;
  PageOutputParams& b = job->page;
  // No larger than a plane of the page.
  const uint64_t rowBytes = (uint64_t(width) + 7) / 8;
  const uint64_t bytes = rowBytes * (uint64_t(height) + 1);
  const uint64_t page = (uint64_t{b.pageWidth} + 7) / 8 * (uint64_t{b.pageHeight} + 1);
  if (bytes > page || bytes > std::numeric_limits<uint32_t>::max()) return;
  const bool twoPlanes = b.planeMode != 0 && b.redPlane != nullptr;
  black_ = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(bytes), 1));
  if (twoPlanes) red_ = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(bytes), 1));
  if (black_ == nullptr || (twoPlanes && red_ == nullptr)) {
    std::free(black_);
    std::free(red_);
    black_ = red_ = nullptr;
    return;
  }
  width_ = width;
  height_ = height;
  saved_ = Band{b.bandTop,    b.bandBottom, b.bandLeft,  b.bandRight,  b.bandWidth, b.bandHeight,
                b.planeBytes, b.rowBytes,   b.bandDrawn, b.blackPlane, b.redPlane};
  b.bandTop = 0;
  b.bandBottom = static_cast<uint32_t>(height);
  b.bandLeft = 0;
  b.bandRight = static_cast<uint32_t>(width);
  b.bandWidth = static_cast<uint32_t>(width);
  b.bandHeight = static_cast<uint32_t>(height);
  b.planeBytes = static_cast<uint32_t>(bytes);
  b.rowBytes = static_cast<uint32_t>(rowBytes);
  b.blackPlane = black_;
  b.redPlane = red_;
  job->sheetInk.banded = 1;
}

SheetStampBand::~SheetStampBand() {
  if (black_ == nullptr) return;
  PageOutputParams& b = job_->page;
  b.bandTop = saved_.top;
  b.bandBottom = saved_.bottom;
  b.bandLeft = saved_.left;
  b.bandRight = saved_.right;
  b.bandWidth = saved_.width;
  b.bandHeight = saved_.height;
  b.planeBytes = saved_.planeBytes;
  b.rowBytes = saved_.rowBytes;
  b.bandDrawn = saved_.drawn;
  b.blackPlane = saved_.black;
  b.redPlane = saved_.red;
  job_->sheetInk.banded = 0;
  std::free(black_);
  std::free(red_);
}

bool SheetStampBand::keep(LONGLONG x, LONGLONG y) {
  if (black_ == nullptr) return false;
  const auto rowBytes = static_cast<uint32_t>((width_ + 7) / 8);
  const std::pair<const uint8_t*, int32_t> planes[] = {{black_, kBlackSheet}, {red_, kRedSheet}};
  for (const auto& [plane, sheet] : planes) {
    if (plane == nullptr) continue;
    // Only the rows that hold ink are kept.
    LONG first = 0, end = 0;
    InkedRows(plane, rowBytes, height_, &first, &end);
    if (first < end &&
        !Keep(job_->sheetInk, Clamped(x), Clamped(y + saved_.top + first), width_, end - first,
              plane + size_t{rowBytes} * static_cast<size_t>(first), rowBytes, false, sheet))
      return false;
  }
  return true;
}

void SheetStampClear(SheetInkStore* ink) {
  if (ink == nullptr) return;
  ink->count = 0;
  ink->bitBytes = 0;
}

SheetInk SheetStampTake(SheetInkStore* ink) {
  if (ink == nullptr) return SheetInk{nullptr, 0, nullptr, 0};
  const SheetInk kept{ink->glyphs, ink->count, ink->bits, ink->bitBytes};
  SheetStampClear(ink);
  return kept;
}

int SheetStampInk(PageOutputParams* block, WorkDirBuffer* dirs, SheetInkStore* ink) {
  const SheetInk kept = SheetStampTake(ink);
  if (kept.count == 0) return 0;
  if (block == nullptr || dirs == nullptr) return -1;
  using InkExport = int (*)(PageOutputParams*, WorkDirBuffer*, const SheetInk*);
  DriverLibrary library(kTiffPageLibrary);
  auto inkSheet = library.find<InkExport>("InkNupTIFFFile");
  return inkSheet != nullptr && inkSheet(block, dirs, &kept) == 0 ? 0 : -1;
}
