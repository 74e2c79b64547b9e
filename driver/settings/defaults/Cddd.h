// The driver data of one printer: the handle through which both driver
// libraries reach the model and common file of a printer's driver, with the
// operations that callers outside the driver-data code use (defaults, value
// lists, entries, linked paper records, model name and class).
//
// Item operations report through an error word: 0 success, 1 general
// failure, 2 no such record, entry or value, 3 out of memory.
#pragma once

#include "driver/settings/ddd/DFile.h"
#include "driver/settings/ddd/DddRecord.h"
#include "platform/win/win_types.h"

struct ItemValueList;

struct DddInstance {
  DddFile* model;
  DddFile* common;
};

inline constexpr WORD kCdddOk = 0;
inline constexpr WORD kCdddFailed = 1;
inline constexpr WORD kCdddNotFound = 2;
inline constexpr WORD kCdddNoMemory = 3;

// Paper lookups of CdddFindPaper.
inline constexpr int kCdddPaperByKey = 1;
inline constexpr int kCdddPaperBySize = 2;
inline constexpr int kCdddPaperByName = 3;

struct CdddPaperInfo {
  WORD key;
  WORD width;  // tenths of a millimetre
  WORD height;
  WCHAR* name;  // owned
};

// An instance with two empty file objects; null when memory is short.
DddInstance* CdddAllocInstance();
// Frees the file objects and the instance without releasing their contents.
void CdddFreeInstance(DddInstance* instance);
// The data-file path of a printer's driver (level 2 of its driver
// information), as a new wide text; null when it cannot be had.
WCHAR* CdddGetDataFileName(HANDLE printer);
// Opens the printer's driver data; null on any failure.
DddInstance* CdddOpen(HANDLE printer);
// Opens the driver data file at `path` (the model file) and its common file.
DddInstance* CdddOpenPath(const WCHAR* path);
// 1 when both files were released, 0 for none; the instance is freed.
int CdddClose(DddInstance* instance);

// The item's default from the driver data file: a text as a pointer to a
// new wide text in the value slot (release with CdddFreeItemValue), any
// other type in the low bytes of a zeroed 32-bit word.
int CdddGetItemDefault(DddInstance* instance, WORD item, ULONGLONG* value, WORD* type, WORD* error);
int CdddFreeItemValue(const ULONGLONG* value, WORD type);
int CdddGetItemDefaultRaw(DddInstance* instance, WORD item, void** valueBlock, WORD* error);
// The item's record (caller releases it with CdddFreeRecord), its value type,
// list count and display name (inside the record).
int CdddGetItemInfo(DddInstance* instance, WORD item, WORD* type, DWORD* count, const WCHAR** name,
                    DddRecord** record, WORD* error);
// Entry n of the item's list, or the item record for n = 0, as a copy.
int CdddGetItemEntry(DddInstance* instance, WORD item, WORD n, DddEntryCopy** entry, WORD* error);
int CdddGetEntryFields(const DddEntryCopy* entry, const void** value, const WCHAR** name,
                       WORD* type, const DddBlob** extra);
int CdddFreeRecordRef(void** record);
int CdddFreeRecord(void* record);
// 1 when the driver data lists `value` (a value slot) for the item.
int CdddHasItemValue(DddInstance* instance, WORD item, const void* value);
// The record that the item's entry of `value` links to (a paper record for a
// paper id).
DddRecord* CdddGetValueRecord(DddInstance* instance, WORD item, const void* value, WORD* kind,
                              WORD* error);
// The first and second size pair of the paper record `value` links to; a
// link to a record that is not a paper gives error 1.
int CdddGetPaperSizes(DddInstance* instance, WORD item, const void* value, WORD* width,
                      WORD* height, WORD* width2, WORD* height2, WORD* error);
int CdddGetDefaultPaperSize(DddInstance* instance, WORD item, WORD* width, WORD* height,
                            WORD* error);
// The display name of the record the item's default value links to.
WCHAR* CdddGetDefaultValueName(DddInstance* instance, WORD item, WORD* error);
// Walks the item's values in list order for the first paper that matches by
// key, by first size pair or by name (exact).
int CdddFindPaper(DddInstance* instance, WORD item, int mode, const CdddPaperInfo* wanted,
                  CdddPaperInfo* found, WORD* error);
void CdddFreePaperInfo(CdddPaperInfo* info);

WCHAR* CdddGetModelName(DddInstance* instance, WORD* error);
// 2 for header field 5 = 2, 1 for another non-zero value, 0xFFFF otherwise.
WORD CdddGetModelClass(DddInstance* instance);
WORD CdddGetMaxCopies(DddInstance* instance);
// The byte of header field 7, or -1 when it is missing.
int CdddGetField7(DddInstance* instance);

const WCHAR* CdddListGetName(const ItemValueList* list);
WORD CdddListGetValueType(const ItemValueList* list);
int CdddListSetValueType(ItemValueList* list, WORD type);
LONG CdddListGetCount(const ItemValueList* list);
