// What is drawn once for a whole N-up sheet, at its full size: the job
// stamp, and the header/footer line tiled over the sheet (item 1288) with its
// frames. The page that draws them becomes one cell of the sheet, reduced, so
// their ink does not go into that page's band: it is kept, placed on the
// sheet, and inked onto the sheet once it is composed, in TIFF and in
// page-file mode alike. A header/footer line placed on each page stays in
// the page's band, and so in its cell.
//
// The sheet is the one the N-up exports compose every sheet of the job onto
// (the first page's), whatever the papers of the pages in its cells; the
// annotation query answers it as the whole page, so the stamp is placed at
// its foot and a tiled line covers all of it. The output composes at most
// four pages a sheet (eight pages a sheet come as sheets of four), and the
// sheets it holds are the ones stamped and numbered.
#pragma once

#include "driver/job/RmJobData.h"
#include "driver/render/Pdev.h"

// Where the drawing of the moment goes.
enum SheetStampRoute {
  kSheetStampNone = 0,  // into the band: nothing of a whole N-up sheet is drawn
  kSheetStampKeep = 1,  // kept for the sheet (the page's first band)
  kSheetStampSkip = 2,  // nowhere: a later band of the page draws the kept ink again
};
int SheetStampRouteOf(const RmPdev* pdev);

// The N-up sheet the current page goes onto, in rendering pixels, as it
// lies; false when the page becomes no cell of an N-up sheet.
bool SheetStampSheet(const RmPdev* pdev, LONG* width, LONG* height);

// The pages the output puts on one sheet: the job's pages per side, or the
// fewer cells its N-up sheets hold.
DWORD SheetStampPagesPerSheet(const RmPdev* pdev);

// The sheets of the output finished before the current page, counted in
// sheets of SheetStampPagesPerSheet pages; two-sided, in papers of two such
// sides each (the output's sides pair as front and back in their order), so
// that the numbers never go back: 1, 1, 2, 2, 3.
DWORD SheetStampSheetsDone(const RmPdev* pdev);

// Keeps a glyph (`height` rows of `stride` bytes, `width` pixels, 1 = ink)
// whose top left is at `x`, `y` of the band: inked on the sheet of the plane
// the band draws into now, or made white when the band's operation of the
// moment clears. A solid box when `rows` is null. False when memory runs out
// or a size does not fit.
bool SheetStampKeep(RmJobData* job, LONG x, LONG y, LONG width, LONG height, const BYTE* rows,
                    size_t stride);

// The band of the moment swapped for a white band of its own, `width` x
// `height` pixels from the band's corner, with the planes the page has: a
// drawing kept for the sheet that only the band's drawing code can make (a
// path, widened or not) is drawn into it, and `keep` keeps its ink. While it
// stands, drawing goes into it (SheetStampRouteOf answers none). The page's
// band comes back when it ends.
class SheetStampBand {
 public:
  SheetStampBand(RmJobData* job, LONG width, LONG height);
  ~SheetStampBand();
  SheetStampBand(const SheetStampBand&) = delete;
  SheetStampBand& operator=(const SheetStampBand&) = delete;
  // False when the band could not be made (a size beyond a page plane, no
  // memory); nothing may be drawn then.
  bool ready() const { return black_ != nullptr; }
  // Keeps the ink drawn into it, its corner at `x`, `y` of the band's page
  // moved onto the sheet; false when memory runs out.
  bool keep(LONGLONG x, LONGLONG y);

 private:
  // The page band's fields the swap changes.
  struct Band {
    uint32_t top, bottom, left, right, width, height, planeBytes, rowBytes;
    uint16_t drawn;
    uint8_t* black;
    uint8_t* red;
  };
  RmJobData* job_;
  Band saved_{};
  LONG width_ = 0;
  LONG height_ = 0;
  uint8_t* black_ = nullptr;
  uint8_t* red_ = nullptr;
};

// Forgets what was kept.
void SheetStampClear(SheetInkStore* ink);

// What was kept, as the page libraries read it; the store forgets it, and
// its memory holds it until more is kept.
SheetInk SheetStampTake(SheetInkStore* ink);

// Inks what was kept onto the TIFF sheet just composed (the work buffer's
// sheet name) through the TIFF-mode library, and forgets it: 0 done or
// nothing kept, -1 the sheet could not be inked.
int SheetStampInk(PageOutputParams* block, WorkDirBuffer* dirs, SheetInkStore* ink);
