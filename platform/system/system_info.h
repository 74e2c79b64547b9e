// System services: user and computer names, local and system time, tick
// count, Sleep, the fixed system version (GetVersionExW, VerifyVersionInfoW)
// and the administrator test. Identity, time and the administrator answer can
// be replaced for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/win/win.h"

inline constexpr DWORD UNLEN = 256;
inline constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;

// Size in characters: on input the buffer's capacity, on output the length
// with the terminator (GetUserNameW) or without it (GetComputerNameW); a
// small buffer fails with ERROR_INSUFFICIENT_BUFFER or ERROR_BUFFER_OVERFLOW
// and answers the size needed.
BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);
BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size);

void GetLocalTime(SYSTEMTIME* time);
void GetSystemTime(SYSTEMTIME* time);
DWORD GetTickCount();
ULONGLONG GetTickCount64();
void Sleep(DWORD milliseconds);

// Seconds since 1970-01-01 UTC (the C runtime's 64-bit time), from the same
// clock as GetSystemTime; also stored in `*out` when given.
using __time64_t = std::int64_t;
__time64_t _time64(__time64_t* out);

inline constexpr DWORD VER_PLATFORM_WIN32s = 0;
inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
};
struct OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};
static_assert(sizeof(OSVERSIONINFOW) == 276 && sizeof(OSVERSIONINFOEXW) == 284);

// The one version this system reports: 10.0, build 19045, NT platform (tests
// may replace it). The size field must name one of the two records.
BOOL GetVersionExW(OSVERSIONINFOW* info);

inline constexpr DWORD VER_MINORVERSION = 0x0000001;
inline constexpr DWORD VER_MAJORVERSION = 0x0000002;
inline constexpr DWORD VER_BUILDNUMBER = 0x0000004;
inline constexpr DWORD VER_PLATFORMID = 0x0000008;
inline constexpr BYTE VER_EQUAL = 1;
inline constexpr BYTE VER_GREATER = 2;
inline constexpr BYTE VER_GREATER_EQUAL = 3;
inline constexpr BYTE VER_LESS = 4;
inline constexpr BYTE VER_LESS_EQUAL = 5;
ULONGLONG VerSetConditionMask(ULONGLONG mask, DWORD type, BYTE condition);
// Compares the fixed version with the record's fields named by `type`; FALSE
// with ERROR_OLD_WIN_VERSION when it does not satisfy them.
BOOL VerifyVersionInfoW(OSVERSIONINFOEXW* info, DWORD type, ULONGLONG mask);
inline constexpr DWORD ERROR_OLD_WIN_VERSION = 1150;

namespace platform {

// The version GetVersionExW and VerifyVersionInfoW report; an empty optional
// returns to the fixed one.
struct SystemVersion {
  DWORD major, minor, build, platform_id;
};
void set_system_version(std::optional<SystemVersion> version);

// The administrator test: by default, the effective user is root.
bool is_administrator();
void set_administrator(std::optional<bool> answer);

// Replacements for tests; an empty optional returns to the real source.
void set_user_name(std::optional<std::u16string> name);
void set_computer_name(std::optional<std::u16string> name);
// Milliseconds since 1970-01-01 UTC, and the local time's offset from UTC in
// minutes (with a clock set and no offset, local time is UTC).
void set_clock(std::function<std::int64_t()> utc_milliseconds,
               std::optional<int> local_offset_minutes = std::nullopt);
void set_tick_source(std::function<std::uint64_t()> milliseconds);

// The calendar fields of a UTC time in milliseconds since 1970.
SYSTEMTIME to_system_time(std::int64_t utc_milliseconds);

}  // namespace platform
