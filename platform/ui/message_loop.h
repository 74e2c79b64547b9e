// The message loop of a program: GetMessageW, PeekMessageW, TranslateMessage
// and DispatchMessageW over the posted queue of window.h and an input queue
// of key presses. Posted messages come first, then input, then WM_QUIT.
// Headless, the user agent is the user: when GetMessageW finds both queues
// empty it runs the next step scripted for the program's window (user_agent.h)
// and, when the steps are done, closes that window. GetMessageW answers 0 (a
// WM_QUIT) after PostQuitMessage, when no top-level window is left, or when a
// closed window stays open, so that no run waits for ever. PeekMessageW never
// runs a step: an idle handler runs between an empty peek and GetMessageW.
// A turn of the user (a step, or a wait for the display's input) that leaves
// both queues empty, its action handled within it, ends GetMessageW with a
// WM_NULL for no window: the program goes idle after every input.
#pragma once

#include <cstddef>

#include "platform/ui/window.h"

inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT VK_CONTROL = 0x11;
inline constexpr UINT VK_MENU = 0x12;

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
  DWORD lPrivate;
};
static_assert(sizeof(MSG) == 48 && offsetof(MSG, wParam) == 16 && offsetof(MSG, time) == 32 &&
              offsetof(MSG, pt) == 36);

// 1 for a message, 0 for WM_QUIT (its wParam the exit code), -1 for a null
// `msg` or an unknown `window` filter.
BOOL GetMessageW(MSG* msg, HWND window, UINT first, UINT last);
BOOL PeekMessageW(MSG* msg, HWND window, UINT first, UINT last, UINT remove);
// A key press of a character key queues its WM_CHAR (with Ctrl, the control
// character) to be read next.
BOOL TranslateMessage(const MSG* msg);
// Sends the message to its window's procedure; 0 for a thread message or a
// window that is gone.
LRESULT DispatchMessageW(const MSG* msg);
void PostQuitMessage(int exit_code);
// The state of a key as of the input message last read: the high bit is set
// while Ctrl (VK_CONTROL), Shift (VK_SHIFT) or Alt (VK_MENU) is held.
SHORT GetKeyState(int vk);

namespace platform {

// The program is asked to end from outside (a signal): every modal loop,
// the one running and any that starts later, ends at once as its Cancel
// would (a message box with its Cancel, or its OK when that is its only
// button), so that control comes back to the program's own loop, which
// closes its window. Any thread may ask; it wakes the display's loop.
void end_modal_loops();
bool modal_loops_ended();

// Modifier keys held with a queued key.
inline constexpr unsigned kKeyCtrl = 1;
inline constexpr unsigned kKeyShift = 2;
inline constexpr unsigned kKeyAlt = 4;

// Queues a key press and release (WM_KEYDOWN, WM_KEYUP; WM_SYSKEYDOWN and
// WM_SYSKEYUP with Alt) for `window` with the modifiers held, as the keyboard
// does; the program's loop reads them.
void queue_key(HWND window, UINT vk, unsigned modifiers);
// Input messages waiting.
std::size_t queued_input_count();
// Forgets the queued input, the pending quit and the key state (tests).
void reset_message_loop();

}  // namespace platform
