// The window table behind window.h, for the dialog manager and the standard
// controls of this folder: the records, the class registry and the per-window
// control state. Records are reached only through the table's lock, never
// while a window procedure runs; a destroyed record is kept until the
// outermost message returns, so a procedure still running on it is safe.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/window.h"

namespace platform::detail {

// State a control keeps beside its window record (the lines of a list, the
// range of a trackbar, ...).
struct ControlState {
  virtual ~ControlState() = default;
};

// What a program window keeps beyond the common record: its menu bar, its
// two scroll bars and its placement while maximised or minimised.
struct ScrollBarState {
  int min = 0;
  int max = 0;
  UINT page = 0;
  int pos = 0;
  int track = 0;
};

struct FrameState {
  HMENU menu = nullptr;
  ScrollBarState bars[2];  // SB_HORZ, SB_VERT
  bool maximized = false;
  bool minimized = false;
  RECT normal{};  // the restored rectangle while maximised or minimised
  POINT min_position{-1, -1};
  POINT max_position{-1, -1};
  DWORD dock_sides = 0;  // CBRS_ALIGN_ sides that take docked bars
};

// The frame state of a window, made on first use; null for no window. Caller
// holds the lock.
FrameState* frame_of(HWND window);

struct DialogWords {
  LRESULT msg_result = 0;
  DLGPROC proc = nullptr;
  LONG_PTR user = 0;
  bool modal = false;
  bool ended = false;
  INT_PTR result = 0;
  int template_id = 0;
  int default_id = 1;
  std::u16string font_face;
  int font_size = 0;
};

struct WindowRecord {
  HWND handle = nullptr;
  std::u16string class_name;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  HWND parent = nullptr;  // the parent of a child, the owner of a top-level window
  int id = 0;
  DWORD style = 0;
  DWORD ex_style = 0;
  std::u16string text;
  RECT rect{};
  HFONT font = nullptr;
  LONG_PTR user_data = 0;
  std::vector<HWND> children;  // in creation order (the z-order and the tab order)
  std::unique_ptr<DialogWords> dialog;
  std::unique_ptr<ControlState> state;
  bool invalid = false;
  bool erase = false;
  RECT invalid_rect{};
  unsigned invalidations = 0;  // InvalidateRect calls that added to the region
  bool destroying = false;
  std::unique_ptr<FrameState> frame;  // menu, scroll bars, placement (program_window.h)
};

struct WindowClass {
  std::u16string name;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  int window_extra = 0;
  bool dialog = false;
  bool program = false;  // registered by a program (RegisterClassW)
  WORD menu_id = 0;      // the class menu, a resource of `instance`
};

// The one lock of the table; recursive, so that table helpers may nest.
std::recursive_mutex& table_mutex();
// The record of a live window, or null (with no error set). Caller holds the lock.
WindowRecord* find(HWND window);
// As find, but sets ERROR_INVALID_WINDOW_HANDLE when there is none.
WindowRecord* find_or_fail(HWND window);
// Registers a class of the platform itself (the controls, the dialog).
void register_system_class(const WindowClass& cls);

// The control state of a window when it is of type T, else null. The pointer
// stays valid while the window's message runs.
template <typename T>
T* control_state(HWND window) {
  std::lock_guard<std::recursive_mutex> lock(table_mutex());
  WindowRecord* r = find(window);
  return r == nullptr ? nullptr : dynamic_cast<T*>(r->state.get());
}
// Gives a window its control state (at WM_NCCREATE or WM_CREATE).
void set_control_state(HWND window, std::unique_ptr<ControlState> state);
DialogWords* dialog_words(HWND window);

// Simple reads of a record (0, null or empty for no window).
DWORD style_of(HWND window);
int id_of(HWND window);
HWND parent_of(HWND window);
std::vector<HWND> children_of(HWND window);
// Moves a child to just after its sibling `after` in its parent's order.
void place_after(HWND window, HWND after);
bool enabled(HWND window);  // the window itself, not its ancestors
bool shown(HWND window);    // WS_VISIBLE on the window itself

// Sends WM_COMMAND (id, code) from a control to its parent.
void notify_parent(HWND control, WORD code);

// Text helpers of the messages WM_GETTEXT and the list texts: copies at most
// capacity - 1 characters and a terminator; answers the characters copied.
LRESULT copy_text(const std::u16string& text, WCHAR* buffer, std::size_t capacity);

// Rounded a * b / c, as dialog units are mapped.
int mul_div(int a, int b, int c);

}  // namespace platform::detail
