/*
 * Creates and ends the virtual printer record and passes its requests on: transforms and the
 * drawing switch to the graphics state, colours and fills to the Cmd functions with the job
 * record, and device-memory requests to the Fts allocator. VpCreate builds the graphics state
 * before the allocator, and VpDestroy releases both before the record. VpEndPage clears page state
 * between pages, with the allocator included only while resetPerPage is 1. Most setters answer 0
 * even when a null argument makes them do nothing.
 */
#include "driver/render/VirtualPrinter.h"

#include <cstdlib>

#include "driver/common/JobServices.h"
#include "driver/common/RmPdev.h"
#include "driver/render/Cmd.h"
#include "driver/render/SettingValues.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/items/Item.h"

namespace {

constexpr WORD kDeviceVersionItem = 5404;
constexpr int kGreyColour = 3;
constexpr int kTransparentBackground = 2;

// The colour bytes as red, green and blue.
void ColourOf(int kind, const BYTE* c, int* r, int* g, int* b) {
  // Grey reads a single byte; the other kinds need three bytes behind the pointer.
  if (kind == kGreyColour) {
    *r = *g = *b = c[0];
  } else {
    *b = c[0];
    *g = c[1];
    *r = c[2];
  }
}

}  // namespace

VirtualPrinter* VpCreate(RmPdev* pdev, DWORD deviceMemorySize) {
  if (pdev == nullptr) return nullptr;
  auto* vp = static_cast<VirtualPrinter*>(PSMEM_ALLOC(sizeof(VirtualPrinter)));
  if (vp == nullptr) return nullptr;
  vp->pageMode = 1;
  vp->resetPerPage = 1;
  vp->job = pdev->jobData;
  // Stored here as well because VpAllocatorCreate returns before recording a size of 0.
  vp->allocatorSize = deviceMemorySize;
  vp->newFeatures = JobDeviceVersionAtLeast(pdev, kVpNewFeaturesVersion);
  vp->graphicsState = VpGsCreate();
  // The allocator is tried only once the graphics state exists, and a failed try leaves no handle
  // behind, so the cleanup has just the graphics state and the record to release.
  if (vp->graphicsState == nullptr || VpAllocatorCreate(vp, deviceMemorySize) != 0) {
    VpGsDestroy(vp->graphicsState);
    PSMEM_FREE(vp);
    return nullptr;
  }
  vp->deviceVersion = static_cast<INT>(
      ItemGetIntIfAvailable(&pdev->settings, pdev->deviceBlock, kDeviceVersionItem, kItemTypeU32));
  return vp;
}

int VpDestroy(VirtualPrinter* vp) {
  if (vp == nullptr) return -1;
  VpAllocatorDestroy(vp);
  VpGsDestroy(vp->graphicsState);
  PSMEM_FREE(vp);
  return 0;
}

int VpEndPage(VirtualPrinter* vp) {
  if (vp == nullptr) return -1;
  int result = 0;
  if (vp->resetPerPage == 1) {
    // A failed reset is remembered rather than returned at once, so the graphics state is still
    // reset for the next page.
    if (VpAllocatorReset(vp) != 0) result = -1;
    VpGsResetBand(vp->graphicsState);
  }
  // Runs whatever resetPerPage says; only the allocator and the band part depend on it.
  VpGsReset(vp->graphicsState);
  return result;
}

void VpSetPageMode(VirtualPrinter* vp, int mode, int second) {
  if (vp == nullptr) return;
  vp->pageMode = mode;
  vp->resetPerPage = second;
}

void VpResetGraphicsState(VirtualPrinter* vp) {
  if (vp != nullptr) VpGsResetBand(vp->graphicsState);
}

int VpSetDrawingEnabled(VirtualPrinter* vp, int on) {
  if (vp == nullptr) return 0;
  // The answer is the switch's previous state, which lets a caller restore it later.
  return static_cast<int>(VpGsSwapDrawing(vp->graphicsState, static_cast<DWORD>(on)));
}

int VpSetTransform(VirtualPrinter* vp, const LayoutTransform* transform) {
  if (vp == nullptr || transform == nullptr) return 0;
  if (VpGsTransformEquals(vp->graphicsState, transform) == 0)
    VpGsSetTransform(vp->graphicsState, transform);
  return 0;
}

int VpStoreTransform(VirtualPrinter* vp, const LayoutTransform* transform) {
  return VpSetTransform(vp, transform);
}

int VpGetTransform(VirtualPrinter* vp, LayoutTransform* out) {
  if (vp != nullptr) VpGsGetTransform(vp->graphicsState, out);
  return 0;
}

int VpSetColour(VirtualPrinter* vp, DWORD, int kind, const BYTE* colour) {
  if (vp == nullptr || colour == nullptr) return 0;
  int r = 0, g = 0, b = 0;
  ColourOf(kind, colour, &r, &g, &b);
  CmdSetColour(vp->job, r, g, b);
  return 0;
}

int VpSetHatchBackColour(VirtualPrinter* vp, DWORD, int kind, int backgroundMode,
                         const BYTE* colour) {
  if (vp == nullptr) return 0;
  // The colour bytes are not read in this mode, so colour may be null here but not below.
  if (backgroundMode == kTransparentBackground) {
    CmdSetRop(vp->job, 'n', 'o');
    CmdSetHatchBackColour(vp->job, 255, 255, 255);
    return 0;
  }
  if (colour == nullptr) return 0;
  int r = 0, g = 0, b = 0;
  ColourOf(kind, colour, &r, &g, &b);
  CmdSetHatchBackColour(vp->job, r, g, b);
  return 0;
}

int VpFillRect(VirtualPrinter* vp, const RECTL* rect) {
  if (vp == nullptr || rect == nullptr) return 0;
  // Widened before subtracting, since the distance between two LONGs can reach 4294967295.
  // Distances above INT32_MAX are refused because the span width is handed on as a LONG.
  const LONGLONG width = std::llabs(LONGLONG{rect->right} - rect->left);
  if (width > INT32_MAX) return 0;
  // Rows are half-open: top 3 and bottom 6 fill rows 3, 4 and 5, and bottom at or above top fills
  // none. The span starts at left even when right is smaller: left 20 and right 4 give 16 pixels
  // from 20.
  for (LONG y = rect->top; y < rect->bottom; ++y)
    CmdFillSpan(vp->job, rect->left, y, static_cast<LONG>(width));
  return 0;
}

int VpAllocatorCreate(VirtualPrinter* vp, DWORD size) {
  if (vp == nullptr) return -1;
  // Marked inactive before anything can fail, so size 0 and a refused creation both leave a usable
  // record without an allocator. An active allocator must be destroyed before this call, or its
  // handle is lost.
  vp->allocatorActive = 0;
  vp->allocator = nullptr;
  if (size == 0) return 0;
  HANDLE handle = nullptr;
  if (FtsCreate(&handle, size) != 0) return -1;
  vp->allocator = handle;
  vp->allocatorSize = size;
  vp->allocatorActive = 1;
  return 0;
}

int VpAllocatorDestroy(VirtualPrinter* vp) {
  if (vp == nullptr) return -1;
  if (vp->allocatorActive == 0) return 0;
  const int destroyed = FtsDestroy(vp->allocator);
  // The handle is dropped even when FtsDestroy fails, so it is not destroyed a second time.
  vp->allocator = nullptr;
  vp->allocatorActive = 0;
  return destroyed == 0 ? 0 : -1;
}

int VpAllocatorReset(VirtualPrinter* vp) {
  if (vp == nullptr) return -1;
  if (vp->allocatorActive == 0) return 0;
  // Destroying keeps allocatorSize, which the new allocator then takes. If that creation fails,
  // the allocator stays inactive until VpAllocatorCreate is called again.
  if (VpAllocatorDestroy(vp) != 0) return -1;
  return VpAllocatorCreate(vp, vp->allocatorSize);
}

LONGLONG VpAllocatorAlloc(VirtualPrinter* vp, DWORD tagA, DWORD tagB, DWORD tagC, DWORD size,
                          int place) {
  if (vp == nullptr || vp->allocatorActive == 0) return -1;
  DWORD start = 0, second = 0;
  if (FtsAlloc(vp->allocator, tagA, tagB, tagC, &start, &second, size, place) != 0) return -1;
  // The wider return type keeps a DWORD start of 0xFFFFFFFF distinct from the -1 of a refusal.
  return start;
}

int VpAllocatorActive(const VirtualPrinter* vp) { return vp != nullptr ? vp->allocatorActive : 0; }

int VpNop() { return 0; }

int VpNop(VirtualPrinter*, BYTE, BYTE, BYTE, float, float) { return VpNop(); }

int VpNopCheck(VirtualPrinter*) { return VpNop() == 0 ? 0 : -1; }
