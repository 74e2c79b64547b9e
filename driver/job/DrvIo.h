// Raw file and spooler input/output of the graphics library: the calls under
// the job output channel and the temporary work files. Every call reports its
// failure by its answer and leaves everything else as it was.
#pragma once

#include "platform/win/win_types.h"

// DrvIoOpenFile flags.
inline constexpr DWORD kDrvIoCreateNew = 0x1;  // always make a new, empty file
inline constexpr DWORD kDrvIoReadOnly = 0x2;   // open for reading only

// Opens or creates a file without sharing: read/write, or read-only with
// kDrvIoReadOnly; kDrvIoCreateNew replaces any file of that name, else an
// existing file is opened and a missing one created. INVALID_HANDLE_VALUE on
// failure or for a null name.
HANDLE DrvIoOpenFile(const WCHAR* name, DWORD flags);
// Closes the file unless the handle is invalid (or null). TRUE when closed.
BOOL DrvIoCloseFile(HANDLE file);
// 0 for an invalid handle, or a null buffer with n > 0; n = 0 succeeds with a
// count of 0; else the system call's result with `*count` the bytes moved
// (0 on failure). A null `count` is allowed.
BOOL DrvIoReadFile(HANDLE file, void* buffer, DWORD n, DWORD* count);
BOOL DrvIoWriteFile(HANDLE file, const void* buffer, DWORD n, DWORD* count);
BOOL DrvIoWritePrinter(HANDLE printer, const void* buffer, DWORD n, DWORD* count);
// Moves the file position to `position` from the start, or `distance` bytes
// from the end; the new position, or -1 (also for an invalid handle).
LONGLONG DrvIoSeekFile(HANDLE file, LONGLONG position);
LONGLONG DrvIoSeekFileEnd(HANDLE file, LONGLONG distance);
BOOL DrvIoDeleteFile(const WCHAR* name);

// Creates a new, empty work file with the prefix "ZNP" in the first folder
// that gives one: the temporary folder, the Windows folder, the system
// folder, the current folder. 1 with its full path in `name` (MAX_PATH
// characters); 0 with an empty `name` when no folder gave a file.
int DrvIoMakeTempFile(WCHAR* name);

// The output channel of a job that the spooler opened already: answers the
// printer handle itself. 1 from DrvIoHasHandle when the handle is not null.
HANDLE DrvIoPassThrough(HANDLE printer);
int DrvIoHasHandle(HANDLE handle);

// A raw spooler job of its own on the printer: opens the printer again by
// its name, starts a "RAW" document named `documentName` (cut to 259
// characters) and its first page. The new printer handle; null when any step
// fails, after ending and closing what was opened.
HANDLE DrvIoOpenSpoolJob(HANDLE printer, const void* ignored, const WCHAR* documentName);
// Ends the page and the document and closes the printer; 1 only when all
// three succeed (each is tried even after a failure).
int DrvIoCloseSpoolJob(HANDLE printer);
