/*
 * Reads the system version and reduces it to a platform code, a split into older and modern
 * systems, and at-least tests whose two named forms keep their first answer for the life of the
 * process.
 */
#include "driver/settings/base/Os.h"

#include "platform/system/system_info.h"

int OsGetPlatformCode(DWORD* code) {
  if (code == nullptr) return -1;
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExW(&info)) return -1;
  const DWORD major = info.dwMajorVersion;
  const DWORD minor = info.dwMinorVersion;
  switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32_WINDOWS:
      if (major < 4) {
        *code = kOsWin95Old;
      } else {
        *code = (major == 4 && minor == 0) ? kOsWin95 : kOsWin98;
      }
      break;
    // The minor version plays no part here, so NT 4.10 gives 0x201, while 4.10 in the Windows 95
    // family gives 0x102.
    case VER_PLATFORM_WIN32_NT:
      *code = major < 4 ? kOsNtOld : major == 4 ? kOsNt4 : kOsNt5;
      break;
    default:
      *code = 0;
      break;
  }
  return 1;
}

int OsIsModernPlatform(DWORD* code) {
  if (OsGetPlatformCode(code) != 1) return -1;
  switch (*code) {
    case kOsWin95Old:
    case kOsWin95:
    case kOsNtOld:
    case kOsNt4:
      return 0;
    // Code 0, given for any other platform id, lands here too and counts as modern.
    default:
      *code = kOsModernCode;
      return 1;
  }
}

BOOL OsVerifyVersion(DWORD major, DWORD minor) {
  OSVERSIONINFOEXW wanted{};
  wanted.dwOSVersionInfoSize = sizeof wanted;
  wanted.dwMajorVersion = major;
  wanted.dwMinorVersion = minor;
  // The minor version counts only when the major ones are equal, so a 5.1 system passes a test for
  // 4.90.
  ULONGLONG mask = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
  return VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_MINORVERSION, mask);
}

BOOL OsIsWindowsXpOrLater() {
  static const BOOL answer = OsVerifyVersion(5, 1);
  return answer;
}

BOOL OsIsWindowsVistaOrLater() {
  static const BOOL answer = OsVerifyVersion(6, 0);
  return answer;
}
