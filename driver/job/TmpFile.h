// Temporary work files of the graphics library: its large intermediate data
// (the job store's page file, the page output's work files). Each file is
// registered under HKEY_LOCAL_MACHINE while it exists, so that one left
// behind by a job that ended abnormally is deleted when the next job opens
// its output. A write that fails on a full disk asks the user to free space
// and retry.
//
// Registry entry: key kTmpFileKey followed by the file's full path with
// every backslash made a slash; its default value (REG_SZ) is the local
// creation time "[%04d,%02d/%02d,%02d:%02d:%02d]".
#pragma once

#include "platform/win/win_types.h"

struct ResModule;

inline constexpr WCHAR kTmpFileKey[] =
    u"Software\\Tessik Calvoro\\ZN KRT Printer Driver\\TempFile\\";
// Strings of the owner module for the disk-full box: the text (a format
// taking the drive letter) and the caption.
inline constexpr UINT kTmpFileDiskFullText = 5;
inline constexpr UINT kTmpFileDiskFullCaption = 6;

// A work file, embedded in its owner's record. Positions are 32-bit: a file
// never grows past 4 GiB - 1.
struct TmpFile {
  const ResModule* owner;  // holds the disk-full texts; may be null
  HANDLE file;             // INVALID_HANDLE_VALUE when closed
  WCHAR path[MAX_PATH];    // empty when none
  DWORD writtenSize;       // the highest position written so far
  DWORD position;          // the current file position
  BOOL writable;
};

// With `clean`, first removes stale work files (TmpFileCleanStale); then the
// file is closed and empty, and `owner` is kept. 0; -1 for a null file.
int TmpFileInit(TmpFile* file, BOOL clean, const ResModule* owner);
// Deletes a file the object still has, makes a new work file
// (DrvIoMakeTempFile), opens it for reading and writing without sharing and
// registers it (a failed registration is ignored). 0, or -1 with an empty
// path and no file left behind.
int TmpFileCreate(TmpFile* file);
// Closes the file (a failed close makes the answer -1) and deletes it: on
// success, or when the file is already gone (another job's stale clean-up
// may take it once it is closed), its registry entry goes; on failure the
// answer is -1. The object is reset, keeping its owner. 0 when it had no
// file at all.
int TmpFileDelete(TmpFile* file);
// 1 when the file is open and writable, else -1.
int TmpFileState(const TmpFile* file);
// Writes n bytes at the position; the written size follows the position. On
// a full disk the box asks to retry (OK) or give up (anything else: the file
// stops being writable). The bytes written, 0 for n = 0, or -1: not open and
// writable, null bytes, n above 0x7FFFFFFF or a write that would pass
// 4 GiB - 1 (refused before writing anything), the user gave up, or the
// position could not be set again for the retry.
int TmpFileWrite(TmpFile* file, const void* bytes, DWORD n);
// Reads n bytes at the position, which advances by the bytes read; -1 when
// not open and writable, for a null buffer, n above 0x7FFFFFFF, past the
// written size (the position stays) or when the read fails; 0 for n = 0.
int TmpFileRead(TmpFile* file, void* buffer, DWORD n);
// Moves to `position` (0 to the written size); the position, or -1.
LONGLONG TmpFileSeek(TmpFile* file, LONGLONG position);
// Moves to the end of the file; the position, or -1.
LONGLONG TmpFileSeekEnd(TmpFile* file);
// The written size, or -1 when the file is not open and writable.
LONGLONG TmpFileSize(const TmpFile* file);

// Creates or deletes the registry entry of a path; 0 or -1.
int TmpFileRegister(const WCHAR* path);
int TmpFileUnregister(const WCHAR* path);
// Goes through the registered entries: an entry whose file is gone, is held
// by another user without sharing, could be deleted, or is not one of the
// driver's work files loses its registry key; the file is deleted only when
// it is a work file that nobody holds. 0 when every entry was visited; -1
// when the key cannot be opened, an entry cannot be removed or the walk
// fails.
int TmpFileCleanStale();
// True for one of the driver's own work files: a name "ZNP….tmp" directly
// in the temporary folder or its "MARLET" folder, after ".." and links are
// resolved.
bool TmpFileIsWorkFile(const WCHAR* path);

// Reads from a file descriptor until `size` bytes are read or the file ends;
// the bytes read, or the negative result of a failed read.
long ReadFully(int fd, void* buffer, unsigned long size);
