#include "platform/ui/message_loop.h"

#include <atomic>
#include <deque>
#include <mutex>

#include "platform/ui/display.h"
#include "platform/ui/window_agent.h"

namespace {

struct Input {
  MSG msg;
  unsigned modifiers;
};

struct Loop {
  std::mutex mutex;
  std::deque<Input> input;
  bool quit = false;
  int exit_code = 0;
  unsigned held = 0;  // the modifiers of the input message last read
  DWORD time = 0;
};

Loop& loop() {
  static Loop l;
  return l;
}

bool in_range(UINT message, UINT first, UINT last) {
  return (first == 0 && last == 0) || (message >= first && message <= last);
}

bool for_window(HWND to, HWND window) {
  return window == nullptr || to == window || IsChild(window, to);
}

// The next message of the queues (posted, then input, then a quit); false
// when there is none.
bool next_message(MSG* msg, HWND window, UINT first, UINT last, bool remove) {
  *msg = MSG{};
  if (platform::take_posted_message(window, first, last, remove, &msg->hwnd, &msg->message,
                                    &msg->wParam, &msg->lParam))
    return true;
  Loop& l = loop();
  std::lock_guard<std::mutex> lock(l.mutex);
  for (auto it = l.input.begin(); it != l.input.end(); ++it) {
    if (!for_window(it->msg.hwnd, window) || !in_range(it->msg.message, first, last)) continue;
    *msg = it->msg;
    l.held = it->modifiers;
    if (remove) l.input.erase(it);
    return true;
  }
  if (l.quit && in_range(WM_QUIT, first, last)) {
    msg->message = WM_QUIT;
    msg->wParam = static_cast<WPARAM>(l.exit_code);
    if (remove) l.quit = false;
    return true;
  }
  return false;
}

void push_input(HWND window, UINT message, WPARAM wparam, unsigned modifiers, bool front) {
  Loop& l = loop();
  std::lock_guard<std::mutex> lock(l.mutex);
  Input in{MSG{window, message, wparam, 1, ++l.time, POINT{0, 0}, 0}, modifiers};
  if (front) {
    l.input.push_front(in);
  } else {
    l.input.push_back(in);
  }
}

// The character a key press types, 0 for none.
WCHAR character_of(UINT vk, unsigned modifiers) {
  if (vk >= 'A' && vk <= 'Z') {
    if ((modifiers & platform::kKeyCtrl) != 0) return static_cast<WCHAR>(vk - 'A' + 1);
    return static_cast<WCHAR>((modifiers & platform::kKeyShift) != 0 ? vk : vk - 'A' + 'a');
  }
  if ((modifiers & platform::kKeyCtrl) != 0) return 0;
  if (vk >= '0' && vk <= '9') return static_cast<WCHAR>(vk);
  switch (vk) {
    case VK_SPACE:
      return u' ';
    case VK_RETURN:
      return u'\r';
    case VK_BACK:
      return u'\b';
    case VK_TAB:
      return u'\t';
    case VK_ESCAPE:
      return 0x1B;
    default:
      return 0;
  }
}

}  // namespace

BOOL GetMessageW(MSG* msg, HWND window, UINT first, UINT last) {
  if (msg == nullptr || (window != nullptr && !IsWindow(window))) {
    SetLastError(msg == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  for (;;) {
    if (next_message(msg, window, first, last, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
    // Nothing waits: the user's turn, on the display when there is one. With
    // nobody left to act, or no window left to act on, the loop ends as if
    // the program had quit.
    if (platform::top_level_windows().empty()) {
      *msg = MSG{};
      msg->message = WM_QUIT;
      return FALSE;
    }
    platform::DisplayBackend* display = platform::display_backend();
    if (display == nullptr) {
      // Headless, the dialogs shown are drawn before the user's turn (on a
      // display the toolkit draws them); what their drawing posts comes first.
      for (HWND top : platform::top_level_windows()) platform::draw_dialogs(top);
      if (next_message(msg, window, first, last, true))
        return msg->message == WM_QUIT ? FALSE : TRUE;
    }
    if (display == nullptr || !display->wait_input()) {
      if (!platform::WindowAgent::instance().next()) {
        *msg = MSG{};
        msg->message = WM_QUIT;
        return FALSE;
      }
    }
    // The user's turn is over. What it did may have been handled in it (a
    // click sends its command at once) and left nothing in the queues: the
    // program is told so by a WM_NULL, and goes idle before it waits again,
    // as after any other input.
    if (next_message(msg, window, first, last, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
    if (in_range(WM_NULL, first, last)) {
      *msg = MSG{};
      msg->message = WM_NULL;
      return TRUE;
    }
  }
}

BOOL PeekMessageW(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
  if (msg == nullptr) return FALSE;
  if (platform::DisplayBackend* display = platform::loaded_display_backend()) display->poll();
  return next_message(msg, window, first, last, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* msg) {
  if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  unsigned held;
  {
    std::lock_guard<std::mutex> lock(loop().mutex);
    held = loop().held;
  }
  const WCHAR c = character_of(static_cast<UINT>(msg->wParam), held);
  if (c != 0)
    push_input(msg->hwnd, msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, c, held, true);
  return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (msg == nullptr || msg->hwnd == nullptr || !IsWindow(msg->hwnd)) return 0;
  return SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exit_code) {
  std::lock_guard<std::mutex> lock(loop().mutex);
  loop().quit = true;
  loop().exit_code = exit_code;
}

SHORT GetKeyState(int vk) {
  unsigned held;
  {
    std::lock_guard<std::mutex> lock(loop().mutex);
    held = loop().held;
  }
  unsigned bit = 0;
  if (vk == static_cast<int>(VK_CONTROL)) bit = platform::kKeyCtrl;
  if (vk == static_cast<int>(VK_SHIFT)) bit = platform::kKeyShift;
  if (vk == static_cast<int>(VK_MENU)) bit = platform::kKeyAlt;
  return (held & bit) != 0 ? static_cast<SHORT>(-128) : 0;
}

namespace platform {

namespace {
std::atomic<bool> g_modal_loops_ended{false};
}  // namespace

void end_modal_loops() {
  g_modal_loops_ended = true;
  wake_display();
}

bool modal_loops_ended() { return g_modal_loops_ended; }

void queue_key(HWND window, UINT vk, unsigned modifiers) {
  const bool alt = (modifiers & kKeyAlt) != 0;
  push_input(window, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, modifiers, false);
  push_input(window, alt ? WM_SYSKEYUP : WM_KEYUP, vk, modifiers, false);
}

std::size_t queued_input_count() {
  std::lock_guard<std::mutex> lock(loop().mutex);
  return loop().input.size();
}

void reset_message_loop() {
  std::lock_guard<std::mutex> lock(loop().mutex);
  loop().input.clear();
  loop().quit = false;
  loop().exit_code = 0;
  loop().held = 0;
}

}  // namespace platform
