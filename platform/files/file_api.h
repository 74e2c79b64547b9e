// File calls over POSIX file descriptors: CreateFileW (access, share, create
// and open modes; sharing is checked between the handles of this process),
// ReadFile, WriteFile, SetFilePointer(Ex), GetFileSize(Ex), SetEndOfFile,
// FlushFileBuffers, DeleteFile, CopyFileW, MoveFile(Ex), CreateDirectoryW,
// RemoveDirectoryW, GetFileAttributesW, the temporary folder and names, and
// the Windows and system folders (under the system root). Every path goes
// through resolve_path.
#pragma once

#include "platform/system/kernel_object.h"
#include "platform/win/win.h"

inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD GENERIC_ALL = 0x10000000;
inline constexpr DWORD DELETE = 0x00010000;
inline constexpr DWORD FILE_READ_DATA = 0x0001;
inline constexpr DWORD FILE_WRITE_DATA = 0x0002;
inline constexpr DWORD FILE_APPEND_DATA = 0x0004;

inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;
inline constexpr DWORD FILE_SHARE_DELETE = 0x4;

inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;
inline constexpr DWORD FILE_FLAG_DELETE_ON_CLOSE = 0x04000000;
inline constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000;
inline constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;

inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;

inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
inline constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
inline constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
struct OVERLAPPED;

// INVALID_HANDLE_VALUE on failure. CREATE_ALWAYS and OPEN_ALWAYS set
// ERROR_ALREADY_EXISTS when the file was there, else 0.
HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                   DWORD disposition, DWORD flags, HANDLE template_file);
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                   DWORD disposition, DWORD flags, HANDLE template_file);
// Overlapped I/O is not supported (must be null).
BOOL ReadFile(HANDLE h, LPVOID buffer, DWORD size, LPDWORD read, OVERLAPPED* overlapped);
// Writes all bytes or fails (ERROR_DISK_FULL and the like) with *written set
// to the bytes that did reach the file.
BOOL WriteFile(HANDLE h, LPCVOID buffer, DWORD size, LPDWORD written, OVERLAPPED* overlapped);
DWORD SetFilePointer(HANDLE h, LONG distance, LONG* distance_high, DWORD method);
BOOL SetFilePointerEx(HANDLE h, LARGE_INTEGER distance, LARGE_INTEGER* new_position, DWORD method);
DWORD GetFileSize(HANDLE h, LPDWORD size_high);
BOOL GetFileSizeEx(HANDLE h, LARGE_INTEGER* size);
BOOL SetEndOfFile(HANDLE h);
BOOL FlushFileBuffers(HANDLE h);

BOOL DeleteFileW(LPCWSTR name);
BOOL DeleteFileA(LPCSTR name);
// Copies into a new file beside the target and renames it into place, so the
// target is never seen half written.
BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL fail_if_exists);
// MoveFile keeps the system's meaning: it fails with ERROR_ALREADY_EXISTS when
// the target exists (checked and renamed in one atomic step). MoveFileExW
// with MOVEFILE_REPLACE_EXISTING replaces the target atomically.
BOOL MoveFileW(LPCWSTR from, LPCWSTR to);
BOOL MoveFileA(LPCSTR from, LPCSTR to);
BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags);
BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags);
// ERROR_ALREADY_EXISTS for an existing folder (or file), ERROR_PATH_NOT_FOUND
// when the parent is missing.
BOOL CreateDirectoryW(LPCWSTR name, SECURITY_ATTRIBUTES* security);
BOOL CreateDirectoryA(LPCSTR name, SECURITY_ATTRIBUTES* security);
BOOL RemoveDirectoryW(LPCWSTR name);
DWORD GetFileAttributesW(LPCWSTR name);
DWORD GetFileAttributesA(LPCSTR name);

// The root's "tmp/" folder with a trailing separator (created when missing).
// Answers the length without the terminator, or the size needed with it
// when the buffer is too small.
DWORD GetTempPathW(DWORD size, LPWSTR buffer);
DWORD GetTempPathA(DWORD size, LPSTR buffer);
// unique 0: creates a new empty file "<at most 3 prefix chars><hex>.tmp" in
// the folder (O_EXCL, retried through all 65535 numbers) and answers its
// number; unique != 0: only forms the name. 0 on failure. The buffer holds
// MAX_PATH characters; the name is the full POSIX path.
UINT GetTempFileNameW(LPCWSTR path, LPCWSTR prefix, UINT unique, LPWSTR buffer);
UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR buffer);
// The root's "windows" and "windows/system32" folders (created when missing).
UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size);
UINT GetSystemDirectoryW(LPWSTR buffer, UINT size);
DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer);

namespace platform {

// The POSIX descriptor behind a file handle, or -1.
int file_descriptor(HANDLE h);

// Test hook, a disk that fills up: once `bytes` more bytes have gone through
// WriteFile (any handle of the process), the next `failures` writes fail with
// ERROR_DISK_FULL after writing only what still fitted (0 bytes from the
// second one on); after that the hook is spent and writes work again, as if
// space had been freed. clear_disk_full ends it at once.
void set_disk_full_after(ULONGLONG bytes, unsigned failures = 1);
void clear_disk_full();

}  // namespace platform
