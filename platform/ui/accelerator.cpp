#include "platform/ui/accelerator.h"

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

constexpr BYTE kValidFlags = FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL | FALT;

// The command of the entry that the key message matches, or -1.
int match(const std::vector<ACCEL>& table, const MSG& msg) {
  const bool key = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
  const bool character = msg.message == WM_CHAR || msg.message == WM_SYSCHAR;
  if (!key && !character) return -1;
  BYTE held = 0;
  if (GetKeyState(static_cast<int>(VK_CONTROL)) < 0) held |= FCONTROL;
  if (GetKeyState(static_cast<int>(VK_SHIFT)) < 0) held |= FSHIFT;
  if (GetKeyState(static_cast<int>(VK_MENU)) < 0) held |= FALT;
  for (const ACCEL& a : table) {
    if ((a.fVirt & FVIRTKEY) != 0) {
      if (key && a.key == msg.wParam && (a.fVirt & (FCONTROL | FSHIFT | FALT)) == held)
        return a.cmd;
    } else if (character && a.key == msg.wParam &&
               ((a.fVirt & FALT) != 0) == (msg.message == WM_SYSCHAR)) {
      return a.cmd;
    }
  }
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
  return CreateAcceleratorTableW(table.data(), static_cast<int>(table.size()));
}

BOOL DestroyAcceleratorTable(HACCEL table) {
  Lock lock(tables().mutex());
  if (tables().take(table) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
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
  const int n = capacity < count ? (capacity < 0 ? 0 : capacity) : count;
  for (int i = 0; i < n; ++i) entries[i] = (*t)[static_cast<std::size_t>(i)];
  return n;
}

int TranslateAcceleratorW(HWND window, HACCEL table, const MSG* msg) {
  if (msg == nullptr || !IsWindow(window)) return 0;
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
  if (!IsWindowEnabled(window)) return 0;
  // A command of the window's menu goes as the menu would send it: a
  // disabled item sends nothing, but the key is taken.
  bool enabled = true;
  if (platform::open_menus_to(window, static_cast<UINT>(command), &enabled) && !enabled) return 1;
  if (!IsWindow(window)) return 1;
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 1), 0);
  return 1;
}
