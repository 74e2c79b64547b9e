// Printer data of the driver: blobs larger than one printer-data value are
// kept as a size value ("<name>Size", REG_DWORD) and numbered chunks
// ("<name>1", "<name>2", ..., REG_BINARY, 768 bytes each, the last holding the
// rest), at most 99 chunks. Three blobs live there by index: the font
// substitution table, the list of system TrueType fonts and the device
// settings block ("PrinterData"); the non-device block uses the same scheme
// under "N_Dev". Also the spooler's printer and driver records in tracked
// buffers.
#pragma once

#include "platform/win/win_types.h"

struct DddInstance;

inline constexpr int kRegdatFontSubTable = 0;   // "FontSubTable"
inline constexpr int kRegdatSysTTFontList = 1;  // "SysTTFontList"
inline constexpr int kRegdatPrinterData = 2;    // "PrinterData"

inline constexpr DWORD kRegdatChunkSize = 768;
inline constexpr DWORD kRegdatMaxChunks = 99;
inline constexpr DWORD kRegdatMaxSize = kRegdatChunkSize * kRegdatMaxChunks;  // 76032

// The value name of blob `index` (0-2); null for another index.
const WCHAR* RegdatBlobName(int index);

// Writes the size value, then the chunks in order. 1 when all were written;
// 0 for no printer, a size of 0 or above 76032 bytes, or at the first failed
// write (later chunks are not written). Chunks beyond the new count stay.
int RegdatWriteChunked(HANDLE printer, const void* data, DWORD size, int index);
// Reads blob `index`. With `useGiven` the chunks go into `*buffer`, whose
// capacity in bytes `*size` gives on entry: a stored size above it is refused.
// Otherwise into a new tracked buffer (free with PsMemFree). A size value
// that is missing, 0, or more than 99 chunks, or a chunk that is missing or
// not of its exact length, fails (0 with `*buffer` cleared; a buffer allocated
// here is freed). 1 with `*size` and `*buffer` set.
int RegdatReadChunked(HANDLE printer, DWORD* size, int index, void** buffer, BOOL useGiven);

// The same scheme under any value name (the size value is `name` + "Size").
int RegdatWriteChunkedValue(HANDLE printer, const WCHAR* name, const void* data, DWORD size);
int RegdatReadChunkedValue(HANDLE printer, const WCHAR* name, DWORD* size, void** buffer,
                           BOOL useGiven);

// The font substitution table: UTF-16 texts, each terminated, in pairs
// (listed name, font name), ended by an empty text. Its stored size is the
// bytes up to and including the final terminator.
// Bytes of a table, or 0 when no final empty text comes within 76032 bytes.
DWORD RegdatMeasureFontSubTable(const WCHAR* table);
// A new tracked copy of the stored table; null when it cannot be read or is
// not a well-formed table (odd size, or not ended by an empty text).
WCHAR* RegdatReadFontSubTable(HANDLE printer);
int RegdatWriteFontSubTable(HANDLE printer, const WCHAR* table);
// 1 when the stored table can be read, or when one built from the driver data
// could be stored.
int RegdatEnsureFontSubTable(HANDLE printer, DddInstance* dataFile);
// A new table from the font records of the driver data in ordinal order: for
// each name a record lists, the pair (listed name, the record's name). Null
// on a read or memory failure.
WCHAR* RegdatBuildFontSubTable(DddInstance* dataFile);

// The printer's record at a level (GetPrinterW) or its driver's record
// (GetPrinterDriverW, current environment) in a new tracked buffer; null when
// the size query does not answer ERROR_INSUFFICIENT_BUFFER or the read fails.
void* RegdatGetPrinterInfo(HANDLE printer, DWORD level);
void* RegdatGetDriverInfo(HANDLE printer, DWORD level);
