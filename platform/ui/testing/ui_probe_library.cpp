// A driver-like shared library for the tests: it links the one platform
// library and makes a child window of a window the program made, leaving a
// last error behind, so that the program can see both.
#include "platform/ui/control_messages.h"
#include "platform/ui/window.h"

extern "C" __attribute__((visibility("default"))) HWND krt_ui_probe_make_child(HWND parent,
                                                                               DWORD error) {
  HWND child = CreateWindowExW(0, WC_STATICW, u"made by the library", WS_CHILD | WS_VISIBLE, 1, 2,
                               30, 40, parent, reinterpret_cast<HMENU>(77), nullptr, nullptr);
  SetLastError(error);
  return child;
}
