// The exports of the page-file library, called by name by the graphics
// library with the page-output block and the work-folder buffer. Each runs
// under the export guard: 1 done, 0 failure, never an exception.
#include "tiffops/common/PageExportGuard.h"
#include "tiffops/common/PageOutputParams.h"
#include "tiffops/tarnel/TarnelPages.h"
#include "tiffops/tarnel/ZNMMRPageFile.h"

// Null records are passed through, and create_tiff_data answers 0 for them. A band number of 0
// gives 1 with no file written.
TIFFOPS_EXPORT int CreateTIFFData(PageOutputParams* params, WorkDirBuffer* dirs) {
  return run_page_export(0, [&] { return create_tiff_data(params, dirs); });
}

// The target picks the pair of images that gets white rows on top: 0 the files of a later band, 1
// the page images. Any other value fails.
TIFFOPS_EXPORT int CombineWhiteTIFF(PageOutputParams* params, WorkDirBuffer* dirs, int target) {
  return run_page_export(0, [&] { return combine_white_tiff(params, dirs, target); });
}

// Needs the band files that CreateTIFFData left named in the buffer for a later band. Success uses
// them up, so a second call without a new band gives 0.
TIFFOPS_EXPORT int CombineDrawTIFF(PageOutputParams* params, WorkDirBuffer* dirs) {
  return run_page_export(0, [&] { return combine_draw_tiff(params, dirs); });
}

TIFFOPS_EXPORT int RotateTIFF(PageOutputParams* params, WorkDirBuffer* dirs, int angle) {
  return run_page_export(0, [&] { return rotate_tiff(params, dirs, angle); });
}

TIFFOPS_EXPORT int ClipTIFF(PageOutputParams* params, WorkDirBuffer* dirs) {
  return run_page_export(0, [&] { return clip_tiff(params, dirs); });
}

TIFFOPS_EXPORT int TopUnderMarginTIFF(PageOutputParams* params, WorkDirBuffer* dirs) {
  return run_page_export(0, [&] { return top_under_margin_tiff(params, dirs); });
}

TIFFOPS_EXPORT int OffsetTIFF(PageOutputParams* params, WorkDirBuffer* dirs) {
  return run_page_export(0, [&] { return offset_tiff(params, dirs); });
}

TIFFOPS_EXPORT int CreateNupTIFF(PageOutputParams* params, WorkDirBuffer* dirs) {
  return run_page_export(0, [&] { return create_nup_tiff(params, dirs); });
}

// Draws on the sheets whose names CreateNupTIFF left in the buffer, so it comes after that call.
TIFFOPS_EXPORT int InkNupTIFF(PageOutputParams* params, WorkDirBuffer* dirs, const SheetInk* ink) {
  return run_page_export(0, [&] { return ink_nup_tiff(params, dirs, ink); });
}

TIFFOPS_EXPORT int CreateZNMMRFile(PageOutputParams* params, WorkDirBuffer* dirs) {
  return run_page_export(0, [&] { return create_znmmr_file(params, dirs); });
}
