/*
 * Turns the constraint state of a row's current item into the look of its control, and carries new
 * values the other way, from the control to the change check. The state is either read from the
 * document's record or worked out by a fresh check, and both ways end in the same show and enable
 * step. The remaining functions read a value record or search a value list without changing it.
 */
#include "driver/ui/UiCtrlCore.h"

#include "driver/settings/constraints/CnstRules.h"
#include "driver/settings/items/DdmValue.h"
#include "driver/ui/UiDocument.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"

int UiCtrlShowByState(HWND control, LONG state) {
  if (control == nullptr) return 0;
  switch (state) {
    case kUiStateDisabled:
      ShowWindow(control, SW_SHOW);
      EnableWindow(control, FALSE);
      break;
    case kUiStateHidden:
      // Hiding alone is not enough: a hidden dialog control that stays enabled can still answer
      // its keyboard mnemonic.
      EnableWindow(control, FALSE);
      ShowWindow(control, SW_HIDE);
      break;
    // A state of -1, an item without one, also ends here and leaves the control usable.
    default:
      ShowWindow(control, SW_SHOW);
      EnableWindow(control, TRUE);
      break;
  }
  return 1;
}

int UiCtrlApplyRowState(HWND page, const UiCtrlRow* row, LONG* state) {
  if (state != nullptr) *state = -1;
  if (row == nullptr || row->controlId == kUiNoControl) return 0;
  const LONG s = UiDocGetSelListState(page, row);
  if (state != nullptr) *state = s;
  // The state is already stored by now, so a page that lacks the control gives 0 together with a
  // valid state.
  return UiCtrlShowByState(GetDlgItem(page, static_cast<int>(row->controlId)), s);
}

int UiCtrlFollowRowState(UiCtrlContext* context, const UiCtrlRow* row, LONG* state) {
  if (state != nullptr) *state = -1;
  const UiItemEntry* entry = UiCtxGetRowEntry(context, row);
  const UiDocument* document = context != nullptr ? UiGetPageData(context->page) : nullptr;
  if (entry == nullptr || document == nullptr) return 0;
  // Allocated only after the entry and document tests, so the returns above have nothing to free.
  ConstraintResult* result = CnstAllocResult();
  if (result == nullptr) return 0;
  const WORD code = CnstCheckItem(kCnstCheckOrdinary, document->printer, context->instance,
                                  context->settings, context->device, nullptr, entry->itemId,
                                  entry->valueType, nullptr, result, nullptr);
  // The mode is copied out before the result is freed, and the free comes before the code is
  // tested, so a failed check releases it too.
  LONG s = result->mode;
  CnstFreeResult(result);
  if (code != kCnstOk) return 0;
  // With editable 0, a state of 3 becomes 1, while 0 and 6 pass through unchanged.
  if (context->editable == 0 && s != kUiStateNormal && s != kUiStateHidden) s = kUiStateDisabled;
  if (state != nullptr) *state = s;
  UiCtrlShowByState(GetDlgItem(context->page, static_cast<int>(row->controlId)), s);
  return 1;
}

int UiItemEntryGetFields(const UiItemEntry* entry, WORD* itemId, WORD* valueType, LONG* size,
                         ULONGLONG* value) {
  if (entry == nullptr) return 0;
  if (itemId != nullptr) *itemId = entry->itemId;
  if (valueType != nullptr) *valueType = entry->valueType;
  if (size != nullptr) *size = entry->size;
  if (value != nullptr) *value = entry->value;
  return 1;
}

WORD UiItemEntryGetItemId(const UiItemEntry* entry) { return entry != nullptr ? entry->itemId : 0; }

WORD UiItemEntryGetType(const UiItemEntry* entry) {
  return entry != nullptr ? entry->valueType : 0;
}

// The pointer leads into the entry itself, so it is good only as long as the entry is.
const ULONGLONG* UiItemEntryGetValue(const UiItemEntry* entry) {
  return entry != nullptr ? &entry->value : nullptr;
}

LONG UiValueListFindValue(const ItemValueList* list, const void* value, WORD valueType) {
  if (list == nullptr || value == nullptr || list->entries == nullptr) return -1;
  // Searches from the front, so of two equal values the lower index wins; an empty list falls
  // through to -1.
  for (LONG i = 0; i < list->count; ++i) {
    if (DdmCompareValues(valueType, value, &list->entries[i].value) == kDdmEqual) return i;
  }
  return -1;
}

int UiCtrlOfferValue(UiCtrlContext* context, const UiCtrlRow* row, const void* newValue) {
  UiItemEntry* entry = UiCtxGetRowEntry(context, row);
  if (entry == nullptr) return kUiChangeFailed;
  WORD* changed = nullptr;
  const int answer = UiDataCheckChange(context, row, entry, newValue, &changed);
  // Only a change that moved other items needs the page-wide recheck; every other answer goes
  // straight back to the control.
  if (answer == kUiChangeMoved) UiMsgInfSetRecheck(context, 1, changed, row);
  return answer;
}
