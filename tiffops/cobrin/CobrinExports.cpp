// The exports of the TIFF-mode library, called by name by the graphics
// library. Each runs under the export guard: no exception leaves it; a
// failure gives the export's failure value.
#include "tiffops/cobrin/CobrinPages.h"
#include "tiffops/common/PageExportGuard.h"

// The guard's first argument is what the caller gets when an exception is stopped. Here it is the
// same -1 that create_tiff_file returns for its own failures.
TIFFOPS_EXPORT int CreateTIFFFile(const char* in, const char* out) {
  return run_page_export(-1, [&] { return create_tiff_file(in, out); });
}

// Called once per band. A band that does not start the page is left in a slot of its own, and
// CombTIFFFile then joins it to the page.
TIFFOPS_EXPORT int CreateTIFFFileFromMemory(PageOutputParams* params, WorkDirBuffer* dirs) {
  return run_page_export(-1, [&] { return create_tiff_file_from_memory(params, dirs); });
}

TIFFOPS_EXPORT int CreateWhiteTIFFFile(PageOutputParams* params, WorkDirBuffer* dirs) {
  return run_page_export(-1, [&] { return create_white_tiff_file(params, dirs); });
}

// Uses up the white file that CreateWhiteTIFFFile left, so that call must come first.
TIFFOPS_EXPORT int CombWhiteTIFFFile(PageOutputParams* params, WorkDirBuffer* dirs, int target) {
  return run_page_export(-1, [&] { return comb_white_tiff_file(params, dirs, target); });
}

TIFFOPS_EXPORT int CombTIFFFile(PageOutputParams* params, WorkDirBuffer* dirs) {
  return run_page_export(-1, [&] { return comb_tiff_file(params, dirs); });
}

TIFFOPS_EXPORT int RotateTIFFFile(PageOutputParams* params, WorkDirBuffer* dirs, int angle) {
  return run_page_export(-1, [&] { return rotate_tiff_file(params, dirs, angle); });
}

TIFFOPS_EXPORT int CreateNupTIFFFile(PageOutputParams* params, WorkDirBuffer* dirs) {
  return run_page_export(-1, [&] { return create_nup_tiff_file(params, dirs); });
}

TIFFOPS_EXPORT int InkNupTIFFFile(PageOutputParams* params, WorkDirBuffer* dirs,
                                  const SheetInk* ink) {
  return run_page_export(-1, [&] { return ink_nup_tiff_file(params, dirs, ink); });
}

// Unlike the other N_RST_ exports this one fails with -1, because its 0 already stands for a page
// without an image.
TIFFOPS_EXPORT int N_RST_ClipTiff(PageOutputParams* params, WorkDirBuffer* dirs) {
  return run_page_export(-1, [&] { return n_rst_clip_tiff(params, dirs); });
}

// From here on 0 means failure and 1 success, the reverse of the exports above, where 0 is
// success.
TIFFOPS_EXPORT int N_RST_OffsetTiff(PageOutputParams* params, WorkDirBuffer* dirs) {
  return run_page_export(0, [&] { return n_rst_offset_tiff(params, dirs); });
}

TIFFOPS_EXPORT int N_RST_TopUnderMarginTiff(PageOutputParams* params, WorkDirBuffer* dirs) {
  return run_page_export(0, [&] { return n_rst_top_under_margin_tiff(params, dirs); });
}

// Creates no file and so needs no work folder; the answers come back through the two pointers.
TIFFOPS_EXPORT int N_RST_GetTiffFileKind(PageOutputParams* params, int* orientation, int* kind) {
  return run_page_export(0, [&] { return n_rst_get_tiff_file_kind(params, orientation, kind); });
}

TIFFOPS_EXPORT int N_RST_CreateMargin(PageOutputParams* params, WorkDirBuffer* dirs) {
  return run_page_export(0, [&] { return n_rst_create_margin(params, dirs); });
}
