/*
 * Drives a print job through its life: it creates the helper objects, opens the output, maps
 * document pages to physical sides, records pages where the mode needs it and replays them, then
 * releases everything. Control runs from JobInit and JobStart through JobStartPhysicalPage or
 * JobEnsurePage and JobEndPage for the pages to JobEndDoc and JobEnd. The flag bits in
 * pdev->job.state tell how deep the job is open, and its counters place a logical page on a side
 * and a side on a sheet. After JobFail, the page calls and JobEndDoc return -1.
 */
#include "driver/job/JobControl.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "driver/common/ComSettings.h"
#include "driver/common/RenderRecords.h"
#include "driver/common/RenderServices.h"
#include "driver/common/RmPdev.h"
#include "driver/job/Booklet.h"
#include "driver/job/ComItemRead.h"
#include "driver/job/DrvIo.h"
#include "driver/job/Fax.h"
#include "driver/job/FaxCover.h"
#include "driver/job/FaxRecords.h"
#include "driver/job/JobData.h"
#include "driver/job/JobOutputName.h"
#include "driver/job/JobPageRecord.h"
#include "driver/job/JobPageSetup.h"
#include "driver/job/JobPlacement.h"
#include "driver/job/JobReplay.h"
#include "driver/job/JobSettings.h"
#include "driver/job/MonJob.h"
#include "driver/job/Pd.h"
#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/base/Trace.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/store/NonDev.h"
#include "platform/spooler/spooler.h"
#include "platform/system/system_info.h"
#include "platform/text/code_page.h"

namespace {

// Setting items and driver data header fields the controller reads.
constexpr WORD kItemPaperSize = 8;
constexpr WORD kItemResolutionX = 20;
constexpr WORD kItemResolutionY = 21;
constexpr WORD kItemFolderMode = 336;
constexpr WORD kItemResetPerPage = 339;
constexpr WORD kItemNonDevFile1 = 374;
constexpr WORD kItemNonDevFile2 = 375;
constexpr WORD kItemFaxCover = 376;
constexpr WORD kItemFaxCoverForm = 377;
constexpr WORD kItemFaxBroadcastOff = 379;
constexpr WORD kItemFaxDestinations = 380;
constexpr WORD kItemFaxSendOnly = 381;
constexpr WORD kItemCurrentPaper = 478;
constexpr WORD kItemMonitorJob = 1321;
constexpr WORD kDeviceItemEscapeDuplex = 4103;
constexpr WORD kDeviceItemVersionCheck = 4612;
constexpr WORD kDeviceItemMonitor = 5377;
constexpr WORD kDeviceItemVersion = 5404;
constexpr unsigned kFieldEscapeKind = 5;
constexpr unsigned kFieldDeviceMemory = 6;
constexpr unsigned kFieldCapabilities = 26;
constexpr int kDependentCompression = 5;

// All three bits are needed together before a page transform or a drawing state may be set.
constexpr LONG kPhysicalOpen = kJobStarted | kJobPageOutputBegun | kJobPhysicalPageOpen;
constexpr LONG kDrawingOpen = kPhysicalOpen | kJobPageDrawingOpen;
// Stands for no particular source. PaperChange falls back to it when selection fails, and only
// with it does a new document paper size count as a change.
constexpr WORD kNoPaperSource = 7;
// The escape record's colour before an escape set one.
constexpr WORD kEscNoColour = 0xFFFF;
constexpr int kMonitorJobNameChars = 65;
constexpr DWORD kTracePiece = 255;
constexpr int kTraceLineBytes = 1024;

// The step trace's switch and the tick of the job start, the process's.
int gStepTrace = 0;
DWORD gJobStartTick = 0;

JobSettings& Settings(RmPdev* pdev) { return pdev->job.settings; }
JobState& State(RmPdev* pdev) { return pdev->job.state; }
JobPageCounters& Counters(RmPdev* pdev) { return pdev->job.state.counters; }

bool Failed(const RmPdev* pdev) { return (pdev->job.state.flags & kJobFailed) != 0; }
bool Started(const RmPdev* pdev) { return (pdev->job.state.flags & kJobStarted) != 0; }
// True only when all the given bits are set, not just one of them.
bool Has(const RmPdev* pdev, LONG bits) { return (pdev->job.state.flags & bits) == bits; }
bool StoreOpen(const RmPdev* pdev) { return (pdev->job.state.pageStore & kJobStoreOpen) != 0; }
bool Recording(const RmPdev* pdev) {
  // The whole mask is compared, so a store with only some of the recording bits does not count as
  // recording.
  return (pdev->job.state.pageStore & kJobStoreRecording) == kJobStoreRecording;
}
bool FaxJob(const RmPdev* pdev) { return pdev->job.fax.faxMode != 0; }

DWORD HeaderInt(const RmPdev* pdev, unsigned field) {
  // Without a model file every header field reads as 0, so such a job has no capabilities and no
  // device memory size.
  return pdev->modelFile != nullptr ? DAccessGetHeaderInt(pdev->modelFile, field, 4, 0) : 0;
}
DWORD Capabilities(const RmPdev* pdev) { return HeaderInt(pdev, kFieldCapabilities); }

ULONG_PTR Item(const RmPdev* pdev, WORD id) {
  return JobReadItem(&pdev->settings, pdev->deviceBlock, id);
}

// Writes a numeric item at the width its row presents.
void SetItem(RmPdev* pdev, WORD id, ULONGLONG value) {
  const SettingItemDef* row = ItemFindRow(id);
  if (row == nullptr) return;
  // The presented type wins over the stored one, because it decides how many bytes of the value
  // are written. An id without a row is skipped silently.
  const WORD type = row->presentedType != 0 ? row->presentedType : row->type;
  ItemSetValue(id, &pdev->settings, pdev->deviceBlock, type, ItemTypeValueSize(type), &value);
}

void CopyName(WCHAR* out, int capacity, const WCHAR* text) {
  // Copies up to capacity characters and then adds the terminator, so out needs capacity + 1
  // elements: with capacity 3, "abcd" becomes "abc" and the terminator lands at index 3. A null
  // text gives an empty name.
  int n = 0;
  if (text != nullptr)
    for (; n < capacity && text[n] != 0; ++n) out[n] = text[n];
  out[n] = 0;
}

bool StoresPages(const RmPdev* pdev) { return pdev->job.settings.storePages != 0; }

// Opens the store at the current physical page unless it is open.
int OpenStore(RmPdev* pdev, WORD step) {
  if (StoreOpen(pdev)) return 0;
  const int result = JobStoreOpen(pdev, Counters(pdev).physicalPageIndex, step);
  if (result == 0) {
    // The start index and the zero count are set only after a successful open, since
    // IndexFollowsStore measures from them.
    Counters(pdev).firstStoredPage = Counters(pdev).physicalPageIndex;
    Counters(pdev).storedPageCount = 0;
  }
  return result;
}

int BeginPage(RmPdev* pdev, DWORD kinds) {
  const JobSettings& job = Settings(pdev);
  return JobStoreBeginPage(pdev, Counters(pdev).physicalPageIndex, State(pdev).pageColour, kinds,
                           job.colourCollection, job.colourSetCapacity, job.colourSetMode);
}

int SetPageRecord(RmPdev* pdev) {
  return JobStoreSetPageRecord(pdev, &pdev->job.pageSetup.logicalPage,
                               pdev->job.pageSetup.orientation, Counters(pdev).physicalPageIndex);
}

bool IndexFollowsStore(RmPdev* pdev) {
  const JobPageCounters& c = Counters(pdev);
  // The current index must be the one right after the stored run: first page 4 with 3 stored pages
  // expects index 7. Booklet and held recording refuse to go on when there is a gap.
  return c.physicalPageIndex == c.firstStoredPage + c.storedPageCount;
}

// Ends the page being recorded at the current physical page.
int EndRecord(RmPdev* pdev) {
  // Folds every store failure into -1, so that JobEndDoc can OR it into its replay result.
  return JobStoreEndPage(pdev, Counters(pdev).physicalPageIndex) == 0 ? 0 : -1;
}

// The side counter and the physical page index after a side ends or is
// skipped.
void AdvanceSide(RmPdev* pdev) {
  JobPageCounters& c = Counters(pdev);
  ++c.side;
  ++c.physicalPageIndex;
  c.logicalPagesOnSide = 0;
  // Zero sides per sheet counts as one. With two sides the side counter runs 0, 1, 0 and the sheet
  // count rises on every second call; with one side it rises on each call.
  const WORD sides = Settings(pdev).sidesPerSheet != 0 ? Settings(pdev).sidesPerSheet : 1;
  if (c.side >= sides) {
    c.side = 0;
    ++c.sheets;
  }
}

// The page-start record of the current page.
int WritePageStart(RmPdev* pdev, BYTE colourClass, WORD source, const JobPaperGeometry& paper) {
  // The record is written even when a lookup failed, so the page start is not missing from the
  // output; the -1 tells the caller that its code or size may not be right.
  int result = 0;
  BYTE code = 0;
  if (JobGetSourceCode(pdev, source, &code) != 0) result = -1;
  BYTE kind = 0;
  float size[2] = {0, 0};
  if (JobGetPaperSizeMm(pdev, &paper, &kind, size) != 0) result = -1;
  if (JobPageStart(pdev, colourClass, code, kind, size[0], size[1]) != 0) result = -1;
  return result;
}

// The colour class of a page-start record, by the colour mode.
int PageColourClass(RmPdev* pdev, BYTE* out) {
  switch (Settings(pdev).colourMode) {
    case 2:
      *out = 2;
      return 0;
    case 1:
      *out = 1;
      return 0;
    default:
      // With other colour modes the page's own colour decides: 0 and 1 give class 1, 2 gives class
      // 2. Any other value fails and leaves *out as it was.
      switch (State(pdev).pageColour) {
        case 0:
        case 1:
          *out = 1;
          return 0;
        case 2:
          *out = 2;
          return 0;
        default:
          return -1;
      }
  }
}

// The page set-up of page output begin.
int PageSetup(RmPdev* pdev) {
  // The escape's setting is applied before the rebuild, so that JobSettingsBuild already sees it.
  // JobEndDoc makes the matching restore call.
  int result = EscJobSettingApply(&pdev->settings, &pdev->escJobSetting) == 0 ? 0 : -1;
  JobSettings& job = Settings(pdev);
  if (JobSettingsBuild(&job, JobGetDeviceVersion(pdev), &pdev->settings, pdev->deviceBlock,
                       Capabilities(pdev)) != 0)
    result = -1;
  JobPageSetup& setup = pdev->job.pageSetup;
  LONG x = static_cast<LONG>(Item(pdev, kItemResolutionX));
  LONG y = static_cast<LONG>(Item(pdev, kItemResolutionY));
  // An unusable horizontal resolution becomes 600 and an unusable vertical one copies the
  // horizontal: 1200 by 0 gives 1200 by 1200.
  if (x <= 0) x = 600;
  if (y <= 0) y = x;
  setup.resolutionX = static_cast<SHORT>(x);
  setup.resolutionY = static_cast<SHORT>(y);
  INT special = 0;
  // The calls are chained, so the first failure skips the rest and leaves their parts of the
  // set-up unfilled. The -1 then makes JobStartLogicalPage fail the job.
  if (JobGetPageGeometry(pdev, &job, &setup.logicalPage, &setup.orientation, &special) != 0 ||
      JobGetPaperGeometry(pdev, &job, &setup.paper) != 0 ||
      JobSelectPaperSource(pdev, &job, &State(pdev).paperSource) != 0 ||
      JobGetPageLayout(&setup, &job, &pdev->settings) != 0)
    result = -1;
  // All counters restart here, so this may run only once, when page output begins. Later in the
  // job it would lose the place on the sheet and in the page store.
  Counters(pdev) = JobPageCounters{};
  State(pdev).headerDrawing = 0;
  State(pdev).annotationDrawing = 0;
  State(pdev).stampPlaced = 0;
  State(pdev).stampShift = POINTL{0, 0};
  State(pdev).sheetTurn = 0;
  return result;
}

// The virtual printer's reset for a page.
int ResetVirtualPrinter(RmPdev* pdev) {
  VirtualPrinter* vp = pdev->objects.virtualPrinter;
  const JobSettings& job = Settings(pdev);
  VpResetGraphicsState(vp);
  // JobSetupPhysicalPage makes the same choice again for jobs that reset on each page, so a change
  // to the condition has to be made in both places.
  VpSetPageMode(vp, 1, job.poster != 0 || job.booklet != 0 || job.reverseOrder != 0 ? 1 : 0);
  return VpEndPage(vp) == -1 ? -1 : 0;
}

// Runs the fax cover pass for destination 0 at page output begin.
int FirstCoverPass(RmPdev* pdev) {
  auto* record = static_cast<FaxDestinationRecord*>(PSMEM_ALLOC(sizeof(FaxDestinationRecord)));
  if (record == nullptr) return -1;
  // The cover pass runs even when the destination could not be read; the failure only shows in the
  // result.
  int result = FaxGetDestination(pdev, 0, record) == 0 ? 0 : -1;
  if (JobFaxCoverPass(pdev, record) != 0) result = -1;
  // A send-only job never ends a logical page, so the cover is counted here. With a count of 0,
  // JobEndDoc would take the job as empty and skip the document monitor.
  if (pdev->job.fax.sendOnly != 0) ++Counters(pdev).logicalPages;
  PSMEM_FREE(record);
  return result;
}

// The paper of the cover page kept for a broadcast at page output begin.
thread_local JobPaperGeometry tBroadcastPaper{};

// The paper change at the first logical page of a side.
int PaperChange(RmPdev* pdev, bool* changed) {
  JobSettings& job = Settings(pdev);
  JobPageSetup& setup = pdev->job.pageSetup;
  *changed = false;
  int result = 0;
  if (job.paperMayChange != 0) {
    WORD source = kNoPaperSource;
    // A failed selection is no error here, but it can be a change: an earlier source 2 differs
    // from the fallback 7, so the side is reported as changed.
    if (JobSelectPaperSource(pdev, &job, &source) != 0) source = kNoPaperSource;
    if (source != State(pdev).paperSource) {
      State(pdev).paperSource = source;
      *changed = true;
    }
  }
  if (job.fitToDocumentPaper != 0) {
    JobPaperGeometry page{};
    INT orientation = 0, special = 0;
    if (JobGetPageGeometry(pdev, &job, &page, &orientation, &special) != 0) {
      result = -1;
    } else if (special == 0 &&
               (page.paperId != setup.paper.paperId || page.width != setup.paper.width ||
                page.height != setup.paper.height)) {
      // The document's page replaces the paper when its id, width or height differs, but it counts
      // as a change only while no particular source is selected. With a selected source, a sheet
      // already begun is kept.
      setup.paper = page;
      if (State(pdev).paperSource == kNoPaperSource) *changed = true;
    }
  }
  return result;
}

// Opens the page's recording by the job's mode.
int OpenRecording(RmPdev* pdev) {
  const JobSettings& job = Settings(pdev);
  // The modes are tested in a fixed order: poster, booklet, colour mode 0, then held pages. A job
  // that matches none of them records nothing and returns 0.
  if (job.poster != 0) {
    if (job.booklet != 0 || job.pagesPerSide > 1 || Recording(pdev)) return -1;
    // A poster that does not hold its pages uses the store for a single side: JobEndPhysicalPage
    // replays and closes it right after that side ends.
    int result = StoresPages(pdev) ? OpenStore(pdev, kJobStoreStep) : OpenStore(pdev, 1);
    if (BeginPage(pdev, kJobKindsPoster) != 0) result = -1;
    if (SetPageRecord(pdev) != 0) result = -1;
    return result;
  }
  if (job.booklet != 0) {
    int result = 0;
    // The store is opened on the first page of a booklet or section and stays open over the
    // following pages until they are replayed. The page order is settled at the same moment from
    // the device's capability, so it cannot change within one run.
    if (!StoreOpen(pdev)) {
      if (job.pagesPerSide == 1) {
        if (OpenStore(pdev, kJobStoreStep) != 0) result = -1;
      } else {
        result = -1;
      }
      Settings(pdev).bookletOrderReversed =
          JobHasDeviceCapability(pdev, kJobCapBookletInOrder) == 0 ? 1 : 0;
    }
    // A booklet is replayed from one unbroken run of pages, so a page that does not follow
    // directly is refused before anything is recorded for it.
    if (!IndexFollowsStore(pdev)) return -1;
    if (BeginPage(pdev, kJobKindsBooklet) != 0) result = -1;
    if (SetPageRecord(pdev) != 0) result = -1;
    return result;
  }
  if (job.colourMode == 0) {
    // A page still being recorded is refused here: in this mode each side is one recording, which
    // JobEndPhysicalPage ends or replays before the next side begins.
    if (Recording(pdev)) return -1;
    int result = 0;
    DWORD kinds = kJobKindsColourPage;
    if (StoresPages(pdev)) {
      if (OpenStore(pdev, kJobStoreStep) != 0) result = -1;
      kinds |= kJobKindsHeld;
    } else if (OpenStore(pdev, 1) != 0) {
      result = -1;
    }
    if (BeginPage(pdev, kinds) != 0) result = -1;
    if (SetPageRecord(pdev) != 0) result = -1;
    return result;
  }
  // Held pages go into one store that stays open across the sides until JobEndDoc replays them, so
  // OpenStore does nothing from the second side on.
  if (StoresPages(pdev)) {
    int result = OpenStore(pdev, kJobStoreStep);
    if (!IndexFollowsStore(pdev)) return -1;
    if (BeginPage(pdev, kJobKindsHeld) != 0) result = -1;
    if (SetPageRecord(pdev) != 0) result = -1;
    return result;
  }
  return 0;
}

// Hands the composed trace line to the virtual printer's empty operation
// in pieces and, while the trace is on, to the trace log.
void EmitTraceLine(const char* line, int length) {
  // One call for each piece begun: a line of 600 characters makes three calls, at 0, 255 and 510.
  for (int at = 0; at < length; at += static_cast<int>(kTracePiece)) VpNop();
  TraceSelectLog(TraceLog::kGraphics);
  TraceAppendLine(line);
}

}  // namespace

// ---------------------------------------------------------- settings words

DWORD JobGetDeviceVersion(RmPdev* pdev) {
  DWORD version = pdev != nullptr ? static_cast<DWORD>(Item(pdev, kDeviceItemVersion)) : 0;
  // The answer is held between the lowest and highest known versions. A null pdev starts from 0
  // and so ends at the lowest.
  if (version < kJobVersionLowest) version = kJobVersionLowest;
  if (version > kJobVersionHighest) version = kJobVersionHighest;
  return version;
}

DWORD JobSettingsVersionCheck(RmPdev* pdev, DWORD version) {
  // The version is passed through only when it lies in the known range and the device's check item
  // is not 0; every other case falls back to the lowest version.
  if (pdev != nullptr && version >= kJobVersionLowest && version <= kJobVersionHighest &&
      Item(pdev, kDeviceItemVersionCheck) != 0)
    return version;
  return kJobVersionLowest;
}

int JobHasDeviceCapability(RmPdev* pdev, DWORD bit) {
  // When bit holds several bits, one match is enough to answer 1.
  return pdev != nullptr && (Capabilities(pdev) & bit) != 0 ? 1 : 0;
}

int JobEscStateInit(RmPdev* pdev) {
  if (pdev == nullptr) return -1;
  const DWORD kindField =
      pdev->modelFile != nullptr ? DAccessGetHeaderInt(pdev->modelFile, kFieldEscapeKind, 1, 0) : 0;
  // Field value 255 refuses the set-up. Value 2 gives kind 1, and any other value, also the 0 read
  // without a model file, gives kind 0.
  if (kindField == 255) return -1;
  const DWORD kind = kindField == 2 ? 1 : 0;
  const DWORD version = JobSettingsVersionCheck(pdev, JobGetDeviceVersion(pdev));
  return EscJobSettingInit(&pdev->escJobSetting, version,
                           static_cast<DWORD>(Item(pdev, kDeviceItemEscapeDuplex)), kind) == 0
             ? 0
             : -1;
}

// ------------------------------------------------------------------- trace

void JobSetStepTrace(int on) { gStepTrace = on; }

int JobComposeTraceLine(const RmPdev* pdev, const char* label, int stamp, int names, char* out,
                        DWORD size) {
  if (out == nullptr || size == 0) return -1;
  // Emptied before the other checks, so that a caller who ignores the -1 still finds a terminated
  // string.
  out[0] = 0;
  if (pdev == nullptr || label == nullptr) return -1;
  char when[64] = "";
  if (stamp != 0) {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    std::snprintf(when, sizeof when, "[%04d,%02d/%02d,%02d:%02d:%02d]", t.wYear, t.wMonth, t.wDay,
                  t.wHour, t.wMinute, t.wSecond);
  }
  // Large enough for the longest text: two names cut to 300 bytes, four brackets and the
  // terminator make 605.
  char who[700] = "";
  if (names != 0) {
    const std::string document = platform::to_multibyte(pdev->job.names.documentName);
    std::string port;
    if (pdev->job.printer != nullptr) {
      DWORD needed = 0;
      // The first call only asks for the size and the second fills the buffer. When either fails,
      // the port stays empty and the line is still composed.
      GetPrinterW(pdev->job.printer, 2, nullptr, 0, &needed);
      if (needed > 0) {
        std::unique_ptr<BYTE[]> info(new (std::nothrow) BYTE[needed]);
        if (info != nullptr && GetPrinterW(pdev->job.printer, 2, info.get(), needed, &needed)) {
          const auto* p = reinterpret_cast<const PRINTER_INFO_2W*>(info.get());
          if (p->pPortName != nullptr) port = platform::to_multibyte(p->pPortName);
        }
      }
    }
    std::snprintf(who, sizeof who, "[%.300s][%.300s]", document.c_str(), port.c_str());
  }
  char elapsed[32];
  // The unsigned subtraction stays right when the tick counter wraps: a start of 0xFFFFFFF0 and a
  // tick of 0x10 give 32 ms.
  std::snprintf(elapsed, sizeof elapsed, "[%ldms]",
                static_cast<long>(GetTickCount() - gJobStartTick));
  const int n = std::snprintf(out, size, "\"%s%s%s%s\"", when, who, elapsed, label);
  // snprintf returns the length it wanted to write, so n equal to size already means a cut line:
  // 100 characters do not fit in 100 bytes with the terminator. Such a line is emptied rather than
  // handed on without its closing quote.
  if (n < 0 || static_cast<DWORD>(n) >= size) {
    out[0] = 0;
    return -1;
  }
  return n;
}

int JobTraceStep(RmPdev* pdev, const char* label) {
  if (gStepTrace == 0 || pdev == nullptr) return 0;
  char line[kTraceLineBytes];
  const int n = JobComposeTraceLine(pdev, label, 1, 1, line, sizeof line);
  // A line that could not be composed is dropped and the answer stays 0, so tracing cannot make a
  // page fail.
  if (n > 0) EmitTraceLine(line, n);
  return 0;
}

// ---------------------------------------------------------------- job life

int JobInit(RmPdev* pdev, HANDLE printer) {
  if (pdev == nullptr) return -1;
  RmJobArea& job = pdev->job;
  job.settings = JobSettings{};
  job.names = JobDocumentNames{};
  // A failed build returns before the page set-up, the state and the printer handle are touched;
  // only the settings and the names have been reset by then.
  if (JobSettingsBuild(&job.settings, JobGetDeviceVersion(pdev), &pdev->settings, pdev->deviceBlock,
                       Capabilities(pdev)) != 0)
    return -1;
  job.pageSetup = JobPageSetup{};
  job.state = JobState{};
  job.state.flags = 0;
  job.state.pageStore = 0;
  job.printer = printer;
  int result = 0;
  // The first capability selects table 1 and wins over the second, which selects table 0. With
  // neither, table 1 is used.
  if (JobHasDeviceCapability(pdev, kJobCapFontTable15) != 0)
    FontTableSelect(1);
  else
    FontTableSelect(JobHasDeviceCapability(pdev, kJobCapFontTable7) != 0 ? 0 : 1);
  if (FaxJob(pdev) && FaxClearBlock(pdev) != 0) result = -1;
  // The job data must be attached before the page block is asked for, because the block is looked
  // up through pdev->jobData.
  if (JobDataAttach(pdev) != 0) result = -1;
  PageOutputParams* block = JobGetPageBlock(pdev->jobData);
  if (block == nullptr) return 0;
  PageBlockInit(pdev, block);
  return result;
}

int JobStart(RmPdev* pdev, const WCHAR* documentName, const WCHAR* outputName, DWORD jobId) {
  if (pdev == nullptr || Failed(pdev)) return -1;
  RmJobObjects& objects = pdev->objects;
  int result = 0;
  // In folder mode 1 the virtual printer is created with a memory size of 0 instead of the size
  // from the driver data.
  const DWORD memory = Item(pdev, kItemFolderMode) == 1 ? 0 : HeaderInt(pdev, kFieldDeviceMemory);
  objects.virtualPrinter = VpCreate(pdev, memory);
  if (objects.virtualPrinter == nullptr) result = -1;
  if (ColorCnvCreate(&objects.colorCnv, &pdev->settings, LibGetResourceModule(), pdev->printer) !=
          0 ||
      objects.colorCnv == nullptr)
    result = -1;
  if (ColorJudCreate(&objects.colorJud) != 0 || objects.colorJud == nullptr) result = -1;
  if (BltCreate(&objects.blt, &objects.imageLinks, &pdev->settings, pdev->deviceBlock,
                LibGetResourceModule()) != 0)
    result = -1;
  if (Settings(pdev).rotationBuffer != 0) objects.rotation = ImgRotCreate();
  gJobStartTick = GetTickCount();
  const DWORD version = Settings(pdev).version;
  // One loaded library serves both slots, so comp[0] and comp[1] may be the same pointer and
  // JobFreeObjects must unload it only once. Without a library the slots stay null and the job
  // still starts.
  if (version >= kJobVersionCompression1 || version >= kJobVersionCompression2) {
    WCHAR* path = PdGetDependentFilePath(pdev->job.printer, kDependentCompression);
    CompInterface* compression = path != nullptr ? CompLoadLibrary(path) : nullptr;
    if (path != nullptr) PSMEM_FREE(path);
    if (version >= kJobVersionCompression1) objects.comp[0] = compression;
    if (version >= kJobVersionCompression2) objects.comp[1] = compression;
  }
  // An assignment rather than an OR, so page bits left from earlier are dropped. It is made even
  // after a failed creation, since JobFail works only on a started job.
  State(pdev).flags = kJobStarted;
  State(pdev).pageStore = 0;
  JobDocumentNames& names = pdev->job.names;
  CopyName(names.documentName, kJobDocumentNameChars, documentName);
  names.spoolName[0] = 0;
  if (pdev->job.printer != nullptr) {
    DWORD needed = 0;
    GetJobW(pdev->job.printer, jobId, 1, nullptr, 0, &needed);
    // A reply smaller than the fixed structure cannot hold the document pointer, so the spool name
    // then stays empty.
    if (needed >= sizeof(JOB_INFO_1W)) {
      std::unique_ptr<BYTE[]> info(new (std::nothrow) BYTE[needed]);
      if (info != nullptr && GetJobW(pdev->job.printer, jobId, 1, info.get(), needed, &needed))
        CopyName(names.spoolName, kJobSpoolNameChars,
                 reinterpret_cast<const JOB_INFO_1W*>(info.get())->pDocument);
    }
  }
  CopyName(names.outputName, kJobOutputNameChars, outputName);
  JobFaxArea& fax = pdev->job.fax;
  if (FaxJob(pdev)) {
    fax.sendOnly = ComReadItem(pdev, kItemFaxSendOnly) == 1 ? 1 : 0;
    fax.cover = ComReadItem(pdev, kItemFaxCover) == 1 ? 1 : 0;
    // Without a cover the form mode is 0. With one, a form item that is not 0 gives 2, for which
    // JobFaxCoverPass puts the form by name, and 0 gives 1, which puts it from a file.
    fax.coverFormMode = fax.cover == 0 ? 0 : ComReadItem(pdev, kItemFaxCoverForm) != 0 ? 2 : 1;
    fax.destinations = static_cast<WORD>(ComReadItem(pdev, kItemFaxDestinations));
    // Every condition has to hold: three destinations with a cover make a broadcast, but a single
    // destination, no cover, a send-only job or the off item each prevent it.
    fax.broadcast = ComReadItem(pdev, kItemFaxBroadcastOff) == 0 && fax.destinations >= 2 &&
                            fax.cover != 0 && fax.sendOnly == 0
                        ? 1
                        : 0;
  }
  FaxClearBlock(pdev);
  WCHAR file[MAX_PATH] = {};
  // The second item's file wins; the first is read only when the second gives no text. JobEndDoc
  // later deletes only the file named by the second item.
  if (ComReadItemText(pdev, kItemNonDevFile2, file, MAX_PATH) == 0 || file[0] == 0)
    ComReadItemText(pdev, kItemNonDevFile1, file, MAX_PATH);
  if (file[0] != 0) {
    // The settings of the file replace the job's non-device settings only
    // when they were read whole; a fax job keeps the fax block it carries.
    // A failed read leaves the job as it is.
    void* faxBlock = nullptr;
    auto block = std::make_unique<NonDeviceBlock>();
    if (NonDevReadBlock(pdev->job.printer, file, 3, FaxJob(pdev) ? &faxBlock : nullptr,
                        block.get()) == 1) {
      pdev->settings.nonDevice = *block;
      // From here on the fax block belongs to the job. After a failed read nobody keeps it, so the
      // branch below frees it at once.
      fax.faxBlock = faxBlock;
    } else if (faxBlock != nullptr) {
      PSMEM_FREE(faxBlock);
    }
  }
  // The output is opened only when the checked creations above succeeded. On -1 the job still
  // counts as started and keeps its objects until JobFail, JobEndDoc or JobEnd frees them.
  if (result == 0) result = JobOutputOpen(pdev, pdev->job.printer) == 0 ? 0 : -1;
  return result;
}

int JobFreeObjects(RmPdev* pdev) {
  if (pdev == nullptr) return -1;
  RmJobObjects& objects = pdev->objects;
  // A failed release does not stop the ones after it. The handles kept here are cleared once
  // released, because JobEnd calls this again after JobEndDoc or JobFail has already done so.
  int result = 0;
  if (ColorCnvDestroy(&objects.colorCnv) != 0) result = -1;
  if (ColorJudDestroy(&objects.colorJud) != 0) result = -1;
  if (objects.blt != nullptr || objects.imageLinks != nullptr) {
    if (BltDestroy(&objects.blt, &objects.imageLinks) != 0) result = -1;
  }
  if (objects.monJob.client != 0) {
    if (MonReleaseJob(reinterpret_cast<HANDLE>(objects.monJob.client)) != 1) result = -1;
    objects.monJob.client = 0;
  }
  if (objects.rotation != nullptr && ImgRotDestroy(objects.rotation) != 0) result = -1;
  objects.rotation = nullptr;
  if (objects.virtualPrinter != nullptr && VpDestroy(objects.virtualPrinter) == -1) result = -1;
  objects.virtualPrinter = nullptr;
  CompInterface* first = objects.comp[0];
  CompInterface* second = objects.comp[1];
  if (first != nullptr) CompUnloadLibrary(first);
  if (second != nullptr && second != first) CompUnloadLibrary(second);
  objects.comp[0] = objects.comp[1] = nullptr;
  if (FaxJob(pdev)) {
    FaxFreeBlock(pdev);
    return 0;
  }
  return result;
}

int JobFail(RmPdev* pdev) {
  if (pdev == nullptr || Failed(pdev) || !Started(pdev)) return -1;
  // Set before anything is torn down, so that a second call stops at the guard above. The bit
  // stays until JobEnd or JobInit clears the flags.
  State(pdev).flags |= kJobFailed;
  JobOutputClose(pdev, FALSE);
  const int result = JobFreeObjects(pdev);
  State(pdev).flags &= ~(kJobStarted | kJobPageOutputBegun);
  return result;
}

int JobEnd(RmPdev* pdev) {
  if (pdev == nullptr) return 0;
  // The handle came from the caller of JobInit and is only forgotten here, not closed.
  pdev->job.printer = nullptr;
  // This also clears the failed bit, which otherwise would make the next JobStart refuse.
  State(pdev).flags = 0;
  State(pdev).pageStore = 0;
  JobDataDetach(pdev);
  JobFreeObjects(pdev);
  // The job information the private escape stored lives as long as the job.
  EscJobInfoFree(pdev);
  return 0;
}

// ------------------------------------------------------------ page output

int JobWriteHeader(RmPdev* pdev) {
  const ULONG_PTR paper = Item(pdev, kItemPaperSize);
  SetItem(pdev, kItemCurrentPaper, paper);
  // With a second output, or outside PJL mode, no header is written and the job is not registered
  // with the monitor.
  if (ComGetSecondOutput(pdev) == 0 && ComIsPjlMode(pdev) != 0) {
    WCHAR jobName[kMonitorJobNameChars] = {};
    const int registered = MonJobStart(pdev, jobName);
    // Ends the name even if all 65 elements were filled. When registration did not answer 0, the
    // header is written without a name.
    jobName[kMonitorJobNameChars - 1] = 0;
    PjlWriteHeader(pdev, registered == 0 ? jobName : nullptr);
  }
  return 0;
}

int JobStartLogicalPage(RmPdev* pdev) {
  if (pdev == nullptr || Failed(pdev) || !Started(pdev) || Recording(pdev)) return -1;
  // Set before the set-up because the cover pass below relies on it: JobApplyPageTransform does
  // nothing while this bit is missing. It also keeps JobStartPhysicalPage from beginning the
  // output a second time.
  State(pdev).flags |= kJobPageOutputBegun;
  int result = PageSetup(pdev);
  if (result != 0) {
    JobFail(pdev);
    return -1;
  }
  if (ResetVirtualPrinter(pdev) != 0) result = -1;
  JobSettings& job = Settings(pdev);
  // Folder and broadcast jobs only hold their pages for now, and their output is made in
  // JobEndDoc. storePages has to be set after PageSetup, which rebuilds the settings and would
  // overwrite it.
  if (job.outputToFolder != 0) {
    job.storePages = 1;
  } else if (pdev->job.fax.broadcast != 0) {
    // The paper is kept per thread, so the cover pass that reads it has to run on this same
    // thread.
    if (JobGetPaperGeometry(pdev, &job, &tBroadcastPaper) != 0) result = -1;
    job.storePages = 1;
  } else {
    // The output target is settled first, then the header is written, and only then the fax cover,
    // so that the cover's page data follows the header.
    if (ComIsPrintToFile(pdev) != 0) JobChooseOutputFile(pdev);
    OutModeInit(pdev);
    JobWriteHeader(pdev);
    if (FaxJob(pdev) && pdev->job.fax.cover != 0 && FirstCoverPass(pdev) != 0) result = -1;
  }
  if (result != 0) JobFail(pdev);
  return result;
}

int JobFaxCoverPass(RmPdev* pdev, const FaxDestinationRecord* destination) {
  if (pdev == nullptr) return -1;
  int result = 0;
  JobPageSetup& setup = pdev->job.pageSetup;
  JobPaperGeometry cover{};
  if (FaxGetCoverPaper(pdev, &cover) != 0) result = -1;
  // Set by hand, because the cover does not pass through JobSetupPhysicalPage and its transforms
  // need an open physical page.
  State(pdev).flags |= kJobPhysicalPageOpen;
  // The page start names the document's paper as a rule, the paper kept at output begin for a
  // broadcast, and the cover's own paper for a send-only job.
  JobPaperGeometry paper = setup.paper;
  if (pdev->job.fax.broadcast != 0)
    paper = tBroadcastPaper;
  else if (pdev->job.fax.sendOnly != 0)
    paper = cover;
  {
    // The cover's source code is 0 whatever the driver data gives.
    BYTE kind = 0;
    float size[2] = {0, 0};
    if (JobGetPaperSizeMm(pdev, &paper, &kind, size) != 0 ||
        JobPageStart(pdev, 1, 0, kind, size[0], size[1]) != 0)
      result = -1;
  }
  State(pdev).flags |= kJobPageDrawingOpen;
  JobTraceStep(pdev, "StartPage");
  if (pdev->job.fax.coverFormMode == 2 && JobPutCoverFormName(pdev) != 0) result = -1;
  // The whole set-up is saved, since the cover's paper and resolution may last only for this pass;
  // the document's pages go on with the restored copy.
  const JobPageSetup saved = setup;
  setup.logicalPage = cover;
  setup.paper = cover;
  // A form from a file is placed at 600 by 600. The transform is then applied again with the job's
  // own resolution, at which the cover text is placed.
  setup.resolutionX = setup.resolutionY = 600;
  if (JobApplyPageTransform(pdev) != 0) result = -1;
  if (pdev->job.fax.coverFormMode == 1 && JobPutCoverFormFile(pdev) != 0) result = -1;
  setup.resolutionX = saved.resolutionX;
  setup.resolutionY = saved.resolutionY;
  if (JobApplyPageTransform(pdev) != 0) result = -1;
  // A null destination makes the pass fail, but the page is still ended below, so the page start
  // already written gets its end.
  if (destination == nullptr || JobPutCoverText(pdev, destination) != 0) result = -1;
  JobTraceStep(pdev, "EndPage of Logical");
  State(pdev).flags &= ~(kJobCarriedOver | kJobPageDrawingOpen);
  if (JobPageEndLogical(pdev) != 0) result = -1;
  if (JobPageEndPhysical(pdev) != 0) result = -1;
  JobTraceStep(pdev, "EndPage of Physical");
  setup = saved;
  State(pdev).flags &= ~kJobPhysicalPageOpen;
  if (result != 0) JobFail(pdev);
  return result;
}

int JobApplyPageTransform(RmPdev* pdev) {
  if (pdev == nullptr) return -1;
  // Without an open physical page there is nothing to transform, and that counts as success.
  if (!Has(pdev, kPhysicalOpen)) return 0;
  LayoutTransform t{{1, 0, 0, 1, 0, 0}};
  const LONG store = State(pdev).pageStore;
  const bool recordsTransforms =
      (store & kJobStoreRecording) == kJobStoreRecording && (store & 0x20) != 0;
  // While the store records with bit 0x20 set, the identity is sent; in every other case the
  // page's own transform replaces it.
  if (!recordsTransforms && JobGetPageTransform(pdev, &t) != 0) return -1;
  return JobSetPageTransform(pdev, &t);
}

int JobSetupPhysicalPage(RmPdev* pdev) {
  if (pdev == nullptr || (State(pdev).flags & (kJobPhysicalPageOpen | kJobPageDrawingOpen)) != 0)
    return -1;
  State(pdev).flags |= kJobPhysicalPageOpen;
  int result = 0;
  const EscJobSetting& esc = pdev->escJobSetting;
  // An escape overrides the job's colour only in mode 1 and once it has set a colour; otherwise
  // the colour mode itself becomes the page colour.
  if (esc.mode == 1 && esc.subMode != kEscNoColour) {
    // The colour an extended escape asked for; only 0 to 3 are colours.
    const LONG colour = static_cast<LONG>(esc.subMode);
    if (colour < 0 || colour > 3)
      result = -1;
    else
      State(pdev).pageColour = colour;
  } else {
    State(pdev).pageColour = Settings(pdev).colourMode;
  }
  VirtualPrinter* vp = pdev->objects.virtualPrinter;
  if (Item(pdev, kItemResetPerPage) == 1) {
    const JobSettings& job = Settings(pdev);
    VpResetGraphicsState(vp);
    VpSetPageMode(vp, 1, job.poster != 0 || job.booklet != 0 || job.reverseOrder != 0 ? 1 : 0);
  }
  // The virtual printer's page is ended on every physical page, also when its graphics state is
  // not reset.
  if (VpEndPage(vp) == -1) result = -1;
  if (Counters(pdev).logicalPagesOnSide == 0) {
    bool changed = false;
    if (PaperChange(pdev, &changed) != 0) result = -1;
    // New paper cannot go on the back of a sheet already begun, so the back is skipped first. This
    // must come before OpenRecording, because the skip raises the physical page index under which
    // the side is recorded.
    if (changed && Counters(pdev).side != 0) {
      if (JobSkipBackFace(pdev, JobNeedsBackFace(pdev, 0)) != 0) result = -1;
    }
  }
  if (OpenRecording(pdev) != 0) result = -1;
  BYTE colourClass = 1;
  if (PageColourClass(pdev, &colourClass) != 0) {
    result = -1;
  } else if (WritePageStart(pdev, colourClass, State(pdev).paperSource,
                            pdev->job.pageSetup.paper) != 0) {
    result = -1;
  }
  return result;
}

int JobStartPhysicalPage(RmPdev* pdev) {
  if (pdev == nullptr || Failed(pdev) || !Started(pdev) ||
      (State(pdev).flags & kJobPageDrawingOpen) != 0)
    return -1;
  if ((State(pdev).flags & kJobPageOutputBegun) == 0) {
    // The return value is not needed: failures past the entry checks go through JobFail, so the
    // failed flag is read instead.
    JobStartLogicalPage(pdev);
    if (Failed(pdev)) return -1;
  }
  // A send-only fax accepts its document pages but opens none of them; beginning the output above
  // was enough to send the cover.
  if (pdev->job.fax.sendOnly != 0) return 0;
  int result = 0;
  if ((State(pdev).flags & kJobCarriedOver) != 0) {
    JobPageSetup& setup = pdev->job.pageSetup;
    INT special = 0;
    if (JobGetPageGeometry(pdev, &Settings(pdev), &setup.logicalPage, &setup.orientation,
                           &special) != 0)
      result = -1;
    // The paper is read again only for a special page, as PaperChange leaves the paper alone in
    // that case and takes over ordinary page sizes itself.
    if (special != 0 && Settings(pdev).fitToDocumentPaper != 0 &&
        JobGetPaperGeometry(pdev, &Settings(pdev), &setup.paper) != 0)
      result = -1;
  }
  // With two logical pages per side, the second finds the physical page still open and skips the
  // set-up; only its drawing is opened below.
  if ((State(pdev).flags & kJobPhysicalPageOpen) == 0 && JobSetupPhysicalPage(pdev) != 0)
    result = -1;
  if ((State(pdev).flags & kJobPageDrawingOpen) == 0) {
    State(pdev).flags |= kJobPageDrawingOpen;
    JobTraceStep(pdev, "StartPage");
    if (JobApplyPageTransform(pdev) != 0) result = -1;
    if (Settings(pdev).rotationBuffer != 0)
      State(pdev).sheetTurn = static_cast<DWORD>(JobGetSheetTurn(pdev));
  } else {
    result = -1;
  }
  if (result != 0) JobFail(pdev);
  return result;
}

int JobIsHeaderDrawing(const RmPdev* pdev) {
  if (pdev == nullptr) return 0;
  const JobSettings& job = pdev->job.settings;
  // The flag alone is not enough, because JobSetDrawingState sets it even when it reports that the
  // job has no overlay.
  return pdev->job.state.headerDrawing != 0 && (job.overlayPerSheet != 0 || job.overlayPerPage != 0)
             ? 1
             : 0;
}

int JobIsBackFace(const RmPdev* pdev) {
  return pdev != nullptr && pdev->job.state.counters.side == 1 ? 1 : 0;
}

int JobSetDrawingState(RmPdev* pdev, int headerOn, int annotationOn) {
  if (pdev == nullptr || !Has(pdev, kPhysicalOpen)) return -1;
  JobState& state = State(pdev);
  int result = 0;
  if (headerOn != 0) {
    // The overlay settings are tested only on the change from off to on; a repeated call with the
    // header already on answers 0.
    if (state.headerDrawing == 0) {
      state.headerDrawing = 1;
      const JobSettings& job = Settings(pdev);
      if (job.overlayPerSheet == 0 && job.overlayPerPage == 0) result = -1;
    }
  } else {
    state.headerDrawing = 0;
  }
  state.annotationDrawing = annotationOn != 0 ? 1 : 0;
  // A stamp position holds for the drawing it was sent for.
  state.stampPlaced = 0;
  state.stampShift = POINTL{0, 0};
  return result;
}

int JobEnsurePage(RmPdev* pdev) {
  if (pdev == nullptr || Failed(pdev) || !Started(pdev)) return -1;
  // Header drawing belongs to an overlay, so it opens no page and finishes no recorded one.
  if (JobIsHeaderDrawing(pdev) != 0) return 0;
  if ((State(pdev).flags & kJobPageDrawingOpen) == 0) {
    const int opened = JobStartPhysicalPage(pdev);
    if (opened != 0) return opened;
  }
  // Reached for each drawing, also when the page was already open, so its result counts on every
  // call and not just on the first.
  return JobFinishRecordedPage(pdev);
}

int JobEndLogicalPage(RmPdev* pdev) {
  // A page on which nothing was drawn has no drawing open yet. It is opened here so that it still
  // comes out as a blank page and is counted. The callers have already ruled out a null pdev.
  if ((State(pdev).flags & kJobPageDrawingOpen) == 0 && JobEnsurePage(pdev) != 0) return -1;
  JobTraceStep(pdev, "EndPage of Logical");
  // The drawing bit must be cleared before JobEndPhysicalPage is called, which refuses to run
  // while it is set.
  State(pdev).flags &= ~(kJobCarriedOver | kJobPageDrawingOpen);
  JobPageCounters& c = Counters(pdev);
  ++c.logicalPagesOnSide;
  ++c.logicalPages;
  const WORD perSide = Settings(pdev).pagesPerSide != 0 ? Settings(pdev).pagesPerSide : 1;
  // With four pages per side the first three calls return 0 and leave the side open, and the
  // fourth ends it. Zero pages per side counts as one.
  if (c.logicalPagesOnSide >= perSide) return JobEndPhysicalPage(pdev);
  return 0;
}

int JobEndPage(RmPdev* pdev) {
  if (pdev == nullptr || Failed(pdev)) return -1;
  if (pdev->job.fax.sendOnly != 0) {
    // If nothing was drawn, the output has not begun yet; beginning it here still sends the cover
    // of a send-only fax.
    if (Counters(pdev).logicalPages == 0 && (State(pdev).flags & kJobPageOutputBegun) == 0)
      JobStartLogicalPage(pdev);
    return Failed(pdev) ? -1 : 0;
  }
  if (JobEndLogicalPage(pdev) != 0) {
    JobFail(pdev);
    return -1;
  }
  return 0;
}

int JobEndBookletSheet(RmPdev* pdev) {
  const JobSettings& job = Settings(pdev);
  if (!Recording(pdev) || job.booklet == 0 || job.pagesPerSide != 1 || job.poster != 0 ||
      StoresPages(pdev))
    return -1;
  int result = EndRecord(pdev);
  // Sections of no sheets count as no sections.
  if (job.bookletSections != 0 && job.sheetsPerSection != 0) {
    const JobPageCounters& c = Counters(pdev);
    // The last index counts the first page too: first page 0 with 8 stored pages gives 7. With no
    // stored pages it would lie before the first, so the count is tested before it is used.
    const WORD last = static_cast<WORD>(c.firstStoredPage + c.storedPageCount - 1);
    if (c.storedPageCount != 0 &&
        BookletSectionState(c.firstStoredPage, last, job.sheetsPerSection) == 1) {
      // A section reported with 1 is printed at once and its store closed, so the next page opens
      // a new store that starts at its own index. Pages of an unfinished section stay for
      // JobEndDoc.
      if (JobReplayBooklet(pdev) != 0) result = -1;
      if (JobStoreClose(pdev) != 0) result = -1;
    }
  }
  return result;
}

int JobEndPhysicalPage(RmPdev* pdev) {
  if (pdev == nullptr || (State(pdev).flags & kJobPageDrawingOpen) != 0) return -1;
  int result = 0;
  // A folder job writes no logical page end here, as its output is opened only in JobEndDoc.
  if (Settings(pdev).outputToFolder == 0 && JobPageEndLogical(pdev) != 0) result = -1;
  if (JobPageEndPhysical(pdev) != 0) result = -1;
  JobTraceStep(pdev, "EndPage of Physical");
  if ((State(pdev).pageStore & 0x1) != 0) {
    const JobSettings& job = Settings(pdev);
    // The order follows what happens to the recording: held pages stay for the end of the job, a
    // booklet may finish a section, a poster is replayed and closed at once, and a colour mode 0
    // page is replayed straight away.
    if (StoresPages(pdev)) {
      if (EndRecord(pdev) != 0) result = -1;
    } else if (job.booklet != 0) {
      if (JobEndBookletSheet(pdev) != 0) result = -1;
    } else if (job.poster != 0) {
      if (EndRecord(pdev) != 0) result = -1;
      if (JobReplayPoster(pdev, Counters(pdev).physicalPageIndex) != 0) result = -1;
      if (JobStoreClose(pdev) != 0) result = -1;
    } else if (job.colourMode == 0) {
      if (JobReplayFirstStored(pdev) != 0) result = -1;
    } else {
      return -1;
    }
  }
  // This must come after recording and replay, which still use the index of the side just ended.
  AdvanceSide(pdev);
  State(pdev).flags &= ~kJobPhysicalPageOpen;
  return result;
}

// ------------------------------------------------------------- back faces

int JobNeedsBackFace(RmPdev* pdev, int atJobEnd) {
  if (pdev == nullptr) return 0;
  const JobSettings& job = Settings(pdev);
  // Only a two-sided sheet whose front is done and whose back is still empty can need a blank
  // back, and a booklet places its own sides.
  if (job.sidesPerSheet != 2 || Counters(pdev).side != 1 || job.booklet != 0) return 0;
  if (DddKindAllowsOutput(pdev, &pdev->job.pageSetup.paper, State(pdev).paperSource) == 0) return 0;
  if (job.reverseOrder != 0) return 1;
  // In normal order a blank back is needed only after the last page, when the driver makes the
  // copies and the device version is below the limit.
  if (atJobEnd != 0 && job.driverCopies != 0 && job.version < kJobVersionLateCopies) return 1;
  return 0;
}

int JobSkipBackFace(RmPdev* pdev, int emit) {
  if (pdev == nullptr) return -1;
  if (Counters(pdev).side == 0) return 0;
  int result = 0;
  if (StoresPages(pdev)) {
    if (!StoreOpen(pdev)) return -1;
    // In a held job the skipped back gets a record of its own, even when no blank side is emitted,
    // because AdvanceSide raises the page index for it and the stored run must stay unbroken.
    if (BeginPage(pdev, kJobKindsHeld) != 0) result = -1;
  }
  if (Settings(pdev).reverseOrder != 0 || emit != 0) {
    if (JobEmitBlankSide(pdev, State(pdev).paperSource) != 0) result = -1;
  }
  JobTraceStep(pdev, "skip backface of duplex");
  if (StoresPages(pdev) && EndRecord(pdev) != 0) result = -1;
  AdvanceSide(pdev);
  return result;
}

int JobEmitBlankSide(RmPdev* pdev, int source) {
  if (pdev == nullptr) return -1;
  int result = 0;
  const BYTE colourClass = Settings(pdev).colourMode != 0 ? 3 : 1;
  // Before the output has begun no page start is written. The call fails, but the page ends below
  // are still sent.
  if ((State(pdev).flags & kJobPageOutputBegun) == 0) {
    result = -1;
  } else {
    // A side on no source in particular carries code 0.
    BYTE code = 0;
    if (source >= 0 && JobGetSourceCode(pdev, static_cast<WORD>(source), &code) != 0) result = -1;
    BYTE kind = 0;
    float size[2] = {0, 0};
    if (JobGetPaperSizeMm(pdev, &pdev->job.pageSetup.paper, &kind, size) != 0) result = -1;
    if (JobPageStart(pdev, colourClass, code, kind, size[0], size[1]) != 0) result = -1;
  }
  const LayoutTransform identity{{1, 0, 0, 1, 0, 0}};
  // The open bit is lent to the transform call and then put back as it was. Otherwise a blank side
  // sent between pages would leave the job looking as if a physical page were open.
  const LONG kept = State(pdev).flags & kJobPhysicalPageOpen;
  State(pdev).flags |= kJobPhysicalPageOpen;
  if (JobSetPageTransform(pdev, &identity) != 0) result = -1;
  State(pdev).flags = (State(pdev).flags & ~kJobPhysicalPageOpen) | kept;
  // Device versions below the limit get a logical page end as well; later ones only get the
  // physical end.
  if (Settings(pdev).version < kJobVersionNoLogicalEnd && JobPageEndLogical(pdev) != 0) result = -1;
  if (JobPageEndPhysical(pdev) != 0) result = -1;
  return result;
}

// ----------------------------------------------------------------- job end

int JobEndDoc(RmPdev* pdev) {
  if (pdev == nullptr || Failed(pdev) || !Started(pdev)) return -1;
  int result = 0;
  if ((State(pdev).flags & kJobPageDrawingOpen) != 0) {
    JobTraceStep(pdev, "EndJob without EndPage");
    JobEndLogicalPage(pdev);
    // The results of these late page ends are not used; a bit that is still set shows that the
    // page could not be closed.
    if ((State(pdev).flags & kJobPageDrawingOpen) != 0) return -1;
  }
  // Three pages at four per side leave the side open, so it is ended here with the places it has
  // filled.
  if ((State(pdev).flags & kJobPhysicalPageOpen) != 0) {
    JobEndPhysicalPage(pdev);
    JobTraceStep(pdev, "EndJob with left Nup");
    if ((State(pdev).flags & kJobPhysicalPageOpen) != 0) return -1;
  }
  // This has to come before the replay, so that in a held job the blank back is in the store with
  // the other sides.
  if (JobNeedsBackFace(pdev, 1) != 0) JobSkipBackFace(pdev, 1);
  if (Counters(pdev).logicalPages != 0) {
    // Lost pages make the job end fail; a failed delete of the settings file
    // only keeps the document monitor from running.
    int replay = 0;
    // An open store here means pages not printed yet: held ones or the rest of a booklet. Each
    // step is ORed into replay, so one failure sticks while the later steps still run.
    if (StoreOpen(pdev)) {
      const JobSettings& job = Settings(pdev);
      // A folder job made no output so far, so its file is opened, given the header and the
      // replayed pages, and closed again here.
      if (job.outputToFolder != 0) {
        replay |= EndRecord(pdev);
        replay |= JobOpenFolderOutput(pdev);
        JobWriteHeader(pdev);
        replay |= JobReplaySide(pdev, 0, kJobReplayPageStart, nullptr, kJobNoOverride,
                                job.colourMode, kJobNoOverride);
        replay |= JobOutputFileClose(pdev);
      } else if (pdev->job.fax.broadcast != 0) {
        replay |= JobReplayFaxBroadcast(pdev);
      } else if (StoresPages(pdev)) {
        replay |= JobReplayCopies(pdev);
      } else if (job.booklet != 0) {
        replay |= JobReplayBooklet(pdev);
      } else {
        return -1;
      }
      // Tested again because a replay may already have closed the store itself.
      if (StoreOpen(pdev) && JobStoreClose(pdev) != 0) replay = -1;
    }
    bool monitor = replay == 0;
    if (FaxJob(pdev)) {
      // Only a job file of the driver's own folders is ever deleted.
      WCHAR file[MAX_PATH] = {};
      if (ComReadItemText(pdev, kItemNonDevFile2, file, MAX_PATH) != 0 && file[0] != 0 &&
          (!NonDevIsJobFile(file) || !DrvIoDeleteFile(file)))
        monitor = false;
    }
    // The output is closed as failed when pages were lost, and a failed close in turn makes the
    // job end fail.
    if (JobOutputClose(pdev, replay == 0 ? TRUE : FALSE) != 0) {
      monitor = false;
      replay = -1;
    }
    // The monitor has to be told before JobFreeObjects runs, as that releases the monitor's client
    // handle.
    if (monitor) MonJobEnd(pdev);
    if (replay != 0) result = -1;
  } else {
    // A job without pages closes its output as successful, with no replay and no monitor call.
    JobOutputClose(pdev, TRUE);
  }
  JobFreeObjects(pdev);
  EscJobSettingRestore(&pdev->settings, &pdev->escJobSetting);
  // With the started bit cleared, a second call returns -1 at the top instead of closing the
  // output again.
  State(pdev).flags &= ~(kJobStarted | kJobPageOutputBegun);
  return result;
}
