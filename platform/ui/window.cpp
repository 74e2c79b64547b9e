#include "platform/ui/window.h"

#include <map>
#include <mutex>
#include <vector>

namespace {

struct Window {
  HWND parent;
  HINSTANCE instance;
};

struct Tree {
  std::mutex mutex;
  std::map<HWND, Window> windows;
  ULONG_PTR next = 0x10010;
};

Tree& tree() {
  static Tree t;
  return t;
}

}  // namespace

BOOL IsWindow(HWND window) {
  Tree& t = tree();
  std::lock_guard<std::mutex> lock(t.mutex);
  return window != nullptr && t.windows.count(window) != 0;
}

HWND GetParent(HWND window) {
  Tree& t = tree();
  std::lock_guard<std::mutex> lock(t.mutex);
  const auto it = t.windows.find(window);
  return it == t.windows.end() ? nullptr : it->second.parent;
}

LONG_PTR GetWindowLongPtrW(HWND window, int index) {
  Tree& t = tree();
  std::lock_guard<std::mutex> lock(t.mutex);
  const auto it = t.windows.find(window);
  if (it == t.windows.end()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (index != GWLP_HINSTANCE) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return reinterpret_cast<LONG_PTR>(it->second.instance);
}

BOOL DestroyWindow(HWND window) {
  Tree& t = tree();
  std::lock_guard<std::mutex> lock(t.mutex);
  if (t.windows.count(window) == 0) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::vector<HWND> doomed{window};
  for (std::size_t i = 0; i < doomed.size(); ++i)
    for (const auto& [handle, w] : t.windows)
      if (w.parent == doomed[i]) doomed.push_back(handle);
  for (HWND h : doomed) t.windows.erase(h);
  return TRUE;
}

namespace platform {

HWND make_window(HWND parent, HINSTANCE instance, HWND handle) {
  Tree& t = tree();
  std::lock_guard<std::mutex> lock(t.mutex);
  if (parent != nullptr && t.windows.count(parent) == 0) return nullptr;
  HWND h = handle;
  if (h == nullptr) {
    do {
      h = reinterpret_cast<HWND>(t.next);
      t.next += 0x10;
    } while (t.windows.count(h) != 0);
  } else if (t.windows.count(h) != 0) {
    return nullptr;
  }
  t.windows[h] = Window{parent, instance};
  return h;
}

}  // namespace platform
