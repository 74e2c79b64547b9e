// The picture control: the static controls of a page that show setting
// pictures. Their row handler subclasses them and invalidates the pictures
// that depend on settings; the subclass paints each by its control id through
// the picture builders, over a snapshot of what lay behind the control.
#pragma once

#include "driver/ui/UiBmp.h"
#include "driver/ui/UiDocument.h"
#include "platform/win/win_types.h"

// The row handler of the picture rows.
LONG_PTR PreviewControlHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const UiCtrlRow* row, const void* extra);
// The window procedure of the subclassed picture controls.
LRESULT PreviewWndProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam);

// Keeps a copy of the control's client area as its snapshot node (bitmap,
// erase flag, value) unless it has one: 0, or 6 (nothing kept).
WORD UiBmpSnapshot(HWND control, LONG eraseFlag, LONG value);
// Invalidates the picture control `controlId` of the page: with erase over
// the page when its snapshot asked for it, else its own client area.
void UiBmpInvalidate(HWND page, DWORD controlId);
// A one-element draw list of resource bitmap `bitmapId` at (0, 0): 0, 2 no
// memory, 6 failure.
WORD UiBmpLoadList(HINSTANCE module, HWND page, DWORD controlId, WORD bitmapId,
                   PreviewBitmapItem** list, HPALETTE* paletteSlot);
// A one-element draw list at (0, 0) of the model picture the driver data of
// `document` names, made for `control`'s display: 0, 1 a missing argument, 2
// no memory, 6 no model picture or a refused one.
WORD UiBmpModelPicture(HINSTANCE module, HWND page, HWND control, DWORD controlId,
                       const UiDocument* document, PreviewBitmapItem** list, HPALETTE* paletteSlot);
// The paper picture (control 1527) shows nothing: it reads items 7, 328 and
// 8 and answers 3 whatever they hold, with no list.
WORD UiBmpPaperPicture(const UiSetDat* working, PreviewBitmapItem** list);
// The icon of a setting-icon control (1199, 1205, 1508, 1531) from the
// settings: 0 set, 1 no icon for the value, 3 a read failure, 5 the icon is
// missing.
WORD UiBmpIconSet(HINSTANCE module, HWND page, const UiSetDat* working, DWORD controlId);
// The icon id of a setting-icon control for the item values, or -1.
LONG UiBmpIconId(DWORD controlId, LONG item437, LONG item267, BOOL flag1291, LONG item322);
