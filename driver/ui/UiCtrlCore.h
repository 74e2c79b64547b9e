// The control library's core: what every control type shares. How a
// control shows the constraint state of its item, the accessors of a row's
// current value record, the search of a value list, and the change protocol
// by which a control offers a new value to the constraint engine.
#pragma once

#include "driver/settings/defaults/DdmDescriptors.h"
#include "driver/ui/UiCtrlTable.h"
#include "driver/ui/UiDocData.h"
#include "platform/win/win_types.h"

// State 1 shows the control disabled, 6 hides and disables it, any other
// shows and enables it. 0 for a null window, else 1.
int UiCtrlShowByState(HWND control, LONG state);
// Applies the state of the row's current item to the row's control and
// gives it in `state` (-1 when the item has none). 1, or 0 for a null row or
// a row without a control window.
int UiCtrlApplyRowState(HWND page, const UiCtrlRow* row, LONG* state);

// The state display of the types that only follow a state (state rows and
// buttons): checks the row's current item afresh, shows every state but 0
// and 6 as 1 in a read-only sheet, applies it to the row's control and gives
// it in `state`. 1, or 0 (state -1) when the row has no current item or the
// check fails.
int UiCtrlFollowRowState(UiCtrlContext* context, const UiCtrlRow* row, LONG* state);

// The fields of a value record; any output may be null. 1, or 0 for a null
// entry.
int UiItemEntryGetFields(const UiItemEntry* entry, WORD* itemId, WORD* valueType, LONG* size,
                         ULONGLONG* value);
WORD UiItemEntryGetItemId(const UiItemEntry* entry);  // 0 for none
WORD UiItemEntryGetType(const UiItemEntry* entry);    // 0 for none
// The address of the value slot; null for none.
const ULONGLONG* UiItemEntryGetValue(const UiItemEntry* entry);

// Index of the first entry whose value equals `value` (a value slot of
// `valueType`); -1 when none or for a null list or value.
LONG UiValueListFindValue(const ItemValueList* list, const void* value, WORD valueType);

// The change protocol: offers `newValue` (a value slot of the current item's
// type) for the row's current item. On kUiChangeMoved the page is asked to
// re-check and refresh all its rows (UiMsgInfSetRecheck). Answers
// UiDataCheckChange's code (kUiChangeFailed when the row has no current
// item); on kUiChangeShowAgain the control is to show the row's current
// value again.
int UiCtrlOfferValue(UiCtrlContext* context, const UiCtrlRow* row, const void* newValue);
