#include "driver/render/Band.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "driver/common/ComServices.h"
#include "driver/common/ComSettings.h"
#include "driver/common/JobServices.h"
#include "driver/common/RmPdev.h"
#include "driver/job/RmJobData.h"
#include "driver/render/Output.h"
#include "driver/render/PageFileOutput.h"
#include "driver/render/PageOutputSteps.h"
#include "driver/render/Pat.h"
#include "driver/render/Pdev.h"
#include "driver/render/SettingValues.h"
#include "driver/render/SheetStamp.h"
#include "driver/render/TiffOutput.h"
#include "driver/settings/base/Lib.h"
#include "driver/settings/ddd/DddRecord.h"
#include "driver/settings/defaults/LibForm.h"
#include "platform/files/file_api.h"
#include "platform/files/profile.h"
#include "platform/gdi/eng_memory.h"
#include "platform/system/global_memory.h"

namespace {

constexpr WORD kItemOrientation = 7;  // dmOrientation: 2 landscape
constexpr WORD kItemResolution = 20;
constexpr WORD kOrientationLandscape = 2;
constexpr int kPaperSizeUser = 256;
constexpr WORD kPaperFollowDocument = 267;
constexpr uint16_t kOutputResolutionPageFile = 400;
constexpr LONG kA3ShortTenthMm = 2970;
constexpr LONG kA3LongTenthMm = 4200;
constexpr DWORD kZoomFitSlack = 8;

std::atomic<LONG> gBandOutputSeen{0};
std::atomic<LONG> gBandOutputKind{0};
std::atomic<ULONGLONG> gProbeLimit{0};
// Budgets a job has kept are valid while this stays as it was when they were
// probed; a new test limit moves it on. Never 0, which marks "not probed".
std::atomic<ULONG> gProbeGeneration{1};

RmPdev* PdevOf(SURFOBJ* surface) {
  if (surface == nullptr) return nullptr;
  auto* pdev = reinterpret_cast<RmPdev*>(surface->dhpdev);
  return PdevIsValid(pdev) ? pdev : nullptr;
}

bool PageFileMode(const RmPdev* pdev) { return ComIsPageFileMode(pdev) != 0; }

// One probe of the memory budget: a zero-filled block of `bytes`, freed at
// once. A test limit makes larger probes fail.
bool ProbeFits(ULONGLONG bytes) {
  const ULONGLONG limit = gProbeLimit.load();
  if (limit != 0 && bytes > limit) return false;
  HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, static_cast<SIZE_T>(bytes));
  if (block == nullptr) return false;
  GlobalFree(block);
  return true;
}

// The memory budget of `planes` planes: the largest probe that fits,
// stepping down from the full budget; 0 when none does.
ULONGLONG ProbeBudget(ULONGLONG planes) {
  ULONGLONG probe = ULONGLONG{kBandProbeBytes} * planes;
  while (probe > 0 && !ProbeFits(probe))
    probe = probe > kBandProbeStep ? probe - kBandProbeStep : 0;
  return probe;
}

// The budget of the PDEV's job, probed on its first ask and kept for its
// later pages: the probe maps and unmaps a block of up to 152 MB, and an
// unmap stops every thread of the process to flush its address cache, so
// jobs printing at once on threads of one process would stall each other at
// every page. Without a job record (the surface set-up) it is probed.
ULONGLONG BandBudget(RmPdev* pdev, ULONGLONG planes) {
  RmJobData* job = pdev != nullptr ? pdev->jobData : nullptr;
  if (job == nullptr) return ProbeBudget(planes);
  auto& kept = job->bandBudget[planes - 1];
  const ULONG generation = gProbeGeneration.load();
  if (kept.generation != generation) {
    kept.bytes = ProbeBudget(planes);
    kept.generation = generation;
  }
  return kept.bytes;
}

// "BAND_HI" of the tuning file at `path`, written with its default when
// missing.
DWORD TuningBandHeight(const WCHAR* path) {
  ComIniSetDefault(kComTuningSection, kComTuningBandHeight, kComTuningBandHeightDefault, path);
  return GetPrivateProfileIntW(kComTuningSection, kComTuningBandHeight, kComTuningBandHeightDefault,
                               path);
}

void RecordOutput(RmPdev* pdev) {
  gBandOutputSeen.store(1);
  gBandOutputKind.store(PageFileMode(pdev) && ComIsColorSubMode(pdev) == 0 ? 2 : 1);
}

int OutputOfMode(RmPdev* pdev, int callType) {
  return PageFileMode(pdev) ? BandOutputPageFile(pdev, callType) : BandOutputTiff(pdev, callType);
}

// A plane is engine memory: a page-sized plane is mapped zero pages, which
// cost nothing until drawn on and are made in 2 MB pages where the system
// has them (a fresh page of 4 KB pages costs a fault every 4 KB).
uint8_t* NewPlane(DWORD bytes) {
  return static_cast<uint8_t*>(EngAllocMem(FL_ZERO_MEMORY, bytes, 0));
}

void FreePlane(uint8_t** plane) {
  EngFreeMem(*plane);
  *plane = nullptr;
}

// Whether the page has an image yet: its first band with content started it.
bool PageImageStarted(const PageOutputParams& b, bool pageFile) {
  return b.blackImage[0] != 0 || (pageFile && b.redImage[0] != 0);
}

// The page's settings, sizes and numbers, read on its first band.
bool SetUpPage(RmPdev* pdev, PageOutputParams& b) {
  const bool pageFile = PageFileMode(pdev);
  b.planeMode = !pageFile ? 0 : ComIsColorSubMode(pdev) != 0 ? 2 : 1;
  // Colour split and conversion.
  b.redHalftone = ComGetItem458(pdev);
  b.colourSplit = ComIsItem1328(pdev);
  b.splitByRed = ComGetItem442(pdev);
  b.saturationLimit = ComGetItem443(pdev);
  b.redLimit = ComGetItem444(pdev);
  b.listGoesBlack = ComGetItem459(pdev);
  DWORD listed[PAGE_OUTPUT_LIST_COLOURS] = {};
  b.listCount = ComGetSelectedValues(pdev, listed, PAGE_OUTPUT_LIST_COLOURS);
  std::memset(b.listColours, 0xFF, sizeof b.listColours);
  for (int i = 0; i < b.listCount && i < PAGE_OUTPUT_LIST_COLOURS; ++i)
    b.listColours[i] = listed[i];
  b.dropRedPlane = ComIsItem1322(pdev);
  LONG blackType = 0, blackThreshold = 0, redType = 0, redThreshold = 0;
  ComGetItems441_277_389_281(pdev, &blackType, &blackThreshold, &redType, &redThreshold);
  b.blackConvType = blackType;
  b.blackConvThreshold = blackThreshold;
  b.redConvType = redType;
  b.redConvThreshold = redThreshold;
  // Resolutions.
  const LONG dpi = PdevGetItemWord(pdev, kItemResolution);
  b.resolution = static_cast<uint16_t>(dpi);
  b.outputResolution = b.planeMode != 0 ? kOutputResolutionPageFile
                                        : static_cast<uint16_t>(ComGetOutputResolution(pdev));
  b.deviceResolution = b.resolution;
  // Page and sheet sizes.
  const PageGeometry& doc = pdev->documentGeometry;
  const LONG width = UnitsToPixels(doc.imageableRight - doc.imageableLeft, dpi);
  const LONG height = UnitsToPixels(doc.imageableBottom - doc.imageableTop, dpi);
  if (width <= 0 || height <= 0) return false;
  b.pageWidth = static_cast<uint32_t>(width) & ~7u;
  b.pageHeight = static_cast<uint32_t>(height);
  b.landscape = PdevGetItemWord(pdev, kItemOrientation) == kOrientationLandscape ? 1 : 0;
  b.nupKind = static_cast<uint16_t>(ComGetNupKind(pdev));
  b.zoomY = static_cast<uint16_t>(ComGetZoomY(pdev));
  b.zoomX = static_cast<uint16_t>(ComGetZoomX(pdev));
  b.paperListMode = ComGetPaperListMode(pdev);
  b.sheetWidth = static_cast<uint32_t>(ULONGLONG{b.zoomX} * b.pageWidth / 1000);
  b.sheetHeight = static_cast<uint32_t>(ULONGLONG{b.zoomY} * b.pageHeight / 1000);
  // An output paper of custom length extends the page or the sheet.
  const PageGeometry& out = pdev->outputGeometry;
  const DddRecord* outRecord = out.paperRecord;
  const DddRecord* docRecord = doc.paperRecord;
  if (outRecord != nullptr) {
    const int outId = outRecord->head.key;
    const bool docCustom = docRecord != nullptr && LibIsCustomPaperId(docRecord->head.key);
    if ((outId == kPaperFollowDocument && docCustom) || LibIsCustomPaperId(outId)) {
      const LONG length = UnitsToPixels(out.paperLength, dpi);
      uint32_t& current = b.landscape != 0 ? b.sheetWidth : b.sheetHeight;
      if (length > 0 && static_cast<uint32_t>(length) > current) {
        if (b.nupKind == 0) {
          b.topUnderMargin = 1;
          b.topMargin = 0;
          b.underMargin = static_cast<int32_t>(static_cast<uint32_t>(length) - current);
        } else {
          current = static_cast<uint32_t>(length);
        }
      }
    }
  }
  b.pageNumber += 1;
  b.whiteRows = 0;
  b.pageReady = 0;
  b.bandHeight = BandGetHeight(pdev, b.pageWidth, b.pageHeight);
  b.paperClass = ComGetPaperSizeCode(pdev);
  if (b.zoomToA3 == 1) {
    const LONG shortSide = ComTenthMmToPixels(kA3ShortTenthMm, dpi);
    const LONG longSide = ComTenthMmToPixels(kA3LongTenthMm, dpi);
    const bool wide = b.pageWidth > b.pageHeight;
    const auto targetWidth = static_cast<DWORD>(wide ? longSide : shortSide);
    const auto targetHeight = static_cast<DWORD>(wide ? shortSide : longSide);
    b.zoomHeight = targetHeight;
    b.zoomWidth = targetWidth - targetWidth % 8;
    b.zoomFit = static_cast<uint16_t>(
        BandComputeZoomFit(b.zoomWidth, b.zoomHeight, b.pageWidth, b.pageHeight, &b.zoomFactor));
  }
  b.imagePlane = 0;
  return true;
}

// The planes and the band rasteriser's state on the page's first band.
bool StartFirstBand(RmJobData* job, RmPdev* pdev) {
  PageOutputParams& b = job->page;
  b.bandLeft = 0;
  b.bandRight = b.pageWidth;
  b.bandWidth = b.pageWidth;
  b.bandHeight = b.bandBottom - b.bandTop;
  b.rowBytes = (b.bandWidth + 7) / 8;
  const ULONGLONG bytes = ULONGLONG{b.rowBytes} * (ULONGLONG{b.bandHeight} + 1);
  if (bytes == 0 || bytes > 0xFFFFFFFFull) return false;
  b.planeBytes = static_cast<uint32_t>(bytes);
  FreePlane(&b.blackPlane);
  FreePlane(&b.redPlane);
  b.blackPlane = NewPlane(b.planeBytes);
  if (b.blackPlane == nullptr) return false;
  if (b.planeMode != 0) {
    b.redPlane = NewPlane(b.planeBytes);
    if (b.redPlane == nullptr) {
      FreePlane(&b.blackPlane);
      return false;
    }
  }
  b.bandCount = (b.pageHeight + b.bandHeight - 1) / b.bandHeight;
  b.bandDrawn = 0;
  PageBlockResetDrawState(&b);
  b.pjlMode = ComIsPjlMode(pdev) != 0 ? 1 : 0;
  PatFreeBrushBitmap(job);
  return true;
}

// The flow of one call in the job's mode: the page flow, then the ready
// page sent, gathered into the job's file or deleted. 0, or -1 on failure.
int PageFlow(RmPdev* pdev, PageOutputParams& b, bool pageFile) {
  OutputModeState& mode = pdev->jobData->outputMode;
  const bool pjl = ComIsPjlMode(pdev) != 0;
  if (pageFile) {
    if (PageFileOutput(&b, &mode, &pdev->jobData->sheetInk) == 0) return -1;
  } else {
    if (TiffOutputBand(&b, &pdev->jobData->sheetInk) == -1) return -1;
    if (!pjl && mode.printToFile == 0 && mode.preview == 0 && TiffAppendMultiPage(&b) == -1)
      return -1;
  }
  int pageStart = 0;
  if (b.pageReady != 0 && pjl) pageStart = PjlWritePageStart(pdev, b.pageNumber);
  const bool sent = OutSendPageFile(pdev, &b) >= 0;
  if (b.pageReady != 0 && pjl) PjlWritePageEnd(pdev, b.pageNumber, pageStart);
  if (!sent) return -1;
  if (mode.preview != 0 || (mode.printToFile != 0 && mode.saveType == 0)) {
    if (pageFile) return OutAppendPageRecord(&b, mode.jobFile) == 1 ? 0 : -1;
    return TiffAppendMultiPage(&b);
  }
  if (b.pageFile[0] != 0) {
    DeleteFileA(b.pageFile);
    b.pageFile[0] = 0;
  }
  return 0;
}

// The page in progress dropped: its planes, the brush bitmap, its partial
// images and its band position; the next page starts afresh.
void DropPage(RmJobData* job) {
  PageOutputParams& b = job->page;
  BandFreePlanes(job);
  PatFreeBrushBitmap(job);
  PageDropFile(b.blackImage);
  PageDropFile(b.redImage);
  b.bandNumber = 0;
  b.bandTop = b.bandBottom = b.bandLeft = b.bandRight = 0;
  b.whiteRows = 0;
  b.bandDrawn = 0;
}

// Everything the page output of a failed or aborted job still holds: the
// page in progress, the N-up images, a page kept after a failed append, the
// multi-page objects with their library and file, and the page-file job
// file.
void ReleasePageOutput(RmJobData* job) {
  PageOutputParams& b = job->page;
  DropPage(job);
  PageDropFile(b.pageFile);
  for (auto& name : b.nupNames) PageDropFile(name);
  b.nupPageCount = 0;
  SheetStampClear(&job->sheetInk);
  b.pageReady = 0;
  if (b.multiPageLibrary != nullptr || b.multiPageFile[0] != 0) TiffReleaseMultiPage(&b);
  if (job->outputMode.jobFile[0] != 0) PfReleaseJobFile(&b, job->outputMode.jobFile);
  b.multiPageOpen = 0;
}

// A band or page the output could not write: the page is dropped and the
// output error is latched, so nothing of the job is sent as complete.
BOOL FailPage(RmJobData* job) {
  DropPage(job);
  OutSetError(-1);
  return FALSE;
}

// The band output of either mode for a PageCallType: 1 done, 0 nothing to
// do, -1 the page flow failed; at the end of the job also when the job's
// output failed or could not be delivered.
int BandOutput(RmPdev* pdev, int callType, bool pageFile) {
  if (pdev == nullptr || pdev->jobData == nullptr) return -1;
  RmJobData* job = pdev->jobData;
  PageOutputParams& b = job->page;
  if (callType == PAGE_CALL_BAND) {
    if (b.bandNumber == 0) return 0;
    if (b.bandDrawn == 0 && ComGetPaperLengthSetting(pdev) == 0) {
      b.whiteRows += b.bandHeight;
      return 0;
    }
    if (b.blackPlane == nullptr && (!pageFile || b.redPlane == nullptr)) return 0;
  }
  b.callType = static_cast<uint16_t>(callType);
  if (callType == PAGE_CALL_END_PAGE) {
    // The page flow works on files only from here.
    if (pageFile) {
      BandFreePlanes(job);
    } else if (b.clipMode != 0 && b.nupKind == 0) {
      FreePlane(&b.blackPlane);
    }
  }
  if (pageFile && b.redPlane != nullptr && b.dropRedPlane == 1)
    std::memset(b.redPlane, 0, b.planeBytes);
  const int result = PageFlow(pdev, b, pageFile);
  if (callType == PAGE_CALL_END_JOB) {
    // The job ends in every case; a failed flow has latched the output
    // error, so the end deletes the job's file instead of delivering it,
    // and whatever the failed job still holds is released.
    if (result < 0) OutSetError(-1);
    const bool failed = OutGetError() == -1;
    PatFreeBrushBitmap(job);
    if (ComGetSecondOutput(pdev) != 0) OutSecondOutputHeader(pdev, &b);
    const bool delivered = OutputEndJob(pdev, &b) == 1;
    if (failed) ReleasePageOutput(job);
    return result < 0 || failed || !delivered ? -1 : 1;
  }
  if (result < 0) return -1;
  b.whiteRows = 0;
  b.pageReady = 0;
  b.bandDrawn = 0;
  if (callType == PAGE_CALL_END_PAGE) return 1;
  if (b.blackPlane != nullptr) std::memset(b.blackPlane, 0, b.planeBytes);
  if (pageFile && b.redPlane != nullptr) std::memset(b.redPlane, 0, b.planeBytes);
  return 1;
}

}  // namespace

// ------------------------------------------------------------ band height

DWORD BandGetHeight(RmPdev* pdev, DWORD width, DWORD pageHeight) {
  const ULONGLONG planes = PageFileMode(pdev) ? 2 : 1;
  const ULONGLONG probe = BandBudget(pdev, planes);
  const ULONGLONG rowBytes = (width & ~7u) / 8;
  if (rowBytes == 0 || probe == 0) {
    // No budget at all, or nothing to hold: the floor of one 8-row band.
    return pageHeight < kBandRowStep ? pageHeight : kBandRowStep;
  }
  ULONGLONG rows = rowBytes * planes * pageHeight < probe ? pageHeight : probe / rowBytes / planes;
  if (ComIsDebugTuning(pdev) != 0) {
    WCHAR path[MAX_PATH] = {};
    if (ComGetTuningIniPath(path) == 0)
      return static_cast<DWORD>(rows < pageHeight ? rows : pageHeight);
    const DWORD tuned = TuningBandHeight(path);
    if (tuned != 0 && tuned <= rows) rows = tuned;
  }
  if (rows >= pageHeight) return pageHeight;
  return static_cast<DWORD>(rows - rows % kBandRowStep + kBandRowStep);
}

void BandProbeLimitForTest(ULONGLONG limit) {
  gProbeLimit.store(limit);
  ULONG next = gProbeGeneration.load() + 1;
  gProbeGeneration.store(next != 0 ? next : 1);
}

// ---------------------------------------------------------------- zoom fit

int BandComputeZoomFit(DWORD targetWidth, DWORD targetHeight, DWORD width, DWORD height,
                       double* factor) {
  if (factor != nullptr) *factor = 0;
  if (!(width > targetWidth || height > targetHeight)) return 0;
  if (width == 0 || height == 0) return -1;
  const double fw = static_cast<double>(targetWidth) / width;
  const double fh = static_cast<double>(targetHeight) / height;
  const double f = fh > fw ? fw : fh;
  if (f == 1.0) return 0;
  if (f < 0 || f > 1) return -1;
  if (factor != nullptr) *factor = f;
  if (fh > fw) {
    const double d = std::trunc(height * f + 0.5) - targetHeight;
    return std::fabs(d) <= kZoomFitSlack ? 3 : 2;
  }
  const double w8 = std::trunc(std::trunc(width * f + 0.5) * 0.125 + 0.5) * 8;
  const double d = w8 - targetWidth;
  return std::fabs(d) <= kZoomFitSlack ? 3 : 1;
}

// ------------------------------------------------------------- band order

PageOutputParams* BandSetup(SURFOBJ* surface) {
  RmPdev* pdev = PdevOf(surface);
  if (pdev == nullptr || pdev->jobData == nullptr) return nullptr;
  RmJobData* job = pdev->jobData;
  PageOutputParams& b = job->page;
  b.bandNumber += 1;
  if (b.bandNumber == 1 && !SetUpPage(pdev, b)) {
    b.bandNumber = 0;
    return nullptr;
  }
  b.bandBottom += b.bandHeight;
  b.bandTop = b.bandBottom - b.bandHeight;
  if (b.bandTop >= b.pageHeight) {
    b.bandNumber = 0;
    return &b;
  }
  if (b.bandBottom > b.pageHeight) {
    b.bandBottom = b.pageHeight;
    b.bandHeight = b.pageHeight - b.bandTop;
  }
  if (b.bandNumber == 1 && !StartFirstBand(job, pdev)) {
    BandFreePlanes(job);
    b.bandNumber = 0;
    return nullptr;
  }
  return &b;
}

BOOL DrvStartBanding(SURFOBJ* surface, POINTL* origin) {
  if (surface == nullptr || origin == nullptr) return FALSE;
  *origin = POINTL{0, 0};
  PageOutputParams* b = BandSetup(surface);
  if (b == nullptr || b->bandNumber == 0) return FALSE;
  if (b->bandNumber == 1) {
    RmPdev* pdev = PdevOf(surface);
    if (JobEnsurePage(pdev) != 0) return FALSE;
    *origin = POINTL{static_cast<LONG>(b->bandLeft), static_cast<LONG>(b->bandTop)};
  }
  return BandNotePaperClass(surface) >= 0 ? TRUE : FALSE;
}

BOOL DrvNextBand(SURFOBJ* surface, POINTL* origin) {
  RmPdev* pdev = PdevOf(surface);
  if (pdev == nullptr || origin == nullptr || pdev->jobData == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RmJobData* job = pdev->jobData;
  PageOutputParams& b = job->page;
  // A page with no drawing keeps its place: its last band is written white,
  // so that the blank rows above it become the page image.
  const bool lastBand = b.bandNumber != 0 && b.bandBottom >= b.pageHeight;
  if (lastBand && b.bandDrawn == 0 && !PageImageStarted(b, PageFileMode(pdev))) b.bandDrawn = 1;
  const int band = OutputOfMode(pdev, PAGE_CALL_BAND);
  RecordOutput(pdev);
  // The band's brush bitmap goes with the band, written or skipped.
  PatFreeBrushBitmap(job);
  if (band < 0) return FailPage(job);
  PageOutputParams* next = BandSetup(surface);
  if (next == nullptr) return FailPage(job);
  if (next->bandNumber != 0) {
    *origin = POINTL{static_cast<LONG>(next->bandLeft), static_cast<LONG>(next->bandTop)};
    return TRUE;
  }
  const int page = OutputOfMode(pdev, PAGE_CALL_END_PAGE);
  RecordOutput(pdev);
  BandFreePlanes(job);
  b.bandTop = b.bandBottom = b.bandLeft = b.bandRight = 0;
  *origin = POINTL{-1, -1};
  if (page < 0) {
    // The job is failed: a page its output kept after a failed append, and
    // the images of a page that could not be finished, are of no more use,
    // and the next page would lose their names.
    PageDropFile(b.pageFile);
    PageDropFile(b.blackImage);
    PageDropFile(b.redImage);
    b.pageReady = 0;
    OutSetError(-1);
    return FALSE;
  }
  return TRUE;
}

// ------------------------------------------------------------ band output

int BandOutputTiff(RmPdev* pdev, int callType) { return BandOutput(pdev, callType, false); }

int BandOutputPageFile(RmPdev* pdev, int callType) { return BandOutput(pdev, callType, true); }

void BandOutputAbort(RmPdev* pdev) {
  if (pdev == nullptr || pdev->jobData == nullptr) return;
  ReleasePageOutput(pdev->jobData);
  OutDiscardJobOutput(pdev);
}

// ------------------------------------------------------------------ planes

int BandFreePlanes(RmJobData* job) {
  if (job == nullptr) return -1;
  PageOutputParams& b = job->page;
  const bool both = b.blackPlane != nullptr && b.redPlane != nullptr;
  FreePlane(&b.blackPlane);
  FreePlane(&b.redPlane);
  return both ? 1 : -1;
}

// ------------------------------------------------------------- paper class

int BandNotePaperClass(SURFOBJ* surface) {
  RmPdev* pdev = PdevOf(surface);
  if (pdev == nullptr || pdev->jobData == nullptr) return -1;
  DWORD& bits = pdev->jobData->paperClassBits;
  const PageGeometry& doc = pdev->documentGeometry;
  if (doc.paperSizeCode == kPaperSizeUser) {
    bits |= 4;
    return 4;
  }
  if (doc.paperRecord == nullptr) return -1;
  WORD id = 0;
  const auto code = static_cast<WORD>(doc.paperSizeCode);
  if (ComFormToPaperId(pdev, code, &id) != 1) id = code;
  switch (id) {
    case 8:
    case 9:
    case 66:
    case 257:
    case 270:
      bits |= 1;
      return 1;
    case 12:
      bits |= 2;
      return 2;
    default:
      return 0;
  }
}

// ------------------------------------------------------------ output flags

void BandOutputFlagsReset() {
  gBandOutputSeen.store(0);
  gBandOutputKind.store(0);
}

void BandOutputFlagsGet(LONG* seen, LONG* kind) {
  if (seen != nullptr) *seen = gBandOutputSeen.load();
  if (kind != nullptr) *kind = gBandOutputKind.load();
}
