// Files dropped on a window: the drop handles of WM_DROPFILES.
#include "platform/ui/handle_table.h"
#include "platform/ui/program_window.h"
#include "platform/ui/window_table.h"

namespace {

// One drop, from make_drop until DragFinish; the query functions read it in between, under the
// table's lock. The point is in the target's client coordinates.
struct Drop {
  std::vector<std::u16string> files;
  POINT point;
};

using Drops = platform::detail::HandleTable<HDROP, Drop>;

Drops& drops() {
  static Drops d(0x40010);
  return d;
}

using Lock = std::lock_guard<std::recursive_mutex>;

}  // namespace

void DragAcceptFiles(HWND window, BOOL accept) {
  std::lock_guard<std::recursive_mutex> lock(platform::detail::table_mutex());
  platform::detail::WindowRecord* r = platform::detail::find_or_fail(window);
  if (r == nullptr) return;
  if (accept) {
    // This bit is what drop_target looks for.
    r->ex_style |= WS_EX_ACCEPTFILES;
  } else {
    r->ex_style &= ~WS_EX_ACCEPTFILES;
  }
}

UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT capacity) {
  Lock lock(drops().mutex());
  const Drop* d = drops().find(drop);
  if (d == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const std::vector<std::u16string>& files = d->files;
  // Must come before the range check, which would answer 0 for this index instead of the count.
  if (index == 0xFFFFFFFFu) return static_cast<UINT>(files.size());
  if (index >= files.size()) return 0;
  const std::u16string& name = files[index];
  // The length in UTF-16 units, without a terminating null: "a.txt" gives 5.
  if (buffer == nullptr) return static_cast<UINT>(name.size());
  return static_cast<UINT>(platform::detail::copy_text(name, buffer, capacity));
}

BOOL DragQueryPoint(HDROP drop, POINT* point) {
  Lock lock(drops().mutex());
  const Drop* d = drops().find(drop);
  if (d == nullptr || point == nullptr) return FALSE;
  *point = d->point;
  return TRUE;
}

void DragFinish(HDROP drop) {
  Lock lock(drops().mutex());
  drops().take(drop);
}

namespace platform {

HDROP make_drop(const std::vector<std::u16string>& files, POINT point) {
  Lock lock(drops().mutex());
  return drops().add(std::make_unique<Drop>(Drop{files, point}));
}

std::size_t open_drop_count() {
  Lock lock(drops().mutex());
  return drops().size();
}

// Climbs from the window to the nearest one that accepts files, so a drop on a plain child reaches
// its accepting parent. A window without WS_CHILD is the last one asked.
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
  // A disabled target refuses the drop; the search does not go on to its parents.
  if (target == nullptr || !IsWindowEnabled(target)) {
    if (why != nullptr) *why = "no window there takes dropped files";
    return false;
  }
  // The drop point: the middle of the window dropped on, in the target's
  // client coordinates.
  RECT rc{};
  GetWindowRect(window, &rc);
  // With left 100 and right 300 the screen x is 200, which ScreenToClient then makes relative to
  // the target.
  POINT p{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  ScreenToClient(target, &p);
  // The handle is made only once a target is found, so a refusal leaves no drop open. It travels
  // in wParam, and the receiver ends it with DragFinish.
  PostMessageW(target, WM_DROPFILES, reinterpret_cast<WPARAM>(make_drop(files, p)), 0);
  return true;
}

}  // namespace platform
