// Accelerator tables: keyboard shortcuts of a program window, loaded from an
// accelerator template (menu_template.h) or made in code. TranslateAcceleratorW
// turns a matching key press (a virtual key with exactly the Ctrl, Shift and
// Alt it names, or a character) into WM_COMMAND (id, 1) to the window. When the
// command is an item of the window's menu, the menus on its way are opened
// first, and a disabled item sends nothing (the key is still taken).
#pragma once

#include "platform/ui/menu_template.h"
#include "platform/ui/message_loop.h"

struct HACCEL__ {
  int unused;
};
using HACCEL = HACCEL__*;

HACCEL LoadAcceleratorsW(HINSTANCE instance, LPCWSTR name);
HACCEL CreateAcceleratorTableW(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// Copies at most `capacity` entries; with a null buffer answers the count.
int CopyAcceleratorTableW(HACCEL table, ACCEL* entries, int capacity);
int TranslateAcceleratorW(HWND window, HACCEL table, const MSG* msg);

namespace platform {

// A program window's own keyboard table, the one its loop translates before
// the focused control gets a key (a frame window keeps it so); null forgets
// it, and so does destroying the table. A display whose controls take their
// keys themselves (an entry edits its own text) hands the table's keys to
// the loop first.
void set_window_accelerators(HWND window, HACCEL table);
// Whether the virtual key `vk` with exactly the modifiers held (kKeyCtrl,
// kKeyShift, kKeyAlt) is a key of the window's own table.
bool is_window_accelerator(HWND window, UINT vk, unsigned modifiers);

}  // namespace platform
