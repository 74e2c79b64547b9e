// Row handlers that several pages share: the millimetre/inch radio pair and
// rows that show the icon of their item's current value. They have the
// control-table handler form and receive the messages the page's message
// layer routes to their rows.
#pragma once

#include "driver/ui/UiCtrlTable.h"
#include "platform/win/win_types.h"

// The page slot whose unit radio pair switches the sheet's unit.
inline constexpr DWORD kUiUnitSlot = 14;
// The millimetre buttons of the unit pairs, and the labels that name the
// unit next to the length fields.
inline constexpr LONG kUiMillimetreButtons[] = {1752, 1757};
inline constexpr int kUiUnitLabelIds[] = {1208, 1209, 0};

// The row's callback of an icon row: the icon resource id of the current
// value of the row's item; 0 when found.
using UiComIconCallback = int (*)(UiCtrlContext* context, const UiCtrlRow* row, LONG* iconId);
// The own record of an icon row.
struct UiComIconRowSpec {
  UiComIconCallback iconOf;
};

// Runs the row type's handler, then, on the unit page only: at WM_INITDIALOG
// and UIM_REFRESH checks the group's first button for millimetres or its last
// for inches (the sheet's unit); at WM_COMMAND from a button of the group
// sets the unit (the millimetre buttons millimetres, any other inches),
// labels the length fields with it and asks for a re-check of the page.
// Answers what the type's handler answered (0 without one).
LONG_PTR UiComUnitRadioHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const UiCtrlRow* row, const void* extra);

// At PSN_SETACTIVE and UIM_REFRESH: asks the row's callback (the extra
// record, a UiComIconRowSpec) for the icon of the current value, loads it
// from the resource file and sets it into the row's static control. Answers
// 0.
LONG_PTR UiComSetIconHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const UiCtrlRow* row, const void* extra);
