// Access to the pair of driver data files of one printer (model file and
// common file) as one source of data: opening and checking both, header
// fields, records by kind and key or by ordinal, setting items and their
// value lists, defaults, linked records and copies of names and values.
//
// Every function takes the two files as a pair (model, common) and answers a
// code of the reader (DFile.h: 0, 1, 2, 4, 8) unless said otherwise. Records
// come back as DddRecord objects that the caller releases with
// DAccessFreeRecord. A `value` argument points at an 8-byte value slot (for
// text values the slot holds the text pointer).
#pragma once

#include "driver/settings/ddd/DFile.h"
#include "driver/settings/ddd/DddRecord.h"
#include "platform/win/win_types.h"

// Opens the model file at `path` (extension "DDD", any case) and the common
// file its header names, which must lie in the model file's folder: a name
// that is empty, holds a folder separator, a drive colon or a control
// character, or is "." or "..", is refused with 1. A version outside 1.2.0 to
// 1.2.255 gives 8. On any failure nothing stays loaded.
int DAccessOpenFiles(const WCHAR* path, DddFile* model, DddFile* common);
int DAccessCloseFiles(DddFile* model, DddFile* common);
// A plain file name that can only name a file in the folder it is joined
// to: not empty, not "." or "..", without a folder separator, drive colon or
// control character.
bool DAccessIsPlainFileName(const WCHAR* name);

// Reads the version text and the data level of a file into it: 8 for a
// version outside 1.2.0-1.2.255, 1 for a malformed text.
int DAccessCheckVersion(DddFile* file);
// The data level of the model file last opened.
DWORD DAccessCurrentDataLevel();

// The head record (kind 1) of a file: texts, version, data level.
int DAccessReadHead(DddFile* file, DddHeadRecord** head);

// Element i of header field k as a little-endian integer of `size` bytes
// (the field's element size, at most 4) in a zeroed word; 0 on any failure.
DWORD DAccessGetHeaderInt(DddFile* file, unsigned k, unsigned size, unsigned i);
// Element i of header field k, `size` bytes into `destination`.
int DAccessReadHeaderField(DddFile* file, unsigned k, unsigned size, unsigned i, void* destination);
// The registry key text of the model: which 0 gives header field 31 (under
// the local-machine hive), 1 field 34 (per-user base); other values 1.
int DAccessGetRegistryKey(DddFile* file, int which, DddWideText* text);
// 0 when `id` is a flag item 4097-4128 whose bit is set in header field 12;
// 1 otherwise.
int DAccessTestFlagItemMask(DddFile* model, DddFile* common, WORD id);

int DAccessGetRecordCount(DddFile* file, unsigned kind);
int DAccessReadRecordByOrdinal(BOOL full, DddFile* model, DddFile* common, unsigned kind, WORD n,
                               DddRecord** record);
int DAccessReadRecord(BOOL full, DddFile* model, DddFile* common, unsigned kind, WORD key,
                      WORD entryNumber, DddRecord** record);
// The display name a record of kind 3, 4, 5, 6, 10, 11, 13 or 14 holds (not
// a copy); null for other kinds.
const DddWideText* DAccessRecordName(const DddRecord* record);
// Reads the record a value entry (kind 13 or 14) links to and its kind.
int DAccessReadLinkedRecord(BOOL full, DddFile* model, DddFile* common, const DddRecord* entry,
                            WORD* kind, DddRecord** record);
// Releases a record by the kind given, or by its stamp for kind -1, and
// clears the pointer: 0 when released, 1 for an empty pointer or a stamp
// that contradicts the kind (then nothing is freed).
int DAccessFreeRecord(void** record, int kind);

// The record of a setting item (DdmItemToDddRecord). Items 1 and 259 give a
// new wide copy of the model name in `record` (a plain block) and leave
// `kind` alone. Kinds 3 and 4 with a value give the matching value entry.
int DAccessFindItemRecord(BOOL full, DddFile* model, DddFile* common, WORD item, const void* value,
                          WORD* kind, void** record);
// The first value entry of an item record whose value equals `value`.
int DAccessFindValueEntry(BOOL full, DddFile* model, DddFile* common, const DddRecord* itemRecord,
                          const void* value, WORD* kind, DddRecord** entry);
// Entry n (1-based) of an item's value list, or the n-th record of a pseudo
// item's kind (5, 6, 10).
int DAccessReadItemEntry(BOOL full, DddFile* model, DddFile* common, WORD item, WORD n, WORD* kind,
                         DddRecord** record);
// Entry n of an item record's value list, or its default entry.
int DAccessReadListEntry(BOOL full, BOOL useDefault, DddFile* model, DddFile* common,
                         const DddRecord* itemRecord, WORD n, WORD* kind, DddRecord** entry);
// The value of an item's default entry, read straight from the file: a new
// block (wide text for type 6, 32-bit word for types 1 and 10, else the
// stored bytes) and its type.
int DAccessGetItemDefault(DddFile* model, DddFile* common, WORD item, void** value, WORD* type);
// Copies of a record's display name and value: kinds 3 and 4 give no value
// and type 0, kinds 5, 6 and 10 their key (type 3), kinds 13 and 14 the
// entry's value. All outputs are cleared on failure.
int DAccessCopyRecordValue(DddFile* model, DddFile* common, const DddRecord* record,
                           DddWideText* name, DddValue* value, WORD* type);
// Entry n of an item's list (the item record itself for n = 0) as a
// DddEntryCopy, with its extra data.
int DAccessReadItemEntryCopy(DddFile* model, DddFile* common, WORD item, WORD n,
                             DddEntryCopy** copy);
// A copy of the extra data of a record of kind 3, 4, 13 or 14.
int DAccessReadExtraData(DddFile* model, DddFile* common, const DddRecord* record, DddBlob** blob);

// Header: the element count of field k (0 when missing); element i of a
// text field as a new wide text (1 when missing or beyond the count).
DWORD DAccessGetHeaderCount(DddFile* file, unsigned k);
int DAccessReadHeaderString(DddFile* file, unsigned k, unsigned i, DddWideText* text);
// The model picture that header field 1 names: a new packed bitmap (the
// caller frees it with PsMemFree), its two size words and its byte count;
// null otherwise.
BYTE* DAccessGetModelPicture(DddFile* model, DddFile* common, WORD* word1, WORD* word2,
                             DWORD* bytes = nullptr);
// The packed bitmap a picture header (kind 9) names, with its two words and
// its byte count.
int DAccessGetBitmapBits(DddFile* model, DddFile* common, const DddRecord* pictureHeader,
                         WORD* word1, WORD* word2, BYTE** bits, DWORD* bytes = nullptr);

// A new copy of the display name of a record (or of entry n of an item's
// list): kinds 3, 4, 5, 6, 10, 11, 13, 14; a zero key gives 1, a record
// without a name 2.
int DAccessGetRecordName(DddFile* model, DddFile* common, unsigned kind, WORD key, WORD entryNumber,
                         DddWideText* text);
// A new copy of the display name of an item's record, or of the entry of
// `value`; items 1 and 259 give 1.
int DAccessGetItemText(DddFile* model, DddFile* common, WORD item, const void* value,
                       DddWideText* text);
// Copies of entry n's name and value (n = 0 gives 1).
int DAccessReadEntryValue(DddFile* model, DddFile* common, WORD item, WORD n, DddWideText* name,
                          DddValue* value, WORD* type);

// Source records (kinds 5 and 6): 0, or 1 for another kind.
int DAccessSourceGetFirstPair(const DddRecord* source, DddPair* pair);
int DAccessSourceGetSecondPair(const DddRecord* source, DddPair* pair);
// Font records (kind 11): the n-th name (1-based) of the first name list,
// not a copy (1 for n = 0, 2 beyond the list), and the attribute block.
int DAccessFontGetSubstName(const DddRecord* font, WORD n, const WCHAR** text);
const BYTE* DAccessFontGetInfo(const DddRecord* font, DWORD* bytes);
// Preset records (kind 21), only from data level 768 on (else 1); n is
// 1-based, beyond the count 2; the data stays owned by the record.
int DAccessPresetGetCount(const DddRecord* preset, WORD* count);
int DAccessPresetGetSetting(const DddRecord* preset, WORD n, WORD* itemId, WORD* size, WORD* type,
                            const void** data);

// Paper record (kind 10) accessors: 0, or 1 for a record of another kind.
int DAccessPaperGetSize(const DddRecord* paper, DddPair* size);
int DAccessPaperGetAltSize(const DddRecord* paper, DddPair* size);
int DAccessPaperGetMinSize(const DddRecord* paper, DddPair* size);
int DAccessPaperGetMaxSize(const DddRecord* paper, DddPair* size);
int DAccessPaperGetMargins(const DddRecord* paper, DddPair* leftTop, DddPair* rightBottom);
