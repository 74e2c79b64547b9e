// Windows of the headless window tree: handles with a parent and the module
// instance that made them, enough for code that checks whether a window
// still lives and who owns it (IsWindow, GetParent, GetWindowLongPtrW with
// GWLP_HINSTANCE, DestroyWindow). The property-sheet host builds its windows
// here too.
#pragma once

#include "platform/win/win.h"

inline constexpr int GWLP_HINSTANCE = -6;
inline constexpr DWORD ERROR_INVALID_INDEX = 1413;

BOOL IsWindow(HWND window);
// The parent, or null for a top-level window or a handle that is no window.
HWND GetParent(HWND window);
// GWLP_HINSTANCE gives the module instance; other indexes 0 with
// ERROR_INVALID_INDEX.
LONG_PTR GetWindowLongPtrW(HWND window, int index);
// Destroys the window and its children.
BOOL DestroyWindow(HWND window);

namespace platform {

// A new window under `parent` (null: top level) made by `instance`. With
// `handle`, that handle value is used when no window holds it (as a system
// reuses the handles of destroyed windows); null when it is taken.
HWND make_window(HWND parent, HINSTANCE instance, HWND handle = nullptr);

}  // namespace platform
