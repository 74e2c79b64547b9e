// Operating-system version tests of the driver libraries. The platform code
// has the system family in its high byte (1 for the Windows 95 family, 2 for
// the NT family, 0 otherwise) and the generation in its low byte.
#pragma once

#include "platform/win/win_types.h"

inline constexpr DWORD kOsWin95Old = 0x100;  // below 4.0
inline constexpr DWORD kOsWin95 = 0x101;     // 4.0
inline constexpr DWORD kOsWin98 = 0x102;     // 4.x with a minor version, and 5 and above
inline constexpr DWORD kOsNtOld = 0x200;     // below 4
inline constexpr DWORD kOsNt4 = 0x201;       // 4
inline constexpr DWORD kOsNt5 = 0x202;       // 5 and above
inline constexpr DWORD kOsModernCode = 512;  // what OsIsModernPlatform hands out

// The platform code of the running system: 1 done, -1 for a null pointer or
// when the version cannot be had.
int OsGetPlatformCode(DWORD* code);
// 0 for the older systems (0x100, 0x101, 0x200, 0x201) with their code in
// `code`; else `code` := 512 and 1; -1 on failure.
int OsIsModernPlatform(DWORD* code);
// True when the system is at least major.minor.
BOOL OsVerifyVersion(DWORD major, DWORD minor);
// At least 5.1 and at least 6.0, each asked once per process.
BOOL OsIsWindowsXpOrLater();
BOOL OsIsWindowsVistaOrLater();
