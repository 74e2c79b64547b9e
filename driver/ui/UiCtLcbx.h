// List boxes and combo boxes bound to setting items. Both kinds share one
// implementation that takes every message it sends from a two-column table
// by its kind (0 list box, 1 combo box). A source-1 list shows the values of
// the row's current item that are selectable; picking a line, a key or a
// double click offers the line's value through the change protocol.
#pragma once

#include "driver/ui/UiCtEdit.h"
#include "platform/ui/window_messages.h"
#include "platform/win/win_types.h"

struct ItemValueEntry;

struct UiCtrlContext;
struct UiCtrlRow;

// What a list shows.
inline constexpr std::int16_t kUiListValues = 1;  // the values of the current item
inline constexpr std::int16_t kUiListItems = 2;   // one line per item of the row

// Flags of UiListSpec.
inline constexpr BYTE kUiListDblClkSteps = 0x01;
inline constexpr BYTE kUiListOnOff = 0x02;
inline constexpr BYTE kUiListStateImages = 0x04;
inline constexpr BYTE kUiListEditPart = 0x08;
inline constexpr BYTE kUiListFillCallback = 0x10;
inline constexpr BYTE kUiListKeepOnRefresh = 0x20;
inline constexpr BYTE kUiListNoEmpty = 0x40;

struct UiListSpec;
using UiListFillCallback = BOOL (*)(UiCtrlContext* context, const UiCtrlRow* row,
                                    const UiListSpec* spec, int kind);

// The extra record of list and combo rows.
struct UiListSpec {
  std::int16_t source;
  BYTE columns;
  WORD tabStop;
  BYTE flags;
  const UiEditSpec* editSpec;
  UiListFillCallback fillCallback;
};

// The messages of the two kinds.
struct UiLcbxMessages {
  UINT selectString, add, setItemData, getItemData, getText, getSel, getTextLength, empty, setSel,
      setTabStops;
  WORD selectNotification, closeNotification;
  UINT remove, insert;
  LRESULT error, errorSpace;
  DWORD sortedStyle;
};
inline constexpr int kUiLcbxList = 0;
inline constexpr int kUiLcbxCombo = 1;
extern const UiLcbxMessages kUiLcbxMessages[2];

// The type handlers of list boxes (type 2) and combo boxes (type 1).
LONG_PTR UiCtLcbxListHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const UiCtrlRow* row, const void* extra);
LONG_PTR UiCtLcbxComboHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const UiCtrlRow* row, const void* extra);
LONG_PTR UiCtLcbxHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const UiCtrlRow* row, const UiListSpec* spec, int kind);

// Refills the control (rebuild) or only selects the current value again.
// 1, or 0 when a message failed (the lines made so far stay).
int UiCtLcbxFill(UiCtrlContext* context, const UiCtrlRow* row, const UiListSpec* spec, int kind,
                 BOOL rebuild);
// The source-1 fill: one line per selectable value (states 1 and 6 are not
// listed), the current value selected.
int UiCtLcbxFillValues(UiCtrlContext* context, const UiCtrlRow* row, const UiListSpec* spec,
                       int kind, LONG rowState, BOOL addLines);
// The source-2 fill: one line per item of the row that is not hidden (in a
// combo box, not disabled either), the item's name and with column bit 1 a
// tab and its current value; the current item's line selected. Without any
// line, the single line of string 391.
int UiCtLcbxFillItems(UiCtrlContext* context, const UiCtrlRow* row, const UiListSpec* spec,
                      int kind);
// The index of the row's item whose list name is `text` (cut at the first
// tab in the two-column form); -1 for none.
LONG UiCtLcbxFindItemByName(UiCtrlContext* context, const UiCtrlRow* row, const UiListSpec* spec,
                            const WCHAR* text);
inline constexpr UINT kUiStringNoItems = 391;

// The line images: bitmaps by the state of a line's value, icons by an
// on/off value.
inline constexpr LONG kUiBitmapRefused = 223;  // states 3 and 5
inline constexpr LONG kUiBitmapCaution = 224;  // states 2, 10 and 11
inline constexpr LONG kUiIconOff = 252;
inline constexpr LONG kUiIconOn = 253;
// The value-list entry `valueIndex` of item `itemIndex` (a list of
// settings) or of the current item (a list of values); null for none.
const ItemValueEntry* UiCtLcbxGetEntry(UiCtrlContext* context, const UiCtrlRow* row,
                                       const UiListSpec* spec, LONG itemIndex, LONG valueIndex);
// Stores the image of line `line` as its item data: with state images the
// bitmap of its value's state, with on/off icons the icon of its value,
// otherwise none. 1, or 0 when the control refused.
int UiCtLcbxSetItemImage(UiCtrlContext* context, const UiCtrlRow* row, const UiListSpec* spec,
                         int kind, LONG itemIndex, LONG valueIndex, LRESULT line);
// Draws an owner-drawn line: its colours by state, its text after the
// image's indent, its image at the left. 1 drawn, 0 nothing to draw.
int UiCtLcbxDrawItem(UiCtrlContext* context, const UiCtrlRow* row, const UiListSpec* spec, int kind,
                     const DRAWITEMSTRUCT* draw);
// Checks every value of the current item afresh, which refreshes the value
// states. 1, or 0.
int UiCtLcbxCheckValues(UiCtrlContext* context, const UiCtrlRow* row);
// A new tracked text of the name up to its last line break; null when the
// name has none (the name is shown whole).
WCHAR* UiCtLcbxCutNote(const WCHAR* name);
// The index of the value whose text is `text`: the entry at `hint` by its
// raw name first, then every entry by its cut name. -1 for none.
LONG UiCtLcbxFindValueByName(UiCtrlContext* context, const UiCtrlRow* row, const WCHAR* text,
                             LONG hint);

// Validation of a combo box's edit part (flag kUiListEditPart): the typed
// text is committed with the item's list taken as a range of its first two
// entries for the time of the commit. 1 refused (the focus is back on the
// control), 0 accepted or nothing to check. Nothing is checked while a
// cancel button runs or at PSN_RESET.
int UiCtLcbxCheckEdit(UiCtrlContext* context, UINT message, LPARAM lParam, const UiCtrlRow* row,
                      const UiListSpec* spec, int kind);

LONG_PTR UiCtLcbxOnCommand(UiCtrlContext* context, WPARAM wParam, const UiCtrlRow* row,
                           const UiListSpec* spec, int kind);
int UiCtLcbxOnSelect(UiCtrlContext* context, const UiCtrlRow* row, const UiListSpec* spec,
                     int kind);
int UiCtLcbxOnDblClk(UiCtrlContext* context, const UiCtrlRow* row, const UiListSpec* spec,
                     int kind);
// WM_VKEYTOITEM of a list box: keys 32 to 40 move or toggle (answer -2);
// any other key answers -1; a combo box answers -2.
LONG_PTR UiCtLcbxOnVKey(UiCtrlContext* context, WPARAM wParam, const UiCtrlRow* row,
                        const UiListSpec* spec, int kind);
