// Static texts of the control tables: a value's name, a fixed resource
// string, or only the state of the item; the own handlers of range and unit
// labels; and the functions page code calls for texts (range texts, unit
// labels, showing controls by another row's item, rebuilding a value list,
// the fonts of two emphasised texts).
#pragma once

#include "driver/ui/UiCtrlTable.h"
#include "driver/ui/UiDocument.h"
#include "platform/win/win_types.h"

// Kinds of UiTextSpec.
inline constexpr WORD kUiTextValueName = 1;
inline constexpr WORD kUiTextString = 2;
inline constexpr WORD kUiTextStateOnly = 3;

struct UiTextSpec {
  WORD kind;
  LONG stringId;  // kind 2: shown when above 0
};

// What UiCtTextShowIf compares.
inline constexpr DWORD kUiShowIfCompareValue = 1;
struct UiShowIfSpec {
  LONG controlId;  // the other row
  SHORT itemId;
  DWORD compareMode;
  DWORD value;
  LONG secondControlId;  // -3 none
};

// The most characters of a loaded text string.
inline constexpr int kUiTextStringChars = 256;

LONG_PTR UiCtTextHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const UiCtrlRow* row, const void* extra);
// Kind 2: the string into the control when its id is above 0, then the row
// state. 1, or 0 when the string does not load.
int UiCtTextShowString(UiCtrlContext* context, const UiCtrlRow* row, const UiTextSpec* spec);
// A new copy of a kind-2 spec showing `stringId` (free it with
// UiCtTextFreeSpec). 1, or 0 for another kind or no memory.
int UiCtTextCopySpec(const UiTextSpec* spec, LONG stringId, UiTextSpec** copy);
void UiCtTextFreeSpec(UiTextSpec* copy);

// Own handlers: each writes its text at PSN_SETACTIVE and UIM_REFRESH, then
// runs the type handler of the context and answers what it answers.
LONG_PTR UiCtTextRangeHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const UiCtrlRow* row, const void* extra);
LONG_PTR UiCtTextLabelRangeHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                   LPARAM lParam, const UiCtrlRow* row, const void* extra);
LONG_PTR UiCtTextUnitHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const UiCtrlRow* row, const void* extra);

// The range text of a length item from `lower` to `upper` (converted to
// inches with the units flag) with the item's unit decimals; a new tracked
// text. 1, or 0 (text null) for an item without a unit rule.
int UiCtTextFormatRange(HWND window, DWORD controlId, WORD itemId, LONG upper, LONG lower,
                        BOOL inch, WCHAR** text);
// The unit string (460, or 461 for inches) into each control of the list
// ended by 0. 1, or 0 when it does not load.
int UiCtTextSetUnit(HWND page, BOOL inch, const int* controlIds);
// Shows and enables the row's control and the text record's second control when
// the other row has no current entry or its current item (and, with compare
// mode 1, its value) is the text record's; hides and disables both otherwise. 1,
// or 0 when the other row is not in the page's table.
int UiCtTextShowIf(UiCtrlContext* context, HWND page, const UiCtrlRow* row,
                   const UiShowIfSpec* spec);
// Builds the item's shared value list and constraint set afresh. 1, or 0
// (the list released) on failure or for a slot without rows.
int UiCtTextRebuildValueList(HWND page, LONG slot, WORD itemId);
// Two bold fonts of 10 points, upright and italic, kept in the sheet's
// document and set into the two controls. 1, or 0.
int UiCtTextSetFonts(HWND page, int firstControl, int secondControl);
