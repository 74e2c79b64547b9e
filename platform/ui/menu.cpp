/*
 * Keeps menus as lists of items in one table behind HMENU values, where a popup item stores the
 * handle of another menu in the same table, so trees are walked by looking up handle after handle.
 * One recursive mutex guards the table, which lets functions that hold it call each other and
 * themselves. Code that sends messages to a window first copies the handles it needs and releases
 * the mutex, then looks everything up again afterwards, because the program's handlers may change
 * or destroy menus meanwhile. A window stores just the handle of its bar, under the window table's
 * own mutex.
 */
#include "platform/ui/menu.h"

#include <memory>

#include "platform/modules/resource_file.h"
#include "platform/text/wide_string.h"
#include "platform/ui/handle_table.h"
#include "platform/ui/template_bytes.h"
#include "platform/ui/window_table.h"

namespace {

struct Item {
  UINT flags = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_POPUP, MF_SEPARATOR
  UINT id = 0;
  std::u16string text;
  // Set for popup items only; the menu holding the item destroys this handle with itself.
  HMENU popup = nullptr;
};

struct Menu {
  std::vector<Item> items;
};

using Menus = platform::detail::HandleTable<HMENU, Menu>;

Menus& menus() {
  static Menus m(0x20010);
  return m;
}

using Lock = std::lock_guard<std::recursive_mutex>;

// The caller must hold the table's mutex, and the pointer is good only while it does.
Menu* find(HMENU menu) {
  Menu* m = menus().find(menu);
  if (m == nullptr) SetLastError(ERROR_INVALID_MENU_HANDLE);
  return m;
}

HMENU make_menu() {
  Lock lock(menus().mutex());
  return menus().add(std::make_unique<Menu>());
}

// The menu leaves the table before its popups are visited, so a handle met a second time finds
// nothing and the recursion ends. The caller holds the mutex.
void destroy(HMENU menu) {
  std::unique_ptr<Menu> owned = menus().take(menu);
  if (owned == nullptr) return;
  for (const Item& item : owned->items)
    if (item.popup != nullptr) destroy(item.popup);
}

// The item `item` of `menu` by position, or by command searched depth
// first; null when there is none.
Item* locate(HMENU menu, UINT item, UINT flags) {
  Menu* m = find(menu);
  if (m == nullptr) return nullptr;
  if ((flags & MF_BYPOSITION) != 0) return item < m->items.size() ? &m->items[item] : nullptr;
  // A popup is never a match itself, even if the number fits; its items are searched at its place
  // in the order, so the first of several equal ids wins. The pointer returned goes stale once the
  // items of its menu change.
  for (Item& i : m->items) {
    if (i.popup == nullptr && (i.flags & MF_SEPARATOR) == 0 && i.id == item) return &i;
    if (i.popup != nullptr)
      if (Item* found = locate(i.popup, item, flags)) return found;
  }
  return nullptr;
}

bool append(HMENU menu, const std::vector<platform::MenuTemplateItem>& items) {
  for (const platform::MenuTemplateItem& t : items) {
    if ((t.flags & MF_POPUP) != 0) {
      // The popup is filled before it is attached. Until AppendMenuW succeeds no menu owns it, so
      // a failure has to destroy it here; items already added to `menu` stay for the caller to
      // clean up.
      HMENU popup = CreatePopupMenu();
      if (!append(popup, t.items) ||
          !AppendMenuW(menu, t.flags, reinterpret_cast<UINT_PTR>(popup), t.text.c_str())) {
        DestroyMenu(popup);
        return false;
      }
    } else if (!AppendMenuW(menu, t.flags, t.id, t.text.c_str())) {
      return false;
    }
  }
  return true;
}

void collect(HMENU menu, int level, std::vector<platform::ShownMenuItem>* out) {
  // Works on a copy so that the mutex is free between levels. A popup destroyed in between is
  // still listed, but without items of its own.
  std::vector<Item> items;
  {
    Lock lock(menus().mutex());
    Menu* m = find(menu);
    if (m == nullptr) return;
    items = m->items;
  }
  for (const Item& i : items) {
    platform::ShownMenuItem s;
    s.level = level;
    s.text = i.text;
    s.id = i.popup != nullptr || (i.flags & MF_SEPARATOR) != 0 ? 0 : i.id;
    s.popup = i.popup != nullptr;
    s.separator = (i.flags & MF_SEPARATOR) != 0;
    s.enabled = (i.flags & (MF_GRAYED | MF_DISABLED)) == 0;
    s.checked = (i.flags & MF_CHECKED) != 0;
    out->push_back(std::move(s));
    if (i.popup != nullptr) collect(i.popup, level + 1, out);
  }
}

void open_popups(HWND window, HMENU menu) {
  // Null entries for plain items are kept so that an index in this list equals the item's
  // position, which the message carries.
  std::vector<HMENU> popups;
  {
    Lock lock(menus().mutex());
    if (Menu* m = find(menu))
      for (const Item& i : m->items) popups.push_back(i.popup);
  }
  for (std::size_t p = 0; p < popups.size(); ++p) {
    if (popups[p] == nullptr || !IsWindow(window)) continue;
    SendMessageW(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popups[p]),
                 MAKELPARAM(static_cast<WORD>(p), FALSE));
    // The popup's own items are read only after its handler has run, so popups added by that
    // handler are opened too.
    open_popups(window, popups[p]);
  }
}

}  // namespace

// Both calls make the same kind of object: either result can serve as a window's bar or as a
// popup.
HMENU CreateMenu() { return make_menu(); }
HMENU CreatePopupMenu() { return make_menu(); }

BOOL DestroyMenu(HMENU menu) {
  Lock lock(menus().mutex());
  if (find(menu) == nullptr) return FALSE;
  destroy(menu);
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  Lock lock(menus().mutex());
  return menus().find(menu) != nullptr;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text) {
  Lock lock(menus().mutex());
  Menu* m = find(menu);
  if (m == nullptr) return FALSE;
  Item item;
  // Other bits, such as MF_BYPOSITION, are dropped and so never show up in GetMenuState.
  item.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR);
  if ((flags & MF_POPUP) != 0) {
    item.popup = reinterpret_cast<HMENU>(id);
    // Refuses a menu as its own direct popup, which would make every walk through it endless, and
    // a handle that is not in the table.
    if (item.popup == menu || find(item.popup) == nullptr) {
      SetLastError(ERROR_INVALID_MENU_HANDLE);
      return FALSE;
    }
  } else {
    item.id = static_cast<UINT>(id);
  }
  if ((flags & MF_SEPARATOR) == 0 && text != nullptr) item.text = platform::view(text);
  m->items.push_back(std::move(item));
  return TRUE;
}

HMENU LoadMenuIndirectW(const void* bytes, std::size_t size) {
  platform::MenuTemplate t;
  if (!platform::parse_menu_template(static_cast<const std::uint8_t*>(bytes), size, &t)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  HMENU menu = CreateMenu();
  // Destroying the menu also removes the popups attached before the failure.
  if (!append(menu, t.items)) {
    DestroyMenu(menu);
    return nullptr;
  }
  return menu;
}

HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name) {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  if (!platform::detail::numbered_resource(instance, name, kResTypeMenu, &data, &size))
    return nullptr;
  return LoadMenuIndirectW(data, size);
}

BOOL SetMenu(HWND window, HMENU menu) {
  // IsMenu has released the menu mutex before the window table's is taken, so the two are not held
  // together here.
  if (menu != nullptr && !IsMenu(menu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> lock(platform::detail::table_mutex());
  platform::detail::FrameState* frame = platform::detail::frame_of(window);
  if (frame == nullptr) return FALSE;
  // The menu held before is only let go, not destroyed; it stays valid for the caller to reuse or
  // destroy.
  frame->menu = menu;
  return TRUE;
}

HMENU GetMenu(HWND window) {
  std::lock_guard<std::recursive_mutex> lock(platform::detail::table_mutex());
  platform::detail::WindowRecord* r = platform::detail::find_or_fail(window);
  return r == nullptr || r->frame == nullptr ? nullptr : r->frame->menu;
}

BOOL DrawMenuBar(HWND window) { return IsWindow(window); }

HMENU GetSubMenu(HMENU menu, int position) {
  Lock lock(menus().mutex());
  Menu* m = find(menu);
  if (m == nullptr || position < 0 || static_cast<std::size_t>(position) >= m->items.size())
    return nullptr;
  return m->items[static_cast<std::size_t>(position)].popup;
}

int GetMenuItemCount(HMENU menu) {
  Lock lock(menus().mutex());
  Menu* m = find(menu);
  return m == nullptr ? -1 : static_cast<int>(m->items.size());
}

UINT GetMenuItemID(HMENU menu, int position) {
  Lock lock(menus().mutex());
  Menu* m = find(menu);
  if (m == nullptr || position < 0 || static_cast<std::size_t>(position) >= m->items.size())
    return static_cast<UINT>(-1);
  const Item& i = m->items[static_cast<std::size_t>(position)];
  if (i.popup != nullptr) return static_cast<UINT>(-1);
  return (i.flags & MF_SEPARATOR) != 0 ? 0 : i.id;
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int capacity, UINT flags) {
  Lock lock(menus().mutex());
  const Item* i = locate(menu, item, flags);
  if (i == nullptr) return 0;
  if (buffer == nullptr) return static_cast<int>(i->text.size());
  // Must come before the cast to size_t, which would turn a negative capacity into a huge one.
  if (capacity <= 0) return 0;
  return static_cast<int>(
      platform::detail::copy_text(i->text, buffer, static_cast<std::size_t>(capacity)));
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  Lock lock(menus().mutex());
  const Item* i = locate(menu, item, flags);
  if (i == nullptr) return static_cast<UINT>(-1);
  if (i->popup == nullptr) return i->flags;
  const Menu* sub = find(i->popup);
  // Only the low 8 bits of the count fit: an enabled popup of 3 items answers 0x0310 (MF_POPUP is
  // 0x10), and one of 256 items shows a count of 0.
  const UINT count = sub == nullptr ? 0 : static_cast<UINT>(sub->items.size() & 0xFF);
  return count << 8 | i->flags;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  Lock lock(menus().mutex());
  // `enable` does two jobs: its MF_BYPOSITION bit tells how to look up the item, its gray and
  // disabled bits are the new state. With neither of these set the item becomes enabled.
  Item* i = locate(menu, item, enable);
  if (i == nullptr) return -1;
  const UINT previous = i->flags & (MF_GRAYED | MF_DISABLED);
  i->flags = (i->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return static_cast<BOOL>(previous);
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
  Lock lock(menus().mutex());
  Item* i = locate(menu, item, check);
  if (i == nullptr) return static_cast<DWORD>(-1);
  const UINT previous = i->flags & MF_CHECKED;
  // Only the check mark changes; a grayed item stays grayed.
  i->flags = (i->flags & ~MF_CHECKED) | (check & MF_CHECKED);
  return previous;
}

namespace platform {

std::vector<ShownMenuItem> menu_items(HMENU menu) {
  std::vector<ShownMenuItem> out;
  collect(menu, 0, &out);
  return out;
}

void open_menus(HWND window) {
  HMENU menu = GetMenu(window);
  if (menu == nullptr) return;
  // The bar's handler runs before the popups are listed, so its changes to the menu count.
  SendMessageW(window, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  open_popups(window, menu);
}

bool find_menu_command(HMENU menu, UINT id, std::vector<std::pair<HMENU, int>>* path,
                       bool* enabled) {
  Lock lock(menus().mutex());
  Menu* m = find(menu);
  if (m == nullptr) return false;
  for (std::size_t p = 0; p < m->items.size(); ++p) {
    const Item& i = m->items[p];
    if (i.popup == nullptr) {
      if ((i.flags & MF_SEPARATOR) == 0 && i.id == id) {
        // Tells the item's own state; a grayed popup above it does not count. Without a match
        // `enabled` is left untouched.
        if (enabled != nullptr) *enabled = (i.flags & (MF_GRAYED | MF_DISABLED)) == 0;
        return true;
      }
      continue;
    }
    // Entered before the search below it and taken back if that fails, so a success leaves just
    // the way down: a command in the first item's popup of the bar's third item gives positions 2,
    // 0.
    if (path != nullptr) path->emplace_back(i.popup, static_cast<int>(p));
    if (find_menu_command(i.popup, id, path, enabled)) return true;
    if (path != nullptr) path->pop_back();
  }
  return false;
}

bool open_menus_to(HWND window, UINT id, bool* enabled) {
  HMENU menu = GetMenu(window);
  std::vector<std::pair<HMENU, int>> path;
  // This first search only finds the way, so its state is not asked for. The path is a snapshot:
  // the handlers below get these handles even if an earlier one rebuilt the menu.
  if (menu == nullptr || !find_menu_command(menu, id, &path, nullptr)) return false;
  SendMessageW(window, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  for (const auto& [popup, position] : path)
    if (IsWindow(window))
      SendMessageW(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup),
                   MAKELPARAM(static_cast<WORD>(position), FALSE));
  // The handlers may have changed the item, or the menu.
  *enabled = false;
  // Searches afresh, since the item may have gone or changed state, and fails if the window now
  // has another menu. `enabled` must not be null.
  return IsWindow(window) && GetMenu(window) == menu &&
         find_menu_command(menu, id, nullptr, enabled);
}

bool user_choose_menu_command(HWND window, UINT id, std::string* why) {
  const auto refuse = [why](std::string reason) {
    if (why != nullptr) *why = std::move(reason);
    return false;
  };
  if (!IsWindow(window) || !IsWindowEnabled(window)) return refuse("the window takes no input");
  bool enabled = false;
  if (!open_menus_to(window, id, &enabled)) return refuse("no menu item " + std::to_string(id));
  if (!enabled) return refuse("menu item " + std::to_string(id) + " is disabled");
  // Posted, not sent, so the command runs when the program next takes messages, after this call
  // has returned. Only the low 16 bits of the id travel: 0x10005 would arrive as 5.
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
  return true;
}

void user_hover_menu_item(HWND window, UINT id, bool popup) {
  if (!IsWindow(window)) return;
  // Id 0 alone is not enough to mean closed, as it is also the position of the first popup;
  // `popup` tells them apart.
  if (id == 0 && !popup) {
    SendMessageW(window, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    return;
  }
  // The item is not looked up, so its grayed or checked state is not among the flags.
  const UINT flags = MF_HILITE | (popup ? MF_POPUP : 0);
  SendMessageW(window, WM_MENUSELECT, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(flags)),
               reinterpret_cast<LPARAM>(GetMenu(window)));
}

}  // namespace platform
