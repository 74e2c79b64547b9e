// TIFF-mode page output: every band of a page becomes part of the page's
// 1-bit TIFF through the exports of the TIFF-mode library, N-up pages are
// gathered onto sheets, the finished page is edited in place (clip, offset,
// margins, label margin), and the pages of a job are gathered into one
// multi-page TIFF through the multi-page library.
//
// The TIFF-mode library is loaded for every call of one of its exports and
// freed again; the multi-page library stays loaded from the job's first
// append to its end. A missing export counts as a missing library.
#pragma once

#include "platform/win/win_types.h"

struct PageOutputParams;
struct SheetInkStore;

// The two libraries, found beside the graphics library
// (LibLoadDriverLibrary, driver/render/PageOutputSteps.h).
inline constexpr WCHAR kTiffPageLibrary[] = u"Cobrin.dll";
inline constexpr WCHAR kTiffMultiPageLibrary[] = u"Dalsor.dll";

// The page flow of the block's callType: a band is written into the page
// TIFF (white rows of skipped blank bands above it), a page end finishes
// the page into `pageFile` (or into the N-up collection), a job end
// composes a pending N-up sheet. A composed sheet gets the ink kept for it
// (`sheetInk`, the job stamp; then forgotten). 0 done, -1 failure.
int TiffOutputBand(PageOutputParams* block, SheetInkStore* sheetInk = nullptr);

// Appends the ready page to the job's multi-page TIFF and deletes the page
// file; at the job end the multi-page TIFF becomes the ready page. 0, or -1
// when the work file, the library or its objects cannot be had, or an
// append or a deletion fails (the page file is kept then).
int TiffAppendMultiPage(PageOutputParams* block);

// Frees the job's multi-page objects and library and deletes the
// multi-page file: a job that fails or is aborted leaves neither behind.
// Nothing is done for a job whose multi-page file was never opened.
void TiffReleaseMultiPage(PageOutputParams* block);
