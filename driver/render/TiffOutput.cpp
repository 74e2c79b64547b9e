/*
 * Moves a page through the names held in one PageOutputParams block until it is ready as
 * `pageFile`. WriteBand builds up the image of the page; EndPage then either hands the name in
 * `blackImage` to `pageFile` or adds the page to a sheet that may need more pages. `pageReady`
 * tells TiffAppendMultiPage that there is a page to take over. The WorkDirBuffer lives for one
 * call and carries the name of a composed sheet in `slot260`.
 */
#include "driver/render/TiffOutput.h"

#include <cstring>

#include "driver/common/ComServices.h"
#include "driver/render/PageOutputSteps.h"
#include "driver/render/SheetStamp.h"
#include "platform/files/file_api.h"
#include "platform/modules/module_loader.h"
#include "tiffops/common/PageOutputParams.h"

namespace {

using FileKindExport = int (*)(PageOutputParams*, int*, int*);
using StorageExport = void* (*)(const char*);
using ManagerExport = void* (*)(void**);
using MultiPageExport = int (*)(PageOutputParams*);

constexpr WCHAR kMultiPagePrefix[] = u"MLT";

// One export of the page library called as (block, buffer): its answer, or
// `missing` when the library or the export cannot be had.
int CallPageExport(const char* name, PageOutputParams* b, WorkDirBuffer* dirs, int missing) {
  // `library` has to stay in scope until `fn` has returned, because the export's code goes when
  // the library is freed.
  DriverLibrary library(kTiffPageLibrary);
  auto fn = library.find<PageExport>(name);
  return fn != nullptr ? fn(b, dirs) : missing;
}

int TiffRotateForNup(PageOutputParams* b, WorkDirBuffer* dirs) {
  const int angle = PageNupAngle(b);
  if (angle == 0) return 0;
  DriverLibrary library(kTiffPageLibrary);
  auto rotate = library.find<PageExportWithInt>("RotateTIFFFile");
  return rotate != nullptr && rotate(b, dirs, angle) == 0 ? 0 : -1;
}

void TiffCreateNupSheet(PageOutputParams* b, WorkDirBuffer* dirs) {
  CallPageExport("CreateNupTIFFFile", b, dirs, -1);
}

// Deletes the gathered images of the sheet; -1 (names kept) when one
// cannot be deleted.
int TiffNupCleanup(PageOutputParams* b, int entries) {
  for (int i = 0; i < entries; ++i)
    if (b->nupNames[i][0] != 0 && DeleteFileA(b->nupNames[i]) == FALSE) return -1;
  // Names and count are reset together once the deletions have worked. After a failed deletion the
  // old names stay until TiffOutputBand starts with a count of 0 and clears them.
  for (int i = 0; i < 4; ++i) PageClearName(b->nupNames[i]);
  b->nupPageCount = 0;
  return 0;
}

// Gathers the page into its sheet; 1 when a sheet was composed and got the
// ink kept for it, -1 when that ink could not be put on it.
int TiffNupCollect(PageOutputParams* b, WorkDirBuffer* dirs, SheetInkStore* ink) {
  if (!PageNupGather(b, false)) return 0;
  TiffCreateNupSheet(b, dirs);
  TiffNupCleanup(b, PageNupPerSheet(b));
  // TiffOutputBand zeroes the buffer for each call, so an empty name here means that no sheet was
  // written.
  if (dirs->slot260[0] == 0) {
    // A sheet that could not be composed has no name: its ink goes with it.
    SheetStampClear(ink);
    return 1;
  }
  return SheetStampInk(b, dirs, ink) == 0 ? 1 : -1;
}

// This export reports failure by 0, unlike the rotation and band exports, so 0 also serves as the
// value for a missing library and becomes -1.
int TiffOffsetPage(PageOutputParams* b, WorkDirBuffer* dirs) {
  PageRescaleOnFirstPage(b, &b->offsetX);
  PageRescaleOnFirstPage(b, &b->offsetY);
  return CallPageExport("N_RST_OffsetTiff", b, dirs, 0) == 0 ? -1 : 0;
}

// The edits of a finished page, each skipped when the library is missing.
void EditFinishedPage(PageOutputParams* b, WorkDirBuffer* dirs) {
  if (b->clipMode == 0 && b->imageOffset == 1) TiffOffsetPage(b, dirs);
  if (b->paperClass > 1 && b->topUnderMargin == 1) {
    PageRescaleOnFirstPage(b, &b->topMargin);
    PageRescaleOnFirstPage(b, &b->underMargin);
    CallPageExport("N_RST_TopUnderMarginTiff", b, dirs, 0);
  }
  if (b->labelMargin != 0) {
    DriverLibrary library(kTiffPageLibrary);
    auto kind = library.find<FileKindExport>("N_RST_GetTiffFileKind");
    auto margin = library.find<PageExport>("N_RST_CreateMargin");
    // The kind call goes first: it is handed the block's `paperOrientation` and `paperKind` by
    // address, and the margin call then gets the same block.
    if (kind != nullptr) kind(b, &b->paperOrientation, &b->paperKind);
    if (margin != nullptr) margin(b, dirs);
  }
}

int EndPage(PageOutputParams* b, WorkDirBuffer* dirs, SheetInkStore* ink) {
  if (b->nupKind != 0) {
    if (TiffRotateForNup(b, dirs) != 0) return -1;
    const int composed = TiffNupCollect(b, dirs, ink);
    // The emptied name is also how WriteBand recognises the first band written for the next page.
    PageClearName(b->blackImage);
    if (composed < 0) {
      PageDropFile(dirs->slot260);
      return -1;
    }
    // With 0 the sheet is not complete: the page waits in the collection and `pageReady` stays as
    // it was.
    if (composed == 1) {
      PageCopyName(b->pageFile, dirs->slot260);
      b->nupPageCount = 0;
      b->pageReady = 1;
    }
  } else {
    // Mode 2 clips on every paper class, another non-zero mode on classes 1 and 3 alone: mode 1
    // with class 2 leaves the page uncut.
    if (b->clipMode != 0 && (b->clipMode == 2 || b->paperClass == 1 || b->paperClass == 3))
      CallPageExport("N_RST_ClipTiff", b, dirs, 0);
    PageCopyName(b->pageFile, b->blackImage);
    b->pageReady = 1;
    PageClearName(b->blackImage);
  }
  if (b->pageReady != 0) EditFinishedPage(b, dirs);
  return 0;
}

int WriteBand(PageOutputParams* b, WorkDirBuffer* dirs) {
  int first = 0;
  // Counts a page at its first written band. If bands 1 and 2 were blank and skipped, band 3
  // arrives with `blackImage` empty, so it counts the page and sets `first`.
  if (b->bandNumber == 1) {
    b->nupPageCount += 1;
  } else if (b->blackImage[0] == 0) {
    first = 1;
    b->nupPageCount += 1;
  }
  if (b->callType != PAGE_CALL_BAND) return 0;
  DriverLibrary library(kTiffPageLibrary);
  auto create = library.find<PageExport>("CreateTIFFFileFromMemory");
  auto white = library.find<PageExport>("CreateWhiteTIFFFile");
  auto combWhite = library.find<PageExportWithInt>("CombWhiteTIFFFile");
  auto comb = library.find<PageExport>("CombTIFFFile");
  if (create == nullptr || white == nullptr || combWhite == nullptr || comb == nullptr) return -1;
  // The chain stops at the first step that fails. Band 1 and a `first` band skip CombTIFFFile, as
  // no earlier band was written.
  if (create(b, dirs) != 0 ||
      (b->whiteRows != 0 && (white(b, dirs) != 0 || combWhite(b, dirs, first) != 0)) ||
      (b->bandNumber != 1 && first == 0 && comb(b, dirs) != 0)) {
    // The band's own files go; the page image keeps what it had.
    PageDropWorkFiles(dirs);
    return -1;
  }
  return 0;
}

}  // namespace

int TiffOutputBand(PageOutputParams* b, SheetInkStore* sheetInk) {
  if (b == nullptr) return -1;
  PageSaveOrRestoreSheet(b);
  WorkDirBuffer dirs{};
  // With no page counted, names still standing here belong to an earlier sheet and must not get
  // into the next one.
  if (b->nupPageCount == 0)
    for (int i = 0; i < 4; ++i) PageClearName(b->nupNames[i]);
  if (ComGetTempDir(dirs.workFolder) == 0) return -1;
  if (b->callType == PAGE_CALL_END_PAGE) return EndPage(b, &dirs, sheetInk);
  if (b->callType == PAGE_CALL_END_JOB && b->nupKind != 0 && b->nupPageCount != 0) {
    if (TiffNupCollect(b, &dirs, sheetInk) < 0) {
      PageDropFile(dirs.slot260);
      b->nupPageCount = 0;
      return -1;
    }
    PageCopyName(b->pageFile, dirs.slot260);
    b->pageReady = 1;
    b->nupPageCount = 0;
    if (b->clipMode == 0 && b->imageOffset == 1) TiffOffsetPage(b, &dirs);
    PageClearName(b->blackImage);
    return 0;
  }
  return WriteBand(b, &dirs);
}

int TiffAppendMultiPage(PageOutputParams* b) {
  if (b == nullptr) return -1;
  if (b->multiPageOpen == 0) {
    if (ComMakeTempFile(kMultiPagePrefix, b->multiPageFile) == 0) return -1;
    HMODULE library = LibLoadDriverLibrary(kTiffMultiPageLibrary);
    // Stored at once, so that TiffReleaseMultiPage can free the library if creating the objects
    // fails.
    b->multiPageLibrary = library;
    auto storage = reinterpret_cast<StorageExport>(
        library != nullptr ? GetProcAddress(library, "CreateFileOutputStorageObject") : nullptr);
    auto manager = reinterpret_cast<ManagerExport>(
        library != nullptr ? GetProcAddress(library, "CreateMultiPageManagerObject") : nullptr);
    if (storage != nullptr) b->multiPageStorage = storage(b->multiPageFile);
    if (manager != nullptr && b->multiPageStorage != nullptr)
      b->multiPageManager = manager(&b->multiPageStorage);
    if (b->multiPageManager == nullptr) {
      // Without its objects the job has no multi-page file: nothing of it
      // may be taken for output.
      TiffReleaseMultiPage(b);
      return -1;
    }
    b->multiPageOpen = 1;
  }
  auto library = static_cast<HMODULE>(b->multiPageLibrary);
  // The block keeps the library handle but not the exports, so they are looked up again on each
  // call.
  auto append = reinterpret_cast<MultiPageExport>(GetProcAddress(library, "CreateMultiTIFFFile"));
  auto finish =
      reinterpret_cast<MultiPageExport>(GetProcAddress(library, "DeleateMultiTIFFObject"));
  if (append == nullptr || finish == nullptr) {
    TiffReleaseMultiPage(b);
    return -1;
  }
  if (b->callType == PAGE_CALL_END_JOB) {
    int result = 0;
    // `append` answers 1 for success, where the band exports of the page library answer 0.
    if (b->pageReady == 1 && (append(b) != 1 || DeleteFileA(b->pageFile) == FALSE)) {
      // The job's output is failed then; the page goes with it.
      DeleteFileA(b->pageFile);
      result = -1;
    }
    finish(b);
    PageCopyName(b->pageFile, b->multiPageFile);
    // Clearing this name hands the file over: TiffReleaseMultiPage drops the file named here,
    // which by now is the job's output.
    PageClearName(b->multiPageFile);
    b->multiPageOpen = 0;
    b->pageReady = 1;
    FreeLibrary(library);
    b->multiPageLibrary = nullptr;
    return result;
  }
  if (b->pageReady == 0) return 0;
  // A page that could not be appended keeps its file.
  if (append(b) != 1) return -1;
  if (DeleteFileA(b->pageFile) == FALSE) return -1;
  PageClearName(b->pageFile);
  b->pageReady = 0;
  return 0;
}

void TiffReleaseMultiPage(PageOutputParams* b) {
  if (b == nullptr) return;
  if (auto library = static_cast<HMODULE>(b->multiPageLibrary)) {
    auto finish =
        reinterpret_cast<MultiPageExport>(GetProcAddress(library, "DeleateMultiTIFFObject"));
    // The objects are finished by the library's own code, so this has to come before FreeLibrary;
    // the file is deleted last, when the library is done with it.
    if (finish != nullptr) finish(b);
    FreeLibrary(library);
  }
  b->multiPageLibrary = nullptr;
  b->multiPageManager = nullptr;
  b->multiPageStorage = nullptr;
  b->multiPageOpen = 0;
  PageDropFile(b->multiPageFile);
}
