#include "driver/render/PageFileOutput.h"

#include <cstdio>
#include <cstring>

#include "driver/common/ComServices.h"
#include "driver/job/RmJobData.h"
#include "driver/render/Output.h"
#include "driver/render/PageOutputSteps.h"
#include "driver/render/SheetStamp.h"
#include "driver/settings/changes/UiCom.h"
#include "platform/files/file_api.h"
#include "platform/files/legacy_file.h"
#include "platform/ui/message_box.h"
#include "tiffops/common/PageOutputParams.h"

namespace {

constexpr WCHAR kJobFilePrefix[] = u"TMP";
constexpr DWORD kModeSavedCopies = 1;  // bit 0 of the printer's "MODE"
constexpr int kNupRedEntries = 4;

using InkExport = int (*)(PageOutputParams*, WorkDirBuffer*, const SheetInk*);

// The page-file library's nine exports this flow calls, found once per
// call. The sheet-ink export is no part of them: it is looked up only for a
// composed sheet that has ink kept for it.
struct Tarnel {
  explicit Tarnel(const DriverLibrary& library)
      : module(library),
        createData(library.find<PageExport>("CreateTIFFData")),
        combineWhite(library.find<PageExportWithInt>("CombineWhiteTIFF")),
        combineDraw(library.find<PageExport>("CombineDrawTIFF")),
        rotate(library.find<PageExportWithInt>("RotateTIFF")),
        clip(library.find<PageExport>("ClipTIFF")),
        topUnderMargin(library.find<PageExport>("TopUnderMarginTIFF")),
        offset(library.find<PageExport>("OffsetTIFF")),
        createNup(library.find<PageExport>("CreateNupTIFF")),
        createRecord(library.find<PageExport>("CreateZNMMRFile")) {}
  bool complete() const {
    return createData != nullptr && combineWhite != nullptr && combineDraw != nullptr &&
           rotate != nullptr && clip != nullptr && topUnderMargin != nullptr && offset != nullptr &&
           createNup != nullptr && createRecord != nullptr;
  }
  InkExport inkNup() const { return module.find<InkExport>("InkNupTIFF"); }
  const DriverLibrary& module;
  PageExport createData;
  PageExportWithInt combineWhite;
  PageExport combineDraw;
  PageExportWithInt rotate;
  PageExport clip;
  PageExport topUnderMargin;
  PageExport offset;
  PageExport createNup;
  PageExport createRecord;
};

void PfClearNupNames(PageOutputParams* b) {
  for (auto& name : b->nupNames) PageClearName(name);
}

// Turns both images onto the N-up sheet; 1, or 0 when the turn failed.
int PfRotateForNup(PageOutputParams* b, WorkDirBuffer* dirs, const Tarnel& tarnel) {
  const int angle = PageNupAngle(b);
  if (angle == 0) return 1;
  return tarnel.rotate(b, dirs, angle) != 0 ? 1 : 0;
}

// Deletes the gathered images of the sheet (both planes of its pages) and
// starts the next sheet.
int PfNupCleanup(PageOutputParams* b, int perSheet) {
  for (int i = 0; i < perSheet; ++i) {
    PageDropFile(b->nupNames[i]);
    PageDropFile(b->nupNames[kNupRedEntries + i]);
  }
  PfClearNupNames(b);
  b->nupPageCount = 0;
  return 1;
}

// Tells that a composed sheet prints without the ink kept for it: the
// page-file library in the driver's folder cannot put ink on a sheet.
void WarnSheetInkLeftOut() {
  MessageBoxW(GetActiveWindow(),
              u"The page-file library cannot put the job stamp or the tiled header/footer line "
              u"on an N-up sheet; the sheet prints without them.",
              u"Page-file output", MB_OK | MB_ICONWARNING);
}

// Gathers the page's two images into its sheet; when the sheet is due it
// is composed into slots 260 (black) and 520 (red) and gets the ink kept for
// the whole sheet (without the library's sheet-ink export, the sheet prints
// without it, with a warning). 1 composed, 0 still gathering, -1 the sheet
// could not be composed or inked: its pages are lost, their images go and
// the next sheet starts afresh.
int PfNupCompose(PageOutputParams* b, WorkDirBuffer* dirs, const Tarnel& tarnel,
                 SheetInkStore* ink) {
  if (!PageNupGather(b, true)) return 0;
  bool composed = tarnel.createNup(b, dirs) != 0 && dirs->slot260[0] != 0 && dirs->slot520[0] != 0;
  PfNupCleanup(b, PageNupPerSheet(b));
  // A sheet that could not be composed takes its ink with it.
  const SheetInk kept = SheetStampTake(ink);
  if (composed && kept.count != 0) {
    if (const InkExport inkNup = tarnel.inkNup(); inkNup == nullptr) {
      WarnSheetInkLeftOut();
    } else if (inkNup(b, dirs, &kept) != 1) {
      PageDropFile(dirs->slot260);
      PageDropFile(dirs->slot520);
      composed = false;
    }
  }
  return composed ? 1 : -1;
}

// The composed sheet becomes the page's two images.
void TakeSheet(PageOutputParams* b, WorkDirBuffer* dirs) {
  PageCopyName(b->blackImage, dirs->slot260);
  PageCopyName(b->redImage, dirs->slot520);
  PageClearName(dirs->slot260);
  PageClearName(dirs->slot520);
  b->pageReady = 1;
  b->nupPageCount = 0;
}

int PfOffsetPage(PageOutputParams* b, WorkDirBuffer* dirs, const Tarnel& tarnel) {
  PageRescaleOnFirstPage(b, &b->offsetX);
  PageRescaleOnFirstPage(b, &b->offsetY);
  return tarnel.offset(b, dirs) != 0 ? 1 : 0;
}

// With the saved-copy switch, a job printed to a file keeps both images of
// the page beside the chosen file; copy failures do not stop the page.
void SaveCopies(const PageOutputParams* b, const OutputModeState* mode) {
  if (mode == nullptr || mode->printToFile == 0) return;
  if (UiComTestModeFlag(mode->printer, kModeSavedCopies) == FALSE) return;
  char black[MAX_PATH] = {};
  char red[MAX_PATH] = {};
  if (!PfSavedCopyNames(mode->chosenFile, b->pageNumber, black, red)) return;
  OutCopyFile(b->blackImage, black);
  OutCopyFile(b->redImage, red);
}

// The page record of the two images into `pageFile`; the images go. 1, or
// 0 when the record could not be written.
int WriteRecord(PageOutputParams* b, WorkDirBuffer* dirs, const Tarnel& tarnel) {
  if (tarnel.createRecord(b, dirs) == 0 || b->pageFile[0] == 0) return 0;
  PageClearName(b->blackImage);
  PageClearName(b->redImage);
  return 1;
}

int EndPage(PageOutputParams* b, WorkDirBuffer* dirs, const OutputModeState* mode,
            const Tarnel& tarnel, SheetInkStore* ink) {
  if (b->nupKind != 0) {
    if (PfRotateForNup(b, dirs, tarnel) == 0) return 0;
    const int composed = PfNupCompose(b, dirs, tarnel, ink);
    // The page's images wait in the sheet's entries now (or went with a
    // sheet that could not be composed).
    PageClearName(b->blackImage);
    PageClearName(b->redImage);
    if (composed < 0) return 0;
    if (composed == 1) TakeSheet(b, dirs);
    if (b->pageReady == 0) return 1;
  } else {
    if (b->clipMode != 0 && (b->clipMode == 2 || b->paperClass == 1 || b->paperClass == 3))
      tarnel.clip(b, dirs);
    b->pageReady = 1;
  }
  if (b->clipMode == 0 && b->imageOffset == 1) PfOffsetPage(b, dirs, tarnel);
  if (b->paperClass > 1 && b->topUnderMargin == 1) {
    PageRescaleOnFirstPage(b, &b->topMargin);
    PageRescaleOnFirstPage(b, &b->underMargin);
    tarnel.topUnderMargin(b, dirs);
  }
  SaveCopies(b, mode);
  return WriteRecord(b, dirs, tarnel);
}

int EndJob(PageOutputParams* b, WorkDirBuffer* dirs, const Tarnel& tarnel, SheetInkStore* ink) {
  if (PfNupCompose(b, dirs, tarnel, ink) != 1) return 0;
  TakeSheet(b, dirs);
  if (b->clipMode == 0 && b->imageOffset == 1) PfOffsetPage(b, dirs, tarnel);
  return WriteRecord(b, dirs, tarnel);
}

int WriteBand(PageOutputParams* b, WorkDirBuffer* dirs, const Tarnel& tarnel) {
  int first = 0;
  if (b->bandNumber == 1) {
    b->nupPageCount += 1;
  } else if (b->blackImage[0] == 0 && b->redImage[0] == 0) {
    first = 1;
    b->nupPageCount += 1;
  }
  if (tarnel.createData(b, dirs) == 0 ||
      (b->whiteRows != 0 && tarnel.combineWhite(b, dirs, first) == 0) ||
      (b->bandNumber != 1 && first == 0 && tarnel.combineDraw(b, dirs) == 0)) {
    // The band's own files go; the page images keep what they had.
    PageDropWorkFiles(dirs);
    return 0;
  }
  return 1;
}

}  // namespace

int PageFileOutput(PageOutputParams* b, const OutputModeState* mode, SheetInkStore* sheetInk) {
  if (b == nullptr) return 0;
  PageSaveOrRestoreSheet(b);
  WorkDirBuffer dirs{};
  if (b->nupPageCount == 0) PfClearNupNames(b);
  if (ComGetTempDir(dirs.workFolder) == 0) return 0;
  const bool pending = b->nupKind != 0 && b->nupPageCount != 0;
  if (b->callType == PAGE_CALL_END_JOB && !pending) return 1;
  DriverLibrary library(kPageFileLibrary);
  const Tarnel tarnel(library);
  if (!tarnel.complete()) return 0;
  switch (b->callType) {
    case PAGE_CALL_END_PAGE:
      return EndPage(b, &dirs, mode, tarnel, sheetInk);
    case PAGE_CALL_END_JOB:
      return EndJob(b, &dirs, tarnel, sheetInk);
    case PAGE_CALL_BAND:
      return WriteBand(b, &dirs, tarnel);
    default:
      return 1;
  }
}

int OutAppendPageRecord(PageOutputParams* b, char* jobFile) {
  if (b == nullptr || jobFile == nullptr) return 0;
  if (b->multiPageOpen == 0) {
    if (ComMakeTempFile(kJobFilePrefix, jobFile) == 0) return 0;
    b->multiPageOpen = 1;
  }
  if (b->pageReady != 0) {
    // A record that cannot be gathered is kept, and the job fails.
    if (PfAppendFile(b->pageFile, jobFile) == 0) return 0;
    if (DeleteFileA(b->pageFile) == FALSE) return 0;
    PageClearName(b->pageFile);
  }
  if (b->callType == PAGE_CALL_END_JOB) {
    PageCopyName(b->pageFile, jobFile);
    b->multiPageOpen = 0;
  }
  return 1;
}

int PfAppendFile(const char* source, const char* destination) {
  if (source == nullptr || destination == nullptr || source[0] == 0 || destination[0] == 0)
    return 0;
  // The job file must exist: it is never made here.
  OFSTRUCT record;
  if (OpenFile(destination, &record, OF_EXIST) == HFILE_ERROR) return 0;
  return OutAppendFileToFile(source, destination) == 1 ? 1 : 0;
}

void PfReleaseJobFile(PageOutputParams* b, char* jobFile) {
  if (b == nullptr || jobFile == nullptr) return;
  PageDropFile(jobFile);
  b->multiPageOpen = 0;
}

bool PfSavedCopyNames(const char* chosen, unsigned pageNumber, char* black, char* red) {
  if (chosen == nullptr || chosen[0] == 0) return false;
  // Only a "." of the last name component starts the extension.
  const char* separator = std::strrchr(chosen, '\\');
  if (const char* slash = std::strrchr(chosen, '/'); slash != nullptr && slash > separator)
    separator = slash;
  const char* dot = std::strrchr(separator != nullptr ? separator : chosen, '.');
  const std::size_t stem =
      dot != nullptr ? static_cast<std::size_t>(dot - chosen) : std::strlen(chosen);
  if (stem == 0) return false;
  const int stemLength = static_cast<int>(stem);
  const int blackLength =
      std::snprintf(black, MAX_PATH, "%.*s_M%04u.tif", stemLength, chosen, pageNumber);
  const int redLength =
      std::snprintf(red, MAX_PATH, "%.*s_C%04u.tif", stemLength, chosen, pageNumber);
  constexpr int kLimit = MAX_PATH;
  return blackLength > 0 && blackLength < kLimit && redLength > 0 && redLength < kLimit;
}
