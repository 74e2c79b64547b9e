// The icon control of the tables: a static control, subclassed from the
// page's first PSN_SETACTIVE until it is applied or reset, that paints the
// icon of its item's current value over the button face and realises the
// value's palette. The value list keeps icons and palettes
// device-independent; here they become a GDI icon and palette for the
// moment they are drawn or realised.
#pragma once

#include "driver/ui/UiCtrlTable.h"
#include "driver/ui/UiDocument.h"
#include "platform/win/win_types.h"

struct DdmIcon;
struct DdmPalette;

// The extra record of an icon row.
struct UiIconSpec {
  SHORT paintMode;  // 1: the control is subclassed and paints the icon
  BYTE stateFlags;  // bit 0: apply the row state on redraw
  BYTE skipFlags;   // bit 0: do not apply it
};
inline constexpr SHORT kUiIconPaints = 1;

// The keep-data list of the icon controls' own window procedures.
inline constexpr int kUiIconProcList = 2;

LONG_PTR UiCtIconHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const UiCtrlRow* row, const void* extra);
// Sizes the control to an icon, keeps its window procedure and subclasses
// it. 1, or 0 (nothing kept) when the item has no values or the icon record
// does not paint.
int UiCtIconInit(UiCtrlContext* context, const UiCtrlRow* row, const UiIconSpec* spec);
// Puts the kept window procedure back and forgets it. 1, or 0 for none.
int UiCtIconRestore(UiCtrlContext* context, const UiCtrlRow* row);
// The row state (when the icon record asks for it), then an erasing repaint.
void UiCtIconRedraw(UiCtrlContext* context, const UiCtrlRow* row, const UiIconSpec* spec);
// Realises the palette of the current value in the control: the number of
// entries realised, 0 on any failure.
UINT UiCtIconRealizePalette(UiCtrlContext* context, const UiCtrlRow* row);
// Paints the current value's icon at (0, 0) over the button face.
void UiCtIconPaint(HWND control);
LRESULT UiCtIconWndProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam);
// A new GDI icon of a value-list icon (DestroyIcon frees it); null for none.
HICON UiCtIconGetIcon(const DdmIcon* icon);
// A new GDI palette of a value-list palette (DeleteObject frees it); null
// for none.
HPALETTE UiCtIconGetPalette(const DdmPalette* palette);
