// One N-up sheet: the page images of two or four pages composed onto a blank
// sheet, each scaled into its cell by the block's scaling method. The
// page-file library composes a black and a red sheet this way, the TIFF-mode
// library one sheet.
#pragma once

#include "tiffops/common/PageOutputParams.h"
#include "tiffops/common/SheetInk.h"

// The sheet's size for the block: the sheet width and height, converted to
// the output resolution when one is set (not 0) and differs from the
// rendering resolution. False when either side is below 1 or beyond an
// image side.
bool NupSheetSize(const PageOutputParams& params, int32_t& width, int32_t& height);

// Composes `names` (the gathered pages' images in page order; the block's
// nupPageCount of them are read) into a sheet written to `out` at the
// block's resolution. The layout (nupKind) orders and places the pages:
// 1 two pages side by side on a sheet lying across (stacked, page 1 on top,
// when landscape); 2 four pages across then down; 3 four pages down then
// across. Cells without a page stay white. False when the layout or count is
// unknown, a page image cannot be opened, the composition cannot be made or
// `out` cannot be written; no file is then left under `out`'s name.
// Raster-library reports pass through.
bool ComposeNupSheet(const char* const names[4], const char* out, const PageOutputParams& params);

// Puts the glyphs of `ink` that belong to `plane` (0 the black sheet, 1 the
// red one) onto the composed sheet at `path` (a one-bit page TIFF), in
// place: each glyph's set bits inked, or made white, where they fall on the
// sheet; what falls off it is left out. The glyphs are in rendering pixels:
// when the sheet was converted to the output resolution (NupSheetSize), their
// places and pixels are converted with it. The new sheet is written in
// `folder` and renamed over `path`. True at once when no glyph belongs to
// the plane; false,
// `path` untouched, when a glyph does not lie within the ink's bits, the sheet
// is no one-bit page, or the new sheet cannot be written. Raster-library
// reports pass through.
bool InkNupSheet(const char* path, const SheetInk& ink, int plane, const PageOutputParams& params,
                 const char* folder);
