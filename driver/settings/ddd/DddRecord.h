// Records of the driver data file held in memory. Every record object starts
// with {key, kind, file} and owns every block its fields point to; all blocks
// come from the tracked allocator. `DAllocRecord` makes a zeroed object of a
// kind and `DFreeRecord` releases one by kind.
#pragma once

#include "driver/settings/ddd/DddFormat.h"
#include "platform/win/win_types.h"

// A wide text read from the file; `bytes` counts the terminator (0 = none).
struct DddWideText {
  WCHAR* text;
  WORD bytes;
};

struct DddPair {
  WORD a;
  WORD b;
};

struct DddTriple {
  WORD a;
  WORD b;
  WORD c;
};

// A list of u16 words.
struct DddWordList {
  WORD count;
  WORD* items;
};

// A typed value as held in memory: type 6 is a wide text, types 1 and 10 a
// 32-bit word, others the stored bytes. `count` is 1 when there is data.
struct DddValue {
  WORD type;
  WORD heldSize;
  void* data;
  WORD count;
};

// A condition {first word; operator; setting-item id; value}. Standing alone
// (kind 517) it carries the record head too.
struct DddCondition {
  WORD first;
  BYTE op;
  WORD item;
  DddValue value;
};

struct DddChainedCondition {
  DddCondition condition;
  BYTE connector;
};

struct DddConditionList {
  WORD count;
  DddCondition* items;
};

struct DddChainList {
  WORD count;
  DddChainedCondition* items;
};

// A block of bytes with a 16-bit count (extra data).
struct DddBytes {
  WORD count;
  BYTE* bytes;
};

// A list of texts (font names).
struct DddTextList {
  WORD count;
  DddWideText* items;
};

struct DddRecordHead {
  WORD key;
  WORD kind;
  WORD file;
};

// The generic view of any record object.
struct DddRecord {
  DddRecordHead head;
};

struct DddHeadRecord {  // kind 1
  DddRecordHead head;
  DddWideText identification;
  DddWideText modelName;
  DddWideText commonName;
  WORD major, minor, patch;
  DWORD dataLevel;
};

struct DddItemRecord {  // kinds 3 and 4
  DddRecordHead head;
  DddWideText name;
  BYTE valueType;
  WORD defaultEntry;
  WORD rangeKey;
  DddWordList values;
  DddWordList firstRules;
  DddWordList secondRules;
  WORD extraKey;
};

struct DddSourceRecord {  // kinds 5 and 6
  DddRecordHead head;
  DddWideText name;
  DddPair first;
  DddPair second;
  WORD word;
  DddWordList firstList;
  DddWordList secondList;
  BYTE byte;
};

struct DddRuleRecord {  // kinds 7 and 8
  DddRecordHead head;
  DddCondition trigger;
  WORD mode;
  DddWideText message;
  DddChainList conditions;
  DddConditionList actions;
};

struct DddPictureHeader {  // kind 9
  DddRecordHead head;
  DddChainList conditions;
  WORD word1, word2;
  WORD dataKey;
};

struct DddPaperRecord {  // kind 10
  DddRecordHead head;
  DddWideText name;
  BYTE byte1;
  DddPair size, size2;           // size record of the size key
  DddPair leftTop, rightBottom;  // size record of the margin key
  DddPair minSize, maxSize;      // size record of the range key
  WORD paperCode;
  WORD word;
  BYTE byte2;
  DddPair fourth1, fourth2;  // size record of the fourth key, zero when none
};

struct DddFontRecord {  // kind 11
  DddRecordHead head;
  DddWideText name;
  DddWideText name2;
  DddTextList names1;
  DddTextList names2;
  DWORD attributeBytes;
  BYTE* attributes;
  WORD word;
};

struct DddPictureData {  // kind 12
  DddRecordHead head;
  WORD word1, word2;
  DWORD bitmapBytes;
  BYTE* bitmap;  // packed device-independent bitmap (the file header dropped)
};

struct DddValueEntry {  // kinds 13 and 14
  DddRecordHead head;
  DddWideText name;
  WORD linkedKind;
  WORD linkedKey;
  WORD rangeKey;
  DddWordList firstRules;
  DddWordList secondRules;
  DddValue value;
  WORD extraKey;
};

struct DddKind15Record {
  DddRecordHead head;
  WORD word;
  DddChainList conditions;
  DddWideText text1;
  DddWideText text2;
};

struct DddKind16Record {
  DddRecordHead head;
  DddChainList conditions;
  BYTE byte1, byte2;
  DddBytes block;
};

struct DddSizeRecord {  // kind 17
  DddRecordHead head;
  DddPair first;
  DddPair second;
};

struct DddBlobRecord {  // kind 18
  DddRecordHead head;
  DddBytes blob;
};

struct DddKind19Record {
  DddRecordHead head;
  DddWideText name;
  BYTE byte;
};

struct DddValueTable {  // kind 20
  DddRecordHead head;
  WORD word;
  BYTE valueType;
  WORD elementSize;
  WORD count;
  BYTE* elements;  // count x elementSize bytes; none after a short read
};

struct DddPresetSetting {
  WORD itemId;
  DddValue value;
};

struct DddPresetRecord {  // kind 21
  DddRecordHead head;
  DddWideText name;
  WORD count;
  DddPresetSetting* settings;
};

struct DddConditionRecord {  // kind 517
  DddRecordHead head;
  DddCondition condition;
};

struct DddBlob {  // kind 522
  DddRecordHead head;
  DddBytes blob;
};

struct DddEntryCopy {  // kind 523
  DddRecordHead head;
  DddWideText name;
  DddValue value;
  WORD valueType;
  DddBlob* extra;
};

// A zeroed record object of the kind, with the kind stamped; null for a kind
// outside the table above or when memory is short.
DddRecord* DAllocRecord(unsigned kind);

// Releases what the object owns and then the object. The kind must be the one
// stamped in the object (answers 0 and frees nothing otherwise); 1 when
// released. A null record answers 0.
int DFreeRecord(DddRecord* record, unsigned kind);

// Releases the owned blocks of the parts of a record.
void DddFreeText(DddWideText* text);
void DddFreeWordList(DddWordList* list);
void DddFreeValue(DddValue* value);
void DddFreeCondition(DddCondition* condition);
void DddFreeConditionList(DddConditionList* list);
void DddFreeChainList(DddChainList* list);
void DddFreeTextList(DddTextList* list);
void DddFreeBytes(DddBytes* bytes);
