// The "NDEV001" form that carries the non-device block (and, for a fax job,
// the fax block) from the user interface to the graphics library: a 24-byte
// header ("NDEV001" in UTF-16 with its terminator, u32 version 27024, u32
// block size 2072), the block, then the optional fax block. It is kept in the
// job's temporary file, in printer data (mode 2, chunked as "N_Dev") or under
// the printer's per-user key (mode 3, "N_DevSize" and "N_Dev").
//
// The fax block: "VORL001" with its terminator, u16 record count n, the two
// texts of the fax job (82 and 1342 bytes, the rest of the 1442-byte header
// zero), then n destination records of 742 bytes in the reverse order of the
// user interface's list. It stays within 65,535 bytes: at most 86 records.
#pragma once

#include <cstddef>

#include "platform/win/win_types.h"

inline constexpr DWORD kNonDevHeaderSize = 24;
inline constexpr DWORD kNonDevVersion = 27024;
inline constexpr DWORD kNonDevFormSize = 2096;  // header and block
inline constexpr DWORD kFaxBlockHeaderSize = 1442;
inline constexpr DWORD kFaxRecordSize = 742;
inline constexpr DWORD kFaxBlockMaxRecords = 86;
inline constexpr DWORD kFaxBlockMaxSize = kFaxBlockHeaderSize + kFaxRecordSize * kFaxBlockMaxRecords;
inline constexpr DWORD kFaxJobTextsSize = 1424;  // the job record's two texts

inline constexpr int kNonDevModePrinterData = 2;
inline constexpr int kNonDevModePerUser = 3;

// Writes the form: with a file name into that existing file (truncated), else
// by mode 2 or 3 (any other mode stores nothing and answers 0). A fax block
// must be a whole one (1442 + 742 n bytes, n at most 86). 1 done, 0 failed.
int NonDevWriteBlock(HANDLE printer, const WCHAR* fileName, int mode, const void* faxBlock,
                     DWORD faxBlockSize, const void* block);
// Reads and checks the form and copies the 2072-byte block. With
// `faxBlockCopy` the form must carry a fax block, returned as a new tracked
// copy (free with PsMemFree); without it the form must carry none. A size
// field above 2072, a fax count above 86 or any length that does not match
// is refused. 1 done, 0 failed (the block may have been filled).
int NonDevReadBlock(HANDLE printer, const WCHAR* fileName, int mode, void** faxBlockCopy,
                    void* block);
// The non-device part of the model's default settings.
int NonDevGetDefaultBlock(HANDLE printer, void* block);

// A job file the form may be kept in: a file in the temporary folder or its
// work folder "MARLET", whose name is one the driver makes there ("ZNF"
// followed by the unique part, extension ".tmp"). Paths are resolved first,
// so ".." and links cannot lead elsewhere.
bool NonDevIsJobFile(const WCHAR* path);

// A fax block from the job record's 1424 text bytes and its `count`
// destination records in list order (stored in reverse). A new tracked block
// and its size; 0 for more than 86 records or no memory.
int FaxBlockBuild(const void* jobTexts, const void* const* records, DWORD count, void** faxBlock,
                  DWORD* faxBlockSize);
// The record count of a whole fax block of `size` bytes; -1 when it is not
// one.
long FaxBlockCount(const void* faxBlock, DWORD size);
// Copies the 1442-byte header; 0 for a null block.
int FaxBlockGetHeader(const void* faxBlock, void* out);
// Copies record n (0-based) of a block of `size` bytes; 0 for a null block or
// n beyond its count.
int FaxBlockGetEntry(const void* faxBlock, DWORD size, DWORD n, void* out);

struct UiFaxJobRecord;

// The user interface's side of the form. With a fax job record the fax block
// is built from its texts and destination list and written with the block; a
// job record without a list fails. 1 done, 0 failed.
int UiNonDevWriteFile(HANDLE printer, const WCHAR* fileName, int mode,
                      const UiFaxJobRecord* faxJob, const void* block);
// Reads the form; with a fax job record the form's fax block is turned back
// into that record (texts and destinations, see UiNonDevFaxBlockToJob).
// 1 done, 0 failed.
int UiNonDevReadFile(HANDLE printer, const WCHAR* fileName, int mode, UiFaxJobRecord* faxJob,
                     void* block);
// A new tracked fax block (and its size) from the job's two texts and the
// first `count` records of its destination list. 0 when the list is missing
// or ends early, `count` is above 86, or memory is short.
int UiNonDevJobToFaxBlock(DWORD count, const UiFaxJobRecord* faxJob, void** faxBlock,
                          DWORD* faxBlockSize);
// Copies the texts of a whole fax block of `size` bytes into the job record
// and pushes a tracked copy of each destination record, in stored order, onto
// the front of the record's list (key 0, value 0xFFFF), which restores the
// list's order. 0 for a block that is not a whole one, a record without a
// list, or short memory (records pushed before the failure stay in the list).
int UiNonDevFaxBlockToJob(const void* faxBlock, DWORD size, UiFaxJobRecord* faxJob);
