// Device capabilities: the answers to the spooler's DC_ queries, from the
// driver data file and the settings; paper and paper-source lists are
// filtered through the conflict rules so that only the choices the current
// settings allow are reported.
#pragma once

#include "platform/win/win_types.h"

struct DddInstance;

// The query indexes of DrvDeviceCapabilities that the driver answers.
inline constexpr WORD DC_FIELDS = 1;
inline constexpr WORD DC_PAPERS = 2;
inline constexpr WORD DC_PAPERSIZE = 3;
inline constexpr WORD DC_MINEXTENT = 4;
inline constexpr WORD DC_MAXEXTENT = 5;
inline constexpr WORD DC_BINS = 6;
inline constexpr WORD DC_DUPLEX = 7;
inline constexpr WORD DC_SIZE = 8;
inline constexpr WORD DC_EXTRA = 9;
inline constexpr WORD DC_VERSION = 10;
inline constexpr WORD DC_DRIVER = 11;
inline constexpr WORD DC_BINNAMES = 12;
inline constexpr WORD DC_ENUMRESOLUTIONS = 13;
inline constexpr WORD DC_FILEDEPENDENCIES = 14;
inline constexpr WORD DC_TRUETYPE = 15;
inline constexpr WORD DC_PAPERNAMES = 16;
inline constexpr WORD DC_ORIENTATION = 17;
inline constexpr WORD DC_COPIES = 18;
inline constexpr WORD DC_COLLATE = 22;
inline constexpr WORD DC_PRINTRATE = 26;
inline constexpr WORD DC_PRINTRATEUNIT = 27;
inline constexpr WORD DC_MEDIAREADY = 29;
inline constexpr WORD DC_STAPLE = 30;
inline constexpr WORD DC_PRINTRATEPPM = 31;
inline constexpr WORD DC_COLORDEVICE = 32;

// Availability flags of a query, built by the caller.
inline constexpr WORD kDCapInstanceOpen = 1;  // the driver data is open
inline constexpr WORD kDCapSettingsValid = 2; // the settings hold the merged devmode
inline constexpr WORD kDCapDeviceValid = 4;   // the device block holds the printer data

inline constexpr DWORD kDCapFailed = 0xFFFFFFFF;
inline constexpr int kDCapPaperNameChars = 64;
inline constexpr int kDCapBinNameChars = 24;

struct DCapPaperEntry {
  WORD id;
  WCHAR name[kDCapPaperNameChars];
  LONG width;  // tenths of a millimetre
  LONG height;
};

struct DCapBinEntry {
  WORD value;
  WCHAR name[kDCapBinNameChars];
};

using DCapHandler = DWORD (*)(HANDLE printer, WORD index, void* output, WORD flags,
                              void* settings, void* deviceBlock, DddInstance* instance);

struct DCapHandlerRow {
  WORD index;
  DCapHandler handler;
};

// The 25 answered indexes, then an end row without handler.
inline constexpr int kDCapHandlerCount = 25;
extern const DCapHandlerRow kDCapHandlerTable[kDCapHandlerCount + 1];

// The answer of the first row of the index; -1 for an index no row holds.
// List answers without `output` give the count, with it fill it and give
// the count.
DWORD DCapDispatch(HANDLE printer, WORD index, void* output, WORD flags, void* settings,
                   void* deviceBlock, DddInstance* instance);

// The papers of setting item 8 the rules allow: the count; with `entries`
// (room for every paper of the list) they are written. 0 on failure.
DWORD DCapBuildPaperList(HANDLE printer, void* settings, void* deviceBlock, DddInstance* instance,
                         DCapPaperEntry* entries);
// The paper sources the rules allow, in list order: 1 with a new tracked
// array in `entries` (free it with PsMemFree) and its count, else 0.
int DCapBuildBinList(HANDLE printer, DddInstance* instance, void* settings, void* deviceBlock,
                     DWORD* count, DCapBinEntry** entries);
