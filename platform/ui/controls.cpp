// Registration of the standard controls, the scroll-bar calls and the user
// actions that reach more than one kind of control.
#include "platform/ui/controls.h"

#include "platform/text/wide_string.h"
#include "platform/ui/program_window.h"
#include "platform/ui/tab_control.h"
#include "platform/ui/window_table.h"

namespace platform::detail {

void register_button_and_static();
void register_edit();
void register_lists();
void register_ranges();
void register_toolbar();     // toolbar.cpp
void register_status_bar();  // status_bar.cpp
bool is_edit(HWND window);
bool combo_type_char(HWND control, WCHAR c);

// True means the character was delivered, not that the text changed: a read-only edit takes the
// message and keeps its text. A control that is not an edit is left to `combo_type_char`, whose
// answer is passed on.
bool user_type_char(HWND control, WCHAR c) {
  if (!IsWindowVisible(control) || !enabled(control)) return false;
  if (is_edit(control)) {
    SendMessageW(control, WM_CHAR, c, 0);
    return true;
  }
  return combo_type_char(control, c);
}

}  // namespace platform::detail

namespace platform {

void register_standard_controls() {
  detail::register_button_and_static();
  detail::register_edit();
  detail::register_lists();
  detail::register_ranges();
  detail::register_tab_control();
  detail::register_toolbar();
  detail::register_status_bar();
}

}  // namespace platform

namespace {

// These two values name bars that belong to the window itself. Each scroll call tests for them
// first, since `control_bar` rejects everything but SB_CTL.
bool window_bar(int bar) { return bar == SB_HORZ || bar == SB_VERT; }

// A scroll-bar control addressed as SB_CTL; the window bars are the program
// window's (program_window.h).
bool control_bar(HWND window, int bar) {
  // The handle is tested before the class, so a dead window reports an invalid handle and not an
  // invalid parameter.
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if (bar != SB_CTL || !platform::equal_no_case(platform::window_class(window), WC_SCROLLBARW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

}  // namespace

// `redraw` reaches only a scroll-bar control; the window's own bars are set without it. A result
// of 0 may be a position or a failure, which the last error set by `control_bar` helps tell apart.
int SetScrollPos(HWND window, int bar, int position, BOOL redraw) {
  if (window_bar(bar)) return platform::detail::window_set_scroll_pos(window, bar, position);
  if (!control_bar(window, bar)) return 0;
  return static_cast<int>(SendMessageW(window, SBM_SETPOS, static_cast<WPARAM>(position), redraw));
}

int GetScrollPos(HWND window, int bar) {
  if (window_bar(bar)) {
    // The query goes through a SCROLLINFO that asks for the position alone, so the window bars
    // need no separate call for it.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
    return platform::detail::window_get_scroll_info(window, bar, &info) ? info.nPos : 0;
  }
  if (!control_bar(window, bar)) return 0;
  return static_cast<int>(SendMessageW(window, SBM_GETPOS, 0, 0));
}

BOOL SetScrollRange(HWND window, int bar, int min, int max, BOOL redraw) {
  if (window_bar(bar)) return platform::detail::window_set_scroll_range(window, bar, min, max);
  if (!control_bar(window, bar)) return FALSE;
  // The message carries the limits as plain values, and the cast keeps a negative minimum such as
  // -10 intact for a receiver that converts it back to int. Redrawing is chosen by the message
  // itself, not by a parameter.
  SendMessageW(window, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(min), max);
  return TRUE;
}

BOOL GetScrollRange(HWND window, int bar, int* min, int* max) {
  if (min == nullptr || max == nullptr) return FALSE;
  if (window_bar(bar)) {
    // Read into a local first, so the caller's `min` and `max` stay untouched when the window has
    // no answer.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
    if (!platform::detail::window_get_scroll_info(window, bar, &info)) return FALSE;
    *min = info.nMin;
    *max = info.nMax;
    return TRUE;
  }
  if (!control_bar(window, bar)) return FALSE;
  // The control writes through both pointers, which is why they are tested for null before
  // anything else.
  SendMessageW(window, SBM_GETRANGE, reinterpret_cast<WPARAM>(min), reinterpret_cast<LPARAM>(max));
  return TRUE;
}

int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL redraw) {
  if (window_bar(bar)) return platform::detail::window_set_scroll_info(window, bar, info);
  // The bar is tested before `info`, so a wrong window sets the last error, while a null `info` on
  // a good control answers 0 without setting one.
  if (!control_bar(window, bar) || info == nullptr) return 0;
  return static_cast<int>(
      SendMessageW(window, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
}

BOOL GetScrollInfo(HWND window, int bar, SCROLLINFO* info) {
  if (window_bar(bar)) return platform::detail::window_get_scroll_info(window, bar, info);
  if (!control_bar(window, bar) || info == nullptr) return FALSE;
  return static_cast<BOOL>(
      SendMessageW(window, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
}
