// Merging a devmode that came from an application into the driver's
// settings: the public fields the driver accepts, the paper fields, the
// resolution and, for a devmode of this driver and model, the private part.
#pragma once

#include "platform/win/win_types.h"

struct DddInstance;

// Merge modes: the user interface (strict checks) and the device
// capabilities (lenient checks).
inline constexpr WORD kDdmMergeStrict = 2;
inline constexpr WORD kDdmMergeLenient = 16;

// Merges the public fields of `source` (a devmode of any driver, read as a
// DriverDevmode) into `target`. 0 without a target or device block, 1
// without a source; otherwise 1 done, 0 when a read or write fails.
int DdmMergePublicFields(DddInstance* instance, void* target, void* source, void* deviceBlock,
                         HANDLE printer, WORD mode);
// 1 when items 2, 4, 5, 257 and 259 of the settings are valid for this
// driver and model (strict check); else 0.
int DdmCheckHeaderItems(DddInstance* instance, void* settings, void* deviceBlock);
// Copies the private part of `source` over that of `target`; the target keeps
// its own dmDriverVersion. 1 or 0.
int DdmCopyPrivatePart(void* target, void* source);
// Merges the resolution: mode 2 the resolution pair (item 14) when the
// driver data lists it, mode 16 a positive dmPrintQuality into both
// dmPrintQuality and dmYResolution. 1 or 0 (0 for another mode).
int DdmMergeResolution(DddInstance* instance, void* target, void* source, void* deviceBlock,
                       WORD mode);
