// The band, page-edit and N-up operations of the page-file library on the
// two planes of a page (the black image and the red image named in the
// page-output block). Each answers as its export does: 1 done (also when
// there was nothing to do), 0 when a temporary name could not be made, a
// file it needs cannot be opened or an image cannot be made. An edit changes
// both planes or neither: both new images are written to temporary files
// first and only then renamed over the planes. Raster-library reports pass
// through (run them under run_page_export).
#pragma once

#include "tiffops/common/PageOutputParams.h"
#include "tiffops/common/SheetInk.h"

// The band's two bitmaps scaled and written: the band starts the page images
// when it is band 1 or no black image exists yet, else it goes to the band
// files (tempName3, tempName4 of the work-folder buffer). Band 0 writes
// nothing.
int create_tiff_data(PageOutputParams* params, WorkDirBuffer* dirs);

// A white block of the skipped rows (`whiteRows`), scaled as the bands are,
// put above the band files (target 0) or above the page images (target 1).
// 0 when there are no rows to put.
int combine_white_tiff(PageOutputParams* params, WorkDirBuffer* dirs, int target);

// The band files appended below the page images; the band files go.
int combine_draw_tiff(PageOutputParams* params, WorkDirBuffer* dirs);

// Both planes turned by `angle` degrees clockwise (90 or 270).
int rotate_tiff(PageOutputParams* params, WorkDirBuffer* dirs, int angle);

// Both planes cropped to the joint box of their ink (rows only in clip mode
// 1, rows and byte columns otherwise); two white planes stay as they are.
int clip_tiff(PageOutputParams* params, WorkDirBuffer* dirs);

// White margin strips added above and below the page (left and right of a
// landscape page), exchanged when the margins are swapped.
int top_under_margin_tiff(PageOutputParams* params, WorkDirBuffer* dirs);

// The content shifted inside the page by white strips and cut back to the
// page's size.
int offset_tiff(PageOutputParams* params, WorkDirBuffer* dirs);

// The gathered pages' black images (nupNames 0-3) composed onto a black sheet
// named in tempName1 and their red images (4-7) onto a red sheet in
// tempName2. 0, with no sheet left behind, when a sheet cannot be composed.
int create_nup_tiff(PageOutputParams* params, WorkDirBuffer* dirs);

// The ink of the whole sheet (its job stamp, a header/footer line tiled over
// it) put onto the composed sheets in tempName1 (the glyphs of the black
// plane) and tempName2 (those of the red plane), each then naming its inked
// sheet. 0 when the ink does not fit or a sheet cannot be inked: a sheet not
// inked is left as it was.
int ink_nup_tiff(PageOutputParams* params, WorkDirBuffer* dirs, const SheetInk* ink);
