/*
 * Answers questions about an opened pair of driver data files: item defaults, entries, linked
 * papers, names and header numbers. An instance from CdddOpenPath holds both files and is passed
 * to each query until CdddClose ends it. Queries check the instance, read through the DAccess
 * functions and turn the reader's code into an error word, which callers may leave out by passing
 * null. Records and texts handed out as results are separate blocks that the caller must release,
 * while names and values taken from a record or list remain part of it.
 */
#include "driver/settings/defaults/Cddd.h"

#include <cstring>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/ddd/DddFormat.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/defaults/DdmDescriptors.h"

namespace {

// The error word of a reader code.
WORD ErrorOf(int code) {
  // Codes other than these two all become kCdddFailed, kDddOk included, so this is called only
  // after a failure has been established.
  if (code == kDddNotFound) return kCdddNotFound;
  if (code == kDddNoMemory) return kCdddNoMemory;
  return kCdddFailed;
}

// Returns 0 so that a caller can set the error and leave in one statement.
int Fail(WORD* error, WORD value) {
  if (error) *error = value;
  return 0;
}

int Succeed(WORD* error) {
  if (error) *error = kCdddOk;
  return 1;
}

bool Usable(const DddInstance* instance) {
  return instance != nullptr && instance->model != nullptr && instance->common != nullptr;
}

// Null means either no text or no memory; a caller that needs to tell them apart has to look at
// the source text.
WCHAR* CopyText(const WCHAR* text) {
  if (text == nullptr) return nullptr;
  std::size_t n = 0;
  while (text[n] != 0) ++n;
  auto* copy = static_cast<WCHAR*>(PSMEM_ALLOC((n + 1) * sizeof(WCHAR)));
  // Copies the n units without the terminator. The extra unit allocated for it is already 0,
  // because the allocator gives zeroed memory.
  if (copy != nullptr) std::memcpy(copy, text, n * sizeof(WCHAR));
  return copy;
}

// The match is exact, including case, and a null text equals nothing, not even another null.
bool SameText(const WCHAR* a, const WCHAR* b) {
  if (a == nullptr || b == nullptr) return false;
  for (;; ++a, ++b) {
    if (*a != *b) return false;
    if (*a == 0) return true;
  }
}

// The paper record that the item's entry of `value` links to; any other
// linked kind is refused rather than read as a paper.
DddRecord* LinkedPaper(DddInstance* instance, WORD item, const void* value, WORD* error) {
  WORD kind = 0;
  DddRecord* record = CdddGetValueRecord(instance, item, value, &kind, error);
  if (record == nullptr) return nullptr;
  if (kind != kDddPaper) {
    // The record was read successfully but is not a paper, so it has to be released here before
    // the failure is reported.
    DAccessFreeRecord(reinterpret_cast<void**>(&record), -1);
    if (error) *error = kCdddFailed;
    return nullptr;
  }
  return record;
}

}  // namespace

DddInstance* CdddAllocInstance() {
  auto* instance = static_cast<DddInstance*>(PSMEM_ALLOC(sizeof(DddInstance)));
  if (instance == nullptr) return nullptr;
  instance->model = static_cast<DddFile*>(PSMEM_ALLOC(sizeof(DddFile)));
  instance->common = static_cast<DddFile*>(PSMEM_ALLOC(sizeof(DddFile)));
  if (instance->model == nullptr || instance->common == nullptr) {
    // One of the two blocks may exist already; CdddFreeInstance skips the one that is null.
    CdddFreeInstance(instance);
    return nullptr;
  }
  return instance;
}

// Frees the instance and its two file structures but does not close the files, which is why
// CdddClose does that first.
void CdddFreeInstance(DddInstance* instance) {
  if (instance == nullptr) return;
  if (instance->model != nullptr) PSMEM_FREE(instance->model);
  if (instance->common != nullptr) PSMEM_FREE(instance->common);
  PSMEM_FREE(instance);
}

DddInstance* CdddOpenPath(const WCHAR* path) {
  DddInstance* instance = CdddAllocInstance();
  if (instance == nullptr) return nullptr;
  // One path opens both files, and one code answers for the pair.
  if (DAccessOpenFiles(path, instance->model, instance->common) != kDddOk) {
    CdddFreeInstance(instance);
    return nullptr;
  }
  return instance;
}

int CdddClose(DddInstance* instance) {
  if (instance == nullptr) return 0;
  // The files must be closed while the structures that describe them still exist.
  DAccessCloseFiles(instance->model, instance->common);
  CdddFreeInstance(instance);
  return 1;
}

// Packs the default into 64 bits: a number in the low bytes, or a pointer for a text. The caller
// passes the value and its type to CdddFreeItemValue when done.
int CdddGetItemDefault(DddInstance* instance, WORD item, ULONGLONG* value, WORD* type,
                       WORD* error) {
  if (value == nullptr) return Fail(error, kCdddFailed);
  *value = 0;
  if (!Usable(instance)) return Fail(error, kCdddFailed);
  void* block = nullptr;
  WORD held = 0;
  const int code = DAccessGetItemDefault(instance->model, instance->common, item, &block, &held);
  if (code != kDddOk) return Fail(error, ErrorOf(code));
  if (held == kDddText) {
    // The pointer itself is stored, so the text block passes to the caller and is not freed here.
    std::memcpy(value, &block, sizeof block);
  } else {
    // The stored bytes of a number fill at most the low 32 bits.
    const std::size_t bytes = held == kDddFlag || held == kDddI32 || held == kDddU32 ||
                                      held == kDddI32Member || held == kDddFloat
                                  ? 4
                              : held == kDddI16 || held == kDddU16 ? 2
                                                                   : 1;
    // The value was zeroed above, so the bytes not copied stay 0 and signed numbers are not
    // extended: a 16-bit -1 comes out as 0xFFFF.
    std::memcpy(value, block, bytes);
    PSMEM_FREE(block);
  }
  if (type) *type = held;
  return Succeed(error);
}

// The type must be the one reported with the value, since it alone tells whether the bits are a
// pointer. Numbers need no release and also answer 1.
int CdddFreeItemValue(const ULONGLONG* value, WORD type) {
  if (value == nullptr) return 0;
  if (type == kDddText) {
    void* text = nullptr;
    std::memcpy(&text, value, sizeof text);
    if (text != nullptr) PSMEM_FREE(text);
  }
  return 1;
}

// Hands over the block as the reader gives it, for numbers as well as texts, and does not report
// the type. The caller owns the block.
int CdddGetItemDefaultRaw(DddInstance* instance, WORD item, void** valueBlock, WORD* error) {
  if (valueBlock == nullptr) return Fail(error, kCdddFailed);
  *valueBlock = nullptr;
  if (!Usable(instance)) return Fail(error, kCdddFailed);
  WORD type = 0;
  const int code =
      DAccessGetItemDefault(instance->model, instance->common, item, valueBlock, &type);
  return code == kDddOk ? Succeed(error) : Fail(error, ErrorOf(code));
}

int CdddGetItemInfo(DddInstance* instance, WORD item, WORD* type, DWORD* count, const WCHAR** name,
                    DddRecord** record, WORD* error) {
  if (record == nullptr) return Fail(error, kCdddFailed);
  *record = nullptr;
  if (!Usable(instance)) return Fail(error, kCdddFailed);
  void* found = nullptr;
  WORD kind = 0;
  const int code =
      DAccessFindItemRecord(TRUE, instance->model, instance->common, item, nullptr, &kind, &found);
  if (code != kDddOk) return Fail(error, ErrorOf(code));
  if (item == 1 || item == 259) {  // the file head: a name, not a record
    // A plain text block has no record head, so it is freed directly and not as a record.
    PSMEM_FREE(found);
    return Fail(error, kCdddFailed);
  }
  auto* r = static_cast<DddRecord*>(found);
  if (kind == kDddFlagItem || kind == kDddItem) {
    const auto* itemRecord = reinterpret_cast<const DddItemRecord*>(r);
    if (type) *type = itemRecord->valueType;
    if (count) *count = itemRecord->values.count;
  } else {
    // Records of other kinds have no value list, so they report type 0 and no entries.
    if (type) *type = 0;
    if (count) *count = 0;
  }
  if (name) {
    // The name points into the record and lasts as long as the caller keeps that record.
    const DddWideText* held = DAccessRecordName(r);
    *name = held ? held->text : nullptr;
  }
  *record = r;
  return Succeed(error);
}

int CdddGetItemEntry(DddInstance* instance, WORD item, WORD n, DddEntryCopy** entry, WORD* error) {
  if (entry == nullptr) return Fail(error, kCdddFailed);
  *entry = nullptr;
  if (!Usable(instance)) return Fail(error, kCdddFailed);
  const int code = DAccessReadItemEntryCopy(instance->model, instance->common, item, n, entry);
  return code == kDddOk ? Succeed(error) : Fail(error, ErrorOf(code));
}

int CdddGetEntryFields(const DddEntryCopy* entry, const void** value, const WCHAR** name,
                       WORD* type, const DddBlob** extra) {
  if (entry == nullptr) return 0;
  // These pointers lead into the entry copy and become invalid when it is freed.
  if (value) *value = entry->value.data;
  if (name) *name = entry->name.text;
  if (type) *type = entry->valueType;
  if (extra) *extra = entry->extra;
  return 1;
}

// Clears the caller's pointer as well, so a repeated call finds null, frees nothing and still
// answers 1.
int CdddFreeRecordRef(void** record) {
  if (record == nullptr) return 0;
  if (*record != nullptr) DAccessFreeRecord(record, -1);
  *record = nullptr;
  return 1;
}

int CdddFreeRecord(void* record) {
  if (record == nullptr) return 0;
  // Only the local copy of the pointer can be cleared here; the caller must drop its own. The
  // reader's 0 for success becomes 1.
  return DAccessFreeRecord(&record, -1) == 0 ? 1 : 0;
}

// Looks the value up and discards what is found. Items 1 and 259 yield a text block instead of a
// record, so the two cases are freed differently.
int CdddHasItemValue(DddInstance* instance, WORD item, const void* value) {
  if (!Usable(instance) || value == nullptr) return 0;
  void* found = nullptr;
  WORD kind = 0;
  if (DAccessFindItemRecord(FALSE, instance->model, instance->common, item, value, &kind, &found) !=
      kDddOk)
    return 0;
  if (item == 1 || item == 259) {
    PSMEM_FREE(found);
  } else {
    DAccessFreeRecord(&found, -1);
  }
  return 1;
}

// Goes in two steps, from the value to the item's matching entry and from there to the record that
// the entry links to. Items 1 and 259 are refused because they yield a name, which has no link.
DddRecord* CdddGetValueRecord(DddInstance* instance, WORD item, const void* value, WORD* kind,
                              WORD* error) {
  if (!Usable(instance) || value == nullptr || item == 1 || item == 259) {
    Fail(error, kCdddFailed);
    return nullptr;
  }
  void* found = nullptr;
  WORD entryKind = 0;
  int code = DAccessFindItemRecord(FALSE, instance->model, instance->common, item, value,
                                   &entryKind, &found);
  if (code != kDddOk) {
    Fail(error, ErrorOf(code));
    return nullptr;
  }
  auto* entry = static_cast<DddRecord*>(found);
  DddRecord* linked = nullptr;
  code = DAccessReadLinkedRecord(TRUE, instance->model, instance->common, entry, kind, &linked);
  // The entry is freed before the code is checked, so it is released whether or not the link could
  // be read.
  DAccessFreeRecord(&found, -1);
  if (code != kDddOk) {
    Fail(error, ErrorOf(code));
    return nullptr;
  }
  Succeed(error);
  return linked;
}

int CdddGetPaperSizes(DddInstance* instance, WORD item, const void* value, WORD* width,
                      WORD* height, WORD* width2, WORD* height2, WORD* error) {
  DddRecord* paper = LinkedPaper(instance, item, value, error);
  // Replaces the more exact error set during the lookup, so callers see kCdddFailed even when the
  // value was not found.
  if (paper == nullptr) return Fail(error, kCdddFailed);
  // Both sizes start at 0 because the results of the two getters are not checked.
  DddPair first{}, second{};
  DAccessPaperGetSize(paper, &first);
  DAccessPaperGetAltSize(paper, &second);
  DAccessFreeRecord(reinterpret_cast<void**>(&paper), -1);
  if (width) *width = first.a;
  if (height) *height = first.b;
  if (width2) *width2 = second.a;
  if (height2) *height2 = second.b;
  return Succeed(error);
}

int CdddGetDefaultPaperSize(DddInstance* instance, WORD item, WORD* width, WORD* height,
                            WORD* error) {
  ULONGLONG value = 0;
  WORD type = 0;
  if (!CdddGetItemDefault(instance, item, &value, &type, error)) return 0;
  const int answer =
      CdddGetPaperSizes(instance, item, &value, width, height, nullptr, nullptr, error);
  CdddFreeItemValue(&value, type);
  return answer;
}

// Follows the default value to its linked record and returns a separate copy of that record's
// name, which the caller must free.
WCHAR* CdddGetDefaultValueName(DddInstance* instance, WORD item, WORD* error) {
  ULONGLONG value = 0;
  WORD type = 0;
  if (!CdddGetItemDefault(instance, item, &value, &type, error)) return nullptr;
  WORD kind = 0;
  DddRecord* linked = CdddGetValueRecord(instance, item, &value, &kind, error);
  CdddFreeItemValue(&value, type);
  if (linked == nullptr) return nullptr;
  const DddWideText* name = DAccessRecordName(linked);
  WCHAR* copy = name ? CopyText(name->text) : nullptr;
  DAccessFreeRecord(reinterpret_cast<void**>(&linked), -1);
  if (copy == nullptr) {
    Fail(error, name && name->text ? kCdddNoMemory : kCdddNotFound);
    return nullptr;
  }
  Succeed(error);
  return copy;
}

int CdddFindPaper(DddInstance* instance, WORD item, int mode, const CdddPaperInfo* wanted,
                  CdddPaperInfo* found, WORD* error) {
  // Set in advance for the argument checks below, which return without naming an error.
  if (error) *error = kCdddFailed;
  if (wanted == nullptr || found == nullptr) return 0;
  if (mode != kCdddPaperByKey && mode != kCdddPaperBySize && mode != kCdddPaperByName) return 0;
  if (mode == kCdddPaperByName && wanted->name == nullptr) return 0;
  DddRecord* itemRecord = nullptr;
  DWORD count = 0;
  if (!CdddGetItemInfo(instance, item, nullptr, &count, nullptr, &itemRecord, error)) return 0;
  // The item was needed only for its entry count; the loop reads the entries one by one.
  CdddFreeRecord(itemRecord);
  // The counter is wider than the 16-bit entry number, so the loop also ends at a count of 65535,
  // where a WORD would wrap to 0.
  for (DWORD n = 1; n <= count; ++n) {
    DddRecord* entry = nullptr;
    WORD kind = 0;
    if (DAccessReadItemEntry(TRUE, instance->model, instance->common, item, static_cast<WORD>(n),
                             &kind, &entry) != kDddOk)
      return Fail(error, kCdddFailed);
    DddRecord* paper = nullptr;
    WORD linkedKind = 0;
    const int code = DAccessReadLinkedRecord(TRUE, instance->model, instance->common, entry,
                                             &linkedKind, &paper);
    DAccessFreeRecord(reinterpret_cast<void**>(&entry), -1);
    if (code != kDddOk) return Fail(error, kCdddFailed);
    // An entry that links to something else ends the whole search with a failure; it is not
    // skipped.
    if (linkedKind != kDddPaper) {
      DAccessFreeRecord(reinterpret_cast<void**>(&paper), -1);
      return Fail(error, kCdddFailed);
    }
    const auto* p = reinterpret_cast<const DddPaperRecord*>(paper);
    bool match = false;
    if (mode == kCdddPaperByKey) {
      match = p->head.key == wanted->key;
    } else if (mode == kCdddPaperBySize) {
      // Both sides must match exactly and in order: a wanted 2100 by 2970 does not find a paper
      // stored as 2970 by 2100.
      match = p->size.a == wanted->width && p->size.b == wanted->height;
    } else {
      match = SameText(p->name.text, wanted->name);
    }
    if (match) {
      // Copied before the paper is freed. When the copy fails, the key and sizes in found are
      // already written but its name is left alone. On success the caller releases the name with
      // CdddFreePaperInfo.
      WCHAR* name = CopyText(p->name.text);
      found->key = p->head.key;
      found->width = p->size.a;
      found->height = p->size.b;
      CdddFreeRecord(paper);
      if (name == nullptr) return Fail(error, kCdddNoMemory);
      found->name = name;
      return Succeed(error);
    }
    CdddFreeRecord(paper);
  }
  return Fail(error, kCdddNotFound);
}

// Frees the name and not the structure, which stays the caller's.
void CdddFreePaperInfo(CdddPaperInfo* info) {
  if (info == nullptr || info->name == nullptr) return;
  PSMEM_FREE(info->name);
  info->name = nullptr;
}

WCHAR* CdddGetModelName(DddInstance* instance, WORD* error) {
  if (!Usable(instance)) {
    Fail(error, kCdddFailed);
    return nullptr;
  }
  void* name = nullptr;
  WORD kind = 0;
  const int code =
      DAccessFindItemRecord(FALSE, instance->model, instance->common, 259, nullptr, &kind, &name);
  if (code != kDddOk) {
    Fail(error, ErrorOf(code));
    return nullptr;
  }
  Succeed(error);
  return static_cast<WCHAR*>(name);
}

WORD CdddGetModelClass(DddInstance* instance) {
  if (!Usable(instance)) return 0xFFFF;
  const DWORD value = DAccessGetHeaderInt(instance->model, 5, 1, 0);
  // A stored 0 answers 0xFFFF, just as an unusable instance does. Of the rest, 2 stays 2 and any
  // other number, such as 3, becomes 1.
  if (value == 0) return 0xFFFF;
  return value == 2 ? 2 : 1;
}

WORD CdddGetMaxCopies(DddInstance* instance) {
  if (!Usable(instance)) return 0;
  return static_cast<WORD>(DAccessGetHeaderInt(instance->model, 4, 2, 0));
}

// The int result keeps -1 for failure apart from the byte values 0 to 255.
int CdddGetField7(DddInstance* instance) {
  if (!Usable(instance)) return -1;
  BYTE value = 0;
  if (DAccessReadHeaderField(instance->model, 7, 1, 0, &value) != kDddOk) return -1;
  return value;
}

const WCHAR* CdddListGetName(const ItemValueList* list) { return list ? list->name : nullptr; }
WORD CdddListGetValueType(const ItemValueList* list) { return list ? list->valueType : 0; }
int CdddListSetValueType(ItemValueList* list, WORD type) {
  if (list == nullptr) return 0;
  list->valueType = type;
  return 1;
}
// A null list answers -1, which sets it apart from a list whose count is 0.
LONG CdddListGetCount(const ItemValueList* list) { return list ? list->count : -1; }
