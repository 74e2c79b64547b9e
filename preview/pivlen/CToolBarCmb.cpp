/*
 * Subclasses the common toolbar control so that one slot is repainted after the control's own
 * painting. Create ties the object to its window through GWLP_USERDATA, WindowProc finds the
 * object there and handles WM_PAINT itself, and the rest goes to the procedure the control had
 * before. The destructor undoes the tie.
 */
#include "preview/pivlen/CToolBarCmb.h"

#include "platform/gdi/gdi_api.h"
#include "platform/ui/bars.h"

CToolBarCmb::~CToolBarCmb() {
  // The window may already be gone, for instance destroyed with its parent; a live one would
  // otherwise keep a pointer to this dead object.
  if (IsWindow(window_)) {
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(default_proc_));
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  }
}

bool CToolBarCmb::Create(HWND parent, HINSTANCE instance, DWORD style, UINT id) {
  window_ = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, style, 0, 0, 0, 0, parent,
                            reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(id)), instance, nullptr);
  if (window_ == nullptr) return false;
  // Stored before the procedure is swapped, so WindowProc finds the object from its first message.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  default_proc_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CToolBarCmb::WindowProc)));
  return default_proc_ != nullptr;
}

bool CToolBarCmb::EnableDocking(DWORD sides) {
  return platform::enable_bar_docking(window_, sides);
}

LRESULT CToolBarCmb::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* bar = reinterpret_cast<CToolBarCmb*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (bar == nullptr || bar->default_proc_ == nullptr)
    return DefWindowProcW(window, message, wparam, lparam);
  if (message == WM_PAINT) {
    bar->OnPaint();
    return 0;
  }
  return CallWindowProcW(bar->default_proc_, window, message, wparam, lparam);
}

void CToolBarCmb::OnPaint() {
  CallWindowProcW(default_proc_, window_, WM_PAINT, 0, 0);
  RECT slot{};
  if (SendMessageW(window_, TB_GETITEMRECT, kComboSlot, reinterpret_cast<LPARAM>(&slot)) == 0)
    return;
  HDC dc = GetDC(window_);
  if (dc == nullptr) return;
  // System colour brushes belong to the system and must not be deleted.
  FillRect(dc, &slot, GetSysColorBrush(COLOR_BTNFACE));
  ReleaseDC(window_, dc);
}
