// The wsprintf family: %[-][0][width][.precision][size]type with the types
// c C d i u x X s S %, size prefixes h, l (32 bits, as on Windows) and I64.
// In the wide forms %s takes a wide string and %hs / %S a narrow one; in the
// narrow forms the other way round. A null string prints "(null)".
#pragma once

#include <cstdarg>
#include <cstddef>

#include "platform/win/win.h"

// Output is limited to 1024 characters including the terminator, as the
// system's wsprintf is; the answer is the characters stored.
int wsprintfW(LPWSTR out, LPCWSTR format, ...);
int wvsprintfW(LPWSTR out, LPCWSTR format, va_list args);
int wsprintfA(LPSTR out, LPCSTR format, ...);
int wvsprintfA(LPSTR out, LPCSTR format, va_list args);

// Bounded forms: at most `cch` characters including the terminator. The
// answer is the characters stored, or -1 when the output was cut.
int wnsprintfW(LPWSTR out, int cch, LPCWSTR format, ...);
int wvnsprintfW(LPWSTR out, int cch, LPCWSTR format, va_list args);
// S_OK, or STRSAFE_E_INSUFFICIENT_BUFFER with the output cut and terminated.
HRESULT StringCchPrintfW(LPWSTR out, std::size_t cch, LPCWSTR format, ...);
