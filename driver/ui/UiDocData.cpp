/*
 * Keeps what the sheet's pages know about their items, in lists that hang off the sheet parameter
 * and its document. Item states are kept per row and page window, while value lists and constraint
 * sets are found by item id alone and count their users, so pages that show the same item share
 * them. Most lookups run from the window to its data, from the row to its state, and from the
 * selected entry's item id to the list or result. A missing link on that path ends in null, 0 or
 * -1, so a row's state has to be created before its selection can be read or set. GDI objects per
 * control, driver file paths and callers' own keyed data are held or fetched here as well.
 */
#include "driver/ui/UiDocData.h"

#include <cstdint>
#include <cstring>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/items/DdmValue.h"
#include "driver/settings/items/SettingItemCatalogue.h"
#include "driver/settings/lists/DdmItemList.h"
#include "driver/ui/UiComLists.h"
#include "driver/ui/UiCtEdit.h"
#include "platform/gdi/gdi_api.h"
#include "platform/spooler/spooler_api.h"
#include "platform/spooler/spooler_types.h"

namespace {

// Item states are kept per control id and page window. Rows without a
// control (several may share a page) are told apart by their address, with
// the top bit set so that no control id can equal it.
ULONGLONG StateKey(const UiCtrlRow* row) {
  if (row->controlId != kUiNoControl) return row->controlId;
  return static_cast<ULONGLONG>(reinterpret_cast<std::uintptr_t>(row)) | (1ULL << 63);
}

// Serves as the subkey of item states, so the same control id on two pages leads to two separate
// states.
ULONGLONG WindowKey(HWND page) {
  return static_cast<ULONGLONG>(reinterpret_cast<std::uintptr_t>(page));
}

// The list in `slot`, made at the first use; null when memory is short.
UiComList* ListOf(UiComList** slot) {
  if (*slot == nullptr) *slot = UiComListCreate();
  return *slot;
}

// The entries of a state that the row may address: both counts agree.
LONG UsableEntries(const UiItemState* state, const UiCtrlRow* row) {
  if (state == nullptr || row == nullptr) return 0;
  // With three entries in the state and two items in the row the answer is 2, so an index below it
  // is valid in both arrays.
  return state->entryCount < row->itemCount ? state->entryCount : row->itemCount;
}

// Also takes a half-built set: the array is zero-filled before valueCount is set, so slots not yet
// reached hand null to CnstFreeResult, which has to accept it.
void FreeSet(UiConstraintSet* set) {
  if (set == nullptr) return;
  CnstFreeResult(set->item);
  if (set->values != nullptr) {
    for (LONG i = 0; i < set->valueCount; ++i) CnstFreeResult(set->values[i]);
    PSMEM_FREE(set->values);
  }
  PSMEM_FREE(set);
}

// With `make` false a list that does not exist yet stays unmade and null comes back, so plain
// lookups and removals never allocate.
UiComList* SetList(HWND page, bool make) {
  UiSheetParam* param = UiGetSheetParam(page);
  if (param == nullptr) return nullptr;
  return make ? ListOf(&param->resultSets) : param->resultSets;
}

UiComList* ValueLists(HWND page, bool make) {
  UiDocument* document = UiGetPageData(page);
  if (document == nullptr) return nullptr;
  return make ? ListOf(&document->tables.valueLists) : document->tables.valueLists;
}

UiValueListRef* FindRef(HWND page, WORD itemId) {
  return static_cast<UiValueListRef*>(UiComListFindData(ValueLists(page, false), itemId, 0));
}

// Frees each node's data with `free`, then the list.
template <typename Free>
void DestroyWithData(UiComList** list, Free free) {
  UiComListNode* next = nullptr;
  for (void* data = UiComListFirst(*list, &next); data != nullptr;) {
    free(data);
    // `next` was filled before the data was freed, so the walk does not depend on the freed block.
    // A null data pointer would end it early, which is why nodes must carry data.
    UiComListNode* node = next;
    data = node != nullptr ? UiComListNext(node, &next) : nullptr;
  }
  UiComListDestroy(list);
}

// -1 stands for "no result at all", so callers can tell a missing set or a bad index from a stored
// mode.
LONG StateOf(const ConstraintResult* result) { return result != nullptr ? result->mode : -1; }

}  // namespace

UiListUse UiDocListUse(const ItemValueList* list) {
  if (list == nullptr || list->count <= 0 || list->entries == nullptr) return UiListUse::kNone;
  switch (list->kind) {
    case 1:
    case kItemListEnumeration:
      return UiListUse::kValues;
    case kItemListRange:
    case kItemListNamedRange:
      // A range needs two entries, the low bound first and the high bound second. With only one
      // there is nothing to measure against, and the list counts as unusable.
      return list->count >= 2 ? UiListUse::kRange : UiListUse::kNone;
    default:
      return UiListUse::kNone;
  }
}

// -------------------------------------------------------------- item states

int UiDocCreateItemState(HWND page, const UiCtrlRow* row) {
  UiSheetParam* param = UiGetSheetParam(page);
  if (param == nullptr || row == nullptr || row->itemCount < 0 ||
      (row->itemCount > 0 && row->items == nullptr))
    return 0;
  // An existing state is left untouched, with its selection and loaded values. The separate answer
  // tells the caller that it did not make this one.
  if (UiDocGetItemState(page, row) != nullptr) return 2;
  UiComList* list = ListOf(&param->itemStates);
  if (list == nullptr) return 0;
  // Header and entries share one block: a row of three items takes one UiItemState followed by
  // three UiItemEntry. One PSMEM_FREE releases both, and `entries` must never be freed by itself.
  const std::size_t bytes =
      sizeof(UiItemState) + static_cast<std::size_t>(row->itemCount) * sizeof(UiItemEntry);
  auto* state = static_cast<UiItemState*>(PSMEM_ALLOC(bytes));
  if (state == nullptr) return 0;
  std::memset(static_cast<void*>(state), 0, bytes);
  state->controlId = static_cast<LONG>(row->controlId);
  state->current = kUiNoCurrent;
  state->entryCount = row->itemCount;
  state->entries = reinterpret_cast<UiItemEntry*>(state + 1);
  for (LONG i = 0; i < row->itemCount; ++i) {
    // The block was zeroed, and 0 would name the first value of a list, so "no value found yet"
    // has to be written as -1.
    state->entries[i].valueIndex = -1;
    state->entries[i].itemId = row->items[i].itemId;
  }
  // The list takes the state over only when the push succeeds; until then it is still ours to
  // free.
  if (!UiComListPush(list, StateKey(row), WindowKey(page), state)) {
    PSMEM_FREE(state);
    return 0;
  }
  return 1;
}

int UiDocFreeItemState(HWND page, const UiCtrlRow* row) {
  UiSheetParam* param = UiGetSheetParam(page);
  if (param == nullptr || row == nullptr) return 0;
  // The pointer is fetched before the node is removed, because the key no longer finds it
  // afterwards. Removing the node leaves the data to be freed here.
  void* state = UiComListFindData(param->itemStates, StateKey(row), WindowKey(page));
  if (state == nullptr) return 0;
  UiComListRemove(param->itemStates, StateKey(row), WindowKey(page));
  PSMEM_FREE(state);
  return 1;
}

UiItemState* UiDocGetItemState(HWND page, const UiCtrlRow* row) {
  const UiSheetParam* param = UiGetSheetParam(page);
  if (param == nullptr || row == nullptr) return nullptr;
  return static_cast<UiItemState*>(
      UiComListFindData(param->itemStates, StateKey(row), WindowKey(page)));
}

LONG UiDocGetSelIndex(HWND page, const UiCtrlRow* row) {
  if (row == nullptr) return -1;
  // A row with one item always has that item selected, even before a state exists.
  // UiDocGetSelEntry applies the same rule but still needs the state.
  if (row->itemCount == 1) return 0;
  const UiItemState* state = UiDocGetItemState(page, row);
  return state != nullptr ? state->current : -1;
}

int UiDocSetSelIndex(HWND page, const UiCtrlRow* row, LONG index) {
  UiItemState* state = UiDocGetItemState(page, row);
  // The index must lie within both the state and the row; otherwise the old selection stays and
  // the answer is 0.
  if (state == nullptr || index < 0 || index >= UsableEntries(state, row)) return 0;
  state->current = index;
  return 1;
}

UiItemEntry* UiDocGetRowItem(HWND page, const UiCtrlRow* row, LONG n) {
  UiItemState* state = UiDocGetItemState(page, row);
  if (state == nullptr || n < 0 || n >= UsableEntries(state, row)) return nullptr;
  return &state->entries[n];
}

LONG UiDocGetEntryValue(HWND page, const UiCtrlRow* row, LONG n) {
  const UiItemEntry* entry = UiDocGetRowItem(page, row, n);
  // What comes back is the place in the item's value list, not the value itself; -1 means that
  // there is no entry or that no place was found.
  return entry != nullptr ? entry->valueIndex : -1;
}

UiItemEntry* UiDocGetSelEntry(HWND page, const UiCtrlRow* row) {
  UiItemState* state = UiDocGetItemState(page, row);
  if (state == nullptr) return nullptr;
  // The row may be read here, since a null row has already given a null state. An index outside
  // the entries is turned into null by UiDocGetRowItem.
  const LONG index = row->itemCount == 1 ? 0 : state->current;
  return UiDocGetRowItem(page, row, index);
}

UiItemEntry* UiCtxGetRowEntry(const UiCtrlContext* context, const UiCtrlRow* row) {
  return context != nullptr ? UiDocGetSelEntry(context->page, row) : nullptr;
}

LONG UiDocGetSelValue(HWND page, const UiCtrlRow* row) {
  const UiItemEntry* entry = UiDocGetSelEntry(page, row);
  return entry != nullptr ? entry->valueIndex : -1;
}

WORD UiDocGetSelItemId(HWND page, const UiCtrlRow* row) {
  const UiItemEntry* entry = UiDocGetSelEntry(page, row);
  // 0 means that no item is selected, and the callers that go on to a list or result test for it.
  return entry != nullptr ? entry->itemId : 0;
}

void UiDocFreeAllItemStates(UiSheetParam* param) {
  if (param == nullptr) return;
  DestroyWithData(&param->itemStates, [](void* state) { PSMEM_FREE(state); });
}

// -------------------------------------------------------------- value lists

int UiDocAcquireValueList(HWND page, const ResModule* module, DddInstance* instance, WORD itemId) {
  UiSheetParam* param = UiGetSheetParam(page);
  if (param == nullptr) return -1;
  // Another row or page already holds the item's list, so only the count goes up. Each successful
  // acquire needs one UiDocReleaseValueList.
  if (UiValueListRef* ref = FindRef(page, itemId)) {
    ++ref->users;
    return 0;
  }
  UiComList* lists = ValueLists(page, true);
  if (lists == nullptr) return -1;
  ItemValueList* list = DdmCreateItemList(param->document.printer, instance, itemId, module, 0,
                                          nullptr, param->working.settings, param->working.device);
  // -2 says that no list was made for the item, which AcquireRow passes over; -1 is a real failure
  // and makes it roll back.
  if (list == nullptr) return -2;
  auto* ref = static_cast<UiValueListRef*>(PSMEM_ALLOC(sizeof(UiValueListRef)));
  // The fields are filled in only after the push has succeeded. On a failure neither the node data
  // nor the new list has an owner, so both are freed here.
  if (ref == nullptr || !UiComListPush(lists, itemId, 0, ref)) {
    if (ref != nullptr) PSMEM_FREE(ref);
    DdmListFree(list);
    return -1;
  }
  ref->itemId = itemId;
  ref->list = list;
  ref->users = 1;
  return 0;
}

int UiDocReleaseValueList(HWND page, WORD itemId) {
  UiValueListRef* ref = FindRef(page, itemId);
  if (ref == nullptr) return 0;
  // With two users the first release leaves the list in place with a count of 1, and the second
  // brings it to 0 and frees it. Both answer 1; only an unknown item gives 0.
  if (--ref->users > 0) return 1;
  UiComListRemove(ValueLists(page, false), itemId, 0);
  DdmListFree(ref->list);
  PSMEM_FREE(ref);
  return 1;
}

ItemValueList* UiDocFindValueList(HWND page, WORD itemId) {
  const UiValueListRef* ref = FindRef(page, itemId);
  // The list stays owned by its reference, so the pointer is good only until the last user
  // releases it.
  return ref != nullptr ? ref->list : nullptr;
}

ItemValueList* UiCtxGetValueList(const UiCtrlContext* context, WORD itemId) {
  return context != nullptr ? UiDocFindValueList(context->page, itemId) : nullptr;
}

ItemValueList* UiDocGetRowValueList(HWND page, const UiCtrlRow* row, LONG n) {
  // Reads the item id from the row itself and not from its state, so this works for a row whose
  // state does not exist.
  if (row == nullptr || row->items == nullptr || n < 0 || n >= row->itemCount) return nullptr;
  return UiDocFindValueList(page, row->items[n].itemId);
}

ItemValueList* UiDocGetSelValueList(HWND page, const UiCtrlRow* row) {
  const WORD item = UiDocGetSelItemId(page, row);
  return item != 0 ? UiDocFindValueList(page, item) : nullptr;
}

const WCHAR* UiDocGetRowListName(HWND page, const UiCtrlRow* row) {
  const ItemValueList* list = UiDocGetSelValueList(page, row);
  return list != nullptr ? CdddListGetName(list) : nullptr;
}

void UiDocFreeAllValueLists(UiCtrlTableSet* tables) {
  if (tables == nullptr) return;
  // Frees each list whatever its user count says, so no page may use a list pointer after this.
  DestroyWithData(&tables->valueLists, [](void* data) {
    auto* ref = static_cast<UiValueListRef*>(data);
    DdmListFree(ref->list);
    PSMEM_FREE(ref);
  });
}

// ---------------------------------------------------------- constraint sets

int UiDocCreateConstraintSet(HWND page, WORD itemId, LONG valueCount) {
  if (valueCount < 0 || valueCount > 0xFFFF) return 0;
  if (UiConstraintSet* set = UiDocFindConstraintSet(page, itemId)) {
    // The set found keeps its own number of value results, even when valueCount differs; the
    // caller learns from the answer 2 that it shares the set.
    ++set->users;
    return 2;
  }
  UiComList* list = SetList(page, true);
  if (list == nullptr) return 0;
  auto* set = static_cast<UiConstraintSet*>(PSMEM_ALLOC(sizeof(UiConstraintSet)));
  if (set == nullptr) return 0;
  std::memset(static_cast<void*>(set), 0, sizeof(UiConstraintSet));
  set->itemId = itemId;
  set->users = 1;
  set->item = CnstAllocResult();
  bool ok = set->item != nullptr;
  if (ok && valueCount > 0) {
    const std::size_t bytes = sizeof(ConstraintResult*) * static_cast<std::size_t>(valueCount);
    set->values = static_cast<ConstraintResult**>(PSMEM_ALLOC(bytes));
    ok = set->values != nullptr;
    if (ok) {
      std::memset(static_cast<void*>(set->values), 0, bytes);
      // Set only once the array exists and is zeroed, because FreeSet walks this many slots when a
      // later allocation fails.
      set->valueCount = valueCount;
      for (LONG i = 0; ok && i < valueCount; ++i)
        ok = (set->values[i] = CnstAllocResult()) != nullptr;
    }
  }
  // Covers a failed result, a failed array and a failed push alike: the set is in no list yet, so
  // FreeSet can drop it whole.
  if (!ok || !UiComListPush(list, itemId, 0, set)) {
    FreeSet(set);
    return 0;
  }
  return 1;
}

int UiDocDeleteConstraintSet(HWND page, WORD itemId) {
  UiConstraintSet* set = UiDocFindConstraintSet(page, itemId);
  if (set == nullptr) return 0;
  // Mirrors the count taken in UiDocCreateConstraintSet: the results live on until the last user
  // is gone, and then the node leaves the list before its data is freed.
  if (--set->users > 0) return 1;
  UiComListRemove(SetList(page, false), itemId, 0);
  FreeSet(set);
  return 1;
}

UiConstraintSet* UiDocFindConstraintSet(HWND page, WORD itemId) {
  return static_cast<UiConstraintSet*>(UiComListFindData(SetList(page, false), itemId, 0));
}

LONG UiDocGetListState(HWND page, WORD itemId) {
  return StateOf(UiDocGetValueResult(page, itemId));
}

int UiDocSetListState(HWND page, WORD itemId, WORD state) {
  ConstraintResult* result = UiDocGetValueResult(page, itemId);
  if (result == nullptr) return 0;
  result->mode = state;
  return 1;
}

ConstraintResult* UiDocGetValueResult(HWND page, WORD itemId) {
  const UiConstraintSet* set = UiDocFindConstraintSet(page, itemId);
  return set != nullptr ? set->item : nullptr;
}

ConstraintResult* UiDocGetValueResultAt(HWND page, WORD itemId, LONG n) {
  const UiConstraintSet* set = UiDocFindConstraintSet(page, itemId);
  // valueCount is 0 for an item with a range, so each index fails here and callers have to use the
  // item's own result instead.
  if (set == nullptr || n < 0 || n >= set->valueCount) return nullptr;
  return set->values[n];
}

LONG UiDocGetValueResultState(HWND page, WORD itemId, LONG n) {
  return StateOf(UiDocGetValueResultAt(page, itemId, n));
}

int UiDocSetValueResultState(HWND page, WORD itemId, LONG n, WORD state) {
  ConstraintResult* result = UiDocGetValueResultAt(page, itemId, n);
  if (result == nullptr) return 0;
  result->mode = state;
  return 1;
}

LONG UiDocGetSelListState(HWND page, const UiCtrlRow* row) {
  return StateOf(UiDocGetSelListData(page, row));
}

ConstraintResult* UiDocGetSelListData(HWND page, const UiCtrlRow* row) {
  const WORD item = UiDocGetSelItemId(page, row);
  return item != 0 ? UiDocGetValueResult(page, item) : nullptr;
}

void UiDocFreeAllConstraintSets(UiSheetParam* param) {
  if (param == nullptr) return;
  DestroyWithData(&param->resultSets,
                  [](void* set) { FreeSet(static_cast<UiConstraintSet*>(set)); });
}

int UiCtxGetRowLimits(const UiCtrlContext* context, const UiCtrlRow* row, LONG* low, LONG* high) {
  if (context == nullptr || row == nullptr || low == nullptr || high == nullptr) return 0;
  const UiItemEntry* entry = UiDocGetSelEntry(context->page, row);
  if (entry == nullptr) return 0;
  if (row->type == UICT_COMBO_BOX) {
    struct Fixed {
      WORD item;
      LONG low, high;
    };
    // These three combo items have fixed bounds, whatever their value list holds: item 359, for
    // one, gives 5 and 24. The table is searched before any list is looked up.
    static constexpr Fixed kFixed[] = {{306, 7, 600}, {359, 5, 24}, {385, 50, 240}};
    for (const Fixed& f : kFixed) {
      if (f.item == entry->itemId) {
        *low = f.low;
        *high = f.high;
        return 1;
      }
    }
    return 1;  // other combo items keep the caller's range
  }
  const ItemValueList* list = UiDocFindValueList(context->page, entry->itemId);
  switch (UiDocListUse(list)) {
    // For a list of values the limits are positions counted from 1, not the values: twelve entries
    // give 1 to 12.
    case UiListUse::kValues:
      *low = 1;
      *high = list->count;
      return 1;
    case UiListUse::kRange:
      // A text item's range holds texts, not bounds: its edit's length
      // limits it.
      if (list->valueType == kItemTypeText) return 0;
      // Bounds of a signed item (a level from -5 to 5) keep their sign.
      if (list->valueType == kItemTypeI16 || list->valueType == kItemTypeI32) {
        *low = DdmValueToInt(list->valueType, &list->entries[0].value);
        *high = DdmValueToInt(list->valueType, &list->entries[1].value);
      } else {
        *low = static_cast<LONG>(list->entries[0].value);
        *high = static_cast<LONG>(list->entries[1].value);
      }
      return 1;
    case UiListUse::kNone:
      break;
  }
  return 0;
}

// ------------------------------------------------------------ document data

int UiDataCreateTables(UiDocument* document, const UiPageDef* pageDefs, int count) {
  if (document == nullptr) return 0;
  // Releases whatever an earlier call built, so the tables can be made again for the same document
  // without leaking the old ones.
  UiDataFreeTables(document);
  document->tables.slots = UiCtrTblBuildSlots(pageDefs, count);
  if (document->tables.slots == nullptr) return 0;
  document->tables.valueLists = UiComListCreate();
  if (document->tables.valueLists == nullptr) {
    UiDataFreeTables(document);
    return 0;
  }
  // From now on the settings core's range messages show bounds as the
  // sheet's edit controls show them.
  UiCtEditInstallRangeDisplay();
  return 1;
}

void UiDataFreeTables(UiDocument* document) {
  if (document == nullptr) return;
  // Value lists that pages still hold are freed too, since the user counts are not asked. Clearing
  // `slots` below keeps a second call from freeing the old table again.
  UiDocFreeAllValueLists(&document->tables);
  UiCtrTblFreeSlots(document->tables.slots);
  document->tables.slots = nullptr;
}

UiCtrlTableSet* UiDataGetTables(HWND window) {
  UiDocument* document = UiGetPageData(window);
  return document != nullptr ? &document->tables : nullptr;
}

UiComList* UiDataGetValueLists(HWND window) {
  UiDocument* document = UiGetPageData(window);
  return document != nullptr ? document->tables.valueLists : nullptr;
}

DddInstance* UiDataGetDdd(HWND window) {
  UiDocument* document = UiGetPageData(window);
  return document != nullptr ? document->instance : nullptr;
}

const WCHAR* UiDataGetHelpFile(HWND window) {
  UiDocument* document = UiGetPageData(window);
  return document != nullptr ? document->helpFile : nullptr;
}

namespace {

// Copies one path of the printer's driver (`field` of DRIVER_INFO_3) into
// `out` (MAX_PATH characters); 1 when there is one and it fits.
int ReadDriverPath(HANDLE printer, LPWSTR DRIVER_INFO_3W::*field, WCHAR* out) {
  out[0] = 0;
  if (printer == nullptr) return 0;
  DWORD needed = 0;
  // Called without a buffer only to learn the size. Its answer is not tested, as `needed` tells
  // whether there is anything to fetch.
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_3W)) return 0;
  void* block = PSMEM_ALLOC(needed);
  if (block == nullptr) return 0;
  int done = 0;
  if (GetPrinterDriverW(printer, nullptr, 3, static_cast<LPBYTE>(block), needed, &needed)) {
    const WCHAR* path = static_cast<const DRIVER_INFO_3W*>(block)->*field;
    std::size_t n = 0;
    while (path != nullptr && n < MAX_PATH && path[n] != 0) ++n;
    // A path that does not fit is not cut into another path.
    if (path != nullptr && n > 0 && n < MAX_PATH) {
      // The path lies inside `block`, so it has to be copied out before the block is freed. With n
      // below MAX_PATH there is still room for the closing 0.
      std::memcpy(out, path, n * sizeof(WCHAR));
      out[n] = 0;
      done = 1;
    }
  }
  PSMEM_FREE(block);
  return done;
}

}  // namespace

int UiDataReadHelpFile(UiDocument* document) {
  if (document == nullptr) return 0;
  return ReadDriverPath(document->printer, &DRIVER_INFO_3W::pHelpFile, document->helpFile);
}

int UiDataDriverFolderFile(HWND window, const WCHAR* name, WCHAR* out, int capacity) {
  if (out == nullptr || capacity <= 0) return 0;
  out[0] = 0;
  const UiDocument* document = UiGetPageData(window);
  WCHAR data[MAX_PATH] = {};
  if (document == nullptr || name == nullptr || name[0] == 0 ||
      !ReadDriverPath(document->printer, &DRIVER_INFO_3W::pDataFile, data))
    return 0;
  // The folder: the data file's path up to its last separator.
  int folder = 0;
  for (int i = 0; data[i] != 0; ++i)
    if (data[i] == u'/' || data[i] == u'\\') folder = i + 1;
  int n = 0;
  while (name[n] != 0) ++n;
  // Without a separator there is no folder to use. With folder 7 and a name of 5 characters, a
  // capacity of 12 is refused, because the closing 0 needs a 13th place.
  if (folder == 0 || folder + n >= capacity) return 0;
  std::memcpy(out, data, static_cast<std::size_t>(folder) * sizeof(WCHAR));
  std::memcpy(out + folder, name, (static_cast<std::size_t>(n) + 1) * sizeof(WCHAR));
  return 1;
}

DWORD UiDataGetApplyDone(HWND window) {
  const UiDocument* document = UiGetPageData(window);
  return document != nullptr ? document->applyDone : 0;
}

void UiDataSetApplyDone(HWND window, DWORD flag) {
  if (UiDocument* document = UiGetPageData(window)) document->applyDone = flag;
}

LONG UiGetPageIndex(HWND window) {
  const UiDocument* document = UiGetPageData(window);
  return document != nullptr ? document->currentSlot : -1;
}

int UiDataAddCtrlNode(HWND window, DWORD controlId, HGDIOBJ first, HGDIOBJ second, LONG value1,
                      LONG value2) {
  UiDocument* document = UiGetPageData(window);
  if (document == nullptr) return 0;
  auto* node = static_cast<UiGdiNode*>(PSMEM_ALLOC(sizeof(UiGdiNode)));
  if (node == nullptr) return 0;
  *node = UiGdiNode{controlId, {first, second}, value1, value2, document->gdiNodes};
  // The new node goes to the front, so with a repeated control id the newest is found and removed
  // first. From here on the node owns both GDI objects; when 0 is returned they stay with the
  // caller.
  document->gdiNodes = node;
  return 1;
}

UiGdiNode* UiDataFindCtrlNode(HWND window, DWORD controlId) {
  const UiDocument* document = UiGetPageData(window);
  for (UiGdiNode* n = document != nullptr ? document->gdiNodes : nullptr; n != nullptr;
       n = n->next) {
    if (n->controlId == controlId) return n;
  }
  return nullptr;
}

namespace {

void DeleteNode(UiGdiNode* node) {
  // Either object may be null. The others are deleted with the node, so they must not be selected
  // into a device context at this point.
  for (HGDIOBJ object : node->objects) {
    if (object != nullptr) DeleteObject(object);
  }
  PSMEM_FREE(node);
}

}  // namespace

int UiDataRemoveCtrlNode(HWND window, DWORD controlId) {
  UiDocument* document = UiGetPageData(window);
  if (document == nullptr) return 0;
  // `link` is the address of the pointer that leads to the current node, so the head and a later
  // node are unlinked in the same way.
  for (UiGdiNode** link = &document->gdiNodes; *link != nullptr; link = &(*link)->next) {
    if ((*link)->controlId == controlId) {
      UiGdiNode* node = *link;
      *link = node->next;
      DeleteNode(node);
      return 1;
    }
  }
  return 0;
}

void UiDataFreeCtrlNodes(UiDocument* document) {
  if (document == nullptr) return;
  while (UiGdiNode* node = document->gdiNodes) {
    // The head moves on before the node is deleted, since `next` lives inside the freed node.
    document->gdiNodes = node->next;
    DeleteNode(node);
  }
}

void UiDataSetPreviewFlag(HWND window, WORD flag) {
  if (UiDocument* document = UiGetPageData(window)) document->previewWord = flag;
}

// ---------------------------------------------------------------- keep data

UiComList* UiKeepDataGetList(int kind, HWND window) {
  UiSheetParam* param = UiGetSheetParam(window);
  // Three kinds exist, 0 to 2, and each indexes its own list. Null is also the answer for a kind
  // that nothing has been added to yet.
  if (param == nullptr || kind < 0 || kind > 2) return nullptr;
  return param->keepData[kind];
}

void* UiKeepDataFind(int kind, HWND window, ULONGLONG key, ULONGLONG subkey) {
  return UiComListFindData(UiKeepDataGetList(kind, window), key, subkey);
}

int UiKeepDataAdd(int kind, HWND window, ULONGLONG key, ULONGLONG subkey, void* data) {
  UiSheetParam* param = UiGetSheetParam(window);
  if (param == nullptr || kind < 0 || kind > 2 || data == nullptr) return -1;
  UiComList* list = ListOf(&param->keepData[kind]);
  if (list == nullptr) return -1;
  // An entry already under the same key pair is kept, and the answer is 2. The list takes `data`
  // only on 0; with 2 or -1 it remains the caller's.
  if (UiComListFind(list, key, subkey, nullptr) != nullptr) return 2;
  return UiComListPush(list, key, subkey, data) ? 0 : -1;
}

int UiKeepDataRemove(int kind, HWND window, ULONGLONG key, ULONGLONG subkey) {
  // Takes out the node only. The data stays the caller's to free, so its pointer should be fetched
  // with UiKeepDataFind beforehand.
  return UiComListRemove(UiKeepDataGetList(kind, window), key, subkey);
}
