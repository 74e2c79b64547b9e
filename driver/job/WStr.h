// Wide-string helpers of the graphics library.
#pragma once

#include "platform/win/win_types.h"

// Copies at most count - 1 characters of `in` (null counts as empty), always
// terminates, and zero-fills the rest of the `count` characters; nothing for
// count 0.
void WStrCopyN(WCHAR* out, const WCHAR* in, int count);
// Converts `inBytes` bytes of system-ANSI text into at most outBytes / 2
// wide characters; answers the converted size in bytes and stores it in
// `*outCount` when given (0 on failure).
int WStrConvertAnsi(WCHAR* out, int outBytes, int* outCount, const char* in, int inBytes);
// Converts the whole ANSI string with its terminator into `out`, which holds
// `count` characters (count < 1: the string's byte length + 1), cut to
// count - 1 characters and terminated. Answers `out`.
WCHAR* WStrFromAnsi(WCHAR* out, const char* in, int count);
