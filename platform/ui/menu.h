// Menus of program windows: menu bars and popups made in code or loaded from
// menu templates (menu_template.h), item states, and a window's menu. A menu
// lives until DestroyMenu or until the window that holds it as its menu bar
// is destroyed; destroying a menu destroys its popups. An unknown menu
// answers 0, FALSE, null or -1 with ERROR_INVALID_MENU_HANDLE.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/menu_template.h"
#include "platform/ui/window.h"

inline constexpr DWORD ERROR_INVALID_MENU_HANDLE = 1401;
inline constexpr UINT WM_INITMENU = 0x0116;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117;
// The user moved onto a menu item: LOWORD(wParam) its command id (a popup's
// position), HIWORD(wParam) its MF_ flags with MF_HILITE, lParam the menu.
// Flags 0xFFFF with a null menu: the menus closed.
inline constexpr UINT WM_MENUSELECT = 0x011F;
inline constexpr UINT MF_HILITE = 0x0080;

HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// MF_STRING (text), MF_SEPARATOR, or MF_POPUP (id is the popup's handle,
// which the menu then owns); with MF_GRAYED, MF_DISABLED, MF_CHECKED.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text);
// A menu template of `instance`'s resources, by number.
HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name);
HMENU LoadMenuIndirectW(const void* bytes, std::size_t size);
BOOL SetMenu(HWND window, HMENU menu);
HMENU GetMenu(HWND window);
BOOL DrawMenuBar(HWND window);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);
// The command id of the item at `position`; -1 for a popup or no item
// (a separator answers 0).
UINT GetMenuItemID(HMENU menu, int position);
// Copies the item's text (at most capacity - 1 characters and a
// terminator); with a null buffer answers its length.
int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int capacity, UINT flags);
// The item's MF_ flags (for a popup, its item count in the high byte), or -1.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// Both answer the item's previous state (MF_GRAYED | MF_DISABLED, or
// MF_CHECKED), or -1 when there is no such item. By command, the item is
// searched in the popups too.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable);
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);

namespace platform {

// An item as shown: its level (0 for the bar), text, id (0 for a popup and a
// separator), and state.
struct ShownMenuItem {
  int level = 0;
  std::u16string text;
  UINT id = 0;
  bool popup = false;
  bool separator = false;
  bool enabled = true;
  bool checked = false;
};

// The items of a menu and its popups, depth first.
std::vector<ShownMenuItem> menu_items(HMENU menu);
// What the user's opening of the menus does: WM_INITMENU for the bar, then
// WM_INITMENUPOPUP for each popup (with its position), so that the program
// brings the items' states up to date.
void open_menus(HWND window);
// The path from the bar to the command `id` (each popup with its position);
// false when no item has the id.
bool find_menu_command(HMENU menu, UINT id, std::vector<std::pair<HMENU, int>>* path,
                       bool* enabled);
// Opens the menus on the way to the command `id` of the window's menu as
// the user does (WM_INITMENU, then WM_INITMENUPOPUP for each popup on the
// way); false when the menu has no such item. `enabled` tells the item's
// state after the program's handlers ran.
bool open_menus_to(HWND window, UINT id, bool* enabled);
// A menu command chosen by the user: the menus on its way are opened
// (WM_INITMENU, WM_INITMENUPOPUP); an enabled item posts WM_COMMAND (id, 0)
// to the window. False, with the reason, for an item that is missing or
// disabled: then nothing is sent.
bool user_choose_menu_command(HWND window, UINT id, std::string* why);
// The user moved onto the item `id` of the window's menu (a popup item:
// `popup` true, `id` its position), or with `id` 0 and `popup` false closed
// the menus: WM_MENUSELECT to the window.
void user_hover_menu_item(HWND window, UINT id, bool popup);

}  // namespace platform
