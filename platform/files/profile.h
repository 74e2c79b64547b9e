// Profile (INI) files: GetPrivateProfileStringW/A, GetPrivateProfileIntW/A and
// WritePrivateProfileStringW/A. Sections and keys compare without case; a
// write changes only its own key and keeps every other section, key and
// comment; a file name without a folder lies in the Windows folder. Files are
// read as UTF-16 (with its mark), UTF-8, or else the ANSI code page, and
// written as UTF-8, atomically and under a lock.
#pragma once

#include "platform/win/win.h"

// With a null section: the section names; with a null key: the section's
// keys; each name ends with a terminator and the list with one more. A value
// in matching quotes loses them. A missing file or key gives the default
// (trailing blanks removed). Answers the characters copied, cut to the
// buffer (size - 1, or size - 2 for lists).
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR default_value, LPWSTR buffer,
                               DWORD size, LPCWSTR file);
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer,
                               DWORD size, LPCSTR file);
// Decimal (with sign) or 0x hexadecimal; a value without digits is 0.
UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT default_value, LPCWSTR file);
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT default_value, LPCSTR file);
// A null key removes the section, a null value removes the key. A file in a
// missing folder is not written (ERROR_PATH_NOT_FOUND) and nothing is made.
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file);
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
