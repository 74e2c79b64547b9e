// Files dropped on a window: the drop handles of WM_DROPFILES.
#include <map>
#include <memory>
#include <mutex>

#include "platform/ui/program_window.h"
#include "platform/ui/window_table.h"

namespace {

struct Drop {
  std::vector<std::u16string> files;
  POINT point;
};

struct Drops {
  std::mutex mutex;
  std::map<HDROP, std::unique_ptr<Drop>> drops;
  ULONG_PTR next = 0x40010;
};

Drops& drops() {
  static Drops d;
  return d;
}

}  // namespace

void DragAcceptFiles(HWND window, BOOL accept) {
  std::lock_guard<std::recursive_mutex> lock(platform::detail::table_mutex());
  platform::detail::WindowRecord* r = platform::detail::find_or_fail(window);
  if (r == nullptr) return;
  if (accept) {
    r->ex_style |= WS_EX_ACCEPTFILES;
  } else {
    r->ex_style &= ~WS_EX_ACCEPTFILES;
  }
}

UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT capacity) {
  std::lock_guard<std::mutex> lock(drops().mutex);
  auto it = drops().drops.find(drop);
  if (it == drops().drops.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const std::vector<std::u16string>& files = it->second->files;
  if (index == 0xFFFFFFFFu) return static_cast<UINT>(files.size());
  if (index >= files.size()) return 0;
  const std::u16string& name = files[index];
  if (buffer == nullptr) return static_cast<UINT>(name.size());
  return static_cast<UINT>(platform::detail::copy_text(name, buffer, capacity));
}

BOOL DragQueryPoint(HDROP drop, POINT* point) {
  std::lock_guard<std::mutex> lock(drops().mutex);
  auto it = drops().drops.find(drop);
  if (it == drops().drops.end() || point == nullptr) return FALSE;
  *point = it->second->point;
  return TRUE;
}

void DragFinish(HDROP drop) {
  std::lock_guard<std::mutex> lock(drops().mutex);
  drops().drops.erase(drop);
}

namespace platform {

HDROP make_drop(const std::vector<std::u16string>& files, POINT point) {
  std::lock_guard<std::mutex> lock(drops().mutex);
  Drops& d = drops();
  HDROP h;
  do {
    h = reinterpret_cast<HDROP>(d.next);
    d.next += 0x10;
  } while (d.drops.count(h) != 0);
  d.drops[h] = std::make_unique<Drop>(Drop{files, point});
  return h;
}

std::size_t open_drop_count() {
  std::lock_guard<std::mutex> lock(drops().mutex);
  return drops().drops.size();
}

HWND drop_target(HWND window) {
  std::lock_guard<std::recursive_mutex> lock(detail::table_mutex());
  for (detail::WindowRecord* r = detail::find(window); r != nullptr;) {
    if ((r->ex_style & WS_EX_ACCEPTFILES) != 0) return r->handle;
    if ((r->style & WS_CHILD) == 0) return nullptr;
    r = detail::find(r->parent);
  }
  return nullptr;
}

bool user_drop_files(HWND window, const std::vector<std::u16string>& files, std::string* why) {
  HWND target = drop_target(window);
  if (target == nullptr || !IsWindowEnabled(target)) {
    if (why != nullptr) *why = "no window there takes dropped files";
    return false;
  }
  // The drop point: the middle of the window dropped on, in the target's
  // client coordinates.
  RECT rc{};
  GetWindowRect(window, &rc);
  POINT p{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  ScreenToClient(target, &p);
  PostMessageW(target, WM_DROPFILES, reinterpret_cast<WPARAM>(make_drop(files, p)), 0);
  return true;
}

}  // namespace platform
