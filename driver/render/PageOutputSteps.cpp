/*
 * Carries out small steps on a page-output block and its work-folder buffer, each by reading or
 * changing the block's fields in place. A file name counts as present when its first byte is not
 * 0, so clearing or dropping a name also marks it absent. The sheet size saved on page 1 is what
 * PageNupSheetSize reads on later pages, so PageSaveOrRestoreSheet must have run by then.
 */
#include "driver/render/PageOutputSteps.h"

#include <cstring>

#include "driver/settings/base/Lib.h"
#include "platform/files/file_api.h"
#include "platform/text/wide_string.h"

namespace {
constexpr int kNupTwo = 1;
constexpr int kNupFourAcross = 2;
constexpr int kNupFourDown = 3;
constexpr int kNupRedEntries = 4;  // red images follow the four black ones
}  // namespace

HMODULE LibLoadDriverLibrary(const WCHAR* fileName) {
  if (fileName == nullptr) return nullptr;
  WCHAR folder[MAX_PATH] = {};
  if (LibGetModuleFolder(folder, sizeof folder) == 0) return nullptr;
  const std::size_t folderLength = static_cast<std::size_t>(lstrlenW(folder));
  const std::size_t nameLength = static_cast<std::size_t>(lstrlenW(fileName));
  // Leaves room for the terminator: 259 characters in all fit, 260 are refused. The name is joined
  // straight onto the folder, with no separator added here.
  if (folderLength + nameLength >= MAX_PATH) return nullptr;
  WCHAR path[MAX_PATH] = {};
  std::memcpy(path, folder, folderLength * sizeof(WCHAR));
  std::memcpy(path + folderLength, fileName, (nameLength + 1) * sizeof(WCHAR));
  return LoadLibraryW(path);
}

DriverLibrary::~DriverLibrary() {
  if (module_ != nullptr) FreeLibrary(module_);
}

FARPROC DriverLibrary::findAddress(const char* name) const {
  return module_ != nullptr ? GetProcAddress(module_, name) : nullptr;
}

void PageClearName(char* name) { name[0] = 0; }

void PageCopyName(char* to, const char* from) {
  // Reads at most 259 bytes, so a source field without a terminator is not overrun; memmove lets
  // the two fields overlap.
  const std::size_t length = strnlen(from, PAGE_OUTPUT_NAME_BYTES - 1);
  std::memmove(to, from, length);
  to[length] = 0;
}

void PageDropFile(char* name) {
  if (name[0] != 0) DeleteFileA(name);
  PageClearName(name);
}

void PageDropWorkFiles(WorkDirBuffer* dirs) {
  for (char* slot : {dirs->slot260, dirs->slot520, dirs->slot780, dirs->slot1040}) {
    // Ends the slot by force, so that DeleteFileA stops inside it.
    slot[PAGE_OUTPUT_NAME_BYTES - 1] = 0;
    PageDropFile(slot);
  }
}

void PageSaveOrRestoreSheet(PageOutputParams* b) {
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

void PageRescaleOnFirstPage(const PageOutputParams* b, int32_t* value) {
  // The zero test guards the division. With resolution 300 and deviceResolution 600 a value of 100
  // becomes 50. Nothing records the change, so a second call on page 1 scales again.
  if (b->outputResolution == 0 || b->pageNumber != 1 || b->deviceResolution == 0) return;
  *value = static_cast<int32_t>(static_cast<uint32_t>(b->resolution) *
                                static_cast<uint32_t>(*value) / b->deviceResolution);
}

int PageNupAngle(const PageOutputParams* b) {
  int angle = 0;
  if (b->sheetWidth > b->sheetHeight && b->pageWidth < b->pageHeight) angle = 90;
  if (b->sheetWidth < b->sheetHeight && b->pageWidth > b->pageHeight) angle = 270;
  return angle;
}

int PageNupCellsOfKind(int nupKind) {
  if (nupKind == kNupTwo) return 2;
  if (nupKind == kNupFourAcross || nupKind == kNupFourDown) return 4;
  return 0;
}

int PageNupPerSheet(const PageOutputParams* b) { return PageNupCellsOfKind(b->nupKind); }

bool PageNupSheetSize(const PageOutputParams* b, uint32_t* width, uint32_t* height) {
  if (PageNupPerSheet(b) == 0) return false;
  // Page 1 saves its sheet when its first band is written; until then, and
  // on it, the block's own values are that sheet.
  const bool first = b->pageNumber == 1;
  const uint32_t w = first ? b->sheetWidth : b->savedSheetWidth;
  const uint32_t h = first ? b->sheetHeight : b->savedSheetHeight;
  if (w == 0 || h == 0) return false;
  const bool across = b->nupKind == kNupTwo;
  *width = across ? h : w;
  *height = across ? w : h;
  return true;
}

bool PageNupGather(PageOutputParams* b, bool withRed) {
  const bool endOfJob = b->callType == PAGE_CALL_END_JOB;
  const int perSheet = PageNupPerSheet(b);
  // The count includes the current page, so it runs from 1 to perSheet; anything else would index
  // outside the sheet's entries.
  if (perSheet == 0 || b->nupPageCount == 0 || b->nupPageCount > perSheet) return false;
  const int entry = b->nupPageCount - 1;
  // The end of the job brings no new page, so the stored names stay. Otherwise the third of four
  // pages fills entry 2 and red entry 6, and returns false.
  if (!endOfJob) {
    PageCopyName(b->nupNames[entry], b->blackImage);
    if (withRed) PageCopyName(b->nupNames[kNupRedEntries + entry], b->redImage);
  }
  return endOfJob || b->nupPageCount == perSheet;
}
