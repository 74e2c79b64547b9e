/*
 * Replays the pages kept in the job store as plain pages, poster tiles, booklet halves or fax
 * documents. JobReplayFaxBroadcast calls JobReplayCopies for a destination, that repeats
 * JobReplayBooklet or JobReplayStoredPages, and their pages leave through Side. The range comes
 * from the page counters, the mode from the job settings and the geometry from the stored page
 * records, all reached through the PDEV. Copies need an open store, and booklets need page output
 * to have begun. A failed side, tile or pass turns the result into -1 but does not stop the loop
 * it happened in.
 */
#include "driver/job/JobReplay.h"

#include "driver/common/RenderRecords.h"
#include "driver/common/RenderServices.h"
#include "driver/common/RmPdev.h"
#include "driver/job/Booklet.h"
#include "driver/job/FaxRecords.h"
#include "driver/job/JobControl.h"
#include "driver/job/JobData.h"
#include "driver/job/JobPageRecord.h"
#include "driver/job/JobPageSetup.h"
#include "driver/job/MonJob.h"
#include "driver/settings/base/PsMem.h"

namespace {

constexpr int kFlagsAlone = kJobReplayPageStart;                         // 1
constexpr int kFlagsPlaced = kJobReplayPageStart | kJobReplayTransform;  // 9
constexpr int kFlagsSecondHalf =
    kJobReplayLogicalEnd | kJobReplayPhysicalEnd | kJobReplayTransform;                       // 14
constexpr int kFlagsWholeSide = kFlagsPlaced | kJobReplayLogicalEnd | kJobReplayPhysicalEnd;  // 15

JobReplaySideFn gSide = nullptr;

// The job's colour mode is read again for every side, so a change of it between two sides takes
// effect on the next one.
int Side(RmPdev* pdev, WORD page, int flags, const LayoutTransform* placement, WORD other) {
  JobReplaySideFn side = gSide != nullptr ? gSide : JobReplaySide;
  return side(pdev, page, flags, placement, other, pdev->job.settings.colourMode, kJobNoOverride);
}

bool PageOutputBegun(const RmPdev* pdev) {
  return (pdev->job.state.flags & kJobPageOutputBegun) != 0;
}
bool StoreOpen(const RmPdev* pdev) { return (pdev->job.state.pageStore & kJobStoreOpen) != 0; }

// Keeps the virtual printer from drawing while it lives. A job that failed
// meanwhile has freed its virtual printer: nothing is restored then.
class DrawingOff {
 public:
  explicit DrawingOff(RmPdev* pdev)
      : pdev_(pdev), vp_(pdev->objects.virtualPrinter), kept_(VpSetDrawingEnabled(vp_, 0)) {}
  ~DrawingOff() {
    // Comparing with the pointer taken at the start covers both a freed and a replaced virtual
    // printer: the kept state belongs to the old one only.
    if (pdev_->objects.virtualPrinter == vp_) VpSetDrawingEnabled(vp_, kept_);
  }
  // A copy would restore the drawing state a second time, and too early.
  DrawingOff(const DrawingOff&) = delete;
  DrawingOff& operator=(const DrawingOff&) = delete;

 private:
  // Members are initialised in this order, and kept_ comes from a call on vp_, so vp_ must stay
  // declared before kept_.
  RmPdev* pdev_;
  VirtualPrinter* vp_;
  int kept_;
};

// A copy of the page set-up record holding stored page `page`'s geometry.
int PageSetupOf(RmPdev* pdev, WORD page, JobPageSetup* out) {
  *out = pdev->job.pageSetup;
  // Only the logical page and the orientation are replaced by the stored page's own; paper,
  // resolution and binding stay those of the job, whose record is left unchanged.
  return JobStoreGetPageRecord(pdev, &out->logicalPage, &out->orientation, page) == 0 ? 0 : -1;
}

// The placement of stored page `page` on half `half` of a booklet side.
int HalfPlacement(RmPdev* pdev, WORD page, int half, LayoutTransform* out) {
  JobPageSetup setup{};
  if (PageSetupOf(pdev, page, &setup) != 0) return -1;
  BookletPlacement placement{};
  if (JobBuildPlacement(&placement, &pdev->job.settings, &setup, static_cast<WORD>(half), 0,
                        page) != 0)
    return -1;
  return BookletPlacementTransform(out, &placement) == 0 ? 0 : -1;
}

// One page alone on its own half, the other half blank.
int ReplayHalfAlone(RmPdev* pdev, WORD page, int half) {
  LayoutTransform t{};
  int result = HalfPlacement(pdev, page, half, &t);
  // The side is handed on even when its placement failed, so its page start and its ends still go
  // out; the result stays -1. Flags 15 open and close the side in one call because no second half
  // follows.
  if (Side(pdev, page, kFlagsWholeSide, result == 0 ? &t : nullptr, kJobBlankHalf) != 0)
    result = -1;
  return result;
}

}  // namespace

JobReplaySideFn JobReplaySetSideForTest(JobReplaySideFn side) {
  const JobReplaySideFn previous = gSide;
  gSide = side;
  return previous;
}

int JobReplayCopies(RmPdev* pdev) {
  if (pdev == nullptr || !StoreOpen(pdev)) return -1;
  const JobSettings& job = pdev->job.settings;
  // With driverCopies set and copies 3 this gives 3 passes. Without driverCopies, or with a copy
  // count of 0, the pages go out once.
  const int passes = job.driverCopies != 0 && job.copies > 0 ? job.copies : 1;
  // Lives until the function returns, so drawing stays off across the passes. Inside a fax
  // broadcast it finds drawing already off and puts back that state, leaving the outer object to
  // switch it on.
  const DrawingOff off(pdev);
  int result = 0;
  for (int pass = 0; pass < passes; ++pass) {
    const int r = job.booklet != 0 ? JobReplayBooklet(pdev) : JobReplayStoredPages(pdev);
    if (r != 0) result = -1;
  }
  return result;
}

int JobReplayStoredPages(RmPdev* pdev) {
  if (pdev == nullptr) return -1;
  const JobPageCounters& c = pdev->job.state.counters;
  const JobSettings& job = pdev->job.settings;
  int result = 0;
  for (WORD i = 0; i < c.storedPageCount; ++i) {
    // With 5 pages stored from page 10, reverse order starts at offset 4, page 14, and ends at
    // offset 0, page 10.
    const WORD offset = job.reverseOrder != 0 ? static_cast<WORD>(c.storedPageCount - 1 - i) : i;
    const WORD page = static_cast<WORD>(c.firstStoredPage + offset);
    const int r = job.poster != 0 ? JobReplayPoster(pdev, page)
                                  : Side(pdev, page, kFlagsAlone, nullptr, kJobNoOtherPage);
    if (r != 0) result = -1;
  }
  return result;
}

int JobReplayPosterTile(RmPdev* pdev, const JobPageSetup* setup, WORD pageIndex, LONG tile) {
  if (pdev == nullptr || setup == nullptr) return -1;
  LayoutTileGrid grid{};
  LayoutTransform t{};
  // The grid is worked out here from the page's geometry, so a single tile can be replayed without
  // JobReplayPoster having run first.
  if (JobSetPageGeometry(setup, &grid) != 0 || LayoutNupCellTransform(&t, &grid, tile) != 0)
    return -1;
  return Side(pdev, pageIndex, kFlagsPlaced, &t, kJobNoOtherPage) == 0 ? 0 : -1;
}

int JobReplayPoster(RmPdev* pdev, WORD pageIndex) {
  if (pdev == nullptr) return -1;
  JobPageSetup setup{};
  LayoutTileGrid grid{};
  if (PageSetupOf(pdev, pageIndex, &setup) != 0 || JobSetPageGeometry(&setup, &grid) != 0)
    return -1;
  // Both counts are widened before the multiplication; a 3 x 3 poster gives tiles 0 to 8.
  const LONG tiles = LONG{grid.columns} * LONG{grid.rows};
  const bool reverse = pdev->job.settings.reverseOrder != 0;
  int result = 0;
  for (LONG i = 0; i < tiles; ++i) {
    const LONG tile = reverse ? tiles - 1 - i : i;
    if (JobReplayPosterTile(pdev, &setup, pageIndex, tile) != 0) result = -1;
  }
  // Flags 9 hold a page start but no end, so the page end is sent here, after the last tile and
  // also after a failed one.
  if (VpEndPage(pdev->objects.virtualPrinter) == -1) result = -1;
  return result;
}

int JobReplayBooklet(RmPdev* pdev) {
  if (pdev == nullptr || !PageOutputBegun(pdev)) return -1;
  const JobSettings& job = pdev->job.settings;
  if (job.booklet == 0 || job.poster != 0 || job.pagesPerSide != 1) return -1;
  // Nothing stored is no error here, whereas JobReplayCopies answers -1 before it gets this far.
  if (!StoreOpen(pdev)) return 0;
  return JobReplayBookletSections(pdev);
}

int JobReplayBookletSections(RmPdev* pdev) {
  if (pdev == nullptr || !PageOutputBegun(pdev)) return -1;
  const JobPageCounters& c = pdev->job.state.counters;
  const JobSettings& job = pdev->job.settings;
  const LONG k = c.storedPageCount;
  if (k == 0) return 0;
  const LONG first = c.firstStoredPage;
  const LONG end = first + k - 1;
  // Sections of no sheets count as no sections.
  if (job.bookletSections == 0 || job.sheetsPerSection == 0 || job.storePages == 0)
    return JobReplayBookletRange(pdev, static_cast<WORD>(first), static_cast<WORD>(end));
  // A sheet carries four pages: two sides of two halves.
  const LONG pages = 4 * LONG{job.sheetsPerSection};
  // Rounds up so that a partly filled last section counts. 10 pages in sections of 1 sheet give
  // (10 + 3) / 4 = 3 sections: 0-3, 4-7 and 8-9, the last one cut off at `end`.
  const LONG sections = (k + pages - 1) / pages;
  int result = 0;
  for (LONG i = 0; i < sections; ++i) {
    // Reverse order turns the sections round here; the sides within a section are turned by
    // JobReplayBookletRange.
    const LONG s = job.reverseOrder != 0 ? sections - 1 - i : i;
    const LONG from = first + pages * s;
    LONG to = from + pages - 1;
    if (to > end) to = end;
    if (to < from) return -1;
    if (JobReplayBookletRange(pdev, static_cast<WORD>(from), static_cast<WORD>(to)) != 0)
      result = -1;
  }
  return result;
}

int JobReplayBookletRange(RmPdev* pdev, WORD first, WORD last) {
  if (pdev == nullptr || !PageOutputBegun(pdev) || last < first) return -1;
  const WORD sides = BookletSideCount(first, last);
  if (sides == 0) return -1;
  const JobSettings& job = pdev->job.settings;
  // The two reversals cancel each other: with both set the sides run forward again.
  const int reversed = (job.bookletOrderReversed != 0) != (job.reverseOrder != 0) ? 1 : 0;
  const int binding = pdev->job.pageSetup.bookletBinding;
  int result = 0;
  for (WORD side = 0; side < sides; ++side) {
    const int half0 = BookletPageForHalf(first, last, side, binding, 0, reversed);
    const int half1 = BookletPageForHalf(first, last, side, binding, 1, reversed);
    const bool blank0 = half0 == kBookletBlankPage;
    const bool blank1 = half1 == kBookletBlankPage;
    if (blank0 && blank1) {
      // Forward order starts at the innermost side, which is empty in a one-page booklet. It must
      // go out, or page 0 would move onto the first side. Reversed, it would come last and is left
      // out.
      if (reversed == 0 && JobEmitBlankSide(pdev, -1) != 0) result = -1;
      continue;
    }
    if (blank0 || blank1) {
      const int page = blank0 ? half1 : half0;
      // The page goes on the half that is not blank: half 1 when half 0 is empty.
      if (ReplayHalfAlone(pdev, static_cast<WORD>(page), blank0 ? 1 : 0) != 0) result = -1;
      continue;
    }
    // The higher page is handed on first, whichever half it takes. For halves 3 and 4, page 4 goes
    // out with flags 9 on half 1, then page 3 with flags 14 on half 0; the first call opens the
    // side and the second closes it.
    const bool firstHigher = half0 > half1;
    const WORD high = static_cast<WORD>(firstHigher ? half0 : half1);
    const WORD low = static_cast<WORD>(firstHigher ? half1 : half0);
    LayoutTransform highT{}, lowT{};
    if (HalfPlacement(pdev, high, firstHigher ? 0 : 1, &highT) != 0) result = -1;
    if (HalfPlacement(pdev, low, firstHigher ? 1 : 0, &lowT) != 0) result = -1;
    if (Side(pdev, high, kFlagsPlaced, &highT, low) != 0) result = -1;
    if (Side(pdev, low, kFlagsSecondHalf, &lowT, high) != 0) result = -1;
  }
  if (VpEndPage(pdev->objects.virtualPrinter) == -1) result = -1;
  return result;
}

int JobReplayFaxBroadcast(RmPdev* pdev) {
  if (pdev == nullptr) return -1;
  // One record serves all destinations and is freed after the loop, so leaving the loop early must
  // not return past the PSMEM_FREE.
  auto* record = static_cast<FaxDestinationRecord*>(PSMEM_ALLOC(sizeof(FaxDestinationRecord)));
  if (record == nullptr) return -1;
  int result = 0;
  {
    const DrawingOff off(pdev);
    const JobFaxArea& fax = pdev->job.fax;
    for (DWORD d = 0; d < fax.destinations; ++d) {
      // A failed job has closed its output: nothing more can be sent.
      if ((pdev->job.state.flags & kJobFailed) != 0) {
        result = -1;
        break;
      }
      // The first destination uses the document that is already open.
      if (d > 0 && JobOutputOpenDocument(pdev) != 0) result = -1;
      if (fax.cover != 0 && FaxGetDestination(pdev, d, record) != 0) result = -1;
      // The header precedes the cover page and the stored pages, so it has to follow the opening
      // of the destination's document.
      JobWriteHeader(pdev);
      if (fax.cover != 0 && JobFaxCoverPass(pdev, record) != 0) result = -1;
      if (JobReplayCopies(pdev) != 0) result = -1;
      if (JobOutputCloseDocument(pdev, result == 0 ? TRUE : FALSE) != 0) result = -1;
      MonJobEnd(pdev);
    }
  }
  PSMEM_FREE(record);
  return result;
}
