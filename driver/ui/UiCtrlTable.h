// Control tables: every property page and sub-dialog of the user interface is
// described by a static table with one row per dialog control. A row binds
// the control to setting items, gives it a control type (whose type handler
// runs its messages), an optional own handler, a type-specific extra record
// and a label. A sheet holds an array of 35 page slots (0-34) that points
// each slot at its table.
//
// The tables are constant data of the library. The one word written at run
// time, `rebuildRows`, lives in the sheet's own copy of each descriptor (made
// by UiCtrTblBuildSlots), so two sheets of one process never share it.
#pragma once

#include <cstdint>

#include "platform/ui/window_messages.h"
#include "platform/win/win_types.h"

struct UiCtrlContext;
struct UiCtrlRow;

// The number of page slots of a sheet.
inline constexpr int kUiSlotCount = 35;
inline constexpr int kUiLastSlot = kUiSlotCount - 1;
// A row or label that belongs to no control, and the end of a control id list.
inline constexpr DWORD kUiNoControl = static_cast<DWORD>(-3);
inline constexpr int kUiIdListEnd = -3;
// Help id of a page without a topic of its own.
inline constexpr DWORD kUiNoHelpTopic = 9999;

// Item ids of the UI's own pseudo items, and the entry without an item.
inline constexpr WORD kUiFirstPseudoItem = 36864;
inline constexpr WORD kUiLastPseudoItem = 36902;
inline constexpr WORD kUiNoItem = 36903;

// Bits of UiCtrlItemRef::checkMask.
inline constexpr WORD kUiCheckEveryValue = 0x1;
inline constexpr WORD kUiCheckCurrentValue = 0x2;

// Bits of a row's read-only flag word.
inline constexpr DWORD kUiReadOnlyKeepEnabled = 0x1;
inline constexpr DWORD kUiReadOnlyLabelFollows = 0x4;

// The control types.
enum UiCtrlType : std::int16_t {
  UICT_PICTURE = 0,
  UICT_COMBO_BOX = 1,
  UICT_LIST_BOX = 2,
  UICT_CUSTOM = 3,
  UICT_EDIT = 4,
  UICT_RADIO_GROUP = 5,
  UICT_BUTTON = 6,
  UICT_CHECK_BOX = 7,
  UICT_SCROLL_BAR = 8,
  UICT_SPIN = 9,
  UICT_TEXT = 10,
  UICT_VALUE_NOTE = 11,
  UICT_TRACKBAR = 12,
  UICT_ICON = 13,
  UICT_STATE = 14,
};

// The function type of every handler: the message's control context, the
// message and its parameters, the row and its extra record.
using UiCtrlHandler = LONG_PTR (*)(UiCtrlContext* context, UINT message, WPARAM wParam,
                                   LPARAM lParam, const UiCtrlRow* row, const void* extra);

// One setting item of a row: a setting item id or a pseudo item, and what
// the page-wide constraint pass checks for it.
struct UiCtrlItemRef {
  WORD itemId;
  WORD checkMask;
};

struct UiCtrlRow {
  DWORD controlId;  // kUiNoControl for a row that only carries items
  LONG itemCount;
  const UiCtrlItemRef* items;  // itemCount references, or null
  std::int16_t type;           // UiCtrlType
  UiCtrlHandler handler;       // the row's own handler, or null
  const void* extra;           // the type's extra record, or null
  DWORD labelId;               // control filled with the item's name, or kUiNoControl
  DWORD labelStringId;         // resource string appended to the label, or kUiNoControl
  const DWORD* readOnlyFlags;  // used when the sheet is not editable, or null
};

struct UiCtrlTable {
  const UiCtrlRow* rows;
  WORD rowCount;
  DWORD helpId;
  const LONG* readOnlyIds;  // further controls shown disabled when read-only, ended by -3
  DWORD rebuildRows;        // 1 after PSN_APPLY: the next PSN_SETACTIVE rebuilds the states
};

// What a page of the sheet is: its template, procedure, slot, title and the
// sub-slots opened from its controls.
struct UiPageDesc {
  WORD templateId;
  DLGPROC procedure;
  DWORD slot;
  LONG titleStringId;  // -3 for the template's own title
  const DWORD* subSlots;
  WORD subSlotCount;
};

// One entry of a page list: the slot, its table and its page. An entry
// without a page is a sub-slot: a sub-dialog or part of a page with rows of
// its own.
struct UiPageDef {
  DWORD slot;
  const UiCtrlTable* table;
  const UiPageDesc* desc;
};

// The control-table set of a sheet: its slot array and the value lists that
// its rows share.
struct UiComList;
struct UiCtrlTableSet {
  UiCtrlTable** slots;
  UiComList* valueLists;
};

// The extra record of a radio-group row: the buttons of the group in order;
// button i stands for entry i of the item's value list.
struct UiRadioSpec {
  LONG buttonCount;
  const LONG* buttons;
};

// The extra record of a button row: the action the button runs and the
// action's data (none for OK, Cancel, defaults and help).
struct UiButtonSpec {
  LONG action;
  const void* data;
};
inline constexpr LONG kUiButtonOk = 1;
inline constexpr LONG kUiButtonCancel = 2;
inline constexpr LONG kUiButtonDefaults = 3;
inline constexpr LONG kUiButtonHelp = 6;

// ------------------------------------------------------------- slot arrays

// A new array of 35 table pointers: slot i points at a copy, owned by the
// array, of the table of the first definition in the list whose slot is i;
// null where no definition names it. Definitions whose slot lies above 34
// are passed over. Null when the array cannot be allocated or `count` is
// negative.
UiCtrlTable** UiCtrTblBuildSlots(const UiPageDef* pageDefs, int count);
// Frees an array of UiCtrTblBuildSlots: 1, or 0 for none.
int UiCtrTblFreeSlots(UiCtrlTable** slots);

// The sheet's slot array of one of its page windows; null for a window
// without a sheet.
UiCtrlTable** UiCtrTblSlotsOfWindow(HWND window);

// ------------------------------------------------ table access by window
// Every accessor finds the sheet through the page window and refuses a slot
// outside 0-34.

// The sheet's descriptor of a slot; null without a table.
UiCtrlTable* UiCtrTblGetDesc(HWND window, int slot);
// 1 with the rows and their count; 0 (nothing written) when `count` is null
// or the slot has no table. `rows` may be null.
int UiCtrTblGetTable(HWND window, int slot, const UiCtrlRow** rows, LONG* count);
const UiCtrlRow* UiCtrTblGetRows(HWND window, int slot);
LONG UiCtrTblGetRowCount(HWND window, int slot);  // -1 without a table
// The first row of the slot's table with that control id; null for none.
const UiCtrlRow* UiCtrTblFindRow(HWND window, int slot, DWORD controlId);
// The first row of the slot whose item list is the row's own (the same
// array) and whose type is `type`; null for none. A spin control finds its
// edit this way.
const UiCtrlRow* UiCtrTblFindPartnerInSlot(HWND window, int slot, const UiCtrlRow* row,
                                           std::int16_t type);
// The same in the page slot of the context's page.
const UiCtrlRow* UiCtrTblFindPartner(const UiCtrlContext* context, HWND window,
                                     const UiCtrlRow* row, std::int16_t type);

// A new array (free it with PsMemFree) of the page descriptors of the
// definitions that have one, in list order, with their number in `count`;
// null with count 0 when none has one or memory is short.
const UiPageDesc** UiCtrTblCollectPageDescs(const UiPageDef* pageDefs, int count, int* outCount);

// ------------------------------------------------------------ row access

// 1 with the control id; 0 for a null row or output.
int UiCtrlRowGetId(const UiCtrlRow* row, DWORD* controlId);
LONG UiCtrlRowGetItemCount(const UiCtrlRow* row);  // -1 for a null row
const void* UiCtrTblGetExtra(const UiCtrlRow* row);
std::int16_t UiCtrlRowGetType(const UiCtrlRow* row);  // -1 for a null row
const UiCtrlRow* UiCtrlRowAt(const UiCtrlRow* rows, int n);
// 1 with the index of the first reference to the item; 0 with index 0 when
// the row does not hold it or has no items.
int UiCtrlRowFindItem(const UiCtrlRow* row, WORD itemId, int* index);
const UiPageDesc* UiPageDescAt(const UiPageDesc* descs, int n);

// ----------------------------------------------------------- type handlers

struct UiCtrlTypeHandlerEntry {
  std::int16_t type;
  UiCtrlHandler handler;
};
// The type handlers in type order (1, 2, 4, 5, ... 14), ended by an entry
// whose handler is null. Types 0 and 3 have none.
extern const UiCtrlTypeHandlerEntry UiCtrlTypeHandlerTable[];
// The handler of a type; null for a type without one.
UiCtrlHandler UiCtrlGetTypeHandler(std::int16_t type);

// ------------------------------------------------------ the library's tables

// The static table of a slot; null for a slot without controls.
const UiCtrlTable* UiCtrTblStaticTable(int slot);
