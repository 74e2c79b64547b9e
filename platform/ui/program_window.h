// What program windows have beyond dialogs: window placement (restored
// rectangle, maximised and minimised states), the window scroll bars and
// scrolling of the client area, the cursor, and files dropped from the
// desktop. Values and record layouts follow the public documentation.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/ui/control_messages.h"

inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
// The wheel: HIWORD(wParam) is the turn as a signed short, WHEEL_DELTA a
// notch, positive away from the user; lParam the pointer on the screen.
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr int WHEEL_DELTA = 120;
inline constexpr UINT WM_DROPFILES = 0x0233;
inline constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;
inline constexpr int SW_NORMAL = SW_SHOWNORMAL;
inline constexpr int SW_MAXIMIZE = SW_SHOWMAXIMIZED;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_FORCEMINIMIZE = 11;

// ------------------------------------------------------------- placement

struct WINDOWPLACEMENT {
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
};
static_assert(sizeof(WINDOWPLACEMENT) == 44 && offsetof(WINDOWPLACEMENT, rcNormalPosition) == 28);

// showCmd is SW_SHOWMAXIMIZED, SW_SHOWMINIMIZED or SW_SHOWNORMAL; the normal
// rectangle is the one the window has when restored. SetWindowPlacement
// needs `length` set to the record's size (else ERROR_INVALID_PARAMETER).
BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement);
BOOL SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement);
BOOL IsZoomed(HWND window);
BOOL IsIconic(HWND window);

// ---------------------------------------------------------- mouse capture

// The window that gets the mouse messages while a button is held (a bar's
// gripper dragged). One for the process; a window that goes away loses it.
HWND SetCapture(HWND window);
HWND GetCapture();
BOOL ReleaseCapture();

// ------------------------------------------------------------ scrolling

inline constexpr UINT SIF_DISABLENOSCROLL = 0x8;
inline constexpr int SB_BOTH = 3;
inline constexpr UINT SW_SCROLLCHILDREN = 0x1;
inline constexpr UINT SW_INVALIDATE = 0x2;
inline constexpr UINT SW_ERASE = 0x4;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

// The window scroll bars (SB_HORZ, SB_VERT) of SetScrollInfo and the other
// scroll-bar calls of control_messages.h keep a range, a page and a position:
// the page is at most the range's length, and the position lies in
// [min, max - max(page - 1, 0)]. A bar is shown (WS_HSCROLL, WS_VSCROLL)
// while its range is longer than its page.
BOOL ShowScrollBar(HWND window, int bar, BOOL show);
// Moves the client area's contents by (dx, dy) and marks the strip the move
// uncovers as invalid (with SW_INVALIDATE; ScrollWindow always): only that
// strip, clipped to `clip` (or the client area). An invalid part that moves
// moves with the contents. SW_SCROLLCHILDREN moves the children too. The
// answer is the kind of the uncovered region; `update` gets its bounds.
int ScrollWindowEx(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip,
                   HRGN update_region, RECT* update, UINT flags);
BOOL ScrollWindow(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip);

// ---------------------------------------------------------------- cursor

inline LPCWSTR MAKEINTCURSORW(WORD id) {
  return reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(id));
}
inline const LPCWSTR IDC_ARROW = MAKEINTCURSORW(32512);
inline const LPCWSTR IDC_IBEAM = MAKEINTCURSORW(32513);
inline const LPCWSTR IDC_WAIT = MAKEINTCURSORW(32514);
inline const LPCWSTR IDC_CROSS = MAKEINTCURSORW(32515);
inline const LPCWSTR IDC_SIZEALL = MAKEINTCURSORW(32646);
inline const LPCWSTR IDC_NO = MAKEINTCURSORW(32648);
inline const LPCWSTR IDC_HAND = MAKEINTCURSORW(32649);
inline const LPCWSTR IDC_APPSTARTING = MAKEINTCURSORW(32650);

// The system's cursors (a null instance and an IDC_ id); a program has no
// cursor resources: null with ERROR_RESOURCE_NAME_NOT_FOUND.
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
// Answers the previous cursor; every change is recorded.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// ----------------------------------------------------------- dropped files

struct HDROP__ {
  int unused;
};
using HDROP = HDROP__*;

// Sets or clears WS_EX_ACCEPTFILES: a window without it gets no drops.
void DragAcceptFiles(HWND window, BOOL accept);
// index 0xFFFFFFFF: the number of files. A null buffer: the length of the
// name (without its terminator). Otherwise copies at most capacity - 1
// characters and a terminator and answers the characters copied. 0 for a
// drop that is unknown or finished, or an index past the last file.
UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT capacity);
// The point of the drop in the client area of the window it was made on.
BOOL DragQueryPoint(HDROP drop, POINT* point);
// Frees the drop; later calls on it answer 0.
void DragFinish(HDROP drop);

namespace platform {

// A drop of files at a point of the window's client area: answers the
// handle that WM_DROPFILES carries (DragFinish frees it).
HDROP make_drop(const std::vector<std::u16string>& files, POINT point);
// Drops that are not finished yet.
std::size_t open_drop_count();

// The window that takes files dropped on `window`: itself or its nearest
// ancestor with WS_EX_ACCEPTFILES; null when none does.
HWND drop_target(HWND window);
// The user drops files on the window: WM_DROPFILES is posted to the drop
// target. False, with the reason, when no window takes them.
bool user_drop_files(HWND window, const std::vector<std::u16string>& files, std::string* why);

// A scroll bar of the window used: the scroll code (SB_LINEDOWN, SB_PAGEUP,
// SB_TOP, ...; SB_THUMBTRACK then SB_THUMBPOSITION to `position`), then
// SB_ENDSCROLL, sent as WM_HSCROLL or WM_VSCROLL to the window. False when
// the bar is not shown.
bool user_scroll_window(HWND window, bool vertical, WORD code, int position, std::string* why);

// The cursors set, oldest first, named "arrow", "wait", ... (an unknown
// cursor is named by its handle's value), and forgetting them.
std::vector<std::string> cursor_changes();
void clear_cursor_changes();
std::string cursor_name(HCURSOR cursor);

}  // namespace platform

// The window bars behind the scroll-bar calls of control_messages.h.
namespace platform::detail {
int window_set_scroll_info(HWND window, int bar, const SCROLLINFO* info);
BOOL window_get_scroll_info(HWND window, int bar, SCROLLINFO* info);
int window_set_scroll_pos(HWND window, int bar, int position);
BOOL window_set_scroll_range(HWND window, int bar, int min, int max);
int window_track(HWND window, int bar, int position);
}  // namespace platform::detail
