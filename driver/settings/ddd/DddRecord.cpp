/*
 * Creates and destroys the in-memory records of the driver data file by their kind number. One
 * switch gives the size of a kind's object and another frees the blocks its fields own; allocation
 * uses the first and release uses both, so a new kind that owns blocks needs a case in each. The
 * kind stamped at allocation later decides how the object is cast and freed, and must not change
 * in between. The part helpers clear what they free, so they can also be used alone on parts that
 * are empty or already released.
 */
#include "driver/settings/ddd/DddRecord.h"

#include <cstddef>

#include "driver/settings/base/PsMem.h"

namespace {

// A size of 0 marks an unknown kind, which allocation and release both refuse. Kinds that share a
// struct share a case.
std::size_t RecordSize(unsigned kind) {
  switch (kind) {
    case kDddHead:
      return sizeof(DddHeadRecord);
    case kDddFlagItem:
    case kDddItem:
      return sizeof(DddItemRecord);
    case kDddSource:
    case kDddSource2:
      return sizeof(DddSourceRecord);
    case kDddRule1:
    case kDddRule2:
      return sizeof(DddRuleRecord);
    case kDddPictureHeader:
      return sizeof(DddPictureHeader);
    case kDddPaper:
      return sizeof(DddPaperRecord);
    case kDddFont:
      return sizeof(DddFontRecord);
    case kDddPictureData:
      return sizeof(DddPictureData);
    case kDddFlagEntry:
    case kDddEntry:
      return sizeof(DddValueEntry);
    case kDddKind15:
      return sizeof(DddKind15Record);
    case kDddKind16:
      return sizeof(DddKind16Record);
    case kDddSize:
      return sizeof(DddSizeRecord);
    case kDddExtra:
      return sizeof(DddBlobRecord);
    case kDddKind19:
      return sizeof(DddKind19Record);
    case kDddValueTable:
      return sizeof(DddValueTable);
    case kDddPreset:
      return sizeof(DddPresetRecord);
    case kDddConditionKind:
      return sizeof(DddConditionRecord);
    case kDddBlobKind:
      return sizeof(DddBlob);
    case kDddEntryCopyKind:
      return sizeof(DddEntryCopy);
    default:
      return 0;
  }
}

// Takes the pointer by reference so that the owner's field becomes null, which makes a second call
// harmless.
template <typename T>
void FreeBlock(T*& block) {
  if (block != nullptr) PSMEM_FREE(block);
  block = nullptr;
}

// Frees the fields a record owns; the object itself stays.
void FreeFields(DddRecord* record) {
  // The stamped kind picks the struct to cast to. Kinds without owned blocks, such as kDddSize,
  // fall through to the default.
  switch (record->head.kind) {
    case kDddHead: {
      auto* r = reinterpret_cast<DddHeadRecord*>(record);
      DddFreeText(&r->identification);
      DddFreeText(&r->modelName);
      DddFreeText(&r->commonName);
      break;
    }
    case kDddFlagItem:
    case kDddItem: {
      auto* r = reinterpret_cast<DddItemRecord*>(record);
      DddFreeText(&r->name);
      DddFreeWordList(&r->values);
      DddFreeWordList(&r->firstRules);
      DddFreeWordList(&r->secondRules);
      break;
    }
    case kDddSource:
    case kDddSource2: {
      auto* r = reinterpret_cast<DddSourceRecord*>(record);
      DddFreeText(&r->name);
      DddFreeWordList(&r->firstList);
      DddFreeWordList(&r->secondList);
      break;
    }
    case kDddRule1:
    case kDddRule2: {
      auto* r = reinterpret_cast<DddRuleRecord*>(record);
      DddFreeCondition(&r->trigger);
      DddFreeText(&r->message);
      DddFreeChainList(&r->conditions);
      DddFreeConditionList(&r->actions);
      break;
    }
    case kDddPictureHeader:
      DddFreeChainList(&reinterpret_cast<DddPictureHeader*>(record)->conditions);
      break;
    case kDddPaper:
      DddFreeText(&reinterpret_cast<DddPaperRecord*>(record)->name);
      break;
    case kDddFont: {
      auto* r = reinterpret_cast<DddFontRecord*>(record);
      DddFreeText(&r->name);
      DddFreeText(&r->name2);
      DddFreeTextList(&r->names1);
      DddFreeTextList(&r->names2);
      FreeBlock(r->attributes);
      // FreeBlock clears just the pointer, so the byte count beside it is reset separately.
      r->attributeBytes = 0;
      break;
    }
    case kDddPictureData: {
      auto* r = reinterpret_cast<DddPictureData*>(record);
      FreeBlock(r->bitmap);
      r->bitmapBytes = 0;
      break;
    }
    case kDddFlagEntry:
    case kDddEntry: {
      auto* r = reinterpret_cast<DddValueEntry*>(record);
      DddFreeText(&r->name);
      DddFreeWordList(&r->firstRules);
      DddFreeWordList(&r->secondRules);
      DddFreeValue(&r->value);
      break;
    }
    case kDddKind15: {
      auto* r = reinterpret_cast<DddKind15Record*>(record);
      DddFreeChainList(&r->conditions);
      DddFreeText(&r->text1);
      DddFreeText(&r->text2);
      break;
    }
    case kDddKind16: {
      auto* r = reinterpret_cast<DddKind16Record*>(record);
      DddFreeChainList(&r->conditions);
      DddFreeBytes(&r->block);
      break;
    }
    case kDddExtra:
      DddFreeBytes(&reinterpret_cast<DddBlobRecord*>(record)->blob);
      break;
    case kDddKind19:
      DddFreeText(&reinterpret_cast<DddKind19Record*>(record)->name);
      break;
    case kDddValueTable:
      FreeBlock(reinterpret_cast<DddValueTable*>(record)->elements);
      break;
    case kDddPreset: {
      auto* r = reinterpret_cast<DddPresetRecord*>(record);
      DddFreeText(&r->name);
      // The values go before the array, since the pointers to them are stored in it. The null
      // check keeps a count without an array from being followed.
      if (r->settings != nullptr) {
        for (WORD i = 0; i < r->count; ++i) DddFreeValue(&r->settings[i].value);
      }
      FreeBlock(r->settings);
      r->count = 0;
      break;
    }
    case kDddConditionKind:
      DddFreeCondition(&reinterpret_cast<DddConditionRecord*>(record)->condition);
      break;
    case kDddBlobKind:
      DddFreeBytes(&reinterpret_cast<DddBlob*>(record)->blob);
      break;
    case kDddEntryCopyKind: {
      auto* r = reinterpret_cast<DddEntryCopy*>(record);
      DddFreeText(&r->name);
      DddFreeValue(&r->value);
      // The extra block is a full record with its own head, so it is released through DFreeRecord
      // rather than as a bare block. The nesting ends there, as a kDddBlobKind record owns nothing
      // but bytes.
      if (r->extra != nullptr) DFreeRecord(reinterpret_cast<DddRecord*>(r->extra), kDddBlobKind);
      r->extra = nullptr;
      break;
    }
    default:
      break;
  }
}

}  // namespace

DddRecord* DAllocRecord(unsigned kind) {
  const std::size_t size = RecordSize(kind);
  if (size == 0) return nullptr;
  auto* record = static_cast<DddRecord*>(PSMEM_ALLOC(size));
  // Only the kind is written; the other fields rely on the allocator handing out zeroed memory.
  // The write is valid for all kinds because each struct begins with the same head.
  if (record != nullptr) record->head.kind = static_cast<WORD>(kind);
  return record;
}

int DFreeRecord(DddRecord* record, unsigned kind) {
  // A wrong kind must stop here: an item released as an entry would have its fields read through
  // the wrong struct.
  if (record == nullptr || record->head.kind != kind || RecordSize(kind) == 0) return 0;
  // The fields go first, because their pointers are lost once the object is freed.
  FreeFields(record);
  PSMEM_FREE(record);
  return 1;
}

void DddFreeText(DddWideText* text) {
  FreeBlock(text->text);
  text->bytes = 0;
}

void DddFreeWordList(DddWordList* list) {
  FreeBlock(list->items);
  list->count = 0;
}

// The type is left as it was; the size and count of 0 mark the value as empty.
void DddFreeValue(DddValue* value) {
  FreeBlock(value->data);
  value->heldSize = 0;
  value->count = 0;
}

void DddFreeCondition(DddCondition* condition) { DddFreeValue(&condition->value); }

void DddFreeConditionList(DddConditionList* list) {
  if (list->items != nullptr) {
    // Each element owns its value's block, so the elements are emptied before the array that holds
    // them is freed.
    for (WORD i = 0; i < list->count; ++i) DddFreeCondition(&list->items[i]);
  }
  FreeBlock(list->items);
  list->count = 0;
}

void DddFreeChainList(DddChainList* list) {
  if (list->items != nullptr) {
    for (WORD i = 0; i < list->count; ++i) DddFreeCondition(&list->items[i].condition);
  }
  FreeBlock(list->items);
  list->count = 0;
}

void DddFreeTextList(DddTextList* list) {
  if (list->items != nullptr) {
    for (WORD i = 0; i < list->count; ++i) DddFreeText(&list->items[i]);
  }
  FreeBlock(list->items);
  list->count = 0;
}

void DddFreeBytes(DddBytes* bytes) {
  FreeBlock(bytes->bytes);
  bytes->count = 0;
}
