// UTF-16 string helpers: the lstr* family, the strsafe copies, _wtoi, and the
// conversions between UTF-16 and UTF-8 that the platform layer uses to reach
// POSIX calls.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/win.h"

int lstrlenW(LPCWSTR s);
int lstrlenA(LPCSTR s);
// Copies at most n - 1 characters and always terminates (n > 0).
LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int n);
// Unbounded forms kept for the callers that size their buffers themselves;
// new code uses lstrcpynW or StringCchCopyW.
LPWSTR lstrcpyW(LPWSTR dst, LPCWSTR src);
LPWSTR lstrcatW(LPWSTR dst, LPCWSTR src);
int lstrcmpW(LPCWSTR a, LPCWSTR b);
int lstrcmpiW(LPCWSTR a, LPCWSTR b);

// Bounded copies of the strsafe family: S_OK, or STRSAFE_E_INSUFFICIENT_BUFFER
// with the destination truncated and terminated.
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT STRSAFE_E_INSUFFICIENT_BUFFER = static_cast<HRESULT>(0x8007007A);
inline constexpr HRESULT STRSAFE_E_INVALID_PARAMETER = static_cast<HRESULT>(0x80070057);
HRESULT StringCchCopyW(LPWSTR dst, std::size_t cch, LPCWSTR src);
HRESULT StringCchCatW(LPWSTR dst, std::size_t cch, LPCWSTR src);
HRESULT StringCchLengthW(LPCWSTR s, std::size_t max, std::size_t* length);

// Decimal value of a string: leading white space, optional sign, digits; stops
// at the first other character; saturates instead of overflowing.
int _wtoi(LPCWSTR s);
LONG _wtol(LPCWSTR s);

namespace platform {

// Upper-to-lower case folding for case-insensitive names: ASCII, Latin-1,
// Greek, Cyrillic and the full-width Latin letters.
char16_t fold_case(char16_t c);
bool equal_no_case(std::u16string_view a, std::u16string_view b);
int compare_no_case(std::u16string_view a, std::u16string_view b);

// UTF-8 <-> UTF-16. Malformed input (bad UTF-8, lone surrogates) becomes
// U+FFFD and sets *malformed; nothing is dropped.
std::u16string utf8_to_utf16(std::string_view s, bool* malformed = nullptr);
std::string utf16_to_utf8(std::u16string_view s, bool* malformed = nullptr);

// File names are bytes: one that is not UTF-8 (a Latin-1 name) crosses the
// wide calls whole. Each byte that UTF-8 cannot read becomes the lone
// surrogate U+DC00 + byte (0xDC80 .. 0xDCFF) and comes back as that byte;
// everything else converts as above. Shown as text, such a byte is U+FFFD.
std::u16string name_to_utf16(std::string_view name);
std::string name_to_utf8(std::u16string_view name, bool* malformed = nullptr);

// A view of a terminated UTF-16 string; null gives an empty view.
std::u16string_view view(LPCWSTR s);

}  // namespace platform
