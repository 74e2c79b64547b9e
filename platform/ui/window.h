// The headless window tree. Each window is a record {class, id, style, text,
// enabled, visible, parent, rectangle, procedure, dialog words, font, invalid
// region}; messages go to its procedure. SendMessageW is synchronous;
// PostMessageW queues, and the queue is delivered when the outermost handler
// returns and by modal loops. One table serves the process (the platform is one
// shared library): a program and the driver libraries it loads see the same
// windows. An unknown or destroyed window answers 0 (or FALSE, or null) with
// ERROR_INVALID_WINDOW_HANDLE; messages queued for it are dropped.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/window_messages.h"

inline constexpr DWORD ERROR_INVALID_INDEX = 1413;
inline constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
inline constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
inline constexpr DWORD ERROR_CONTROL_ID_NOT_FOUND = 1421;
inline constexpr DWORD ERROR_NOT_CHILD_WINDOW = 1442;

// Classes and windows.
WORD RegisterClassW(const WNDCLASSW* wc);
BOOL UnregisterClassW(LPCWSTR name, HINSTANCE instance);
HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR text, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu_or_id, HINSTANCE instance,
                     LPVOID param);
// Destroys the window and its children (WM_DESTROY to the window, then to the
// children; WM_NCDESTROY last).
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
// The parent of a child, the owner of a top-level window, null otherwise.
HWND GetParent(HWND window);
HWND GetWindow(HWND window, UINT relation);
BOOL IsChild(HWND parent, HWND window);
int GetClassNameW(HWND window, LPWSTR buffer, int capacity);
HWND GetDesktopWindow();

// Messages.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
BOOL PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Window words: GWLP_WNDPROC (subclassing answers the previous procedure),
// GWL_STYLE, GWL_EXSTYLE, GWLP_ID, GWLP_HINSTANCE, GWLP_HWNDPARENT,
// GWLP_USERDATA, and on dialogs DWLP_MSGRESULT, DWLP_DLGPROC and DWLP_USER.
// Other indexes answer 0 with ERROR_INVALID_INDEX.
LONG_PTR GetWindowLongPtrW(HWND window, int index);
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
LONG GetWindowLongW(HWND window, int index);
LONG SetWindowLongW(HWND window, int index, LONG value);

// Text: the copy never passes `capacity` characters with its terminator.
BOOL SetWindowTextW(HWND window, LPCWSTR text);
int GetWindowTextW(HWND window, LPWSTR buffer, int capacity);
int GetWindowTextLengthW(HWND window);

// State.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
BOOL ShowWindow(HWND window, int command);
BOOL IsWindowVisible(HWND window);
HWND SetFocus(HWND window);
HWND GetFocus();

// Geometry, in pixels. Child rectangles are kept in the parent's client
// coordinates; top-level ones on the screen. A headless window has no frame:
// its client area is its whole rectangle.
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL GetClientRect(HWND window, RECT* rect);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND window, HWND insert_after, int x, int y, int width, int height, UINT flags);
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
BOOL ScreenToClient(HWND window, POINT* point);
BOOL ClientToScreen(HWND window, POINT* point);

// Painting state: an invalid region (kept as its bounding rectangle) and
// whether the background is to be erased. Painting itself is the device
// contexts'. A dialog that is shown is invalid, its background to be erased:
// it waits for its first drawing (draw_dialogs, or the display's).
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase);
// Sends WM_PAINT when the window has an invalid region; the region is valid
// afterwards.
BOOL UpdateWindow(HWND window);

namespace platform {

// A new window under `parent` (null: top level) made by `instance`, of the
// plain window class. With `handle`, that handle value is used when no window
// holds it (as a system reuses the handles of destroyed windows); null when
// it is taken.
HWND make_window(HWND parent, HINSTANCE instance, HWND handle = nullptr);

// Delivers the posted messages now (what a message loop does); answers how
// many were delivered.
int deliver_posted_messages();
// Messages waiting in the queue.
int posted_message_count();
// Takes (or with `remove` false, copies) the first posted message for
// `window` (null: any) whose number lies in [first, last] (both 0: any);
// false when there is none. The message loop reads the queue through it.
bool take_posted_message(HWND window, UINT first, UINT last, bool remove, HWND* to, UINT* message,
                         WPARAM* wparam, LPARAM* lparam);
// The top-level windows but the desktop, in creation order.
std::vector<HWND> top_level_windows();
// Whether the window has an invalid region, and whether it asks for erasing.
bool window_invalid(HWND window, RECT* bounds, bool* erase);
// Draws the dialogs of `top`'s window tree (`top` among them) that are shown
// and wait to be drawn, as a message loop does when nothing else waits: each
// gets WM_PAINT, and through its default painting WM_ERASEBKGND. The headless
// loops call it; on a display the toolkit's drawing does the same.
void draw_dialogs(HWND top);
// The painting of DefWindowProcW's WM_PAINT. The device contexts' family
// installs BeginPaint and EndPaint here, so that a window left to the default
// handling has its background erased (WM_ERASEBKGND with the paint's device
// context) when it is drawn; without one the window is only validated.
using DefaultPainter = void (*)(HWND window);
void set_default_painter(DefaultPainter painter);
// While one lives, the messages posted wait in the queue for the message
// loop instead of being delivered when the outermost message returns: a
// display's drawing holds them, so that what a painting posts (a message box
// to show) runs after the drawing, from the loop.
class PostedMessagesHeld {
 public:
  PostedMessagesHeld();
  ~PostedMessagesHeld();
  PostedMessagesHeld(const PostedMessagesHeld&) = delete;
  PostedMessagesHeld& operator=(const PostedMessagesHeld&) = delete;
};
// How often the window was invalidated (InvalidateRect with a part of its
// client area) since it was made; 0 for no window. A display draws the
// window again when the count moved, also when the window was painted at
// once (UpdateWindow) and its region is valid again.
unsigned window_invalidations(HWND window);
// The class name of a window ("" for none).
std::u16string window_class(HWND window);
// The text of a window as the table keeps it (no message sent).
std::u16string window_text(HWND window);

}  // namespace platform
