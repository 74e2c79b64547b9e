/*
 * Converts the PDEV's page geometries into page and paper records, chooses and describes the paper
 * source, tells whether a page lies across its sheet, and places booklet halves. The two geometry
 * getters fill records of the type that JobBuildPlacement reads as the set-up's logicalPage and
 * paper, so those have to be filled before it runs; its result then goes to
 * BookletPlacementTransform. JobSelectPaperSource carries state from page to page in
 * firstPaperSource, which it stores at physical page 0. JobGetSheetTurn answers 0 where it finds
 * no preference, while the functions with output arguments report failure as -1.
 */
#include "driver/job/JobPageSetup.h"

#include <utility>

#include "driver/common/RenderServices.h"
#include "driver/common/RmPdev.h"
#include "driver/job/DAccess.h"
#include "driver/job/JobPlacement.h"
#include "driver/job/JobSettings.h"
#include "driver/settings/defaults/DAccess.h"

namespace {

enum : WORD {
  kItemOrientation = 7,
  kItemDefaultSource = 13,  // dmDefaultSource
  kItemOutputPaper = 262,
  kItemPaperTray = 265,
  kDeviceItemLabelMarginMode = 4620,
};
constexpr WORD kPseudoItemSource = 32770;
constexpr unsigned kCapabilityField = 26;
// Source 15 in item 13 and tray 258 in item 265 act as redirects: JobSelectPaperSource answers
// them by reading the other item.
constexpr WORD kFormSource = 15;
constexpr WORD kTrayFromSource = 258;
constexpr WORD kBypassSource = 4;
// With these two output papers the sheet-turn check goes by the paper id of the logical page
// instead.
constexpr WORD kFitPaper1 = 267;
constexpr WORD kFitPaper2 = 305;
constexpr BYTE kPaperVariableSize = 2;
constexpr BYTE kPaperFixedSize = 0;
// Sheet kinds start at 1 because 0 means no preference in the functions that return them.
constexpr int kPortraitSheet = 1;
constexpr int kLandscapeSheet = 2;

ULONG_PTR Item(const RmPdev* pdev, WORD id) {
  return JobReadItem(&pdev->settings, pdev->deviceBlock, id);
}

// Without a model file no capability bit is set, so JobSelectPaperSource starts from the tray
// item.
DWORD Capabilities(const RmPdev* pdev) {
  return pdev->modelFile != nullptr ? DAccessGetHeaderInt(pdev->modelFile, kCapabilityField, 4, 0)
                                    : 0;
}

// The driver-data record of paper source `source`, or null (freed with
// DAccessFreeRecord).
DddRecord* SourceRecord(RmPdev* pdev, WORD source) {
  if (pdev->modelFile == nullptr) return nullptr;
  void* found = nullptr;
  WORD kind = 0;
  // The lookup gets the address of this function's own copy of `source`, so the caller's value
  // cannot change. A failed lookup becomes no preference in DriverDataPreference and -1 in
  // JobGetSourceCode.
  if (DAccessFindItemRecord(TRUE, pdev->modelFile, pdev->commonFile, kPseudoItemSource, &source,
                            &kind, &found) != kDddOk)
    return nullptr;
  return static_cast<DddRecord*>(found);
}

// Offsets of a printable length centred in a length: (whole - part + 1) / 2
// in 16 bits.
SHORT CentredOffset(INT whole, INT part) { return static_cast<SHORT>((whole - part + 1) / 2); }

// The sheet kind a pair value prefers: 1 portrait, 2 landscape, 0 none.
int PairPreference(WORD value, WORD paperCode) {
  switch (value) {
    case 0x303:
    case 0x404:
      return kLandscapeSheet;
    // 0x606 is the one value that depends on the paper. For a code outside these four it gives 0,
    // and JobGetSheetTurn goes on to the next place that may hold a preference.
    case 0x606:
      if (paperCode == 9 || paperCode == 13) return kLandscapeSheet;
      if (paperCode == 8 || paperCode == 12) return kPortraitSheet;
      return 0;
    case 0x101:
    case 0x202:
      return kPortraitSheet;
    default:
      return 0;
  }
}

// The preference the driver data gives the paper source for a paper code.
int DriverDataPreference(RmPdev* pdev, WORD source, WORD paperCode) {
  DddRecord* record = SourceRecord(pdev, source);
  if (record == nullptr) return 0;
  // The source number itself is the fallback when the paper has no entry or the entry's word
  // cannot be read. Source 1 then prefers portrait, source 2 landscape, and source 5 nothing.
  WORD value = source;
  const WORD* entry = nullptr;
  // Entries count from 1 and the loop ends at the first number the reader refuses. The first entry
  // with the paper code decides, even if a later one repeats it.
  for (WORD n = 1; DAccessGetPseudoEntry(record, n, &entry) == 0; ++n) {
    if (*entry != paperCode) continue;
    WORD word = 0;
    if (DAccessGetPseudoEntryWord(record, n, &word) == 0) value = word;
    break;
  }
  // The free call takes the address of a void pointer, hence the copy. `value` is a plain number
  // by now, so the switch needs nothing from the record.
  void* release = record;
  DAccessFreeRecord(&release, -1);
  switch (value) {
    case 1:
      return kPortraitSheet;
    case 2:
      return kLandscapeSheet;
    case 3:
      // Value 3 means landscape except on source 4, where item 4620 decides: 1 gives landscape,
      // anything else portrait.
      if (source != kBypassSource) return kLandscapeSheet;
      return Item(pdev, kDeviceItemLabelMarginMode) == 1 ? kLandscapeSheet : kPortraitSheet;
    default:
      return 0;
  }
}


// The binding class of a half: the item 382 class on even pages, mapped
// across the fold on odd ones.
INT HalfBindingClass(INT layoutClass, INT landscape, WORD pageIndex) {
  // The tables swap classes in pairs, 0 with 3 and 1 with 2 for landscape, 0 with 1 and 2 with 3
  // for portrait; 4 stays. The class is used as an index unchecked, so the caller must keep it
  // within 0 to 4, as JobBuildPlacement does.
  static constexpr INT kLandscapeOdd[] = {3, 2, 1, 0, 4};
  static constexpr INT kPortraitOdd[] = {1, 0, 3, 2, 4};
  if (pageIndex % 2 == 0) return layoutClass;
  return landscape != 0 ? kLandscapeOdd[layoutClass] : kPortraitOdd[layoutClass];
}

}  // namespace

LONG JobUnitsToTenthMm(LONG units) {
  // 9216 is half of 18432, so the truncation below rounds positive lengths to the nearest tenth.
  // For 152390 units the bare quotient is 2099.99, and with the half added 2100.49 becomes 2100.
  const float tenths =
      (static_cast<float>(units) * 254.0f + 9216.0f) / 18432.0f;  // single precision
  return static_cast<LONG>(tenths);
}

int JobGetPageGeometry(RmPdev* pdev, const JobSettings* job, JobPaperGeometry* g, INT* orientation,
                       INT* special) {
  if (pdev == nullptr || job == nullptr || g == nullptr || orientation == nullptr ||
      special == nullptr)
    return -1;
  const PageGeometry& page = pdev->documentGeometry;
  const JobPageSetup& setup = pdev->job.pageSetup;
  g->paperId = setup.deliveredPaperId;
  g->width = JobUnitsToTenthMm(page.paperWidth);
  g->height = JobUnitsToTenthMm(page.paperLength);
  g->printableWidth = JobUnitsToTenthMm(page.imageableRight - page.imageableLeft);
  g->printableHeight = JobUnitsToTenthMm(page.imageableBottom - page.imageableTop);
  // The swap has to come before the margin test further down, which compares against the final
  // width and height. It follows the geometry's landscape flag, whereas the reported orientation
  // comes from item 7.
  if (page.landscape != 0) {
    std::swap(g->width, g->height);
    std::swap(g->printableWidth, g->printableHeight);
  }
  g->printableX = CentredOffset(g->width, g->printableWidth);
  g->printableY = CentredOffset(g->height, g->printableHeight);
  g->zero1 = 0;
  g->zero2 = 0;
  g->sizeFits = 1;
  *special = DAccessIsPaperWord82Not256(page.paperRecord) ? 0 : 1;
  switch (Item(pdev, kItemOrientation)) {
    case 1:
      *orientation = 0;
      break;
    case 2:
      *orientation = 1;
      break;
    // By now the lengths and `special` have been written, but `orientation` still holds the
    // caller's value.
    default:
      return -1;
  }
  // The whole page is printable.
  g->printableX = 0;
  g->printableY = 0;
  g->printableWidth = g->width;
  g->printableHeight = g->height;
  // With the printable area equal to the page, these four differences come to 0, so 0 is what
  // remains when explicit margins are off or refused.
  const SHORT left = g->printableX;
  const SHORT right = static_cast<SHORT>(g->width - g->printableWidth - g->printableX);
  const SHORT top = g->printableY;
  const SHORT bottom = static_cast<SHORT>(g->height - g->printableY - g->printableHeight);
  g->marginLeft = left;
  g->marginRight = right;
  g->marginTop = top;
  g->marginBottom = bottom;
  if (job->explicitMargins != 0) {
    // The order is left, right, top, bottom, and the four are taken together or not at all. The
    // sums must stay strictly below the page: 1485 + 1485 on a height of 2970 leaves nothing, so
    // the left and right values are dropped too.
    const SHORT* m = setup.explicitMargins;
    // Margins that leave no page fall back to the computed ones.
    if (INT{m[0]} + m[1] < g->width && INT{m[2]} + m[3] < g->height) {
      g->marginLeft = m[0];
      g->marginRight = m[1];
      g->marginTop = m[2];
      g->marginBottom = m[3];
    }
  }
  return 0;
}

int JobGetPaperGeometry(RmPdev* pdev, const JobSettings* job, JobPaperGeometry* g) {
  if (pdev == nullptr || job == nullptr || g == nullptr) return -1;
  // Unlike the logical page, the paper is not swapped for landscape; its width and height stay as
  // the output geometry gives them.
  const PageGeometry& paper = pdev->outputGeometry;
  g->paperId = static_cast<SHORT>(Item(pdev, kItemOutputPaper));
  g->width = JobUnitsToTenthMm(paper.paperWidth);
  g->height = JobUnitsToTenthMm(paper.paperLength);
  g->printableWidth = JobUnitsToTenthMm(paper.imageableRight - paper.imageableLeft);
  g->printableHeight = JobUnitsToTenthMm(paper.imageableBottom - paper.imageableTop);
  g->printableX = CentredOffset(g->width, g->printableWidth);
  g->printableY = CentredOffset(g->height, g->printableHeight);
  g->zero1 = 0;
  g->zero2 = 0;
  const DddRecord* record = paper.paperRecord;
  // The kind must be checked before the cast, because the size limits can be read only from a
  // paper record.
  if (record != nullptr && record->head.kind == kDddPaper) {
    const auto* p = reinterpret_cast<const DddPaperRecord*>(record);
    if (p->byte1 == kPaperVariableSize) {
      // Both limits are inclusive and both axes must pass: a width of 2100 fits a maximum of 2100
      // but not one of 2099.
      g->sizeFits = g->width >= p->minSize.a && g->width <= p->maxSize.a &&
                            g->height >= p->minSize.b && g->height <= p->maxSize.b
                        ? 1
                        : 0;
    } else {
      g->sizeFits = p->byte1 == kPaperFixedSize ? 0 : 1;
    }
  }
  g->printableX = 0;
  g->printableY = 0;
  g->printableWidth = g->width;
  g->printableHeight = g->height;
  g->marginLeft = g->marginRight = g->marginTop = g->marginBottom = 0;
  return 0;
}

int JobSelectPaperSource(RmPdev* pdev, JobSettings* job, WORD* source) {
  if (pdev == nullptr || job == nullptr || source == nullptr) return -1;
  WORD chosen;
  // The capability bit settles which item is asked first. One redirect is followed, and the second
  // item's value is taken as it stands.
  if ((Capabilities(pdev) & kJobCapSourceFromDevmode) != 0) {
    chosen = static_cast<WORD>(Item(pdev, kItemDefaultSource));
    if (chosen == kFormSource) chosen = static_cast<WORD>(Item(pdev, kItemPaperTray));
  } else {
    chosen = static_cast<WORD>(Item(pdev, kItemPaperTray));
    if (chosen == kTrayFromSource) chosen = static_cast<WORD>(Item(pdev, kItemDefaultSource));
  }
  // Storing comes before the next line reads the value back, so the first page of a booklet gets
  // its own source. On page 3 with two pages per side, a stored 7 wins over a chosen 4.
  if (pdev->job.state.counters.physicalPageIndex == 0) job->firstPaperSource = chosen;
  if (job->booklet != 0 || job->pagesPerSide > 1) chosen = job->firstPaperSource;
  *source = chosen;
  return 0;
}

int JobGetPaperKind(const JobPaperGeometry* paper, const DddRecord* paperRecord, BYTE* kind,
                    INT size[2]) {
  if (paper == nullptr || kind == nullptr || size == nullptr) return -1;
  *kind = kJobPaperKindPlain;
  // The page's own size is the answer for a paper without a letter, so it is set before the record
  // is looked at.
  size[0] = paper->width;
  size[1] = paper->height;
  const WORD letter = DAccessGetPaperWord82(paperRecord);
  if (letter == 0) return 0;
  *kind = static_cast<BYTE>(letter);
  DddPair first{}, second{};
  DAccessPaperGetSize(paperRecord, &first);
  DAccessPaperGetAltSize(paperRecord, &second);
  const bool equal = first.a == second.a && first.b == second.b;
  // A record that carries the plain letter itself leaves here with the page size, whether or not
  // its two size pairs agree.
  if (*kind == kJobPaperKindPlain) return 0;
  // On this failure `kind` already holds the record's letter, so callers must go by the result and
  // not by `kind`.
  if (!equal) return -1;
  // A lettered paper is reported by its letter with a size of 0 x 0.
  size[0] = 0;
  size[1] = 0;
  return 0;
}

int JobGetPaperSizeMm(RmPdev* pdev, const JobPaperGeometry* paper, BYTE* kind, float size[2]) {
  if (pdev == nullptr || size == nullptr) return -1;
  INT tenths[2] = {0, 0};
  // Null checks for `paper` and `kind` are left to this call. When it fails, the caller's `size`
  // is untouched.
  if (JobGetPaperKind(paper, pdev->outputGeometry.paperRecord, kind, tenths) != 0) return -1;
  size[0] = static_cast<float>(tenths[0]) / 10.0f;
  size[1] = static_cast<float>(tenths[1]) / 10.0f;
  return 0;
}

int JobGetSourceCode(RmPdev* pdev, WORD source, BYTE* code) {
  if (pdev == nullptr || code == nullptr) return -1;
  DddRecord* record = SourceRecord(pdev, source);
  if (record == nullptr) return -1;
  WORD word = 0;
  // The result is kept until the record is freed, so a failed read does not leak it. `code` is
  // written only on success.
  const int read = DAccessGetKind5Word36(record, &word);
  void* release = record;
  DAccessFreeRecord(&release, -1);
  if (read != 0) return -1;
  *code = static_cast<BYTE>(word);
  return 0;
}

int JobGetSheetTurn(RmPdev* pdev) {
  if (pdev == nullptr) return 0;
  const JobSettings& job = pdev->job.settings;
  const JobPageSetup& setup = pdev->job.pageSetup;
  const auto output = static_cast<WORD>(Item(pdev, kItemOutputPaper));
  const WORD paperCode = output == kFitPaper1 || output == kFitPaper2
                             ? static_cast<WORD>(setup.logicalPage.paperId)
                             : output;
  // The first place with a preference wins: item 326, then item 344, then the driver data for the
  // current source.
  int preferred = PairPreference(job.item326, paperCode);
  if (preferred == 0) preferred = PairPreference(job.item344, paperCode);
  if (preferred == 0)
    preferred = DriverDataPreference(pdev, pdev->job.state.paperSource, paperCode);
  if (preferred == 0) return 0;
  int own = setup.landscape != 0 ? kLandscapeSheet : kPortraitSheet;
  // Booklets, two-up and eight-up swap the page's own kind, four-up does not. A portrait page
  // printed two-up counts as landscape, so a preference for portrait gives 1.
  const bool turned = job.booklet != 0 || job.pagesPerSide == 2 || job.pagesPerSide == 8;
  if (turned) own = own == kPortraitSheet ? kLandscapeSheet : kPortraitSheet;
  return preferred != own ? 1 : 0;
}

int JobBuildPlacement(BookletPlacement* placement, const JobSettings* job,
                      const JobPageSetup* setup, WORD half, int reserved, WORD pageIndex) {
  // The class range guards the table lookup in HalfBindingClass. `half` is unsigned, so one
  // comparison is enough.
  if (placement == nullptr || job == nullptr || setup == nullptr || half > 1 || reserved != 0 ||
      setup->item382Class < 0 || setup->item382Class > 4)
    return -1;
  const LONG rx = setup->resolutionX;
  const LONG ry = setup->resolutionY;
  // Lengths of the placement: device pixels at the resolution of their axis.
  const auto sx = [setup](LONG v) { return LayoutScaleLength(setup, v, kLayoutAxisX); };
  const auto sy = [setup](LONG v) { return LayoutScaleLength(setup, v, kLayoutAxisY); };
  const JobPaperGeometry& page = setup->logicalPage;
  const JobPaperGeometry& sheet = setup->paper;
  // Clip margins: a landscape page's run across the other axis.
  const bool landscape = setup->landscape != 0;
  const LONG left = landscape ? page.marginTop : page.marginLeft;
  const LONG right = landscape ? page.marginBottom : page.marginRight;
  const LONG top = landscape ? page.marginLeft : page.marginTop;
  const LONG bottom = landscape ? page.marginRight : page.marginBottom;
  PageLayoutRecord& r = placement->layout;
  // Clearing the record first keeps values of an earlier placement out of fields that are not set
  // below.
  r = PageLayoutRecord{};
  r.paperWidth = sx(page.width);
  r.paperHeight = sy(page.height);
  r.imageLeft = sx(page.printableX + left);
  r.imageRight = sx(page.printableX + page.printableWidth - right);
  // Since y grows upwards, vertical edges are measured down from the page height. Offsets are
  // added in tenths before scaling, so an A4 portrait page without margins runs from 2970 at the
  // top to 0 at the bottom.
  r.imageTop = sy(page.height - page.printableY - top);
  r.imageBottom = sy(page.height - page.printableY - page.printableHeight + bottom);
  r.sheetWidth = sx(sheet.width);
  r.sheetHeight = sy(sheet.height);
  r.sheetLeft = sx(sheet.printableX);
  r.sheetRight = sx(sheet.printableX + sheet.printableWidth);
  r.sheetTop = sy(sheet.height - sheet.printableY);
  r.sheetBottom = sy(sheet.height - sheet.printableY - sheet.printableHeight);
  r.fixedZoom = setup->zoomGiven;
  r.zoomPercent = setup->zoom;
  r.pageLandscape = setup->landscape;
  r.pagesPerSheet = 2;
  placement->bindingClass = HalfBindingClass(setup->item382Class, setup->landscape, pageIndex);
  r.bindingSide = placement->bindingClass;
  r.frontMargin = sx(setup->item268);
  r.backMargin = sx(setup->item269);
  r.alignment = 4;  // centred in its half
  placement->half = half;
  placement->resolutionX = rx;
  placement->resolutionY = ry;
  return 0;
}

int BookletPlacementTransform(LayoutTransform* out, const BookletPlacement* placement) {
  if (out == nullptr || placement == nullptr) return -1;
  LayoutTransform t{};
  // The layout module counts cells from 1, so half 0 is cell 1. Working on a local leaves `out`
  // alone if this step fails.
  if (LayoutBuildPageTransform(&t, &placement->layout, static_cast<WORD>(placement->half + 1), 1) !=
      0)
    return -1;
  // A quarter turn lays the two-up sheet on its side, the halves side by side.
  const float h = placement->layout.sheetHeight;
  // This sends (x, y) to (h - y, x); adding h keeps the result at or above 0 for points on the
  // sheet. It must be concatenated after the page transform, because h is a length of the unturned
  // sheet.
  const LayoutTransform turn{{0, 1, -1, 0, h, 0}};
  LayoutConcatTransform(&t, &turn);
  // The turned sheet is as high as the sheet was wide.
  const float height = placement->resolutionY > 0 ? placement->layout.sheetWidth * 72.0f /
                                                        static_cast<float>(placement->resolutionY)
                                                  : 0.0f;
  return LayoutScaleTransform(&t, out, placement->resolutionX, placement->resolutionY, height, 0,
                              0) == 0
             ? 0
             : -1;
}
