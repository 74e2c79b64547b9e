// The controls of the tables that choose one value by position: radio
// groups (button n of a group stands for value n of the item), scroll bars
// and trackbars (the control's position is the item's value).
#pragma once

#include "driver/ui/UiCtrlTable.h"
#include "driver/ui/UiDocument.h"
#include "platform/win/win_types.h"

// The scroll bar that shows its item reversed: the upper limit at position 0.
inline constexpr DWORD kUiReversedScrollBar = 5350;
// The item id of a scroll bar whose moves change nothing.
inline constexpr WORD kUiNoScrollItem = 0xFFFF;

// The extra record of a scroll-bar row. Direction 1: SB_LINEDOWN adds 1;
// direction 0 swaps every pair of codes.
struct UiScrollSpec {
  DWORD direction;
  WORD pageStep;
};

// The extra record of a trackbar row.
struct UiTrackSpec {
  WORD pageSize;
  WORD tickFrequency;  // 0 none
  DWORD scaleFlag;     // values pass UiComScaleItemValue
};

// ------------------------------------------------------------ radio groups

LONG_PTR UiCtRadioHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const UiCtrlRow* row, const void* extra);
// Checks the row's button when its place in the group is the current value
// index, else clears it (with `allButtons`, every button of the group so);
// then the row state, and each button disabled (value state 1) or hidden
// (6). 1, or 0 when the row's button is not in the group or no value is
// current.
int UiCtRadioShow(UiCtrlContext* context, const UiCtrlRow* row, const UiRadioSpec* spec,
                  BOOL allButtons);
// A checked button offers its value. 0.
int UiCtRadioOnClick(UiCtrlContext* context, const UiCtrlRow* row, const UiRadioSpec* spec);

// -------------------------------------------------------------- scroll bars

LONG_PTR UiCtScrollHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const UiCtrlRow* row, const void* extra);
// Sets the bar's position to the value (shifted to start at 0 for a negative
// lower limit, reversed for control 5350) unless the row is disabled or
// hidden. 1, or 0 without a value or limits.
int UiCtScrollShow(UiCtrlContext* context, const UiCtrlRow* row);
// A scroll code moves the value within the limits: 0 handled, 1 a code the
// bar does not take or no value.
int UiCtScrollOnScroll(HWND page, UiCtrlContext* context, WPARAM wParam, LPARAM lParam,
                       const UiCtrlRow* row, const UiScrollSpec* spec);

// ---------------------------------------------------------------- trackbars

LONG_PTR UiCtTrackHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const UiCtrlRow* row, const void* extra);
int UiCtTrackInit(HWND page, UiCtrlContext* context, const UiCtrlRow* row, const UiTrackSpec* spec);
int UiCtTrackShow(HWND page, UiCtrlContext* context, const UiCtrlRow* row, const UiTrackSpec* spec);
// 0 handled, 1 a code the trackbar does not take.
int UiCtTrackOnScroll(HWND page, UiCtrlContext* context, WPARAM wParam, LPARAM lParam,
                      const UiCtrlRow* row, const UiTrackSpec* spec);
