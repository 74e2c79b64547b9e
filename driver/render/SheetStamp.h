// The job stamp of an N-up sheet in TIFF mode: one line for the whole sheet,
// at its foot and at full size. The page that draws it becomes one cell of
// the sheet, reduced, so the stamp's glyphs do not go into that page's band:
// they are kept, placed on the sheet, and inked onto the sheet once it is
// composed. The header/footer line of a page stays in the page's band.
#pragma once

#include "driver/job/RmJobData.h"
#include "driver/render/Pdev.h"

// Where the drawing of the moment goes.
enum SheetStampRoute {
  kSheetStampNone = 0,  // into the band: no job stamp of an N-up sheet is drawn
  kSheetStampKeep = 1,  // kept for the sheet (the page's first band)
  kSheetStampSkip = 2,  // nowhere: a later band of the page draws the kept stamp again
};
int SheetStampRouteOf(const RmPdev* pdev);

// The place a stamp position escape sends (`sent`, in the box of the sheet
// that the annotation query answers, `boxWidth` x `boxHeight` pixels) moved
// onto the N-up sheet the page's cell lies on: the stamp keeps its distance
// from the edges its position code aligns it to. `sent` itself while no job
// stamp of an N-up sheet is drawn.
POINTL SheetStampPlace(const RmPdev* pdev, POINTL sent, float boxWidth, float boxHeight);

// Keeps a glyph (`height` rows of `stride` bytes, `width` pixels, 1 = ink)
// whose top left is at `x`, `y` of the band: inked on the sheet, or made
// white when the band's operation of the moment clears. A solid box when
// `rows` is null. False when memory runs out or a size does not fit.
bool SheetStampKeep(RmJobData* job, LONG x, LONG y, LONG width, LONG height, const BYTE* rows,
                    size_t stride);

// Forgets what was kept.
void SheetStampClear(SheetInkStore* ink);

// Inks what was kept onto the sheet just composed (the work buffer's sheet
// name) through the TIFF-mode library, and forgets it: 0 done or nothing
// kept, -1 the sheet could not be inked.
int SheetStampInk(PageOutputParams* block, WorkDirBuffer* dirs, SheetInkStore* ink);
