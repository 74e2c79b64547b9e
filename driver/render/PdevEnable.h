// The life of a PDEV: enabling from the printer's settings and driver data
// (with the two page geometries, the device fonts, GDIINFO and DEVINFO),
// completion, reset (a running document moving to a new PDEV), the banding
// surface, and disabling. A PDEV lives in a private heap made for it alone;
// destroying the heap takes the PDEV and everything allocated from it.
#pragma once

#include "driver/common/EscapeRecords.h"
#include "driver/common/RmPdev.h"
#include "platform/gdi/ddi_types.h"
#include "platform/win/win_records.h"

// Hooks of the banding surface: bit blocks, stretching, text, strokes and
// copies; with paths drawn by the driver also fills and stroke-and-fills.
inline constexpr FLONG kPdevSurfaceHooks = 0x42B;
inline constexpr FLONG kPdevSurfaceHooksVector = 0x4EB;
// The initial size of a PDEV's private heap.
inline constexpr SIZE_T kPdevHeapInitialSize = 8192;

DHPDEV DrvEnablePDEVImpl(DEVMODEW* devmode, LPWSTR logicalAddress, ULONG patternCount,
                         HSURF* patternSurfaces, ULONG gdiInfoSize, ULONG* gdiInfo,
                         ULONG devInfoSize, DEVINFO* devInfo, HDEV engineDevice, LPWSTR deviceName,
                         HANDLE printer);
void DrvCompletePDEVImpl(DHPDEV dhpdev, HDEV engineDevice);
BOOL DrvResetPDEVImpl(DHPDEV oldPdev, DHPDEV newPdev);
HSURF DrvEnableSurfaceImpl(DHPDEV dhpdev);
void DrvDisableSurfaceImpl(DHPDEV dhpdev);
void DrvDisablePDEVImpl(DHPDEV dhpdev);

// The settings step of enabling; TRUE or FALSE.
BOOL PdevSetupSettings(RmPdev* pdev, DEVMODEW* devmode);
// Frees what the PDEV holds and destroys its heap (with the PDEV).
void PdevFreeResources(RmPdev* pdev);

// PDEVs enabled and not yet disabled in this process.
int PdevGetCount();

// Whether the caller's devmode carries a paper margin tail behind its
// driver part: then `tail` receives it and dmDriverExtra is written back
// 10 smaller.
bool PdevTakePaperMarginTail(DEVMODEW* devmode, PaperMarginTail* tail);
