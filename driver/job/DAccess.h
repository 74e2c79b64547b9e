// What the graphics library reads of the driver data beyond the settings
// core: the dependent-file names, the fax mode of the model, and single
// fields of source, paper, font and kind-19 records.
//
// The record accessors answer 0 on success and 1 for a null argument, a
// record of another kind or, where noted, driver data below data level 512.
#pragma once

#include "driver/settings/ddd/DddRecord.h"
#include "platform/win/win_types.h"

struct DddFile;

// The data level from which the later record fields are present.
inline constexpr DWORD kDAccessExtraFieldsLevel = 512;

// Header field 17 + kind (kinds 0-5) as a new wide text (DddFreeText); the
// reader's code, 1 for another kind.
int DAccessGetDependentFileName(DddFile* dataFile, int kind, DddWideText* name);
// Header field 23 as a byte: 1 when it is 0 (or missing), 2 when it is 1 (a
// fax-capable model), else 0.
int DAccessGetHeader23Mode(DddFile* dataFile);

// Source records (kinds 5 and 6). Entry n (1-based) of the first list (its
// address, owned by the record) and the word of entry n of the second list;
// 2 when n is 0 or passes the count.
int DAccessGetPseudoEntry(const DddRecord* record, WORD n, const WORD** entry);
int DAccessGetPseudoEntryWord(const DddRecord* record, WORD n, WORD* word);
// The record's word (kind 5 only) and its byte (data level 512).
int DAccessGetKind5Word36(const DddRecord* record, WORD* word);
int DAccessGetPseudoByte64(const DddRecord* record, BYTE* byte);
// Paper records (kind 10): the paper's second word, 0 for anything else; and
// (data level 512) its second byte with the addresses of the second and
// first pair of its fourth size record.
WORD DAccessGetPaperWord82(const DddRecord* record);
int DAccessGetPaperExtra(const DddRecord* record, BYTE* byte, const DddPair** a, const DddPair** b);
// Font records (kind 11): the size of the font's device data, or 0.
DWORD DAccessGetFontDword56(const DddRecord* record);
// Kind-19 records (data level 512): their byte.
int DAccessGetKind19Byte16(const DddRecord* record, BYTE* byte);
