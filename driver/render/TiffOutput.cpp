#include "driver/render/TiffOutput.h"

#include <cstring>

#include "driver/common/ComServices.h"
#include "driver/settings/base/Lib.h"
#include "platform/files/file_api.h"
#include "platform/modules/module_loader.h"
#include "platform/text/wide_string.h"
#include "tiffops/common/PageOutputParams.h"

namespace {

using BandExport = int (*)(PageOutputParams*, WorkDirBuffer*);
using BandExportWithInt = int (*)(PageOutputParams*, WorkDirBuffer*, int);
using FileKindExport = int (*)(PageOutputParams*, int*, int*);
using StorageExport = void* (*)(const char*);
using ManagerExport = void* (*)(void**);
using MultiPageExport = int (*)(PageOutputParams*);

constexpr int kNupTwo = 1;
constexpr WCHAR kMultiPagePrefix[] = u"MLT";

// A driver library loaded for the length of one call.
class DriverLibrary {
 public:
  explicit DriverLibrary(const WCHAR* name) : module_(LibLoadDriverLibrary(name)) {}
  ~DriverLibrary() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  DriverLibrary(const DriverLibrary&) = delete;
  DriverLibrary& operator=(const DriverLibrary&) = delete;
  bool loaded() const { return module_ != nullptr; }
  template <typename F>
  F find(const char* name) const {
    return module_ != nullptr ? reinterpret_cast<F>(GetProcAddress(module_, name)) : nullptr;
  }

 private:
  HMODULE module_;
};

void Clear(char* name) { name[0] = 0; }

void CopyName(char* to, const char* from) {
  std::memcpy(to, from, PAGE_OUTPUT_NAME_BYTES);
  to[PAGE_OUTPUT_NAME_BYTES - 1] = 0;
}

// One export of the page library called as (block, buffer): its answer, or
// `missing` when the library or the export cannot be had.
int CallPageExport(const char* name, PageOutputParams* b, WorkDirBuffer* dirs, int missing) {
  DriverLibrary library(kTiffPageLibrary);
  auto fn = library.find<BandExport>(name);
  return fn != nullptr ? fn(b, dirs) : missing;
}

// Rescales a length measured at the device resolution to the block's
// resolution, once, during page 1.
void RescaleOnFirstPage(const PageOutputParams* b, int32_t* value) {
  if (b->outputResolution == 0 || b->pageNumber != 1 || b->deviceResolution == 0) return;
  *value = static_cast<int32_t>(static_cast<uint32_t>(b->resolution) *
                                static_cast<uint32_t>(*value) / b->deviceResolution);
}

int TiffRotateForNup(PageOutputParams* b, WorkDirBuffer* dirs) {
  int angle = 0;
  if (b->sheetWidth > b->sheetHeight && b->pageWidth < b->pageHeight) angle = 90;
  if (b->sheetWidth < b->sheetHeight && b->pageWidth > b->pageHeight) angle = 270;
  if (angle == 0) return 0;
  DriverLibrary library(kTiffPageLibrary);
  auto rotate = library.find<BandExportWithInt>("RotateTIFFFile");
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
  for (int i = 0; i < 4; ++i) Clear(b->nupNames[i]);
  b->nupPageCount = 0;
  return 0;
}

// Gathers the page into its sheet; 1 when a sheet was composed.
int TiffNupCollect(PageOutputParams* b, WorkDirBuffer* dirs) {
  const bool endOfJob = b->callType == PAGE_CALL_END_JOB;
  const int perSheet = b->nupKind == kNupTwo ? 2 : (b->nupKind == 2 || b->nupKind == 3) ? 4 : 0;
  if (perSheet == 0 || b->nupPageCount == 0 || b->nupPageCount > perSheet) return 0;
  const int entry = b->nupPageCount - 1;
  if (!endOfJob) CopyName(b->nupNames[entry], b->blackImage);
  if (!endOfJob && b->nupPageCount < perSheet) return 0;
  TiffCreateNupSheet(b, dirs);
  TiffNupCleanup(b, perSheet);
  return 1;
}

int TiffOffsetPage(PageOutputParams* b, WorkDirBuffer* dirs) {
  RescaleOnFirstPage(b, &b->offsetX);
  RescaleOnFirstPage(b, &b->offsetY);
  return CallPageExport("N_RST_OffsetTiff", b, dirs, 0) == 0 ? -1 : 0;
}

// The restore of the sheet values the N-up exports rescale inside the block.
void SaveOrRestoreSheet(PageOutputParams* b) {
  if (b->pageNumber == 1 && (b->bandNumber == 1 || b->blackImage[0] == 0)) {
    b->savedLandscape = b->landscape;
    b->savedSheetWidth = b->sheetWidth;
    b->savedSheetHeight = b->sheetHeight;
  } else {
    b->landscape = b->savedLandscape;
    b->sheetWidth = b->savedSheetWidth;
    b->sheetHeight = b->savedSheetHeight;
  }
}

// The edits of a finished page, each skipped when the library is missing.
void EditFinishedPage(PageOutputParams* b, WorkDirBuffer* dirs) {
  if (b->clipMode == 0 && b->imageOffset == 1) TiffOffsetPage(b, dirs);
  if (b->paperClass > 1 && b->topUnderMargin == 1) {
    RescaleOnFirstPage(b, &b->topMargin);
    RescaleOnFirstPage(b, &b->underMargin);
    CallPageExport("N_RST_TopUnderMarginTiff", b, dirs, 0);
  }
  if (b->labelMargin != 0) {
    DriverLibrary library(kTiffPageLibrary);
    auto kind = library.find<FileKindExport>("N_RST_GetTiffFileKind");
    auto margin = library.find<BandExport>("N_RST_CreateMargin");
    if (kind != nullptr) kind(b, &b->paperOrientation, &b->paperKind);
    if (margin != nullptr) margin(b, dirs);
  }
}

int EndPage(PageOutputParams* b, WorkDirBuffer* dirs) {
  if (b->nupKind != 0) {
    if (TiffRotateForNup(b, dirs) != 0) return -1;
    const int composed = TiffNupCollect(b, dirs);
    Clear(b->blackImage);
    if (composed == 1) {
      CopyName(b->pageFile, dirs->slot260);
      b->nupPageCount = 0;
      b->pageReady = 1;
    }
  } else {
    if (b->clipMode != 0 && (b->clipMode == 2 || b->paperClass == 1 || b->paperClass == 3))
      CallPageExport("N_RST_ClipTiff", b, dirs, 0);
    CopyName(b->pageFile, b->blackImage);
    b->pageReady = 1;
    Clear(b->blackImage);
  }
  if (b->pageReady != 0) EditFinishedPage(b, dirs);
  return 0;
}

int WriteBand(PageOutputParams* b, WorkDirBuffer* dirs) {
  int first = 0;
  if (b->bandNumber == 1) {
    b->nupPageCount += 1;
  } else if (b->blackImage[0] == 0) {
    first = 1;
    b->nupPageCount += 1;
  }
  if (b->callType != PAGE_CALL_BAND) return 0;
  DriverLibrary library(kTiffPageLibrary);
  auto create = library.find<BandExport>("CreateTIFFFileFromMemory");
  auto white = library.find<BandExport>("CreateWhiteTIFFFile");
  auto combWhite = library.find<BandExportWithInt>("CombWhiteTIFFFile");
  auto comb = library.find<BandExport>("CombTIFFFile");
  if (create == nullptr || white == nullptr || combWhite == nullptr || comb == nullptr) return -1;
  if (create(b, dirs) != 0) return -1;
  if (b->whiteRows != 0 && (white(b, dirs) != 0 || combWhite(b, dirs, first) != 0)) return -1;
  if (b->bandNumber != 1 && first == 0 && comb(b, dirs) != 0) return -1;
  return 0;
}

}  // namespace

HMODULE LibLoadDriverLibrary(const WCHAR* fileName) {
  if (fileName == nullptr) return nullptr;
  WCHAR folder[MAX_PATH] = {};
  if (LibGetModuleFolder(folder, sizeof folder) == 0) return nullptr;
  const std::size_t folderLength = static_cast<std::size_t>(lstrlenW(folder));
  const std::size_t nameLength = static_cast<std::size_t>(lstrlenW(fileName));
  if (folderLength + nameLength >= MAX_PATH) return nullptr;
  WCHAR path[MAX_PATH] = {};
  std::memcpy(path, folder, folderLength * sizeof(WCHAR));
  std::memcpy(path + folderLength, fileName, (nameLength + 1) * sizeof(WCHAR));
  return LoadLibraryW(path);
}

int TiffOutputBand(PageOutputParams* b) {
  if (b == nullptr) return -1;
  SaveOrRestoreSheet(b);
  WorkDirBuffer dirs{};
  if (b->nupPageCount == 0)
    for (int i = 0; i < 4; ++i) Clear(b->nupNames[i]);
  if (ComGetTempDir(dirs.workFolder) == 0) return -1;
  if (b->callType == PAGE_CALL_END_PAGE) return EndPage(b, &dirs);
  if (b->callType == PAGE_CALL_END_JOB && b->nupKind != 0 && b->nupPageCount != 0) {
    TiffNupCollect(b, &dirs);
    CopyName(b->pageFile, dirs.slot260);
    b->pageReady = 1;
    b->nupPageCount = 0;
    if (b->clipMode == 0 && b->imageOffset == 1) TiffOffsetPage(b, &dirs);
    Clear(b->blackImage);
    return 0;
  }
  return WriteBand(b, &dirs);
}

int TiffAppendMultiPage(PageOutputParams* b) {
  if (b == nullptr) return -1;
  if (b->multiPageOpen == 0) {
    if (ComMakeTempFile(kMultiPagePrefix, b->multiPageFile) == 0) return -1;
    HMODULE library = LibLoadDriverLibrary(kTiffMultiPageLibrary);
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
      if (library != nullptr) FreeLibrary(library);
      DeleteFileA(b->multiPageFile);
      Clear(b->multiPageFile);
      b->multiPageStorage = nullptr;
      return -1;
    }
    b->multiPageLibrary = library;
    b->multiPageOpen = 1;
  }
  auto library = static_cast<HMODULE>(b->multiPageLibrary);
  auto append = reinterpret_cast<MultiPageExport>(GetProcAddress(library, "CreateMultiTIFFFile"));
  auto finish =
      reinterpret_cast<MultiPageExport>(GetProcAddress(library, "DeleateMultiTIFFObject"));
  if (append == nullptr || finish == nullptr) return -1;
  if (b->callType == PAGE_CALL_END_JOB) {
    int result = 0;
    if (b->pageReady == 1 && (append(b) != 1 || DeleteFileA(b->pageFile) == FALSE)) {
      // The job's output is failed then; the page goes with it.
      DeleteFileA(b->pageFile);
      result = -1;
    }
    finish(b);
    CopyName(b->pageFile, b->multiPageFile);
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
  Clear(b->pageFile);
  b->pageReady = 0;
  return 0;
}
