// Page data of the access layer: building and releasing a page's rows,
// loading them from the working settings, choosing the current items,
// running the constraint checks, checking one change, refreshing a page and
// resetting it to its defaults.
#include <cstring>

#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/changes/CnstChangedItem.h"
#include "driver/settings/constraints/CnstRules.h"
#include "driver/settings/defaults/DdmDefaults.h"
#include "driver/settings/items/DdmValue.h"
#include "driver/settings/items/Item.h"
#include "driver/ui/UiCtrlCore.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiMessages.h"
#include "driver/ui/UiMsg.h"
#include "platform/ui/prop_sheet.h"
#include "platform/ui/window.h"

namespace {

// Ids from kUiFirstPseudoItem upward belong to the UI itself and have no setting behind them, so
// loading, checking and resetting all step over them.
bool IsPseudo(WORD itemId) { return itemId >= kUiFirstPseudoItem; }

bool HasItems(const UiCtrlRow* row) {
  return row != nullptr && row->itemCount > 0 && row->items != nullptr;
}

HANDLE PrinterOf(const UiCtrlContext* context) {
  const UiDocument* document = UiGetPageData(context->page);
  return document != nullptr ? document->printer : nullptr;
}

// The item's state for the selection rules: an item without a result set
// has no constraint on it.
LONG SelectState(HWND page, WORD itemId) {
  if (UiDocFindConstraintSet(page, itemId) == nullptr) return kUiStateNormal;
  return UiDocGetListState(page, itemId);
}

// Releases items 0 .. upTo - 1 of a row, and its state when `state`.
void ReleaseRowItems(HWND page, const UiCtrlRow* row, LONG upTo, bool state) {
  // Lists and constraint sets are taken in pairs, so a set is dropped only when a list was found.
  // An item for which AcquireRow got -2 has neither and is passed over.
  for (LONG j = 0; j < upTo; ++j) {
    const WORD item = row->items[j].itemId;
    if (UiDocReleaseValueList(page, item)) UiDocDeleteConstraintSet(page, item);
  }
  if (state) UiDocFreeItemState(page, row);
}

// Builds one row; on failure releases what this call built and answers false.
bool AcquireRow(HWND page, DddInstance* instance, const UiCtrlRow* row) {
  // The answer is 1 for a state made now, 2 for one that was already there and 0 for a failure. It
  // is kept because the rollback below may free only a state made here.
  const int made = UiDocCreateItemState(page, row);
  if (made == 0) return false;
  for (LONG j = 0; j < row->itemCount; ++j) {
    const WORD item = row->items[j].itemId;
    const int got = UiDocAcquireValueList(page, LibGetResourceModule(), instance, item);
    if (got == -2) continue;  // the item has no list
    bool ok = got == 0;
    if (ok) {
      const ItemValueList* list = UiDocFindValueList(page, item);
      // Only a list of single values gets one result per value. With five values the set holds the
      // item's own result and five more; a range gets 0 here and the item's result alone.
      const LONG values = UiDocListUse(list) == UiListUse::kValues ? list->count : 0;
      ok = UiDocCreateConstraintSet(page, item, values) != 0;
      // The rollback below covers items 0 to j - 1, so the list just taken for item j has to be
      // given back here.
      if (!ok) UiDocReleaseValueList(page, item);
    }
    if (!ok) {
      ReleaseRowItems(page, row, j, made == 1);
      return false;
    }
  }
  return true;
}

// Checks the item against the proposed value (null: the item itself).
bool Check(const UiCtrlContext* context, WORD itemId, WORD valueType, const void* value,
           ConstraintResult* result) {
  return CnstCheckItem(kCnstCheckOrdinary, PrinterOf(context), context->instance, context->settings,
                       context->device, nullptr, itemId, valueType, value, result,
                       nullptr) == kCnstOk;
}

// A copy of an item's stored bytes, to tell whether a reset changed it.
class ItemSnapshot {
 public:
  // Finds where the item's bytes lie and copies them at once, so the object must be made before
  // the reset it is meant to watch. When the lookup fails or gives no address, bytes_ stays null.
  ItemSnapshot(WORD itemId, void* settings, void* device) {
    WORD type = 0, presented = 0, area = 0;
    DWORD typeSize = 0;
    ULONGLONG offset = 0;
    if (ItemLookup(itemId, &type, &presented, &typeSize, &size_, settings, device, &address_,
                   &offset, &area) != kItemOk ||
        address_ == nullptr)
      return;
    if (size_ < typeSize) size_ = typeSize;  // numbers carry no field size
    // Up to 512 bytes fit into local_; an item of 600 bytes goes to the heap and is freed by the
    // destructor. A failed allocation leaves bytes_ null.
    bytes_ = size_ <= sizeof(local_) ? local_ : static_cast<BYTE*>(PSMEM_ALLOC(size_));
    if (bytes_ != nullptr) std::memcpy(bytes_, address_, size_);
  }
  ~ItemSnapshot() {
    if (bytes_ != nullptr && bytes_ != local_) PSMEM_FREE(bytes_);
  }
  // bytes_ may point into this object's own local_ or own a heap block, so a member-wise copy
  // would end in a dangling pointer or a double free.
  ItemSnapshot(const ItemSnapshot&) = delete;
  ItemSnapshot& operator=(const ItemSnapshot&) = delete;

  // Unknown counts as changed.
  bool Changed() const { return bytes_ == nullptr || std::memcmp(bytes_, address_, size_) != 0; }

 private:
  BYTE local_[512] = {};
  BYTE* bytes_ = nullptr;
  // Points at the live bytes, not at a copy: Changed() reads them again through it, so the buffers
  // must outlive the snapshot.
  BYTE* address_ = nullptr;
  DWORD size_ = 0;
};

bool Listed(const WORD* list, LONG n, WORD itemId) {
  for (LONG i = 0; i < n; ++i) {
    if (list[i] == itemId) return true;
  }
  return false;
}

}  // namespace

int UiDataAcquireRows(HWND page, UiCtrlContext* context, UiSheetParam* param, const UiCtrlRow* rows,
                      LONG count) {
  if (param == nullptr || UiGetSheetParam(page) != param || count < 0 ||
      (count > 0 && rows == nullptr))
    return 0;
  DddInstance* instance = context != nullptr && context->instance != nullptr
                              ? context->instance
                              : param->document.instance;
  for (LONG i = 0; i < count; ++i) {
    if (!HasItems(&rows[i])) continue;
    if (!AcquireRow(page, instance, &rows[i])) {
      // Only the rows this call built are released: the shared lists and
      // sets of other pages keep their users.
      for (LONG k = 0; k < i; ++k) {
        // Row i has already undone its own work in AcquireRow, so this loop stops short of it.
        if (HasItems(&rows[k])) ReleaseRowItems(page, &rows[k], rows[k].itemCount, true);
      }
      return 0;
    }
  }
  return 1;
}

int UiDataReleaseRows(HWND page, UiSheetParam* param, const UiCtrlRow* rows, LONG count) {
  if (param == nullptr || count < 0 || (count > 0 && rows == nullptr)) return 0;
  for (LONG i = 0; i < count; ++i) {
    // The item state marks a row as built. It is freed together with the row's lists, so a second
    // call finds no state and does not lower the user counts again.
    if (HasItems(&rows[i]) && UiDocGetItemState(page, &rows[i]) != nullptr)
      ReleaseRowItems(page, &rows[i], rows[i].itemCount, true);
  }
  return 1;
}

int UiDataLoadRowValue(UiCtrlContext* context, const UiCtrlRow* row) {
  if (context == nullptr || row == nullptr) return 0;
  if (!HasItems(row)) return 1;
  for (LONG j = 0; j < row->itemCount; ++j) {
    UiItemEntry* entry = UiDocGetRowItem(context->page, row, j);
    if (entry == nullptr) return 0;
    if (IsPseudo(entry->itemId)) continue;  // the UI's own items live in no setting
    WORD type = 0;
    DWORD size = 0;
    ULONGLONG value = 0;
    if (ItemGetValue(entry->itemId, context->settings, context->device, &type, &size, &value) !=
        kItemOk)
      return 0;
    // Type, size and value are replaced together, but valueIndex still belongs to the old value
    // until UiDataSyncSelections looks it up again.
    entry->valueType = type;
    entry->size = static_cast<LONG>(size);
    entry->value = value;
  }
  return 1;
}

int UiDataLoadRowValues(UiCtrlContext* context, const UiCtrlRow* rows, LONG count) {
  if (context == nullptr || count < 0 || (count > 0 && rows == nullptr)) return 0;
  for (LONG i = 0; i < count; ++i) {
    if (!UiDataLoadRowValue(context, &rows[i])) return 0;
  }
  return 1;
}

// Settles each row's current item and each entry's place in its value list. It searches by the
// loaded value and type, so it has to run after loading, and once more after a check whose results
// should steer the selection.
int UiDataSyncSelections(UiCtrlContext* context, const UiCtrlRow* rows, LONG count) {
  if (context == nullptr || count < 0 || (count > 0 && rows == nullptr)) return 0;
  HWND page = context->page;
  for (LONG i = 0; i < count; ++i) {
    const UiCtrlRow* row = &rows[i];
    UiItemState* state = UiDocGetItemState(page, row);
    if (!HasItems(row) || state == nullptr) continue;
    const LONG n = state->entryCount < row->itemCount ? state->entryCount : row->itemCount;
    if (state->current != kUiNoCurrent) {
      const LONG s = state->current >= 0 && state->current < n
                         ? SelectState(page, state->entries[state->current].itemId)
                         : -1;
      const bool allowed =
          s == kUiStateNormal || (row->type == UICT_LIST_BOX && s == kUiStateDisabled);
      // A list box may keep a current item that is disabled; other row types lose it and get a new
      // choice below.
      if (!allowed) state->current = kUiNoCurrent;
    }
    for (LONG j = 0; j < n; ++j) {
      UiItemEntry& entry = state->entries[j];
      // The first item in the normal state wins: with states disabled, normal, normal the current
      // item becomes 1. The loop still runs on, because the later entries need their valueIndex
      // too.
      if (state->current == kUiNoCurrent && SelectState(page, entry.itemId) == kUiStateNormal)
        state->current = j;
      const ItemValueList* list = UiDocFindValueList(page, entry.itemId);
      if (UiDocListUse(list) == UiListUse::kValues)
        entry.valueIndex = UiValueListFindValue(list, &entry.value, entry.valueType);
    }
    // A row with one item offers no choice, so that item becomes current even when a constraint
    // lies on it.
    if (state->current == kUiNoCurrent && row->itemCount == 1) state->current = 0;
  }
  return 1;
}

int UiDataCheckRowValues(UiCtrlContext* context, const UiCtrlRow* row, LONG n, WORD mask) {
  if (context == nullptr || !HasItems(row) || n < 0 || n >= row->itemCount) return 0;
  const UiCtrlItemRef& ref = row->items[n];
  // A bit counts only when both the caller's mask and the item's own checkMask carry it. With none
  // in common nothing is checked, which is a success.
  if ((ref.checkMask & mask) == 0 || IsPseudo(ref.itemId)) return 1;
  HWND page = context->page;
  UiConstraintSet* set = UiDocFindConstraintSet(page, ref.itemId);
  const UiItemEntry* entry = UiDocGetRowItem(page, row, n);
  if (set == nullptr || entry == nullptr) return 1;  // nothing is checked for it
  if (!Check(context, ref.itemId, entry->valueType, nullptr, set->item)) return 0;
  const ItemValueList* list = UiDocFindValueList(page, ref.itemId);
  if (UiDocListUse(list) != UiListUse::kValues) return 1;
  // A set that was already there keeps the value count it was made with, so the smaller count
  // bounds both arrays.
  const LONG values = set->valueCount < list->count ? set->valueCount : list->count;
  for (LONG v = 0; v < values; ++v) {
    // With valueIndex 2 in a list of five, kUiCheckCurrentValue checks value 2 alone, and with -1
    // none at all. The index must therefore be in step with the loaded value before this runs.
    const bool wanted =
        (mask & ref.checkMask & kUiCheckEveryValue) != 0 ||
        ((mask & ref.checkMask & kUiCheckCurrentValue) != 0 && v == entry->valueIndex);
    if (wanted &&
        !Check(context, ref.itemId, entry->valueType, &list->entries[v].value, set->values[v]))
      return 0;
  }
  return 1;
}

int UiDataCheckRows(UiCtrlContext* context, const UiCtrlRow* rows, LONG count, WORD mask) {
  if (context == nullptr || count < 0 || (count > 0 && rows == nullptr)) return 0;
  for (LONG i = 0; i < count; ++i) {
    if (!HasItems(&rows[i]) || UiDocGetItemState(context->page, &rows[i]) == nullptr) continue;
    for (LONG j = 0; j < rows[i].itemCount; ++j) {
      if (!UiDataCheckRowValues(context, &rows[i], j, mask)) return 0;
    }
  }
  return 1;
}

// Tests newValue against the constraints without storing it in the entry. On kUiChangeMoved the
// caller owns *changed and frees it with PSMEM_FREE; with the other answers it is null.
int UiDataCheckChange(UiCtrlContext* context, const UiCtrlRow* row, UiItemEntry* entry,
                      const void* newValue, WORD** changed) {
  if (changed != nullptr) *changed = nullptr;
  UiDocument* document = context != nullptr ? UiGetPageData(context->page) : nullptr;
  if (document == nullptr || row == nullptr || entry == nullptr || newValue == nullptr ||
      changed == nullptr || IsPseudo(entry->itemId))
    return kUiChangeFailed;
  // A call that arrives while another is still running is turned away before the guard below is
  // made, so it cannot clear the flag of the outer call.
  if (document->checkBusy) return kUiChangeShowAgain;
  struct Busy {
    explicit Busy(DWORD* flag) : flag(flag) { *flag = 1; }
    ~Busy() { *flag = 0; }
    DWORD* flag;
  } busy(&document->checkBusy);

  if (DdmCompareValues(entry->valueType, &entry->value, newValue) == kDdmEqual)
    return kUiChangeSame;
  HWND page = context->page;
  const ItemValueList* list = UiDocFindValueList(page, entry->itemId);
  ConstraintResult* result = nullptr;
  switch (UiDocListUse(list)) {
    case UiListUse::kRange:
      result = UiDocGetValueResult(page, entry->itemId);
      break;
    case UiListUse::kValues:
      // The value's place in the list picks its result. A place outside the set gives null, and
      // the change then fails below.
      result = UiDocGetValueResultAt(page, entry->itemId,
                                     UiValueListFindValue(list, newValue, entry->valueType));
      break;
    case UiListUse::kNone:
      break;
  }
  if (result == nullptr) return kUiChangeFailed;
  if (!Check(context, entry->itemId, entry->valueType, newValue, result)) return kUiChangeFailed;
  WORD* written = nullptr;
  const WORD answer = CnstCheckItemSpecial(page, document->printer, context->instance,
                                           context->settings, context->device, entry->itemId,
                                           entry->valueType, newValue, &written, result);
  if (answer == kCnstChangeMade) {
    *changed = written;
    return kUiChangeMoved;
  }
  if (written != nullptr) PSMEM_FREE(written);
  return answer == kCnstChangeError ? kUiChangeFailed : kUiChangeShowAgain;
}

int UiDataRefreshPage(UiCtrlContext* context, const WORD* changed) {
  if (context == nullptr) return 0;
  HWND page = context->page;
  const UiCtrlRow* rows = nullptr;
  LONG count = 0;
  if (!UiCtrTblGetTable(page, static_cast<int>(context->slot), &rows, &count)) return 0;
  context->message = static_cast<LONG>(UIM_REFRESH);
  if (context->sheet != nullptr)
    SendMessageW(context->sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
  // The order matters: loading brings in the values, the first sync turns them into the valueIndex
  // that the check of current values reads, and the second sync chooses the current items by the
  // states found after that check.
  if (!UiDataLoadRowValues(context, rows, count) || !UiDataSyncSelections(context, rows, count) ||
      !UiDataCheckRows(context, rows, count, kUiCheckCurrentValue) ||
      !UiDataSyncSelections(context, rows, count))
    return 0;
  UiMsgDispatchRows(context, UIM_REFRESH, 0, 0, rows, count, 0);
  UiMsgUpdateLabelsFor(context, rows, count, 1, changed);
  return 1;
}

int UiDataResetRowsToDefault(UiCtrlContext* context, void* settings, void* device, LONG* itemCount,
                             WORD* changed, BOOL reset) {
  if (context == nullptr || settings == nullptr || device == nullptr || itemCount == nullptr ||
      (reset && changed == nullptr))
    return 0;
  const UiCtrlRow* rows = nullptr;
  LONG count = 0;
  if (!UiCtrTblGetTable(context->page, static_cast<int>(context->slot), &rows, &count)) return 0;
  // Without `reset` this is a plain count and `changed` may be null. With it, *itemCount comes in
  // as the room in `changed`, which needs one WORD more for the closing 0, and goes out as the
  // number of items visited, not of those listed.
  const LONG room = reset ? *itemCount : 0;
  LONG items = 0;
  LONG listed = 0;
  for (LONG i = 0; i < count; ++i) {
    const UiCtrlRow* row = &rows[i];
    if (row->controlId == kUiNoControl || !HasItems(row)) continue;
    if (row->readOnlyFlags != nullptr && (*row->readOnlyFlags & kUiReadOnlyNoReset) != 0) continue;
    for (LONG j = 0; j < row->itemCount; ++j) {
      const WORD item = row->items[j].itemId;
      if (IsPseudo(item)) continue;
      ++items;
      if (!reset) continue;
      const ItemSnapshot before(item, settings, device);
      if (!DdmResetItemToDefault(context->instance, settings, item, device)) return 0;
      // An item met in two rows is counted twice but listed once: items A, B, A give a count of 3
      // and at most two listed ids. A count taken beforehand is therefore enough room.
      if (before.Changed() && listed < room && !Listed(changed, listed, item))
        changed[listed++] = item;
    }
  }
  if (reset) changed[listed] = 0;
  *itemCount = items;
  return 1;
}

int UiDocMngResetPageToDefault(UiCtrlContext* context, void* settings, void* device,
                               LONG* itemCount, WORD** changed) {
  if (changed == nullptr) return 0;
  *changed = nullptr;
  // The first pass only counts, to size the list; the second resets the items and fills it. On
  // success the caller owns the list and frees it with PSMEM_FREE.
  LONG count = 0;
  if (!UiDataResetRowsToDefault(context, settings, device, &count, nullptr, FALSE)) return 0;
  auto* list =
      static_cast<WORD*>(PSMEM_ALLOC(sizeof(WORD) * (static_cast<std::size_t>(count) + 1)));
  if (list == nullptr) return 0;
  std::memset(list, 0, sizeof(WORD) * (static_cast<std::size_t>(count) + 1));
  LONG room = count;
  if (!UiDataResetRowsToDefault(context, settings, device, &room, list, TRUE)) {
    PSMEM_FREE(list);
    return 0;
  }
  if (itemCount != nullptr) *itemCount = room;
  *changed = list;
  return 1;
}

int UiDataSelectByControl(HWND page, UiCtrlContext* context, const UiCtrlRow* row, LONG slot,
                          DWORD controlId) {
  if (context == nullptr || row == nullptr) return 0;
  const UiCtrlRow* other = UiCtrTblFindRow(page, static_cast<int>(slot), controlId);
  // Makes the row follow another control: the item selected there becomes current here. A control
  // without a row or a selected entry gives item 0, and the row stays as it was.
  const WORD item = UiDocGetSelItemId(page, other);
  int index = 0;
  if (item == 0 || !UiCtrlRowFindItem(row, item, &index)) return 0;
  return UiDocSetSelIndex(page, row, index);
}
