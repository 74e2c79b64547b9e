// Window placement, the maximised and minimised states, and the cursor.
#include "platform/ui/program_window.h"

#include <mutex>

#include "platform/modules/resource_file.h"
#include "platform/ui/bars.h"
#include "platform/ui/window_table.h"

namespace platform::detail {

// Keeps what has to outlive a single call: the placement of each top-level window, the window that
// holds the capture, and the current cursor with a record of its changes. Placement lives in a
// FrameState hung on the window record and made here on first request; apply_show_state moves it
// between normal, maximised and minimised, and the placement calls, IsZoomed and IsIconic read the
// result. That state and the capture are guarded by the recursive table lock, which the callers of
// this function hold while they use its pointer. The cursor has a plain mutex of its own.
FrameState* frame_of(HWND window) {
  WindowRecord* r = find_or_fail(window);
  if (r == nullptr) return nullptr;
  if (r->frame == nullptr) r->frame = std::make_unique<FrameState>();
  return r->frame.get();
}

// What ShowWindow does to the placement of a top-level window: maximising
// keeps the restored rectangle and fills the screen, minimising keeps it and
// moves the window off the screen, restoring brings it back.
void apply_show_state(HWND window, int command) {
  const bool maximize = command == SW_SHOWMAXIMIZED;
  const bool minimize = command == SW_SHOWMINIMIZED || command == SW_MINIMIZE ||
                        command == SW_SHOWMINNOACTIVE || command == SW_FORCEMINIMIZE;
  const bool restore = command == SW_SHOWNORMAL || command == SW_RESTORE;
  // Any other command, such as hiding, leaves the placement alone and sends no messages from here.
  if (!maximize && !minimize && !restore) return;
  RECT screen{};
  if (maximize) GetWindowRect(GetDesktopWindow(), &screen);
  WPARAM kind;
  RECT now;
  {
    std::lock_guard<std::recursive_mutex> lock(table_mutex());
    WindowRecord* r = find(window);
    if (r == nullptr || (r->style & WS_CHILD) != 0) return;
    FrameState* f = frame_of(window);
    const bool normal = !f->maximized && !f->minimized;
    if (maximize && !f->maximized) {
      // Only a normal window's rectangle is saved. A window at (80, 90, 848, 590) that is
      // maximised and then minimised still restores to that rectangle, not to the screen's.
      if (normal) f->normal = r->rect;
      r->rect = screen;
      kind = SIZE_MAXIMIZED;
    } else if (minimize && !f->minimized) {
      if (normal) f->normal = r->rect;
      r->rect = RECT{-32000, -32000, -32000 + 160, -32000 + 28};
      kind = SIZE_MINIMIZED;
    } else if (restore && !normal) {
      r->rect = f->normal;
      kind = SIZE_RESTORED;
    } else {
      // Asking for the state the window is already in sends no second WM_SIZE.
      return;
    }
    // Both flags come from the one kind, so they cannot both be set.
    f->maximized = kind == SIZE_MAXIMIZED;
    f->minimized = kind == SIZE_MINIMIZED;
    r->style = (r->style & ~(WS_MAXIMIZE | WS_MINIMIZE)) | (f->maximized ? WS_MAXIMIZE : 0) |
               (f->minimized ? WS_MINIMIZE : 0);
    now = r->rect;
  }
  const bool iconic = kind == SIZE_MINIMIZED;
  // The messages go out after this block's lock is released, using the copy in now, because a
  // procedure may change or destroy the window. A minimised window reports a size of 0 by 0.
  SendMessageW(window, WM_SIZE, kind,
               MAKELPARAM(static_cast<WORD>(iconic ? 0 : now.right - now.left),
                          static_cast<WORD>(iconic ? 0 : now.bottom - now.top)));
  // The WM_SIZE handler may have destroyed the window.
  if (IsWindow(window))
    SendMessageW(window, WM_MOVE, 0,
                 MAKELPARAM(static_cast<WORD>(now.left), static_cast<WORD>(now.top)));
}

}  // namespace platform::detail

namespace {

using platform::detail::FrameState;
using platform::detail::WindowRecord;

// The mutex is not recursive, so code that holds it must not call SetCursor or GetCursor.
struct Cursors {
  std::mutex mutex;
  HCURSOR current = nullptr;
  std::vector<std::string> changes;
};

Cursors& cursors() {
  static Cursors c;
  return c;
}

struct SystemCursor {
  WORD id;
  const char* name;
};
// LoadCursorW and cursor_name both search this table; its ids match the IDC_ constants.
constexpr SystemCursor kCursors[] = {{32512, "arrow"}, {32513, "ibeam"},       {32514, "wait"},
                                     {32515, "cross"}, {32646, "move"},        {32648, "no"},
                                     {32649, "hand"},  {32650, "app starting"}};

// A system cursor's handle: a fixed value made from its id.
HCURSOR system_cursor(WORD id) { return reinterpret_cast<HCURSOR>(0x7F000000ull | id); }

}  // namespace

BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement) {
  if (placement == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> lock(platform::detail::table_mutex());
  WindowRecord* r = platform::detail::find_or_fail(window);
  if (r == nullptr) return FALSE;
  const FrameState* f = platform::detail::frame_of(window);
  placement->length = sizeof(WINDOWPLACEMENT);
  placement->flags = 0;
  placement->showCmd = static_cast<UINT>(f->maximized   ? SW_SHOWMAXIMIZED
                                         : f->minimized ? SW_SHOWMINIMIZED
                                                        : SW_SHOWNORMAL);
  placement->ptMinPosition = f->min_position;
  placement->ptMaxPosition = f->max_position;
  // In the normal state the saved rectangle may be stale, since it is written on leaving that
  // state, so the live one is answered.
  placement->rcNormalPosition = f->maximized || f->minimized ? f->normal : r->rect;
  return TRUE;
}

BOOL SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement) {
  if (placement == nullptr || placement->length != sizeof(WINDOWPLACEMENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const RECT& n = placement->rcNormalPosition;
  bool normal;
  {
    std::lock_guard<std::recursive_mutex> lock(platform::detail::table_mutex());
    FrameState* f = platform::detail::frame_of(window);
    if (f == nullptr) return FALSE;
    f->min_position = placement->ptMinPosition;
    f->max_position = placement->ptMaxPosition;
    normal = !f->maximized && !f->minimized;
    // A maximised or minimised window is not moved here; the rectangle waits in the state for a
    // restore.
    if (!normal) f->normal = n;
  }
  // A normal window moves before ShowWindow runs, so that maximising it next saves the new
  // rectangle as the one to restore.
  if (normal && !SetWindowPos(window, nullptr, n.left, n.top, n.right - n.left, n.bottom - n.top,
                              SWP_NOZORDER | SWP_NOACTIVATE))
    return FALSE;
  ShowWindow(window, static_cast<int>(placement->showCmd));
  // Handlers run by the calls above may have destroyed the window.
  return IsWindow(window);
}

namespace {

HWND& captured() {
  static HWND window = nullptr;
  return window;
}

}  // namespace

// A handle that is not in the table clears the capture. The previous holder comes from GetCapture,
// so a destroyed window is not answered.
HWND SetCapture(HWND window) {
  std::lock_guard<std::recursive_mutex> lock(platform::detail::table_mutex());
  HWND previous = GetCapture();
  captured() = platform::detail::find(window) != nullptr ? window : nullptr;
  return previous;
}

HWND GetCapture() {
  std::lock_guard<std::recursive_mutex> lock(platform::detail::table_mutex());
  // A holder that has gone is noticed at this look and forgotten.
  if (captured() != nullptr && platform::detail::find(captured()) == nullptr) captured() = nullptr;
  return captured();
}

BOOL ReleaseCapture() {
  std::lock_guard<std::recursive_mutex> lock(platform::detail::table_mutex());
  captured() = nullptr;
  return TRUE;
}

namespace platform {

bool enable_frame_docking(HWND frame, DWORD sides) {
  std::lock_guard<std::recursive_mutex> lock(detail::table_mutex());
  detail::FrameState* f = detail::frame_of(frame);
  if (f == nullptr) return false;
  // Bits outside the alignment mask are dropped.
  f->dock_sides = sides & CBRS_ALIGN_ANY;
  return true;
}

// Unlike frame_of, this query creates no state: a window without any answers 0.
DWORD frame_dock_sides(HWND frame) {
  std::lock_guard<std::recursive_mutex> lock(detail::table_mutex());
  detail::WindowRecord* r = detail::find(frame);
  return r == nullptr || r->frame == nullptr ? 0 : r->frame->dock_sides;
}

}  // namespace platform

BOOL IsZoomed(HWND window) {
  std::lock_guard<std::recursive_mutex> lock(platform::detail::table_mutex());
  const FrameState* f = platform::detail::frame_of(window);
  return f != nullptr && f->maximized;
}

BOOL IsIconic(HWND window) {
  std::lock_guard<std::recursive_mutex> lock(platform::detail::table_mutex());
  const FrameState* f = platform::detail::frame_of(window);
  return f != nullptr && f->minimized;
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  // The whole pointer value is compared, so the address of a string does not match a 16-bit id and
  // ends in the error.
  const auto id = static_cast<ULONG_PTR>(reinterpret_cast<ULONG_PTR>(name));
  if (instance == nullptr)
    for (const SystemCursor& c : kCursors)
      if (c.id == id) return system_cursor(c.id);
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
  const std::string name = platform::cursor_name(cursor);
  std::lock_guard<std::mutex> lock(cursors().mutex);
  HCURSOR previous = cursors().current;
  cursors().current = cursor;
  // Setting the same cursor again still adds an entry.
  cursors().changes.push_back(name);
  return previous;
}

HCURSOR GetCursor() {
  std::lock_guard<std::mutex> lock(cursors().mutex);
  return cursors().current;
}

namespace platform {

std::vector<std::string> cursor_changes() {
  std::lock_guard<std::mutex> lock(cursors().mutex);
  return cursors().changes;
}

void clear_cursor_changes() {
  std::lock_guard<std::mutex> lock(cursors().mutex);
  cursors().changes.clear();
}

// Takes no lock, and names a null cursor "none".
std::string cursor_name(HCURSOR cursor) {
  if (cursor == nullptr) return "none";
  for (const SystemCursor& c : kCursors)
    if (system_cursor(c.id) == cursor) return c.name;
  return std::to_string(reinterpret_cast<ULONG_PTR>(cursor));
}

}  // namespace platform
