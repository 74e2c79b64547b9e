// The graphics library as a whole: its start and end in a process (DllMain),
// driver enabling with the hook table GDI calls through, driver disabling,
// the driver-information query and the glyph mode.
#pragma once

#include "platform/gdi/ddi_types.h"
#include "platform/win/win_types.h"

inline constexpr DWORD DLL_PROCESS_DETACH = 0;
inline constexpr DWORD DLL_PROCESS_ATTACH = 1;
inline constexpr DWORD DLL_THREAD_ATTACH = 2;
inline constexpr DWORD DLL_THREAD_DETACH = 3;

// The engine version the driver needs and reports, the smallest
// DRVENABLEDATA it fills, and the number of rows of its hook table.
inline constexpr ULONG kDdiDriverVersion = 0x20000;
inline constexpr ULONG kDdiEnableDataBytes = 16;
inline constexpr ULONG kDdiHookCount = 26;
// The glyph mode answered for every font.
inline constexpr ULONG kDdiGlyphMode = 1;

// Process attach records the module, its folder and the resource file's
// path; process detach releases the resource file and reports the tracked
// blocks still held (the PDEVs still enabled counted as the
// application's). Thread attach and detach do nothing. TRUE.
BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);
// The same two steps for a library that knows its own path but not yet its
// module handle (its load is still running): attach records the module by
// its path.
void DdiProcessAttach(const WCHAR* modulePath);
void DdiProcessDetach();

// The hook table: 26 rows {function index, entry point} in the order GDI is
// given them. The entry points catch every exception and answer their
// failure value.
const DRVFN* DdiHookTable();

// FALSE with ERROR_BAD_DRIVER_LEVEL for an engine below 0x20000 or a buffer
// below 16 bytes; otherwise fills version, count and table, resets the band
// output state and starts the font module, whose result it answers.
BOOL DrvEnableDriverImpl(ULONG engineVersion, ULONG size, DRVENABLEDATA* data);
// Ends the font module and releases the module's resources.
void DrvDisableDriverImpl();
// DRVQUERY_USERMODE: needed size 4, and 1 written into a buffer of 4 bytes
// or more (TRUE), else ERROR_INSUFFICIENT_BUFFER; another mode
// ERROR_INVALID_PARAMETER.
BOOL DrvQueryDriverInfoImpl(DWORD mode, PVOID buffer, DWORD size, DWORD* needed);
// kDdiGlyphMode, whatever the font.
ULONG DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* font);
