// The user name of jobs and the annotation text of page lines.
#include <cstdio>
#include <string>

#include "driver/settings/base/Lib.h"
#include "platform/registry/registry_api.h"
#include "platform/system/system_info.h"
#include "platform/text/wide_string.h"

namespace {

constexpr char16_t kUnknownUser[] = u"UnknownUser";

// The default user name of the Winlogon key, or empty.
std::u16string DefaultUserName() {
  // The result of the call can be ignored: on failure the buffer holds an empty text, which the
  // caller takes as no name.
  WCHAR value[UNLEN + 1] = {};
  LibGetDefaultUserName(value, UNLEN + 1);
  return value;
}

}  // namespace

// Returns 1 only for a name that is not empty. `out` is emptied before the registry is touched, so
// every later failure leaves an empty text.
int LibGetDefaultUserName(WCHAR* out, int capacity) {
  if (out == nullptr || capacity <= 0) return 0;
  out[0] = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                    u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\", 0, KEY_READ,
                    &key) != ERROR_SUCCESS) {
    return 0;
  }
  WCHAR value[UNLEN + 1] = {};
  // One character is held back from the size offered, because registry strings need not be stored
  // with a terminator.
  DWORD type = 0, bytes = sizeof value - sizeof(WCHAR);
  const LSTATUS status = RegQueryValueExW(key, u"DefaultUserName", nullptr, &type,
                                          reinterpret_cast<LPBYTE>(value), &bytes);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return 0;
  // Ends the text at the length the registry reported, at most at the last element of the array.
  value[bytes / sizeof(WCHAR) < UNLEN ? bytes / sizeof(WCHAR) : UNLEN] = 0;
  lstrcpynW(out, value, capacity);
  return out[0] != 0 ? 1 : 0;
}

// Tries the login name, then the Winlogon default, then a fixed name, so a valid buffer always
// gets a text. `size` is only read, as a capacity in characters; the length used is not written
// back.
int LibGetUserName(WCHAR* buffer, DWORD* size) {
  if (buffer == nullptr || size == nullptr || *size == 0) return 0;
  WCHAR name[UNLEN + 1] = {};
  DWORD length = UNLEN + 1;
  std::u16string chosen;
  if (GetUserNameW(name, &length)) chosen = name;
  // The system account names no person, so it is treated like a missing name.
  if (chosen.empty() || chosen == u"System" || chosen == u"SYSTEM") chosen = DefaultUserName();
  if (chosen.empty()) chosen = kUnknownUser;
  lstrcpynW(buffer, chosen.c_str(), static_cast<int>(*size));
  return 1;
}

// The name is first cut to 79 characters, then LibCheckJobUserName applies the byte limit and the
// output size.
int LibGetJobUserName(int byteLimit, WCHAR* out, int outChars) {
  if (out == nullptr || outChars <= 0) return 0;
  WCHAR name[80] = {};
  DWORD size = 80;
  LibGetUserName(name, &size);
  LibCheckJobUserName(name, byteLimit, out, outChars);
  return 1;
}

// Bit 1 takes the first text, 8 the second, 2 the date and 4 the time; date and time share one
// pair of parentheses. `out` must have room for 65 characters, since no capacity is passed.
void LibComposeAnnotationText(DWORD flags, const WCHAR* text1, const WCHAR* text2, WCHAR* out) {
  if (out == nullptr) return;
  std::u16string text;
  const std::u16string first = text1 != nullptr ? text1 : u"";
  if (flags & 1) {
    text += first;
    if (!first.empty() && (flags & 8)) text += u' ';
  }
  if ((flags & 8) && text2 != nullptr) text += text2;
  if (flags & 6) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char part[32];
    std::string stamp = "(";
    if (flags & 2) {
      std::snprintf(part, sizeof part, "%02d/%02d/%02d", now.wYear % 100, now.wMonth, now.wDay);
      stamp += part;
    }
    if ((flags & 6) == 6) stamp += ' ';
    if (flags & 4) {
      std::snprintf(part, sizeof part, "%02d:%02d", now.wHour, now.wMinute);
      stamp += part;
    }
    stamp += ')';
    // The stamp holds only ASCII digits and signs, so widening byte by byte needs no code page.
    text += std::u16string(stamp.begin(), stamp.end());
  }
  // 65 includes the terminator, so longer texts are cut to 64 characters.
  lstrcpynW(out, text.c_str(), 65);
}
