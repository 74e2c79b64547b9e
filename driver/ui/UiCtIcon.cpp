/*
 * Shows the icon of an item's current value in a static control of a property page by subclassing
 * that control. UiCtIconHandler is the way in: activation runs UiCtIconInit, which stores the
 * control's own window procedure in a keep-data list and installs UiCtIconWndProc, and apply or
 * reset runs UiCtIconRestore. The stored entry is the shared state, and its presence is also the
 * sign that the control is subclassed. WM_PAINT goes through UiCtIconWndProc to UiCtIconPaint,
 * which looks up the row and value afresh, so a redraw needs just an invalidation.
 */
#include "driver/ui/UiCtIcon.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "driver/settings/lists/DdmIcon.h"
#include "driver/settings/lists/DdmItemList.h"
#include "driver/ui/UiCtrlCore.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiMessages.h"
#include "driver/ui/UiMsg.h"
#include "platform/gdi/gdi_api.h"
#include "platform/ui/dialog.h"
#include "platform/ui/prop_sheet.h"
#include "platform/ui/window.h"

namespace {

HWND ControlOf(const UiCtrlContext* context, const UiCtrlRow* row) {
  return GetDlgItem(UiCtxGetWindow(context), static_cast<int>(row->controlId));
}

// Null when nothing is kept for the control, which the callers take to mean that it is not
// subclassed.
WNDPROC KeptProc(HWND page, DWORD controlId) {
  return reinterpret_cast<WNDPROC>(
      UiKeepDataFind(kUiIconProcList, page, static_cast<ULONGLONG>(controlId), 0));
}

// The value-list entry the row shows: its list and index; false for none.
bool CurrentValue(HWND page, const UiCtrlRow* row, const ItemValueList** list, LONG* index) {
  *list = UiDocGetSelValueList(page, row);
  *index = UiDocGetSelValue(page, row);
  // Checked here because the callers pass list and index straight on to the icon and palette
  // lookups.
  return *list != nullptr && *index >= 0 && *index < (*list)->count;
}

}  // namespace

// Builds a monochrome mask and a 32-bit image and joins them into an icon. A null, empty or
// oversized source gives null, and so does a bitmap or icon that GDI cannot create.
HICON UiCtIconGetIcon(const DdmIcon* icon) {
  if (icon == nullptr || icon->width <= 0 || icon->height <= 0 || icon->width > kDdmIconMaxSide ||
      icon->height > kDdmIconMaxSide)
    return nullptr;
  const LONG w = icon->width, h = icon->height;
  // The mask in rows of whole 16-bit words, a set bit letting the
  // background through.
  const std::size_t maskRow = (static_cast<std::size_t>(w) + 15) / 16 * 2;
  // CreateBitmap reads rows padded to 16 bits: a width of 16 gives (16 + 15) / 16 * 2 = 2 bytes a
  // row, a width of 17 gives 4.
  std::vector<BYTE> mask(maskRow * static_cast<std::size_t>(h), 0);
  std::vector<DWORD> colour(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  for (LONG y = 0; y < h; ++y) {
    for (LONG x = 0; x < w; ++x) {
      // Where the mask lets the background through the image is black, so
      // that drawing (AND the mask, XOR the image) leaves the background.
      if (DdmIconTransparent(icon, x, y)) {
        // The leftmost pixel is the high bit of its byte: x = 10 falls in byte 1 of the row, bit
        // 0x80 >> 2 = 0x20.
        mask[static_cast<std::size_t>(y) * maskRow + static_cast<std::size_t>(x >> 3)] |=
            static_cast<BYTE>(0x80 >> (x & 7));
      } else {
        // Windows can take the top byte of a 32-bit icon image as alpha; with it zero throughout,
        // the mask decides what shows through.
        colour[static_cast<std::size_t>(y * w + x)] = DdmIconPixel(icon, x, y) & 0xFFFFFF;
      }
    }
  }
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmMask = CreateBitmap(w, h, 1, 1, mask.data());
  info.hbmColor = CreateBitmap(w, h, 1, 32, colour.data());
  HICON made =
      info.hbmMask != nullptr && info.hbmColor != nullptr ? CreateIconIndirect(&info) : nullptr;
  // CreateIconIndirect copies both bitmaps, so they are freed whether or not the icon was made.
  if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
  if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
  return made;
}

HPALETTE UiCtIconGetPalette(const DdmPalette* palette) {
  if (palette == nullptr || palette->count == 0 || palette->count > 256) return nullptr;
  // LOGPALETTE ends in a one-entry array, so the size is counted from that array's offset: 2
  // entries take 4 + 2 * 4 = 12 bytes.
  const std::size_t bytes =
      offsetof(LOGPALETTE, palPalEntry) + sizeof(PALETTEENTRY) * palette->count;
  std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[bytes]);
  if (block == nullptr) return nullptr;
  auto* logical = reinterpret_cast<LOGPALETTE*>(block.get());
  logical->palVersion = 0x300;
  logical->palNumEntries = palette->count;
  for (WORD i = 0; i < palette->count; ++i) {
    const DdmPaletteEntry& e = palette->entries[i];
    logical->palPalEntry[i] = PALETTEENTRY{e.red, e.green, e.blue, e.flags};
  }
  return CreatePalette(logical);
}

LONG_PTR UiCtIconHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const UiCtrlRow* row, const void* extra) {
  if (context == nullptr || row == nullptr) return 0;
  const auto* spec = static_cast<const UiIconSpec*>(extra);
  HWND page = UiCtxGetWindow(context);
  if (message == UIM_COMMAND_A) {
    if (lParam == 0) return 1;
    *reinterpret_cast<const void**>(lParam) = spec;
    return 0;
  }
  if (message == WM_PALETTECHANGED || message == WM_QUERYNEWPALETTE) {
    // wParam names the window whose realisation caused the message; answering the control's own
    // would realise again and could go round without end.
    if (message == WM_PALETTECHANGED && reinterpret_cast<HWND>(wParam) == ControlOf(context, row))
      return 0;
    const UINT realised = UiCtIconRealizePalette(context, row);
    if (realised > 0) UiCtIconRedraw(context, row, spec);
    return static_cast<LONG_PTR>(realised);
  }
  if (UiIsNotification(message, lParam, PSN_RESET) ||
      UiIsNotification(message, lParam, PSN_APPLY)) {
    UiCtIconRestore(context, row);
    return 0;
  }
  const bool activate = UiIsNotification(message, lParam, PSN_SETACTIVE);
  // The kept entry guards against subclassing twice: a second UiCtIconInit would read
  // UiCtIconWndProc as the control's own procedure, and forwarding to it would then recurse.
  if (activate && KeptProc(page, row->controlId) == nullptr && !UiCtIconInit(context, row, spec))
    return 0;
  if (activate || message == UIM_REFRESH) {
    UiCtIconRealizePalette(context, row);
    UiCtIconRedraw(context, row, spec);
  }
  return 0;
}

int UiCtIconInit(UiCtrlContext* context, const UiCtrlRow* row, const UiIconSpec* spec) {
  HWND page = UiCtxGetWindow(context);
  HWND control = ControlOf(context, row);
  const ItemValueList* list = UiDocGetSelValueList(page, row);
  if (spec == nullptr || control == nullptr || list == nullptr || list->count <= 0) return 0;
  RECT window{}, client{};
  GetWindowRect(control, &window);
  GetClientRect(control, &client);
  // The borders are added so that the client area comes out at exactly one icon: with a 1-pixel
  // border on both sides, an icon width of 32 needs a window of 34.
  const int borderX = (window.right - window.left) - (client.right - client.left);
  const int borderY = (window.bottom - window.top) - (client.bottom - client.top);
  SetWindowPos(control, nullptr, 0, 0, GetSystemMetrics(SM_CXICON) + borderX,
               GetSystemMetrics(SM_CYICON) + borderY, SWP_NOMOVE | SWP_NOZORDER);
  const LONG_PTR own = GetWindowLongPtrW(control, GWLP_WNDPROC);
  // Kept before the new procedure goes in, since UiCtIconWndProc looks it up on each message; when
  // it cannot be kept, the control stays with its own procedure.
  if (UiKeepDataAdd(kUiIconProcList, page, row->controlId, 0, reinterpret_cast<void*>(own)) < 0)
    return 0;
  if (spec->paintMode != kUiIconPaints) {
    UiKeepDataRemove(kUiIconProcList, page, row->controlId, 0);
    return 0;
  }
  SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&UiCtIconWndProc));
  return 1;
}

int UiCtIconRestore(UiCtrlContext* context, const UiCtrlRow* row) {
  HWND page = UiCtxGetWindow(context);
  const WNDPROC kept = KeptProc(page, row->controlId);
  if (kept == nullptr) return 0;
  SetWindowLongPtrW(ControlOf(context, row), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(kept));
  UiKeepDataRemove(kUiIconProcList, page, row->controlId, 0);
  return 1;
}

void UiCtIconRedraw(UiCtrlContext* context, const UiCtrlRow* row, const UiIconSpec* spec) {
  // Both bits count: flags of 1 and 0 apply the row state, 1 and 1 do not.
  if (spec != nullptr && (spec->stateFlags & 1) != 0 && (spec->skipFlags & 1) == 0)
    UiCtrlApplyRowState(UiCtxGetWindow(context), row, nullptr);
  InvalidateRect(ControlOf(context, row), nullptr, TRUE);
}

UINT UiCtIconRealizePalette(UiCtrlContext* context, const UiCtrlRow* row) {
  const ItemValueList* list = nullptr;
  LONG index = -1;
  HWND control = ControlOf(context, row);
  if (control == nullptr || !CurrentValue(UiCtxGetWindow(context), row, &list, &index)) return 0;
  HPALETTE palette = UiCtIconGetPalette(DdmListGetEntryPalette(list, index));
  if (palette == nullptr) return 0;
  UINT realised = 0;
  if (HDC dc = GetDC(control)) {
    HPALETTE previous = SelectPalette(dc, palette, FALSE);
    realised = RealizePalette(dc);
    if (realised == GDI_ERROR) realised = 0;
    // GDI does not delete a palette that a DC still holds, so the previous one goes back in before
    // DeleteObject.
    SelectPalette(dc, previous, FALSE);
    ReleaseDC(control, dc);
  }
  DeleteObject(palette);
  return realised;
}

void UiCtIconPaint(HWND control) {
  HWND page = GetParent(control);
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(control, &paint);
  if (dc == nullptr) return;
  DWORD slot = static_cast<DWORD>(-4);
  // A window procedure is given no row, so the page is asked for its slot, written through the
  // pointer, and the row is found by page, slot and control id.
  SendMessageW(page, UIM_QUERY_SLOT, 0, reinterpret_cast<LPARAM>(&slot));
  const UiCtrlRow* row =
      UiCtrTblFindRow(page, static_cast<int>(slot), static_cast<DWORD>(GetDlgCtrlID(control)));
  const ItemValueList* list = nullptr;
  LONG index = -1;
  // Without a row or a value nothing is drawn, but EndPaint still runs and validates the region;
  // otherwise WM_PAINT would keep coming.
  if (row != nullptr && CurrentValue(page, row, &list, &index)) {
    FillRect(dc, &paint.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
    if (HICON icon = UiCtIconGetIcon(DdmListGetEntryIcon(list, index))) {
      DrawIcon(dc, 0, 0, icon);
      DestroyIcon(icon);
    }
  }
  EndPaint(control, &paint);
}

LRESULT UiCtIconWndProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  const WNDPROC kept = KeptProc(GetParent(control), static_cast<DWORD>(GetDlgCtrlID(control)));
  if (message == WM_SHOWWINDOW) {
    DefWindowProcW(control, message, wParam, lParam);
    return 0;
  }
  // The kept procedure gets this WM_PAINT too, but the update region is already validated, so a
  // BeginPaint there finds nothing left to paint.
  if (message == WM_PAINT) UiCtIconPaint(control);
  return kept != nullptr ? CallWindowProcW(kept, control, message, wParam, lParam) : 0;
}
