#include "driver/render/DdiDocument.h"

#include <cstring>

#include "driver/common/ComServices.h"
#include "driver/common/ComSettings.h"
#include "driver/common/ErrLog.h"
#include "driver/common/JobServices.h"
#include "driver/common/RenderServices.h"
#include "driver/common/RmPdev.h"
#include "driver/job/MonJob.h"
#include "driver/job/RmJobData.h"
#include "driver/render/Band.h"
#include "driver/render/Clip.h"
#include "driver/render/CmdUserPattern.h"
#include "driver/render/Output.h"
#include "driver/render/Pdev.h"
#include "driver/settings/base/Lib.h"
#include "driver/settings/defaults/DAccess.h"
#include "platform/modules/module_loader.h"
#include "platform/ui/message_box.h"
#include "platform/win/win_errors.h"

namespace {

constexpr WORD kItemCarriedPaper = 479;
constexpr WORD kItemPaperSize = 8;
constexpr WORD kItemGlyphText = 292;
// Header field 6 of the driver data file: the per-page device memory.
constexpr unsigned kFieldDeviceMemory = 6;
constexpr WCHAR kTempPrefixStream[] = u"PJL";
constexpr WCHAR kTempPrefixSecond[] = u"PRD";

// The PDEV of a surface: null with no error for a null surface, null after
// SetLastError(ERROR_INVALID_PARAMETER) for a PDEV that is not valid.
RmPdev* PdevOfSurface(SURFOBJ* pso) {
  if (pso == nullptr) return nullptr;
  auto* pdev = reinterpret_cast<RmPdev*>(pso->dhpdev);
  if (!PdevIsValid(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return pdev;
}

bool Has(const RmPdev* pdev, DWORD bit) { return (pdev->ddiState & bit) != 0; }

// Binds the colour-to-monochrome library of page-file mode from the driver's
// own folder. A library without its conversion is refused here: drawing a
// colour image would otherwise call an entry that is not there.
bool BindColorToMono(RmJobData* job) {
  if (job->galtie != nullptr) return job->changeColorToMono != nullptr;
  WCHAR path[MAX_PATH] = {};
  if (LibGetModuleFolder(path, sizeof path) == 0) return false;
  std::size_t length = 0;
  while (path[length] != 0) ++length;
  constexpr std::size_t kNameChars = sizeof kDocColorToMonoLibrary / sizeof(WCHAR);
  if (length + kNameChars > MAX_PATH) return false;
  std::memcpy(path + length, kDocColorToMonoLibrary, sizeof kDocColorToMonoLibrary);
  job->galtie = LoadLibraryW(path);
  if (job->galtie == nullptr) return false;
  job->changeColorToMono =
      reinterpret_cast<ChangeColorToMonoFn>(GetProcAddress(job->galtie, kDocColorToMonoExport));
  return job->changeColorToMono != nullptr;
}

void ReleaseColorToMono(RmJobData* job) {
  if (job == nullptr || job->galtie == nullptr) return;
  FreeLibrary(job->galtie);
  job->galtie = nullptr;
  job->changeColorToMono = nullptr;
}

// A temporary file of the job record, made once per job.
bool EnsureTempName(char* name, const WCHAR* prefix) {
  if (name[0] != 0) return true;
  return ComMakeTempFile(prefix, name) != 0;
}

// Destroys the page's device-memory allocator when there is one: false
// when that fails (the allocator is kept then).
bool DropDeviceMemory(RmPdev* pdev) {
  if (pdev->deviceMemory == nullptr) return true;
  if (FtsDestroy(pdev->deviceMemory) != 0) return false;
  pdev->deviceMemory = nullptr;
  return true;
}

}  // namespace

int PageDeviceMemoryStart(RmPdev* pdev, DWORD* on) {
  if (pdev == nullptr || on == nullptr) return 0;
  if (!DropDeviceMemory(pdev)) return 0;
  const DWORD size = DAccessGetHeaderInt(pdev->modelFile, kFieldDeviceMemory, 4, 0);
  if (size != 0 && PdevGetItemWord(pdev, kItemGlyphText) != 0) {
    HANDLE handle = nullptr;
    if (FtsCreate(&handle, size) != 0 || handle == nullptr) return 0;
    pdev->deviceMemory = handle;
    *on = 1;
  } else {
    *on = 0;
  }
  return 1;
}

BOOL DrvStartDocImpl(SURFOBJ* pso, LPWSTR documentName, DWORD jobId) {
  RmPdev* pdev = PdevOfSurface(pso);
  if (pdev == nullptr) return FALSE;
  pdev->ddiState |= kDdiDocumentStarted;
  bool portReported = false;
  if (!Has(pdev, kDdiCarriedOver)) {
    // A new document starts clean: the failure of an earlier one on this
    // PDEV must not blank every later document.
    pdev->ddiState &= ~static_cast<DWORD>(kDdiJobFailed);
    // Nor may a latched output error of an earlier job on this thread send
    // this one nowhere.
    OutSetError(0);
    const int port = ComCheckFilePort(pdev);
    if (port >= 1 && port <= 3) {
      OutShowResourceMessage(kDocStringCaption, kDocStringPortCheck[port - 1], MB_OK);
      pdev->ddiState |= kDdiJobFailed;
      portReported = true;
    }
    const int init = JobInit(pdev, pdev->printer);
    const int start = JobStart(pdev, documentName, nullptr, jobId);
    const int monitor = MonJobInit(pdev, jobId);
    pdev->ddiState &= ~static_cast<DWORD>(kDdiPagesStarted | kDdiPageOpen);
    PdevSetItemInt(pdev, kItemCarriedPaper, PdevGetItemWord(pdev, kItemPaperSize));
    if (init != 0 || start != 0 || monitor != 0) {
      pdev->ddiState |= kDdiJobFailed;
      return FALSE;
    }
  }
  const int patterns = CmdLoadUserPatterns(pdev);
  if (patterns < 0) CmdShowPatternMessage(patterns);
  ErrLogBegin(pdev);
  RmJobData* job = pdev->jobData;
  if (job == nullptr) {
    pdev->ddiState |= kDdiJobFailed;
    return FALSE;
  }
  if (ComIsPageFileMode(pdev) != 0 && !BindColorToMono(job)) {
    pdev->ddiState |= kDdiJobFailed;
    return FALSE;
  }
  if (ComIsPreviewMode(pdev) != 0 && !EnsureTempName(job->tempNames[0], kTempPrefixStream)) {
    pdev->ddiState |= kDdiJobFailed;
    return FALSE;
  }
  if (!EnsureTempName(job->tempNames[1], kTempPrefixSecond)) {
    pdev->ddiState |= kDdiJobFailed;
    return FALSE;
  }
  return portReported ? FALSE : TRUE;
}

BOOL DrvStartPageImpl(SURFOBJ* pso) {
  RmPdev* pdev = PdevOfSurface(pso);
  if (pdev == nullptr) return FALSE;
  if (Has(pdev, kDdiJobFailed)) return FALSE;
  if (Has(pdev, kDdiPageOpen)) return TRUE;
  int logical = 0;
  if (JobIsInPage(pdev) == 0) {
    DWORD on = 0;
    if (PageDeviceMemoryStart(pdev, &on) == 0) return FALSE;
    pdev->ddiState |= kDdiPagesStarted;
    pdev->deviceMemoryOn = on;
    logical = JobStartLogicalPage(pdev);
  }
  ClipResetPage(pdev);
  ComForgetPageForms(pdev);
  const int physical = JobStartPhysicalPage(pdev);
  pdev->ddiState |= kDdiPageOpen;
  pdev->ddiState &= ~static_cast<DWORD>(kDdiCarriedOver);
  return (logical | physical) == -1 ? FALSE : TRUE;
}

BOOL DrvSendPageImpl(SURFOBJ* pso) {
  RmPdev* pdev = PdevOfSurface(pso);
  if (pdev == nullptr) return FALSE;
  const int flushed = BltFlushBand(pdev, 1);
  const int ended = JobEndPage(pdev);
  pdev->ddiState &= ~static_cast<DWORD>(kDdiPageOpen);
  return flushed == 0 && ended == 0 ? TRUE : FALSE;
}

BOOL DrvEndDocImpl(SURFOBJ* pso, FLONG flags) {
  RmPdev* pdev = PdevOfSurface(pso);
  if (pdev == nullptr) return FALSE;
  const bool aborted = (flags & ED_ABORTDOC) != 0;
  CmdFreeUserPatterns(pdev);
  if (ComIsPageFileMode(pdev) != 0) ReleaseColorToMono(pdev->jobData);
  // A job whose output failed (a chosen file that cannot be written, a
  // failed band or page, a send that broke off) ends as failed: every step
  // below still runs, and the call answers FALSE so that the caller does not
  // take the empty or partial output for the document.
  int ended = 1;
  if (aborted) {
    // Nothing of an aborted job may be left looking complete: its page
    // images, job file and the partly written chosen file go.
    BandOutputAbort(pdev);
  } else if (ComIsPageFileMode(pdev) != 0) {
    ended = BandOutputPageFile(pdev, PAGE_CALL_END_JOB);
  } else {
    ended = BandOutputTiff(pdev, PAGE_CALL_END_JOB);
  }
  ErrLogWrite(pdev);
  ErrLogEnd();
  if (!aborted && Has(pdev, kDdiPagesStarted)) JobEndDoc(pdev);
  JobEnd(pdev);
  if (!DropDeviceMemory(pdev)) return FALSE;
  pdev->ddiState &=
      ~static_cast<DWORD>(kDdiDocumentStarted | kDdiPagesStarted | kDdiCarriedOver);
  BandOutputFlagsReset();
  return ended < 0 ? FALSE : TRUE;
}
