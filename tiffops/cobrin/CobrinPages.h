// The TIFF-mode library's operations on the one page TIFF of each page: the
// band operations (0 done, -1 failure), the page edits (1 done, also when
// there was nothing to do; 0 failure; the clip -1 when no temporary file can
// be made) and the N-up sheet. They share the page-file library's pipelines
// for one plane. Raster-library reports pass through (run them under
// run_page_export).
#pragma once

#include <cstdint>

#include "tiffops/common/PageOutputParams.h"
#include "tiffops/common/SheetInk.h"

// Page 1 of any image file `in` written to `out` as an MMR page at 300 dpi;
// -1, with `out` not created, when `in` cannot be read or the page cannot be
// coded.
int create_tiff_file(const char* in, const char* out);

// The black band scaled by zoom, fit and one resolution conversion, written
// as the page TIFF (band 1, or a later band when there is no page TIFF yet,
// "ZN" into blackImage) or as the band file ("TM1" into tempName2).
int create_tiff_file_from_memory(PageOutputParams* params, WorkDirBuffer* dirs);

// A white band of the band's scaled size in tempName4 ("WHT").
int create_white_tiff_file(PageOutputParams* params, WorkDirBuffer* dirs);

// The white band put above the page TIFF (target 1) or the band file
// (target 0); the white band goes.
int comb_white_tiff_file(PageOutputParams* params, WorkDirBuffer* dirs, int target);

// The band file appended below the page TIFF; the band file goes.
int comb_tiff_file(PageOutputParams* params, WorkDirBuffer* dirs);

// The page TIFF turned by `angle` degrees clockwise (90 or 270).
int rotate_tiff_file(PageOutputParams* params, WorkDirBuffer* dirs, int angle);

// The gathered pages (nupNames 0-3) composed onto a sheet in tempName1
// ("PRI"). The sheet size is converted for this call only: the block's sheet
// size stays as it was.
int create_nup_tiff_file(PageOutputParams* params, WorkDirBuffer* dirs);

// The ink of the whole sheet (the job stamp) put onto the composed sheet in
// tempName1, which then names the inked sheet; the sheet is left as it was
// when the ink does not fit it or the inked sheet cannot be written.
int ink_nup_tiff_file(PageOutputParams* params, WorkDirBuffer* dirs, const SheetInk* ink);

// The page TIFF (blackImage) cropped to its ink: 1 done or white, 0 the page
// cannot be opened, -1 the crop cannot be made.
int n_rst_clip_tiff(PageOutputParams* params, WorkDirBuffer* dirs);

// The content of the finished page (pageFile) shifted by the offsets.
int n_rst_offset_tiff(PageOutputParams* params, WorkDirBuffer* dirs);

// Margin strips added to the finished page (pageFile).
int n_rst_top_under_margin_tiff(PageOutputParams* params, WorkDirBuffer* dirs);

// The finished page's orientation (0 narrower than tall, else 1) and its
// A-series kind (1 A0 to 5 A4, the nearest by the shorter side; ties go to
// the smaller paper). 0 when the page cannot be opened or has no resolution
// (the kind then 0, the orientation unchanged).
int n_rst_get_tiff_file_kind(PageOutputParams* params, int* orientation, int* kind);

// The label margin strip (12 mm, or 50 mm for mode 2 on A4) joined to the
// finished page on the side its mode, kind and orientation give. 0 when the
// label margin is off, the kind is not known, or a file cannot be made.
int n_rst_create_margin(PageOutputParams* params, WorkDirBuffer* dirs);

// The paper kind table: kind and the shorter side in tenths of a
// millimetre, ended by a row of kind 0.
struct PaperKindRow {
  uint16_t kind;
  uint16_t zero;
  uint32_t shorter_side;
};
static_assert(sizeof(PaperKindRow) == 8);
extern const PaperKindRow kPaperKinds[6];

// The kind nearest to a shorter side of `side` tenths of a millimetre.
int NearestPaperKind(uint32_t side);
