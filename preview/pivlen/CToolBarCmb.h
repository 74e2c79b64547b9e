// The preview's toolbar: the platform's toolbar control with one painting
// step of its own. The zoom box sits in slot 2 over a button image that is
// not its own; after the toolbar has painted, that slot is filled with the
// 3-D face colour, so nothing of the image shows around the box.
#pragma once

#include "platform/ui/window.h"

class CToolBarCmb {
 public:
  // The slot the zoom box covers.
  static constexpr int kComboSlot = 2;

  CToolBarCmb() = default;
  ~CToolBarCmb();
  CToolBarCmb(const CToolBarCmb&) = delete;
  CToolBarCmb& operator=(const CToolBarCmb&) = delete;

  // Makes the toolbar window as a child of `parent` with `style` and `id`;
  // false when it cannot be made.
  bool Create(HWND parent, HINSTANCE instance, DWORD style, UINT id);
  HWND GetSafeHwnd() const { return window_; }
  // The sides (CBRS_ALIGN_ bits) the bar may dock at; it gets a gripper.
  bool EnableDocking(DWORD sides);

  // WM_PAINT: the toolbar's own painting, then slot 2 in COLOR_BTNFACE.
  void OnPaint();

 private:
  static LRESULT WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  HWND window_ = nullptr;
  WNDPROC default_proc_ = nullptr;
};
