// Read-only file mapping: CreateFileMappingW (PAGE_READONLY over a file
// handle), MapViewOfFile (FILE_MAP_READ), UnmapViewOfFile. A view stays valid
// after its file and mapping handles are closed, until it is unmapped.
#pragma once

#include "platform/files/file_api.h"

inline constexpr DWORD PAGE_READONLY = 0x02;
inline constexpr DWORD FILE_MAP_READ = 0x0004;

// Null on failure: ERROR_INVALID_PARAMETER for another protection or a named
// mapping, ERROR_FILE_INVALID for an empty file.
HANDLE CreateFileMappingW(HANDLE file, SECURITY_ATTRIBUTES* security, DWORD protect,
                          DWORD size_high, DWORD size_low, LPCWSTR name);
// Offsets are multiples of 65536; size 0 maps to the end of the mapping.
LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offset_high, DWORD offset_low,
                     std::size_t size);
BOOL UnmapViewOfFile(LPCVOID view);
