/*
 * Carries a PDEV from enabling to disabling. Enabling builds the RmPdev in a heap of its own, then
 * takes the fax library, driver data, fonts, settings and the GDI records in that order, and
 * counts the PDEV only when nothing can fail any more. The ddiState flags steer the later calls: a
 * reset during a started document moves the job to the new PDEV and marks the old one handed over,
 * and disabling ends a job only on a PDEV without that mark.
 */
#include "driver/render/PdevEnable.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "driver/common/ComServices.h"
#include "driver/common/ComSettings.h"
#include "driver/common/JobServices.h"
#include "driver/common/RenderServices.h"
#include "driver/job/Cddd.h"
#include "driver/job/DAccess.h"
#include "driver/job/Fax.h"
#include "driver/job/Lib.h"
#include "driver/job/Regdat.h"
#include "driver/render/Band.h"
#include "driver/render/DeviceFont.h"
#include "driver/render/PageGeometry.h"
#include "driver/render/Pdev.h"
#include "driver/render/SettingValues.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/defaults/DmSettings.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/printer/DmLib.h"
#include "driver/settings/reconcile/DdmReconcile.h"
#include "driver/settings/store/Pd.h"
#include "driver/settings/store/Regdat.h"
#include "platform/gdi/eng_palette.h"
#include "platform/gdi/eng_surface.h"
#include "platform/system/heap.h"

namespace {

constexpr WORD kItemCopies = 12;
constexpr WORD kItemDefaultSource = 13;
constexpr WORD kItemSourceCopy = 265;
constexpr WORD kItemSecondOutput = 477;
constexpr WORD kItemCarried = 479;
constexpr WORD kMergeMode = 2;
constexpr DWORD kMarginTailBytes = sizeof(PaperMarginTail);

// The PDEV count, changed by enabling and disabling on any thread.
std::atomic<int>& Count() {
  // A function-local static is initialised on first use and under the language's own lock, so the
  // first callers may arrive on several threads.
  static std::atomic<int> count{0};
  return count;
}

// The driver lock: held while a PDEV opens the driver data file, so that
// the PDEVs of several device contexts do not open it at once.
std::mutex& DriverLock() {
  static std::mutex lock;
  return lock;
}

// The cast through SHORT restores the sign: an item word of 0xFFFF comes back as -1, not 65535. An
// item that cannot be read gives 0.
LONG Item(RmPdev* pdev, WORD id) { return static_cast<SHORT>(PdevGetItemWord(pdev, id)); }

// Releases everything of a PDEV that failed to enable.
void FailEnable(RmPdev* pdev, bool faxTaken) {
  // This destroys the heap in which pdev itself lies, so nothing may touch pdev afterwards.
  PdevFreeResources(pdev);
  if (faxTaken) FaxFreeHelperLibrary();
}

// Opens the printer's driver data file into the PDEV's two descriptors,
// under the driver lock.
bool OpenDriverData(RmPdev* pdev) {
  std::lock_guard<std::mutex> hold(DriverLock());
  // Both descriptors come from the PDEV's heap, so the early returns below free nothing: the
  // caller's FailEnable does. They are zero-filled because PdevFreeResources hands both to
  // DAccessCloseFiles even when the open was never reached or failed.
  pdev->modelFile = static_cast<DddFile*>(HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, sizeof(DddFile)));
  pdev->commonFile =
      static_cast<DddFile*>(HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, sizeof(DddFile)));
  if (pdev->modelFile == nullptr || pdev->commonFile == nullptr) return false;
  WCHAR* path = CdddGetDataFileName(pdev->printer);
  if (path == nullptr) return false;
  const int opened = DAccessOpenFiles(path, pdev->modelFile, pdev->commonFile);
  // The path is a PsMem allocation outside the PDEV's heap, so destroying that heap would not
  // release it.
  PSMEM_FREE(path);
  return opened == 0;
}

}  // namespace

int PdevGetCount() { return Count().load(); }

bool PdevTakePaperMarginTail(DEVMODEW* devmode, PaperMarginTail* tail) {
  if (devmode == nullptr || tail == nullptr) return false;
  // The length of the driver part alone. The test below wants exactly this plus the tail, so a
  // devmode whose tail has been taken fails it on a second call.
  const DWORD privateSize = DmGetSettingsSize(1) - sizeof(DEVMODEW);
  // The size is tested first: item 387 lies in the driver part, which a
  // shorter devmode does not have.
  if (devmode->dmSize != sizeof(DEVMODEW) ||
      devmode->dmDriverExtra != privateSize + kMarginTailBytes)
    return false;
  if (ItemGetIntIfAvailable(devmode, nullptr, kItemMarginTail, kItemTypeU16) != 1) return false;
  std::memcpy(tail, reinterpret_cast<const BYTE*>(devmode) + DmGetSettingsSize(1),
              kMarginTailBytes);
  // The tail's bytes stay in the caller's buffer; only the length shrinks, so that later steps see
  // a devmode ending with its driver part.
  devmode->dmDriverExtra = static_cast<WORD>(devmode->dmDriverExtra - kMarginTailBytes);
  return true;
}

void PdevFreeResources(RmPdev* pdev) {
  if (pdev == nullptr) return;
  // Copied out first because pdev lies in this heap. The other resources are released before the
  // heap goes, since the pointers to them are stored in the PDEV.
  HANDLE heap = pdev->heap;
  if (pdev->fontSubTable != nullptr) RegdatFree(pdev->fontSubTable);
  pdev->fontSubTable = nullptr;
  if (pdev->deviceBlock != nullptr) HeapFree(heap, 0, pdev->deviceBlock);
  pdev->deviceBlock = nullptr;
  // The files are closed as a pair. If only one descriptor was allocated, OpenDriverData stopped
  // before opening anything, and the heap takes that one along.
  if (pdev->modelFile != nullptr && pdev->commonFile != nullptr)
    DAccessCloseFiles(pdev->modelFile, pdev->commonFile);
  PageGeometryFreeRecord(&pdev->documentGeometry);
  PageGeometryFreeRecord(&pdev->outputGeometry);
  if (heap != nullptr) HeapDestroy(heap);
}

// Layers the settings: the printer's devmode first, then the caller's public fields merged over
// it, then the page geometry, and last the values computed from the finished items. Both driver
// data files must be open. On FALSE only the pairing instance has been freed; the device block and
// the rest are left to the caller's FailEnable.
BOOL PdevSetupSettings(RmPdev* pdev, DEVMODEW* devmode) {
  pdev->signature = kRmPdevSignature;
  pdev->trailingSignature = kRmPdevSignature;
  pdev->ddiState = 0;
  pdev->deviceBlock = static_cast<DeviceSettingsBlock*>(
      HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, sizeof(DeviceSettingsBlock)));
  if (pdev->deviceBlock == nullptr) return FALSE;
  DddInstance* instance = CdddPairDescriptors(pdev->modelFile, pdev->commonFile);
  if (instance == nullptr) return FALSE;
  auto fail = [&] {
    CdddFreeInstance(instance);
    return FALSE;
  };
  DWORD size = sizeof(DriverDevmode);
  int converted = 0;
  PRINTER_INFO_2W* info =
      MakeEnvGetPrinterDevmode(pdev->printer, instance, &pdev->settings.devmode, &size, &converted);
  if (info == nullptr) return fail();
  // The returned record only tells success here; the devmode itself was written straight into the
  // PDEV's settings.
  PSMEM_FREE(info);
  if (PdBuildDeviceBlock(pdev->printer, pdev->deviceBlock, instance) == 0) return fail();
  if (devmode != nullptr && DdmMergePublicFields(instance, &pdev->settings, devmode,
                                                 pdev->deviceBlock, pdev->printer, kMergeMode) == 0)
    return fail();
  if (!PageGeometryInit(pdev, devmode)) return fail();
  // A source of 0 leaves item 265 as it stands. The WORD cast keeps a negative source from being
  // sign-extended into the 64-bit value: -1 goes in as 65535.
  if (pdev->settings.devmode.dmPublic.dmDefaultSource != 0)
    PdevSetItemInt(pdev, kItemSourceCopy,
                   static_cast<WORD>(pdev->settings.devmode.dmPublic.dmDefaultSource));
  pdev->copies = Item(pdev, kItemCopies);
  // The table read for the printer comes first; one is built from the driver data only when there
  // is none. Without either, enabling fails.
  pdev->fontSubTable = RegdatReadFontSubTable(pdev->printer);
  if (pdev->fontSubTable == nullptr) pdev->fontSubTable = RegdatBuildFontSubTable(instance);
  if (pdev->fontSubTable == nullptr) return fail();
  // Only the pairing goes. The two descriptors stay open with the PDEV, and modelFile is read
  // again just below.
  CdddFreeInstance(instance);
  // Multiplying before the integer division keeps the fraction: 600 dpi at scale 50 gives 30000 /
  // 100 = 300, while 50 / 100 taken first would give 0.
  pdev->logicalResolution = Item(pdev, kItemResolution) * Item(pdev, kItemScale) / 100;
  pdev->job.fax.faxMode = DAccessGetHeader23Mode(pdev->modelFile) == 2 ? 1 : 0;
  return TRUE;
}

DHPDEV DrvEnablePDEVImpl(DEVMODEW* devmode, LPWSTR, ULONG patternCount, HSURF* patternSurfaces,
                         ULONG gdiInfoSize, ULONG* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo,
                         HDEV engineDevice, LPWSTR, HANDLE printer) {
  if (devmode == nullptr || gdiInfo == nullptr || devInfo == nullptr || engineDevice == nullptr ||
      printer == nullptr)
    return nullptr;
  if (Count().load() == 0) PsMemInitLeakReport(printer);
  PaperMarginTail tail{};
  // Has to come before the settings merge, which then gets the devmode without its tail. The copy
  // waits here for GdiInfoFill.
  const bool hasTail = PdevTakePaperMarginTail(devmode, &tail);
  HANDLE heap = HeapCreate(0, kPdevHeapInitialSize, 0);
  if (heap == nullptr) return nullptr;
  void* block = HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(RmPdev));
  if (block == nullptr) {
    HeapDestroy(heap);
    return nullptr;
  }
  // Placement new puts the object into the heap block, and HeapDestroy later drops it without
  // running a destructor. A member added to RmPdev must therefore not rely on its destructor to
  // release anything.
  auto* pdev = new (block) RmPdev{};
  pdev->heap = heap;
  pdev->printer = printer;
  pdev->engineDevice = engineDevice;
  // Up to here only the heap needs undoing. Once the library is loaded, each failure goes through
  // FailEnable, so that the load is matched by one free.
  if (!FaxLoadHelperLibrary(LibGetModuleHandle())) {
    HeapDestroy(heap);
    return nullptr;
  }
  if (!OpenDriverData(pdev)) {
    FailEnable(pdev, true);
    return nullptr;
  }
  DeviceFontsLoad(pdev);  // a PDEV without device fonts still prints
  if (!PdevSetupSettings(pdev, devmode)) {
    FailEnable(pdev, true);
    return nullptr;
  }
  pdev->objects.comp[0] = nullptr;
  pdev->objects.comp[1] = nullptr;
  pdev->objects.rotation = nullptr;
  pdev->job.storedJobInfo = nullptr;
  if (!GdiInfoFill(pdev, devmode, hasTail ? &tail : nullptr, gdiInfoSize, gdiInfo) ||
      !DevInfoFill(pdev, devInfoSize, devInfo)) {
    // The palette is an engine object outside the heap, and PdevFreeResources does not touch it.
    // It may already exist when filling fails.
    if (pdev->palette != nullptr) EngDeletePalette(static_cast<HPALETTE>(pdev->palette));
    FailEnable(pdev, true);
    return nullptr;
  }
  if (patternSurfaces != nullptr)
    for (ULONG i = 0; i < patternCount; ++i) patternSurfaces[i] = nullptr;
  // Counted after the last step that can fail, so that the decrement in DrvDisablePDEVImpl matches
  // exactly one enabling.
  Count().fetch_add(1);
  ItemSetInt(&pdev->settings, pdev->deviceBlock, kItemSecondOutput, kItemTypeI16, 1);
  return reinterpret_cast<DHPDEV>(pdev);
}

void DrvCompletePDEVImpl(DHPDEV dhpdev, HDEV engineDevice) {
  auto* pdev = reinterpret_cast<RmPdev*>(dhpdev);
  if (!PdevIsValid(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return;
  }
  // Replaces the handle stored at enabling; DrvEnableSurfaceImpl passes this one to
  // EngAssociateSurface.
  pdev->engineDevice = engineDevice;
}

namespace {

// The six paper items of the new settings written into the old settings
// that now stand in the new PDEV; false when a write fails.
bool TakeBackPaperItems(RmPdev* pdev, SettingsBuffer* kept) {
  bool ok = true;
  for (WORD id : {kItemOrientation, kItemPaperSize, kItemPaperLength, kItemPaperWidth}) {
    const auto value =
        static_cast<SHORT>(ItemGetInt(kept, pdev->deviceBlock, id, kItemTypeI16) & 0xFFFF);
    // The write stands before "&& ok", so it still runs when an earlier item has failed; one
    // failure does not keep the remaining items from being taken back.
    ok = ItemSetInt(&pdev->settings, pdev->deviceBlock, id, kItemTypeI16,
                    static_cast<int>(value)) == 0 &&
         ok;
  }
  // For this text item the result is an address, not a number. Null counts as a failed item.
  const auto form = reinterpret_cast<const WCHAR*>(
      ItemGetInt(kept, pdev->deviceBlock, kItemFormName, kItemTypeText));
  if (form != nullptr)
    ok = ItemSetInt(&pdev->settings, pdev->deviceBlock, kItemFormName, kItemTypeText, form) == 0 &&
         ok;
  else
    ok = false;
  const auto source =
      static_cast<SHORT>(ItemGetInt(kept, pdev->deviceBlock, kItemDefaultSource, kItemTypeI16));
  ok = ItemSetInt(&pdev->settings, pdev->deviceBlock, kItemDefaultSource, kItemTypeI16,
                  static_cast<int>(source)) == 0 &&
       ok;
  return ok;
}

}  // namespace

BOOL DrvResetPDEVImpl(DHPDEV oldHandle, DHPDEV newHandle) {
  auto* oldPdev = reinterpret_cast<RmPdev*>(oldHandle);
  auto* newPdev = reinterpret_cast<RmPdev*>(newHandle);
  // The open page is ended while the job still belongs to the old PDEV. Only after that are both
  // handles checked.
  if (PdevIsValid(oldPdev) && (oldPdev->ddiState & kDdiDocumentStarted) != 0 &&
      (oldPdev->ddiState & kDdiPageOpen) != 0) {
    JobEndPage(oldPdev);
    oldPdev->ddiState &= ~DWORD{kDdiPageOpen};
  }
  if (!PdevIsValid(oldPdev) || !PdevIsValid(newPdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const bool started = (oldPdev->ddiState & kDdiDocumentStarted) != 0;
  if (started) {
    newPdev->deviceMemory = oldPdev->deviceMemory;
    newPdev->deviceMemoryOn = oldPdev->deviceMemoryOn;
  }
  if (!started) return TRUE;
  // The job, with the job information stored for it, moves to the new PDEV.
  EscJobInfoFree(newPdev);
  // Overwrites the new PDEV's storedJobInfo pointer, which is why its own record is freed first.
  // Clearing the old pointer leaves a single owner, as disabling either PDEV frees what it holds.
  newPdev->job = oldPdev->job;
  oldPdev->job.storedJobInfo = nullptr;
  // Both PDEVs now point at the same job data. The handed-over flag set below keeps the old one
  // from ending that job when it is disabled.
  newPdev->jobData = oldPdev->jobData;
  newPdev->escJobSetting = oldPdev->escJobSetting;
  newPdev->objects = oldPdev->objects;
  oldPdev->objects.imageLinks = nullptr;
  oldPdev->objects.colorCnv = nullptr;
  oldPdev->objects.colorJud = nullptr;
  oldPdev->objects.blt = nullptr;
  oldPdev->objects.rotation = nullptr;
  bool ok = true;
  if (JobIsInPage(newPdev)) {
    // A copy is needed because the next line overwrites these settings, while the paper items must
    // still be read from them.
    auto kept = std::make_unique<SettingsBuffer>(newPdev->settings);
    newPdev->settings = oldPdev->settings;
    ok = TakeBackPaperItems(newPdev, kept.get());
    // This is the running job's setting, copied over above. When it is 0 the running output paper
    // stays: the new record is freed before its pointer is overwritten, and the old pointer is
    // cleared so that the record is freed once.
    if (newPdev->job.settings.fitToDocumentPaper == 0) {
      PageGeometryFreeRecord(&newPdev->outputGeometry);
      newPdev->outputGeometry = oldPdev->outputGeometry;
      oldPdev->outputGeometry.paperRecord = nullptr;
    }
  } else if (oldPdev->job.fax.faxMode != 0) {
    SettingsCopyFaxItems(&newPdev->settings, &oldPdev->settings);
  }
  const ULONG_PTR carried =
      ItemGetInt(&oldPdev->settings, oldPdev->deviceBlock, kItemCarried, kItemTypeI16);
  ItemSetInt(&newPdev->settings, newPdev->deviceBlock, kItemCarried, kItemTypeI16,
             static_cast<int>(static_cast<SHORT>(carried & 0xFFFF)));
  // The page-open flag is not carried over, since the old page was ended at the top.
  newPdev->ddiState |=
      kDdiCarriedOver | (oldPdev->ddiState & (kDdiDocumentStarted | kDdiPagesStarted));
  oldPdev->ddiState |= kDdiHandedOver;
  if (JobMarkReset(newPdev, oldPdev) < 0) ok = false;
  return ok ? TRUE : FALSE;
}

HSURF DrvEnableSurfaceImpl(DHPDEV dhpdev) {
  auto* pdev = reinterpret_cast<RmPdev*>(dhpdev);
  if (!PdevIsValid(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const LONG dpi = Item(pdev, kItemResolution);
  const PageGeometry& g = pdev->documentGeometry;
  const LONG width = UnitsToPixels(g.imageableRight - g.imageableLeft, dpi);
  const LONG height = UnitsToPixels(g.imageableBottom - g.imageableTop, dpi);
  if (width <= 0 || height <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The band height is asked for a width cut down to a multiple of 8, while the surface keeps the
  // full width: 2401 pixels give 2400 here. The surface is only one band high, and marking it as
  // banding makes GDI play the page band by band.
  const DWORD rows =
      BandGetHeight(pdev, static_cast<DWORD>(width) & ~DWORD{7}, static_cast<DWORD>(height));
  HSURF surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev),
                                         SIZEL{width, static_cast<LONG>(rows)}, BMF_24BPP);
  if (surface == nullptr) return nullptr;
  const FLONG hooks = ComIsVectorPaths(pdev) != 0 ? kPdevSurfaceHooksVector : kPdevSurfaceHooks;
  if (!EngAssociateSurface(surface, static_cast<HDEV>(pdev->engineDevice), hooks) ||
      !EngMarkBandingSurface(surface)) {
    EngDeleteSurface(surface);
    return nullptr;
  }
  pdev->surface = surface;
  return surface;
}

void DrvDisableSurfaceImpl(DHPDEV dhpdev) {
  auto* pdev = reinterpret_cast<RmPdev*>(dhpdev);
  if (!PdevIsValid(pdev) || pdev->surface == nullptr) return;
  EngDeleteSurface(static_cast<HSURF>(pdev->surface));
  // Cleared so that a second call returns early instead of deleting the surface twice.
  pdev->surface = nullptr;
}

void DrvDisablePDEVImpl(DHPDEV dhpdev) {
  auto* pdev = reinterpret_cast<RmPdev*>(dhpdev);
  if (!PdevIsValid(pdev)) return;
  // The job ends first, while the settings, the files and the heap are still there. On a
  // handed-over PDEV it is skipped, because the job now runs on the new PDEV.
  if ((pdev->ddiState & kDdiHandedOver) == 0 && (pdev->ddiState & kDdiDocumentStarted) != 0)
    JobEnd(pdev);
  EscJobInfoFree(pdev);  // job information stored outside a document
  if (pdev->palette != nullptr) EngDeletePalette(static_cast<HPALETTE>(pdev->palette));
  pdev->palette = nullptr;
  // The signatures go with the heap; clear them first so that a stale
  // pointer is not taken for a PDEV.
  pdev->signature = 0;
  pdev->trailingSignature = 0;
  PdevFreeResources(pdev);
  FaxFreeHelperLibrary();
  Count().fetch_sub(1);
}
