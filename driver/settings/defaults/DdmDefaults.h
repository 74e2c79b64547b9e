// Default values and validity checks of setting items through their
// descriptors, and complete default settings built from them.
#pragma once

#include "driver/settings/defaults/DdmDescriptors.h"
#include "platform/win/win_types.h"

struct DddInstance;

// Resolves an item's default: from the driver data file when the descriptor
// has no operations or they lack flag 1, else from the descriptor's usable
// constant, else from its routine in mode 1. 1 with the value (release it
// with DdmFreeValue), 0 with `error`: 2 when the data file holds no default
// for the item, 3 out of memory, 1 any other failure.
int DdmResolveDefault(DddInstance* instance, void* deviceBlock, const WCHAR* name,
                      const SettingDescriptor* descriptor, ULONGLONG* value, WORD* type,
                      DWORD* size, WORD* error);

// 1 with the default; 2 when the driver data file holds none; -1 when the
// item has no descriptor or the default cannot be made.
int DdmGetItemDefault(DddInstance* instance, WORD item, WORD* type, DWORD* size, ULONGLONG* value);
int DdmFreeItemDefault(WORD item, ULONGLONG* value, WORD type);
// Releases a resolved value: a text or structure made by the descriptor, or
// a value of the driver data file. 0 without a descriptor.
int DdmFreeValue(const SettingDescriptor* descriptor, ULONGLONG* value, WORD type);

// 1 when the item's current value is valid in mode 2 (check) or 16 (lenient
// check), else 0.
int DdmValidateItem(DddInstance* instance, WORD item, void* settings, void* deviceBlock, WORD mode);

// The dmFields mask for the running system and the printer's driver data.
int DdmGetSupportedFields(DddInstance* instance, DWORD* mask, WORD use);
WORD DdmGetModelClass(DddInstance* instance);
// The operating-system class the driver runs as (OsGetPlatformCode), 0 when
// it cannot be had.
WORD DdmPlatformClass();

// Fills the settings buffer (4956 bytes) and/or the device-settings block
// (3504 bytes) with the default of every described item, device block first.
// 1 when every range was filled; 0 when an item failed (its range stops
// there, the other ranges are still filled) or a range is missing. An item
// without a default in the driver data file stays zero and counts as filled.
// `firstFailed`, when given, receives the first item that failed (0: none).
int DdmBuildDefaults(DddInstance* instance, void* settings, void* deviceBlock, const WCHAR* name,
                     WORD* firstFailed = nullptr);
// Puts one item back to its default; an item without default is left alone
// (answer 1).
int DdmResetItemToDefault(DddInstance* instance, void* settings, WORD item, void* deviceBlock);

// The error list of one run of restoring defaults: 100 item ids, 0 = free.
inline constexpr int kDdmDefaultErrorListSize = 100;
struct DefaultErrorList {
  WORD items[kDdmDefaultErrorListSize];
};
DefaultErrorList* DdmAllocDefaultErrorList();
void DdmFreeDefaultErrorList(DefaultErrorList* list);
