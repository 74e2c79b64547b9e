// The page set-up of the job side: the logical page and paper geometries of
// the page set-up record (tenths of a millimetre, from the PDEV's page
// geometries in 1/18432 inch), the paper source of a page, the paper kind
// and size that page-start records report, the device code of a source, the
// sheet-turn check that tells the image back ends whether a page lies across
// the sheet, and the placement of a booklet half on its sheet.
#pragma once

#include "driver/common/JobRecords.h"
#include "driver/common/JobServices.h"
#include "driver/common/RenderRecords.h"
#include "platform/win/win_types.h"

struct RmPdev;
struct DddRecord;

// The kind letter of a paper the driver data does not name.
inline constexpr BYTE kJobPaperKindPlain = 'Q';

// A length of the PDEV's page geometry (1/18432 inch) in tenths of a
// millimetre: (v x 254 + 9216) / 18432 in single precision, truncated.
LONG JobUnitsToTenthMm(LONG units);

// The logical page geometry from the PDEV's document geometry, its
// orientation (item 7: 0 portrait, 1 landscape) and whether it is the
// special paper (1 when the paper's driver-data record has paper code 256).
// The printable area is the whole page; explicit margins (item 387) are
// taken from the delivered margins unless they leave no page. 0, or -1 for
// a null argument or item 7 other than 1 and 2.
int JobGetPageGeometry(RmPdev* pdev, const JobSettings* job, JobPaperGeometry* geometry,
                       INT* orientation, INT* special);
// The paper geometry from the PDEV's output geometry: paper id item 262, the
// whole paper printable, margins 0, the size-fits flag from the paper's
// driver-data record (left as it was without one). 0 or -1.
int JobGetPaperGeometry(RmPdev* pdev, const JobSettings* job, JobPaperGeometry* paper);
// The paper source of the page being started. At the job's first physical
// page it becomes the first page's source; booklets and several pages per
// side always use that one. 0 or -1.
int JobSelectPaperSource(RmPdev* pdev, JobSettings* job, WORD* source);
// The paper kind letter and size (tenths of a millimetre) a page-start
// record reports; -1 for a null argument, or a lettered paper whose two
// driver-data size pairs differ.
int JobGetPaperKind(const JobPaperGeometry* paper, const DddRecord* paperRecord, BYTE* kind,
                    INT size[2]);
// The same with the PDEV's output paper record, the size in millimetres.
int JobGetPaperSizeMm(RmPdev* pdev, const JobPaperGeometry* paper, BYTE* kind, float size[2]);
// The device code byte of a paper source's driver-data record; -1 when
// there is none.
int JobGetSourceCode(RmPdev* pdev, WORD source, BYTE* code);
// 1 when the page lies across the sheet the device prefers for its paper,
// else 0 (also when there is no preference).
int JobGetSheetTurn(RmPdev* pdev);

// A booklet half's placement: the layout module's record in device pixels
// (y growing upwards) with the page on cell `half` of a two-up sheet, and
// what the turn and the scale to points need.
struct BookletPlacement {
  PageLayoutRecord layout;
  WORD half;         // 0 or 1
  INT bindingClass;  // the item 382 class, mapped for odd pages
  LONG resolutionX;  // dots per inch
  LONG resolutionY;
};

// Fills the placement of half `half` of the stored page `pageIndex` from a
// copy of the page set-up record holding that page's geometry. `reserved`
// is 0. 0, or -1 for a null argument, a half other than 0 and 1, or an item
// 382 class outside 0 to 4.
int JobBuildPlacement(BookletPlacement* placement, const JobSettings* job,
                      const JobPageSetup* setup, WORD half, int reserved, WORD pageIndex);
// The half's transform: the layout module's page transform, turned by 90
// degrees ({0, 1, -1, 0, H, 0}, H the sheet height) and scaled by the page
// resolution to points. 0, or -1 when the layout refuses the placement.
int BookletPlacementTransform(LayoutTransform* out, const BookletPlacement* placement);
