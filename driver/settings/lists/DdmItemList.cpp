/*
 * Builds the value list of one setting item and frees it again. DdmCreateItemList fills the header
 * first, because its kind and count steer the filling of the entries; header and entries come
 * separately from either the data file or the descriptor's routine, as the ops flags say. Paper
 * lists then get a further pass that renames custom sizes. Names and text values are stored as
 * copies owned by the list, and a failure at any step after the header is begun hands the partly
 * filled list to DdmListFree.
 */
#include "driver/settings/lists/DdmItemList.h"

#include <cstddef>

#include "driver/settings/base/DdmText.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/base/Res.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DdmListRecords.h"
#include "driver/settings/items/DdmValue.h"
#include "driver/settings/items/SettingItemCatalogue.h"
#include "driver/settings/lists/DdmIcon.h"
#include "driver/settings/reconcile/DdmPaperForm.h"
#include "driver/settings/store/StampReg.h"
#include "platform/text/wsprintf.h"

namespace {

constexpr WORD kPaperSizeItem = 8;
constexpr int kMaxCustomRenamed = 10;
constexpr int kNameChars = 256;

bool IsPaperList(WORD item) {
  // Decides which lists get the custom-paper pass in DdmFillListEntries; 5437 and 5446 are both
  // included.
  return item == kPaperSizeItem || item == 262 || item == 1824 || (item >= 5437 && item <= 5446);
}

// Whether the descriptor's routine builds the list header / entries.
bool RoutineDoes(const SettingDescriptor* descriptor, WORD flag) {
  // A descriptor without ops answers no for either flag, which sends the caller to the data file.
  return descriptor->ops != nullptr && (descriptor->ops->flags & flag) != 0;
}

// Takes the value type of an entry that carries a value as the list's. The
// entries of one list share one type: DdmListFree frees the values of a
// text list, so a number among texts (or a text among numbers) would be
// freed as a pointer or lost. The value-less third entry of a named range
// (a text item's default beside its numeric length limits) does not count.
bool TakeEntryType(ItemValueList* list, LONG i, WORD type) {
  // Entry 0 sets the type and later entries must match it: a text at index 1 after a number at
  // index 0 makes the whole list fail.
  if (i > 0 && list->valueType != type) return false;
  list->valueType = type;
  return true;
}

// The value of one entry into its slot: a new copy for a text, else the number.
bool StoreEntryValue(ItemValueEntry* entry, WORD type, const void* value, bool valueIsSlot) {
  entry->value = 0;
  if (type == kItemTypeText) {
    const WCHAR* text = static_cast<const WCHAR*>(value);
    // The routine's record points at a slot that holds the text pointer, while the data file gives
    // the text itself, so the slot is read once more here.
    if (valueIsSlot && value != nullptr)
      text = reinterpret_cast<const WCHAR*>(*static_cast<const ULONG_PTR*>(value));
    // A missing text is not an error. The value stays 0, which DdmListFree skips.
    if (text == nullptr) return true;
    WCHAR* copy = DdmCopyText(text);
    if (copy == nullptr) return false;
    // The copy's address is kept as the entry's number. From here DdmListFree has to free it, and
    // it does so only when the list's valueType is text.
    DdmIntToValue(kItemTypeText, &entry->value, reinterpret_cast<LONG_PTR>(copy));
    return true;
  }
  if (value == nullptr) return true;
  DdmIntToValue(type, &entry->value, DdmValueToInt(type, value));
  return true;
}

// One entry from the driver data file.
bool FillFromDataFile(DddInstance* instance, WORD item, LONG i, const ResModule* module,
                      ItemValueList* list) {
  ItemValueEntry* entry = &list->entries[i];
  DddEntryCopy* copy = nullptr;
  WORD error = 0;
  // The data file counts entries from 1, the list from 0: i = 0 asks for entry 1.
  if (!CdddGetItemEntry(instance, item, static_cast<WORD>(i + 1), &copy, &error)) return false;
  const void* value = nullptr;
  const WCHAR* name = nullptr;
  WORD type = 0;
  const DddBlob* extra = nullptr;
  bool ok = CdddGetEntryFields(copy, &value, &name, &type, &extra) != 0;
  // Copied because the record is released at the end of this function while the list lives on. The
  // ok chain replaces early returns, so CdddFreeRecord is reached on failure too.
  if (ok && name != nullptr) ok = (entry->name = DdmCopyText(name)) != nullptr;
  if (ok && !(list->kind == kItemListNamedRange && i == 2))
    ok = TakeEntryType(list, i, type) && StoreEntryValue(entry, type, value, false);
  if (ok && extra != nullptr && extra->blob.bytes != nullptr) {
    DdmIcon* icon = nullptr;
    DdmPalette* palette = nullptr;
    // A picture that cannot be turned into an icon fails the entry, and with it the list. An entry
    // without picture bytes skips this and stays valid.
    ok = DdmCreateIconFromDib(nullptr, extra->blob.bytes, extra->blob.count, &icon, &palette) == 1;
    (void)module;
    // Stored even when the call failed, since a palette may exist by then and DdmListFree can free
    // it only through the entry.
    entry->icon = icon;
    entry->palette = palette;
  }
  CdddFreeRecord(copy);
  return ok;
}

// One entry from the descriptor's routine.
bool FillFromRoutine(DddInstance* instance, WORD item, LONG i, const ResModule* module,
                     const SettingDescriptor* descriptor, const WCHAR* const* texts,
                     const StampNameSet* stamps, ItemValueList* list) {
  if (descriptor->ops->routine == nullptr) return false;
  // Starts with empty name, value and type for the routine to fill in. Unlike the data file, the
  // routine gets the 0-based index.
  SettingListEntryRecord record{module, nullptr, nullptr, 0, i, texts, stamps};
  if (descriptor->ops->routine(instance, item, kDdmModeListEntries, &record) == 0) return false;
  ItemValueEntry* entry = &list->entries[i];
  if (record.name != nullptr && (entry->name = DdmCopyText(record.name)) == nullptr) return false;
  // The third entry of a named range keeps its name but gives the list neither type nor value.
  if (list->kind == kItemListNamedRange && i == 2) return true;
  return TakeEntryType(list, i, record.type) &&
         StoreEntryValue(entry, record.type, record.value, true);
}

// A new text "<stored name> <string 703 of width and length in millimetres>".
WCHAR* CustomPaperName(const ResModule* module, const PaperRequest& paper) {
  WCHAR width[16] = {}, length[16] = {};
  // Dividing by 10 drops the remainder: a width of 2100 is written as "210", and 2159 as "215".
  DdmAppendUnsigned(width, 16, paper.width / 10u);
  DdmAppendUnsigned(length, 16, paper.length / 10u);
  WCHAR format[kNameChars] = {};
  if (ResLoadString(module, kDdmStringCustomSize, format, kNameChars) <= 0) return nullptr;
  WCHAR size[kNameChars] = {};
  // A negative result counts as failure, so the caller gets no name instead of a damaged one.
  if (wnsprintfW(size, kNameChars, format, width, length) < 0) return nullptr;
  WCHAR name[kNameChars] = {};
  if (!DdmAppendText(name, kNameChars, paper.name) || !DdmAppendText(name, kNameChars, u" ") ||
      !DdmAppendText(name, kNameChars, size))
    return nullptr;
  return DdmCopyText(name);
}

// The one item for which DdmCreateItemList fetches the stamp names before filling the list.
constexpr WORD kStampItem = 298;

// The stored stamp names as a stamp-name set (free it with PsMemFree); null
// when they cannot be had.
StampNameSet* StampNames(HANDLE printer, DddInstance* instance) {
  DWORD count = 0, size = 0;
  // The first call passes no buffer and serves to learn the size; the second one fills the block.
  // Its return value is not looked at, since a size of 0 already ends the function.
  StampRegListNames(printer, nullptr, &count, &size, instance);
  // The upper limit of 0x100000 bytes also keeps the allocation size below from overflowing.
  if (size == 0 || size > 0x100000) return nullptr;
  // Room for the count, the names and a spare terminator.
  const std::size_t bytes = offsetof(StampNameSet, names) + size + 2 * sizeof(WCHAR);
  auto* set = static_cast<StampNameSet*>(PSMEM_ALLOC(bytes));
  if (set == nullptr) return nullptr;
  DWORD held = size;
  // The count must fit the WORD in the set, so 65536 names or more are refused instead of being
  // cut to a small number.
  if (StampRegListNames(printer, set->names, &count, &held, instance) != 1 || count > 0xFFFF) {
    PSMEM_FREE(set);
    return nullptr;
  }
  set->count = static_cast<WORD>(count);
  return set;
}

}  // namespace

// Must run before DdmFillListEntries, which reads the kind and count set here. On 0 the list may
// already own a name, so the caller still has to free it.
int DdmFillListHeader(DddInstance* instance, WORD item, const ResModule* module,
                      ItemValueList* list, const SettingDescriptor* descriptor, WORD count,
                      const StampNameSet* stamps) {
  if (list == nullptr || descriptor == nullptr) return 0;
  if (!RoutineDoes(descriptor, kDdmOpsListHeader)) {
    WORD type = 0, error = 0;
    DWORD entries = 0;
    const WCHAR* name = nullptr;
    DddRecord* record = nullptr;
    if (!CdddGetItemInfo(instance, item, &type, &entries, &name, &record, &error)) return 0;
    list->kind = type;
    list->count = static_cast<LONG>(entries);
    bool ok = true;
    if (name != nullptr) ok = (list->name = DdmCopyText(name)) != nullptr;
    // Released before ok is tested, so a failed name copy does not leak the record.
    CdddFreeRecord(record);
    if (!ok) return 0;
  } else {
    if (descriptor->ops->routine == nullptr) return 0;
    SettingListHeaderRecord record{module, list, count, stamps};
    // The routine receives the list itself and fills in the header fields directly; the item id is
    // set afterwards for both sources.
    if (descriptor->ops->routine(instance, item, kDdmModeListHeader, &record) == 0) return 0;
  }
  list->item = item;
  return 1;
}

int DdmFillListEntries(DddInstance* instance, WORD item, ItemValueList* list,
                       const ResModule* module, const SettingDescriptor* descriptor,
                       const WCHAR* const* texts, const StampNameSet* stamps, void* settings,
                       void* deviceBlock) {
  // A count of 0 is a failure here, so an item without values gives no list at all instead of an
  // empty one.
  if (list == nullptr || descriptor == nullptr || list->count <= 0) return 0;
  const auto count = static_cast<std::size_t>(list->count);
  // If an entry fails, DdmListFree still walks the full count and tests each pointer, so entries
  // not reached yet must read as zero.
  list->entries = static_cast<ItemValueEntry*>(PSMEM_ALLOC(count * sizeof(ItemValueEntry)));
  if (list->entries == nullptr) return 0;
  const bool byRoutine = RoutineDoes(descriptor, kDdmOpsListEntries);
  for (LONG i = 0; i < list->count; ++i) {
    const bool ok =
        byRoutine
            ? FillFromRoutine(instance, item, i, module, descriptor, texts, stamps, list)
            : FillFromDataFile(instance, item, i, module, list);
    // The entries made so far stay in the list for DdmListFree; nothing is undone here.
    if (!ok) return 0;
  }
  // Runs after the loop because it needs the finished values and the valueType that the entries
  // have set.
  if (IsPaperList(item))
    return DdmNameCustomPaperEntries(module, list->valueType, list, settings, deviceBlock);
  return 1;
}

int DdmNameCustomPaperEntries(const ResModule* module, WORD valueType, ItemValueList* list,
                              void* settings, void* deviceBlock) {
  if (list == nullptr || list->entries == nullptr) return 0;
  int renamed = 0;
  // The limit counts renamed entries, not visited ones, so a custom slot far down a long list is
  // still found.
  for (LONG i = 0; i < list->count && renamed < kMaxCustomRenamed; ++i) {
    ItemValueEntry* entry = &list->entries[i];
    PaperRequest paper{};
    WCHAR builtIn[kDdmCustomNameChars] = {};
    // False means the value is not handled as a custom paper, and the entry keeps the name it has.
    if (!DdmGetCustomPaper(settings, deviceBlock, &entry->value, valueType, &paper, builtIn))
      continue;
    WCHAR* name = CustomPaperName(module, paper);
    // The new name is a copy of its own, so the request can be released before the result is
    // tested, on success and failure alike.
    DdmFreePaperRequest(&paper);
    if (name == nullptr) return 0;
    // The old name is given up only once the new one exists; after a failure the entry still has a
    // valid name.
    if (entry->name != nullptr) PSMEM_FREE(entry->name);
    entry->name = name;
    ++renamed;
  }
  return 1;
}

// Also takes a partly built list: a missing name, entry array, icon or palette is skipped. The
// list block itself goes last, so the pointer and everything got through the entry getters are
// dead afterwards.
int DdmListFree(ItemValueList* list) {
  if (list == nullptr) return 0;
  if (list->name != nullptr) PSMEM_FREE(list->name);
  if (list->entries != nullptr) {
    for (LONG i = 0; i < list->count; ++i) {
      ItemValueEntry& e = list->entries[i];
      if (e.name != nullptr) PSMEM_FREE(e.name);
      DdmDestroyIcon(static_cast<DdmIcon*>(e.icon));
      DdmDeletePalette(static_cast<DdmPalette*>(e.palette));
      // Text values are copies of their own (the third entry of a named
      // range has none).
      if (list->valueType == kItemTypeText && e.value != 0)
        PSMEM_FREE(reinterpret_cast<void*>(static_cast<ULONG_PTR>(e.value)));
    }
    PSMEM_FREE(list->entries);
  }
  PSMEM_FREE(list);
  return 1;
}

ItemValueList* DdmCreateItemList(HANDLE printer, DddInstance* instance, WORD item,
                                 const ResModule* module, WORD count, const WCHAR* const* texts,
                                 void* settings, void* deviceBlock) {
  const SettingDescriptor* descriptor = DdmFindDescriptor(item);
  if (descriptor == nullptr) return nullptr;
  auto* list = static_cast<ItemValueList*>(PSMEM_ALLOC(sizeof(ItemValueList)));
  if (list == nullptr) return nullptr;
  if (printer == nullptr) {
    PSMEM_FREE(list);
    return nullptr;
  }
  StampNameSet* stamps = nullptr;
  // Fetched before the header because both filling steps receive the set. If the names cannot be
  // had, the list holds nothing yet and a plain free is enough.
  if (item == kStampItem && (stamps = StampNames(printer, instance)) == nullptr) {
    PSMEM_FREE(list);
    return nullptr;
  }
  // The && keeps the entries from being filled when the header failed, as kind and count would
  // then be unset.
  const bool built =
      DdmFillListHeader(instance, item, module, list, descriptor, count, stamps) &&
      DdmFillListEntries(instance, item, list, module, descriptor, texts, stamps, settings,
                         deviceBlock);
  // The set is needed only while filling and is freed on success and failure alike; entry names
  // and text values are copies.
  if (stamps != nullptr) PSMEM_FREE(stamps);
  if (built) return list;
  DdmListFree(list);
  return nullptr;
}

ItemValueEntry* DdmListGetEntry(const ItemValueList* list, LONG n) {
  // For a list of 3, n may be 0 to 2. The result points into the list's own array and must not be
  // freed.
  if (list == nullptr || list->entries == nullptr || list->count == -1 || n < 0 ||
      n >= list->count)
    return nullptr;
  return &list->entries[n];
}

const WCHAR* DdmListGetEntryName(const ItemValueList* list, LONG n) {
  const ItemValueEntry* e = DdmListGetEntry(list, n);
  // Null can mean either that there is no such entry or that the entry has no name.
  return e ? e->name : nullptr;
}

DdmIcon* DdmListGetEntryIcon(const ItemValueList* list, LONG n) {
  const ItemValueEntry* e = DdmListGetEntry(list, n);
  // The list keeps ownership. Passing the icon to DdmDestroyIcon would make DdmListFree free it a
  // second time.
  return e ? static_cast<DdmIcon*>(e->icon) : nullptr;
}

DdmPalette* DdmListGetEntryPalette(const ItemValueList* list, LONG n) {
  const ItemValueEntry* e = DdmListGetEntry(list, n);
  // Null also for an entry without a picture, or with one of more than 8 bits a pixel; the list
  // frees the palette.
  return e ? static_cast<DdmPalette*>(e->palette) : nullptr;
}
