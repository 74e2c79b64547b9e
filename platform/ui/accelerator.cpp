/*
 * Keeps accelerator tables behind handles and turns matching key messages into WM_COMMAND. Tables
 * are made from an array or a resource, both through CreateAcceleratorTableW, and are looked up by
 * handle for each translation. A second map ties a window to its own table, so that a caller can
 * ask whether a key belongs to it without sending anything. One recursive mutex, that of the
 * handle table, guards both; it is released before messages go to a window.
 */
#include "platform/ui/accelerator.h"

#include <map>
#include <memory>
#include <vector>

#include "platform/modules/resource_file.h"
#include "platform/ui/handle_table.h"
#include "platform/ui/menu.h"
#include "platform/ui/template_bytes.h"

namespace {

using Table = std::vector<ACCEL>;
using Tables = platform::detail::HandleTable<HACCEL, Table>;

Tables& tables() {
  static Tables t(0x30010);
  return t;
}

using Lock = std::lock_guard<std::recursive_mutex>;

// The windows' own tables (guarded by the tables' lock).
std::map<HWND, HACCEL>& window_tables() {
  static std::map<HWND, HACCEL> w;
  return w;
}

constexpr BYTE kValidFlags = FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL | FALT;

// An entry's modifier flags for the modifiers held.
BYTE held_flags(bool ctrl, bool shift, bool alt) {
  return static_cast<BYTE>((ctrl ? FCONTROL : 0) | (shift ? FSHIFT : 0) | (alt ? FALT : 0));
}

// The command of the virtual-key entry for `vk` with exactly `held`, or -1.
int match_virtual_key(const Table& table, WPARAM vk, BYTE held) {
  // The first matching entry wins. Modifiers must be equal, not just included: an entry for Ctrl+S
  // does not match while Shift is held too. FNOINVERT plays no part in the comparison.
  for (const ACCEL& a : table)
    if ((a.fVirt & FVIRTKEY) != 0 && a.key == vk && (a.fVirt & (FCONTROL | FSHIFT | FALT)) == held)
      return a.cmd;
  return -1;
}

// The command of the entry that the key message matches, or -1.
int match(const Table& table, const MSG& msg) {
  // A negative GetKeyState means the key is down.
  if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN)
    return match_virtual_key(table, msg.wParam,
                             held_flags(GetKeyState(static_cast<int>(VK_CONTROL)) < 0,
                                        GetKeyState(static_cast<int>(VK_SHIFT)) < 0,
                                        GetKeyState(static_cast<int>(VK_MENU)) < 0));
  if (msg.message != WM_CHAR && msg.message != WM_SYSCHAR) return -1;
  // Character entries compare the character itself, so case counts. Ctrl and Shift flags are
  // ignored here; Alt is judged by the message, since WM_SYSCHAR is the character typed with Alt
  // held.
  for (const ACCEL& a : table)
    if ((a.fVirt & FVIRTKEY) == 0 && a.key == msg.wParam &&
        ((a.fVirt & FALT) != 0) == (msg.message == WM_SYSCHAR))
      return a.cmd;
  return -1;
}

}  // namespace

HACCEL CreateAcceleratorTableW(const ACCEL* entries, int count) {
  if (entries == nullptr || count <= 0 ||
      static_cast<std::size_t>(count) > platform::kAcceleratorMaxEntries) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<ACCEL> table(entries, entries + count);
  // Drops flag bits that have no meaning in a stored entry, on the one path by which tables are
  // made.
  for (ACCEL& a : table) a.fVirt &= kValidFlags;
  Lock lock(tables().mutex());
  return tables().add(std::make_unique<Table>(std::move(table)));
}

HACCEL LoadAcceleratorsW(HINSTANCE instance, LPCWSTR name) {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  if (!platform::detail::numbered_resource(instance, name, kResTypeAccelerator, &data, &size))
    return nullptr;
  std::vector<ACCEL> table;
  if (!platform::parse_accelerator_template(data, size, &table)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  // A template without entries fails here with ERROR_INVALID_PARAMETER, because a count of 0 is
  // refused.
  return CreateAcceleratorTableW(table.data(), static_cast<int>(table.size()));
}

BOOL DestroyAcceleratorTable(HACCEL table) {
  Lock lock(tables().mutex());
  if (tables().take(table) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Done under the same lock as the removal, so no window stays tied to a dead handle.
  std::erase_if(window_tables(), [table](const auto& own) { return own.second == table; });
  return TRUE;
}

int CopyAcceleratorTableW(HACCEL table, ACCEL* entries, int capacity) {
  Lock lock(tables().mutex());
  const Table* t = tables().find(table);
  if (t == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const int count = static_cast<int>(t->size());
  if (entries == nullptr) return count;
  // Clamps to 0 .. count: with five entries, a capacity of 3 copies three and a negative one
  // copies none.
  const int n = capacity < count ? (capacity < 0 ? 0 : capacity) : count;
  for (int i = 0; i < n; ++i) entries[i] = (*t)[static_cast<std::size_t>(i)];
  return n;
}

int TranslateAcceleratorW(HWND window, HACCEL table, const MSG* msg) {
  if (msg == nullptr || !IsWindow(window)) return 0;
  // Copied out under the lock and used after it. The menus and WM_COMMAND run window code, which
  // may itself destroy this table.
  int command;
  {
    Lock lock(tables().mutex());
    const Table* t = tables().find(table);
    if (t == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    command = match(*t, *msg);
  }
  if (command < 0) return 0;
  // The key counts as not taken, so the caller goes on to handle the message itself.
  if (!IsWindowEnabled(window)) return 0;
  // A command of the window's menu goes as the menu would send it: a
  // disabled item sends nothing, but the key is taken.
  bool enabled = true;
  if (platform::open_menus_to(window, static_cast<UINT>(command), &enabled) && !enabled) return 1;
  // Opening the menus can run handlers that destroy the window, so it is checked again. The key
  // still counts as taken.
  if (!IsWindow(window)) return 1;
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 1), 0);
  return 1;
}

namespace platform {

void set_window_accelerators(HWND window, HACCEL table) {
  Lock lock(tables().mutex());
  // A null window with a real table changes nothing.
  if (table == nullptr) {
    window_tables().erase(window);
  } else if (window != nullptr) {
    window_tables()[window] = table;
  }
}

bool is_window_accelerator(HWND window, UINT vk, unsigned modifiers) {
  Lock lock(tables().mutex());
  const auto own = window_tables().find(window);
  // A handle that is no longer in the table set gives null here and so answers false.
  const Table* t = own != window_tables().end() ? tables().find(own->second) : nullptr;
  return t != nullptr &&
         match_virtual_key(*t, vk,
                           held_flags((modifiers & kKeyCtrl) != 0, (modifiers & kKeyShift) != 0,
                                      (modifiers & kKeyAlt) != 0)) >= 0;
}

}  // namespace platform
