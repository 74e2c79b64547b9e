// The virtual printer of a job: the object through which the job controller
// and the drawing back ends address the device. It holds the page's graphics
// state and the job record, owns the job's device-memory region allocator
// (the job side's FtsCreate / FtsAlloc / FtsDestroy), and forwards drawing
// requests to the graphics state and to the band rasteriser. VpCreate,
// VpDestroy, VpEndPage, VpSetPageMode, VpResetGraphicsState,
// VpSetDrawingEnabled, VpSetTransform and VpStoreTransform are declared for
// the job side in driver/common/RenderServices.h.
#pragma once

#include "driver/common/RenderServices.h"
#include "driver/job/RmJobData.h"
#include "driver/render/VpGraphicsState.h"
#include "platform/win/win_types.h"

struct VirtualPrinter {
  INT pageMode;      // 1 at creation
  INT resetPerPage;  // 1 at creation: the page end resets allocator and state
  INT reserved1;
  INT allocatorActive;
  HANDLE allocator;
  DWORD allocatorSize;  // 0: no allocator
  INT reserved2;
  VpGraphicsState* graphicsState;
  RmJobData* job;
  INT newFeatures;    // device data version at least 0x1010801
  INT deviceVersion;  // device-block item 5404
  BYTE reserved3[8];
};
static_assert(sizeof(VirtualPrinter) == 64);

inline constexpr DWORD kVpNewFeaturesVersion = 0x1010801;

int VpGetTransform(VirtualPrinter* vp, LayoutTransform* out);
int VpGetGraphicsValues(VirtualPrinter* vp, BYTE* byteOut, INT* valueOut);
// Translates a MIX (kind 1) or ternary (kind 2) raster operation into the
// band's fill kind and operation; 0, or -1 when the translation fails.
int VpSetRop(VirtualPrinter* vp, int kind, DWORD code);
// Kind 3: one grey byte v gives (v, v, v); otherwise the bytes are blue,
// green, red. 0.
int VpSetColour(VirtualPrinter* vp, DWORD ignored, int kind, const BYTE* colour);
// Background mode 2: a transparent white hatch background; otherwise the
// colour as VpSetColour reads it. 0.
int VpSetHatchBackColour(VirtualPrinter* vp, DWORD ignored, int kind, int backgroundMode,
                         const BYTE* colour);
// A span of |right - left| pixels from left for every row from top up to
// (not including) bottom. 0.
int VpFillRect(VirtualPrinter* vp, const RECTL* rect);

// The region allocator: size 0 leaves it inactive; 0 or -1.
int VpAllocatorCreate(VirtualPrinter* vp, DWORD size);
int VpAllocatorDestroy(VirtualPrinter* vp);
int VpAllocatorReset(VirtualPrinter* vp);
// The start of the region FtsAlloc places (or, with `place` 0, would place);
// -1 when the allocator is inactive or refuses.
LONGLONG VpAllocatorAlloc(VirtualPrinter* vp, DWORD tagA, DWORD tagB, DWORD tagC, DWORD size,
                          int place);
int VpAllocatorActive(const VirtualPrinter* vp);

// VpNop, the empty operation, is declared in driver/common/RenderServices.h;
// it is also the hook of back ends that do nothing.
// 0, or -1 if VpNop did not answer 0.
int VpNopCheck(VirtualPrinter* vp);
