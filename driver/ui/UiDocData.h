// The access layer between a page's control rows and the setting items: the
// per-row selection state (which item of a row is current and the value of
// each), the value lists the rows of a sheet share, the constraint results
// of each item and value, loading the rows from the working settings,
// running the constraint checks, checking one change, resetting a page to
// its defaults; the sheet-wide document data; and the keep-data lists in
// which control code parks run-time data.
//
// Item states are per page window and row; value lists and constraint sets
// are shared by the pages of a sheet and counted by their users, so that
// releasing one page's rows never takes them from another page.
#pragma once

#include "driver/settings/constraints/CnstResult.h"
#include "driver/settings/defaults/DdmDescriptors.h"
#include "driver/ui/UiCtrlTable.h"
#include "driver/ui/UiDocument.h"
#include "platform/win/win_types.h"

struct ResModule;

// The current index of a row without a current item.
inline constexpr LONG kUiNoCurrent = -6;
// Constraint states of an item or value.
inline constexpr WORD kUiStateNormal = 0;
inline constexpr WORD kUiStateDisabled = 1;
inline constexpr WORD kUiStateHidden = 6;
// Bit of a row's read-only flags: the row is left out of a page reset.
inline constexpr DWORD kUiReadOnlyNoReset = 0x2;

// One item of a row with its value as the working settings hold it.
struct UiItemEntry {
  LONG valueIndex;  // list items: position of the value in its value list, else -1
  WORD itemId;
  WORD valueType;
  LONG size;
  ULONGLONG value;  // value slot; texts and structures: a pointer into the settings
};

// The selection state of a row on one page window.
struct UiItemState {
  LONG controlId;
  LONG current;  // index of the current item, kUiNoCurrent for none
  LONG entryCount;
  UiItemEntry* entries;  // entryCount entries, in the same block
};

// A value list shared by the rows of a sheet.
struct UiValueListRef {
  WORD itemId;
  ItemValueList* list;
  LONG users;
};

// The constraint results of an item: its own and one per value of its list.
struct UiConstraintSet {
  WORD itemId;
  ConstraintResult* item;
  LONG valueCount;
  ConstraintResult** values;
  LONG users;
};

// How a value list is read: entries are values, or entries 0 and 1 are the
// limits of a range; none for 0 and other kinds.
enum class UiListUse { kNone, kValues, kRange };
UiListUse UiDocListUse(const ItemValueList* list);

// -------------------------------------------------------------- item states

// Makes the row's state on the page: 1 made, 2 it exists already, 0 failure.
int UiDocCreateItemState(HWND page, const UiCtrlRow* row);
// 1 freed, 0 none.
int UiDocFreeItemState(HWND page, const UiCtrlRow* row);
UiItemState* UiDocGetItemState(HWND page, const UiCtrlRow* row);
// -1 for no row, 0 for a one-item row, else the state's index (-1 without
// a state; kUiNoCurrent when no item is current).
LONG UiDocGetSelIndex(HWND page, const UiCtrlRow* row);
// Accepts 0 .. item count - 1: 1, else 0.
int UiDocSetSelIndex(HWND page, const UiCtrlRow* row, LONG index);
// Entry n of the row; null outside the row.
UiItemEntry* UiDocGetRowItem(HWND page, const UiCtrlRow* row, LONG n);
// The value index of entry n; -1 for none.
LONG UiDocGetEntryValue(HWND page, const UiCtrlRow* row, LONG n);
// The current entry; null when none is current.
UiItemEntry* UiDocGetSelEntry(HWND page, const UiCtrlRow* row);
UiItemEntry* UiCtxGetRowEntry(const UiCtrlContext* context, const UiCtrlRow* row);
// The value index of the current entry; -1 when none is current.
LONG UiDocGetSelValue(HWND page, const UiCtrlRow* row);
// The item of the current entry; 0 when none is current.
WORD UiDocGetSelItemId(HWND page, const UiCtrlRow* row);

// -------------------------------------------------------------- value lists

// A user more of the item's list, built for the working pair at the first
// user: 0, -2 when the item has no list, -1 on failure.
int UiDocAcquireValueList(HWND page, const ResModule* module, DddInstance* instance, WORD itemId);
// A user less; the last frees the list. 1, or 0 when there is none.
int UiDocReleaseValueList(HWND page, WORD itemId);
ItemValueList* UiDocFindValueList(HWND page, WORD itemId);
ItemValueList* UiCtxGetValueList(const UiCtrlContext* context, WORD itemId);
// The list of item n of the row; null for none.
ItemValueList* UiDocGetRowValueList(HWND page, const UiCtrlRow* row, LONG n);
// The list of the row's current item; null for none.
ItemValueList* UiDocGetSelValueList(HWND page, const UiCtrlRow* row);
// The display name of the current item's list; null for none.
const WCHAR* UiDocGetRowListName(HWND page, const UiCtrlRow* row);
// Frees every value list of the set.
void UiDocFreeAllValueLists(UiCtrlTableSet* tables);

// ---------------------------------------------------------- constraint sets

// A user more of the item's set, made with `valueCount` value results at the
// first user: 1 made, 2 it existed, 0 failure.
int UiDocCreateConstraintSet(HWND page, WORD itemId, LONG valueCount);
// A user less; the last frees the set. 1, or 0 when there is none.
int UiDocDeleteConstraintSet(HWND page, WORD itemId);
UiConstraintSet* UiDocFindConstraintSet(HWND page, WORD itemId);
// The state of the item's own result; -1 without a set.
LONG UiDocGetListState(HWND page, WORD itemId);
int UiDocSetListState(HWND page, WORD itemId, WORD state);
// The item's own result; null without a set.
ConstraintResult* UiDocGetValueResult(HWND page, WORD itemId);
// The result of value n; null outside the list.
ConstraintResult* UiDocGetValueResultAt(HWND page, WORD itemId, LONG n);
LONG UiDocGetValueResultState(HWND page, WORD itemId, LONG n);  // -1 for none
int UiDocSetValueResultState(HWND page, WORD itemId, LONG n, WORD state);
// The state of the row's current item; -1 when none is current or it has no
// set.
LONG UiDocGetSelListState(HWND page, const UiCtrlRow* row);
// The result of the row's current item; null for none.
ConstraintResult* UiDocGetSelListData(HWND page, const UiCtrlRow* row);
// The range of the row's current value: 1 with the limits, 0 when nothing
// applies (outputs as they were). Combo boxes have fixed ranges for items
// 306, 359 and 385.
int UiCtxGetRowLimits(const UiCtrlContext* context, const UiCtrlRow* row, LONG* low, LONG* high);

// ---------------------------------------------------------------- page data
// `rows`/`count` are a page's rows; every function answers 1 done or 0.

// Builds each row's state, value-list users and constraint sets; any failure
// releases every row and answers 0.
int UiDataAcquireRows(HWND page, UiCtrlContext* context, UiSheetParam* param, const UiCtrlRow* rows,
                      LONG count);
int UiDataReleaseRows(HWND page, UiSheetParam* param, const UiCtrlRow* rows, LONG count);
// Reads the items below the pseudo items from the working pair.
int UiDataLoadRowValues(UiCtrlContext* context, const UiCtrlRow* rows, LONG count);
int UiDataLoadRowValue(UiCtrlContext* context, const UiCtrlRow* row);
// Chooses each row's current item from the constraint states.
int UiDataSyncSelections(UiCtrlContext* context, const UiCtrlRow* rows, LONG count);
// Runs the constraint checks of the items whose check mask shares a bit with
// `mask` (kUiCheckEveryValue: every value, kUiCheckCurrentValue: the
// current one).
int UiDataCheckRows(UiCtrlContext* context, const UiCtrlRow* rows, LONG count, WORD mask);
int UiDataCheckRowValues(UiCtrlContext* context, const UiCtrlRow* row, LONG n, WORD mask);

// Answers of UiDataCheckChange.
inline constexpr int kUiChangeMoved = 1;      // made; other items changed with it
inline constexpr int kUiChangeShowAgain = 2;  // not made as offered, or a check runs already
inline constexpr int kUiChangeSame = 3;       // the value is the current one
inline constexpr int kUiChangeFailed = -1;
// Offers `newValue` (a value slot of the entry's type) for the entry of
// `row`. On kUiChangeMoved `changed` receives the new 0-terminated list of
// the items written (PsMem; null otherwise).
int UiDataCheckChange(UiCtrlContext* context, const UiCtrlRow* row, UiItemEntry* entry,
                      const void* newValue, WORD** changed);
// Reloads and rechecks the page's rows after a change, routes UIM_REFRESH to
// them and updates the labels.
int UiDataRefreshPage(UiCtrlContext* context, const WORD* changed);
// Counts the page's resettable items into `itemCount`; with `reset`, puts
// each to its default and lists those whose value changed into `changed`
// (room for itemCount ids and the 0 end).
int UiDataResetRowsToDefault(UiCtrlContext* context, void* settings, void* device, LONG* itemCount,
                             WORD* changed, BOOL reset);
// The same into a new list (PsMem, 0-terminated) in `changed`.
int UiDocMngResetPageToDefault(UiCtrlContext* context, void* settings, void* device,
                               LONG* itemCount, WORD** changed);
// The row's current item becomes the current item of the row with
// `controlId` in `slot`.
int UiDataSelectByControl(HWND page, UiCtrlContext* context, const UiCtrlRow* row, LONG slot,
                          DWORD controlId);

// ------------------------------------------------------------ document data

// Builds the control-table set from a page list. 1, or 0.
int UiDataCreateTables(UiDocument* document, const UiPageDef* pageDefs, int count);
// Frees the slot array and the value lists.
void UiDataFreeTables(UiDocument* document);
UiCtrlTableSet* UiDataGetTables(HWND window);
UiComList* UiDataGetValueLists(HWND window);
DddInstance* UiDataGetDdd(HWND window);
// The driver's help file; null for a window without a sheet.
const WCHAR* UiDataGetHelpFile(HWND window);
// The help file of the printer's driver (driver information level 3) into
// the document: 1, or 0 (path emptied).
int UiDataReadHelpFile(UiDocument* document);
// The path of the file `name` in the printer's driver folder (the folder of
// its driver data file) into `out` of `capacity` characters; 1, or 0 when
// the folder cannot be had or the path does not fit.
int UiDataDriverFolderFile(HWND window, const WCHAR* name, WCHAR* out, int capacity);
DWORD UiDataGetApplyDone(HWND window);
void UiDataSetApplyDone(HWND window, DWORD flag);
// The sheet's current page slot; -1 for none.
LONG UiGetPageIndex(HWND window);
// A node of GDI objects of a control: 1, or 0. The objects become the
// sheet's and are deleted with the node.
int UiDataAddCtrlNode(HWND window, DWORD controlId, HGDIOBJ first, HGDIOBJ second, LONG value1,
                      LONG value2);
UiGdiNode* UiDataFindCtrlNode(HWND window, DWORD controlId);
// Deletes the control's node and its objects: 1, or 0 for none.
int UiDataRemoveCtrlNode(HWND window, DWORD controlId);
void UiDataFreeCtrlNodes(UiDocument* document);
void UiDataSetPreviewFlag(HWND window, WORD flag);

// The whole-sheet frees of UiLParamFree.
void UiDocFreeAllItemStates(UiSheetParam* param);
void UiDocFreeAllConstraintSets(UiSheetParam* param);

// ---------------------------------------------------------------- keep data

// The sheet's keep-data list of kind 0, 1 or 2; null for none yet.
UiComList* UiKeepDataGetList(int kind, HWND window);
void* UiKeepDataFind(int kind, HWND window, ULONGLONG key, ULONGLONG subkey);
// 0 added, 2 already kept (the first data stays), -1 failure.
int UiKeepDataAdd(int kind, HWND window, ULONGLONG key, ULONGLONG subkey, void* data);
// Forgets the record (the data stays the caller's): 1, or 0 for none.
int UiKeepDataRemove(int kind, HWND window, ULONGLONG key, ULONGLONG subkey);
