// The device-settings block of a printer: built for use from printer data,
// the calling user's details and version repair (the model's defaults as the
// last resort), and stored as the printer's shared "PrinterData" with the
// per-user details at their defaults.
#pragma once

#include "platform/win/win_types.h"

struct DddInstance;

// Fills the caller's 3504-byte block; 1 done, 0 failed.
int PdBuildDeviceBlock(HANDLE printer, void* block, DddInstance* dataFile);
// Stores `block` as "PrinterData" with its user-detail items at their
// defaults; the caller's block is not changed. `write` 0 does nothing (0).
int PdWriteSharedDeviceBlock(HANDLE printer, const void* block, int write);
// The check made before a property sheet is shown: nothing to check, 0.
int PdCheckPrinterStatus(HANDLE printer, const WCHAR* name);
// The spooler's upgrade request: with a null buffer and `*size` 0, the size
// needed (3504) and 1; with a buffer of at least 3504 bytes, the printer's
// device block built into it. 0 otherwise. Exported by the user-interface
// library: default visibility even from a static archive.
extern "C" __attribute__((visibility("default"))) BOOL GetUpgradedPrinterData(HANDLE printer,
                                                                              BYTE* buffer,
                                                                              DWORD* size);
