/*
 * Keeps one process-wide table of window records, classes and posted messages, and implements the
 * Win32 window calls on top of it. Creating a window copies its class into a record, puts the
 * record in the table and then sends the creation messages. A sent message looks up the window's
 * procedure under the table lock and calls it with that lock released, so handlers may create,
 * destroy or change windows freely. A nesting count tells when the outermost handler has returned,
 * and destroyed records and posted messages wait for that moment. Painting runs on a per-window
 * update rectangle that invalidation grows and validation clears.
 */
#include "platform/ui/window.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <unordered_map>

#include "platform/text/wide_string.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/display.h"
#include "platform/ui/menu.h"
#include "platform/ui/program_window.h"
#include "platform/ui/window_table.h"

namespace platform::detail {
void register_dialog_class();
void apply_show_state(HWND window, int command);  // program_window.cpp
}  // namespace platform::detail

namespace {

using platform::detail::WindowClass;
using platform::detail::WindowRecord;

// A message waiting in the queue. It names its window by handle, not by record, so the handle is
// looked up again when the message is taken out.
struct Posted {
  HWND window;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};

// The shared state behind the calls below. Records are held by unique_ptr, so a record keeps its
// address when the map grows and when it moves to the graveyard.
struct Table {
  std::recursive_mutex mutex;
  std::unordered_map<HWND, std::unique_ptr<WindowRecord>> windows;
  std::vector<WindowClass> classes;
  // Records already taken out of the map but not yet freed, because a handler still on the stack
  // may hold a pointer into one. They are freed when depth is back to 0.
  std::vector<std::unique_ptr<WindowRecord>> graveyard;
  std::deque<Posted> posted;
  // The next handle to try. Handles go up in steps of 0x10, so the first two are 0x10010 and
  // 0x10020.
  ULONG_PTR next = 0x10010;
  // How many handlers are running inside one another; DestroyWindow also raises it for the length
  // of a whole tree.
  int depth = 0;
  int held = 0;  // PostedMessagesHeld alive
  // Set while the queue is being emptied, so that a message sent by the delivery does not start a
  // second delivery inside the first.
  bool delivering = false;
  HWND focus = nullptr;
  HWND desktop = nullptr;
};

Table& table() {
  static Table t;
  return t;
}

using Lock = std::lock_guard<std::recursive_mutex>;

// A class named by text, not by an atom.
bool is_name(LPCWSTR name) { return reinterpret_cast<ULONG_PTR>(name) >= 0x10000; }

// Callers run this before they take the table lock or look up a class. The registering functions
// must not come back here, as a nested call_once on the same flag would wait for itself.
void ensure_classes() {
  static std::once_flag once;
  std::call_once(once, [] {
    platform::register_standard_controls();
    platform::detail::register_dialog_class();
    platform::detail::register_system_class({u"KrtWindow", DefWindowProcW, nullptr, 0, false});
  });
}

// The result points into the class vector, so it holds until a class is added or removed. Keep the
// lock while using it and copy out what is needed later.
const WindowClass* find_class(std::u16string_view name) {
  for (const WindowClass& c : table().classes)
    if (platform::equal_no_case(c.name, name)) return &c;
  return nullptr;
}

// Tries handles until one is free: make_window lets a caller choose a handle, which may lie ahead
// of the counter.
HWND new_handle(Table& t) {
  HWND h;
  do {
    h = reinterpret_cast<HWND>(t.next);
    t.next += 0x10;
  } while (t.windows.count(h) != 0);
  return h;
}

// Calls a procedure counting the nesting of handlers; when the outermost
// returns, destroyed records are freed and the posted messages delivered.
LRESULT dispatch(WNDPROC proc, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Table& t = table();
  ++t.depth;
  // Lowers the count even when the procedure leaves by an exception. A count left too high would
  // stop destroyed records from being freed and posted messages from being delivered.
  struct Leave {
    ~Leave() { --table().depth; }
  } leave;
  return proc(window, message, wparam, lparam);
}

// Call it after the nesting count has been lowered. The graveyard is emptied under the lock, but
// delivery runs outside it because it calls handlers. Each delivered message comes back here
// through SendMessageW, where the delivering flag turns the inner delivery into nothing.
void after_outermost() {
  Table& t = table();
  if (t.depth != 0) return;
  {
    Lock lock(t.mutex);
    t.graveyard.clear();
  }
  if (t.held == 0) platform::deliver_posted_messages();
}

std::atomic<platform::DefaultPainter>& default_painter() {
  static std::atomic<platform::DefaultPainter> painter{nullptr};
  return painter;
}

// Collects, parents first, the shown dialogs of `window`'s tree that wait
// to be drawn. Caller holds the lock.
void collect_waiting_dialogs(HWND window, std::vector<HWND>* out) {
  WindowRecord* r = platform::detail::find(window);
  // A hidden or dying window cuts off its whole subtree, so a visible dialog inside a hidden
  // parent is not collected.
  if (r == nullptr || r->destroying || (r->style & WS_VISIBLE) == 0) return;
  if (r->dialog != nullptr && r->invalid) out->push_back(window);
  for (HWND child : r->children) collect_waiting_dialogs(child, out);
}

// The screen position of a window's client origin.
POINT origin(HWND window) {
  // Adds up the offsets from the window to its top-level window, since a child's rectangle is
  // relative to its parent. A child at (10, 20) in a top-level window at (100, 50) gives (110,
  // 70).
  POINT p{0, 0};
  Lock lock(table().mutex);
  for (WindowRecord* r = platform::detail::find(window); r != nullptr;) {
    p.x += r->rect.left;
    p.y += r->rect.top;
    // The parent of a window without WS_CHILD is its owner, and its rectangle is already in screen
    // coordinates, so the walk ends here.
    if ((r->style & WS_CHILD) == 0) break;
    r = platform::detail::find(r->parent);
  }
  return p;
}

// A window counts as its own descendant here, which the focus checks rely on; IsChild rules that
// case out itself. Owned windows do not count, because the walk stops at the first window without
// WS_CHILD.
bool is_descendant(HWND window, HWND ancestor) {
  Lock lock(table().mutex);
  for (WindowRecord* r = platform::detail::find(window); r != nullptr;) {
    if (r->handle == ancestor) return true;
    if ((r->style & WS_CHILD) == 0) return false;
    r = platform::detail::find(r->parent);
  }
  return false;
}

// Destroys owned windows first, then sends WM_DESTROY to the window while its children still
// exist, then destroys the children, and sends WM_NCDESTROY last. The record stays in the table
// through all of this, so handlers can still use the handle.
void destroy_tree(HWND window) {
  Table& t = table();
  std::vector<HWND> children, owned;
  {
    Lock lock(t.mutex);
    WindowRecord* r = platform::detail::find(window);
    if (r == nullptr || r->destroying) return;
    // Marks the window before any handler runs: a handler that calls DestroyWindow on it again
    // returns at the check above instead of starting over.
    r->destroying = true;
    r->style &= ~WS_VISIBLE;
    // Works from copies of the lists, since the handlers called below may create or destroy
    // windows and so change the originals.
    children = r->children;
    for (const auto& [h, w] : t.windows)
      if ((w->style & WS_CHILD) == 0 && w->parent == window) owned.push_back(h);
    // The focus is dropped without WM_KILLFOCUS. Calling is_descendant here takes the lock a
    // second time, which needs the mutex to be recursive.
    if (t.focus != nullptr && is_descendant(t.focus, window)) t.focus = nullptr;
  }
  for (HWND h : owned) destroy_tree(h);
  SendMessageW(window, WM_DESTROY, 0, 0);
  for (HWND h : children) destroy_tree(h);
  SendMessageW(window, WM_NCDESTROY, 0, 0);
  Lock lock(t.mutex);
  // Looked up afresh, because handlers have run since the first lookup and may have changed the
  // table.
  auto it = t.windows.find(window);
  if (it == t.windows.end()) return;
  if (WindowRecord* p = platform::detail::find(it->second->parent)) {
    std::erase(p->children, window);
  }
  // Messages still queued for the window go too; make_window could give the same handle to a new
  // window, which would then receive them.
  std::erase_if(t.posted, [window](const Posted& m) { return m.window == window; });
  // A window's menu bar goes with it.
  HMENU menu = it->second->frame != nullptr ? it->second->frame->menu : nullptr;
  // The record moves to the graveyard before its map entry is erased, so the erase destroys an
  // empty pointer and not a record that a running handler may be using.
  t.graveyard.push_back(std::move(it->second));
  t.windows.erase(it);
  if (menu != nullptr) DestroyMenu(menu);
}

// Puts a record in the table and links it to its parent, but sends no message. The caller holds
// the lock and has checked the parent. Class name and procedure are copied, so the record does not
// depend on the class afterwards.
WindowRecord* create_record(const WindowClass& cls, HWND parent, DWORD style, DWORD ex_style,
                            HMENU menu, HINSTANCE instance, LPCWSTR text, RECT rect) {
  Table& t = table();
  auto r = std::make_unique<WindowRecord>();
  r->handle = new_handle(t);
  r->class_name = cls.name;
  r->proc = cls.proc;
  r->instance = instance;
  r->parent = parent;
  r->style = style;
  r->ex_style = ex_style;
  // The menu argument does double duty: for a child window it carries the control id, cast to a
  // handle.
  r->id = (style & WS_CHILD) != 0 ? static_cast<int>(reinterpret_cast<INT_PTR>(menu)) : 0;
  if (text != nullptr) r->text = platform::view(text);
  r->rect = rect;
  // The presence of these words is what marks a window as a dialog in the rest of the code.
  if (cls.dialog) r->dialog = std::make_unique<platform::detail::DialogWords>();
  WindowRecord* raw = r.get();
  // New children go to the end, so sibling order starts as creation order. An owned window is not
  // listed with its owner; destroy_tree finds it by scanning the table.
  if ((style & WS_CHILD) != 0)
    if (WindowRecord* p = platform::detail::find(parent)) p->children.push_back(raw->handle);
  t.windows[raw->handle] = std::move(r);
  return raw;
}

}  // namespace

// ------------------------------------------------------------ table helpers

namespace platform::detail {

std::recursive_mutex& table_mutex() { return table().mutex; }

// Takes no lock and sets no error. The caller holds the table lock for the lookup and for as long
// as it uses the record.
WindowRecord* find(HWND window) {
  if (window == nullptr) return nullptr;
  Table& t = table();
  auto it = t.windows.find(window);
  return it == t.windows.end() ? nullptr : it->second.get();
}

WindowRecord* find_or_fail(HWND window) {
  WindowRecord* r = find(window);
  if (r == nullptr) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return r;
}

// The first registration of a name wins; a repeat is ignored without an error, unlike in
// RegisterClassW.
void register_system_class(const WindowClass& cls) {
  Lock lock(table().mutex);
  if (find_class(cls.name) == nullptr) table().classes.push_back(cls);
}

// If the window is gone, the state passed in is simply freed. State the window already had is
// replaced and destroyed.
void set_control_state(HWND window, std::unique_ptr<ControlState> state) {
  Lock lock(table().mutex);
  if (WindowRecord* r = find(window)) r->state = std::move(state);
}

// The pointer is returned after the lock is released. Inside a handler it stays valid even if the
// window is destroyed meanwhile, because the record then waits in the graveyard.
DialogWords* dialog_words(HWND window) {
  Lock lock(table().mutex);
  WindowRecord* r = find(window);
  return r == nullptr ? nullptr : r->dialog.get();
}

DWORD style_of(HWND window) {
  Lock lock(table().mutex);
  WindowRecord* r = find(window);
  return r == nullptr ? 0 : r->style;
}

int id_of(HWND window) {
  Lock lock(table().mutex);
  WindowRecord* r = find(window);
  return r == nullptr ? 0 : r->id;
}

HWND parent_of(HWND window) {
  Lock lock(table().mutex);
  WindowRecord* r = find(window);
  return r == nullptr ? nullptr : r->parent;
}

std::vector<HWND> children_of(HWND window) {
  Lock lock(table().mutex);
  WindowRecord* r = find(window);
  return r == nullptr ? std::vector<HWND>{} : r->children;
}

// Both windows must be children of the same parent, otherwise nothing changes. With the order A B
// C D, placing A after C gives B C A D.
void place_after(HWND window, HWND after) {
  Lock lock(table().mutex);
  WindowRecord* r = find(window);
  WindowRecord* parent = r != nullptr ? find(r->parent) : nullptr;
  if (parent == nullptr || window == after) return;
  std::vector<HWND>& order = parent->children;
  const auto at = std::find(order.begin(), order.end(), window);
  if (at == order.end() || std::find(order.begin(), order.end(), after) == order.end()) return;
  order.erase(at);
  // The position of `after` is searched again, because the erase may have shifted it and has made
  // earlier iterators unusable.
  order.insert(std::find(order.begin(), order.end(), after) + 1, window);
}

// Looks at the window's own flag; a disabled parent does not count here.
bool enabled(HWND window) {
  Lock lock(table().mutex);
  WindowRecord* r = find(window);
  return r != nullptr && (r->style & WS_DISABLED) == 0;
}

// Looks at the window's own flag, so it can be true inside a hidden parent, where IsWindowVisible
// is false.
bool shown(HWND window) {
  Lock lock(table().mutex);
  WindowRecord* r = find(window);
  return r != nullptr && (r->style & WS_VISIBLE) != 0;
}

// The notification is sent, not posted: the parent's handler has finished when this returns, and
// it may have destroyed the control. A caller that goes on using the control has to allow for
// that.
void notify_parent(HWND control, WORD code) {
  HWND parent = parent_of(control);
  if (parent == nullptr) return;
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id_of(control)), code),
               reinterpret_cast<LPARAM>(control));
}

// The capacity includes the final zero and the result does not. Copying "hello" with capacity 4
// stores "hel" and a zero and returns 3.
LRESULT copy_text(const std::u16string& text, WCHAR* buffer, std::size_t capacity) {
  if (buffer == nullptr || capacity == 0) return 0;
  const std::size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  text.copy(buffer, n);
  buffer[n] = 0;
  return static_cast<LRESULT>(n);
}

// Computes a * b / c with a 64-bit product, rounded to nearest with halves away from zero. For 7 *
// 1 / 2 it takes (7 + 1) / 2 = 4, and for -7 it gives -4. Working on magnitudes and restoring the
// sign at the end keeps both directions alike. A zero divisor gives -1, which can also be a true
// result.
int mul_div(int a, int b, int c) {
  if (c == 0) return -1;
  const long long p = static_cast<long long>(a) * b;
  const long long m = p < 0 ? -p : p;
  const long long d = c < 0 ? -static_cast<long long>(c) : c;
  const long long q = (m + d / 2) / d;
  return static_cast<int>((p < 0) != (c < 0) ? -q : q);
}

}  // namespace platform::detail

// ---------------------------------------------------------------- classes

WORD RegisterClassW(const WNDCLASSW* wc) {
  // The built-in classes must be there first, so that a program registering one of their names
  // gets ERROR_CLASS_ALREADY_EXISTS.
  ensure_classes();
  if (wc == nullptr || wc->lpszClassName == nullptr || wc->lpfnWndProc == nullptr ||
      !is_name(wc->lpszClassName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Lock lock(table().mutex);
  if (find_class(platform::view(wc->lpszClassName)) != nullptr) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  // A class menu is kept when it is given as a numeric resource id; a menu named by text gives 0,
  // and CreateWindowExW then loads none.
  const WORD menu_id = wc->lpszMenuName != nullptr && !is_name(wc->lpszMenuName)
                           ? static_cast<WORD>(reinterpret_cast<ULONG_PTR>(wc->lpszMenuName))
                           : 0;
  table().classes.push_back({std::u16string(platform::view(wc->lpszClassName)), wc->lpfnWndProc,
                             wc->hInstance, wc->cbWndExtra, false, true, menu_id});
  // Nonzero, so it tells success from failure, but it cannot stand in for the name:
  // CreateWindowExW takes class names as text.
  return static_cast<WORD>(0xC000 + table().classes.size());
}

BOOL UnregisterClassW(LPCWSTR name, HINSTANCE) {
  if (name == nullptr || !is_name(name)) return FALSE;
  Lock lock(table().mutex);
  auto& classes = table().classes;
  for (auto it = classes.begin(); it != classes.end(); ++it)
    if (platform::equal_no_case(it->name, platform::view(name))) {
      // Windows of this class live on, since each record has its own copy of the name and
      // procedure.
      classes.erase(it);
      return TRUE;
    }
  SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
  return FALSE;
}

// ---------------------------------------------------------------- windows

HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR text, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu_or_id, HINSTANCE instance,
                     LPVOID param) {
  ensure_classes();
  constexpr int kDefault = static_cast<int>(0x80000000u);
  // The default marker in x decides for both coordinates, and the one in width for both sizes; y
  // and height are not tested for it.
  if (x == kDefault) x = y = 0;
  if (width == kDefault) width = height = 0;
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  HWND handle;
  bool program = false;
  {
    Lock lock(table().mutex);
    const WindowClass* cls = class_name != nullptr && is_name(class_name)
                                 ? find_class(platform::view(class_name))
                                 : nullptr;
    if (cls == nullptr) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    // For a window without WS_CHILD the parent is its owner; it may be null, but a handle that is
    // given must exist.
    if (parent != nullptr && platform::detail::find(parent) == nullptr) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    if ((style & WS_CHILD) != 0 && parent == nullptr) {
      SetLastError(ERROR_NOT_CHILD_WINDOW);
      return nullptr;
    }
    const RECT rect{x, y, x + width, y + height};
    // The record is in the table before the first message goes out, so the procedure can already
    // use the handle during WM_NCCREATE.
    handle = create_record(*cls, parent, style, ex_style, menu_or_id, instance, text, rect)->handle;
    // Copied out because the class pointer is not to be used once the lock is released.
    program = cls->program;
    // A top-level window's menu: the one given, else its class menu.
    if ((style & WS_CHILD) == 0 && program) {
      HMENU menu = menu_or_id;
      // A menu given by the caller takes precedence over the class menu. Either one then belongs
      // to the window, and destroy_tree destroys it.
      if (menu == nullptr && cls->menu_id != 0)
        menu = LoadMenuW(cls->instance,
                         reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(cls->menu_id)));
      if (menu != nullptr) platform::detail::frame_of(handle)->menu = menu;
    }
  }
  // Filled by position in the structure's own order: height before width, and y before x. It lives
  // on this stack frame, so a procedure must not keep the pointer after the creation messages.
  CREATESTRUCTW cs{
      param, instance,   menu_or_id, parent, height, width, y, x, static_cast<LONG>(style),
      text,  class_name, ex_style};
  const LPARAM lp = reinterpret_cast<LPARAM>(&cs);
  // The procedure can refuse the window by answering 0 to WM_NCCREATE or -1 to WM_CREATE.
  // WM_CREATE is not sent after a refused WM_NCCREATE.
  if (SendMessageW(handle, WM_NCCREATE, 0, lp) == 0 ||
      SendMessageW(handle, WM_CREATE, 0, lp) == -1) {
    DestroyWindow(handle);
    // An error already set, for instance by the procedure, is kept; otherwise a general one is
    // supplied so that the failure has a code.
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A program's window learns its first size and place after its creation.
  if (program && IsWindow(handle)) {
    // The window is checked again before each of these messages, as the handler of the one before
    // may have destroyed it.
    SendMessageW(handle, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
    if (IsWindow(handle))
      SendMessageW(handle, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  }
  return IsWindow(handle) ? handle : nullptr;
}

BOOL DestroyWindow(HWND window) {
  {
    Lock lock(table().mutex);
    if (platform::detail::find_or_fail(window) == nullptr) return FALSE;
  }
  // Raised around the whole tree so that the messages sent by destroy_tree are not outermost.
  // Otherwise each of them would free records and deliver posted messages while the tree is half
  // destroyed.
  ++table().depth;
  destroy_tree(window);
  --table().depth;
  after_outermost();
  return TRUE;
}

BOOL IsWindow(HWND window) {
  Lock lock(table().mutex);
  return platform::detail::find(window) != nullptr;
}

// For a window without WS_CHILD this gives the owner.
HWND GetParent(HWND window) {
  Lock lock(table().mutex);
  WindowRecord* r = platform::detail::find_or_fail(window);
  return r == nullptr ? nullptr : r->parent;
}

HWND GetWindow(HWND window, UINT relation) {
  Lock lock(table().mutex);
  WindowRecord* r = platform::detail::find_or_fail(window);
  if (r == nullptr) return nullptr;
  if (relation == GW_CHILD) return r->children.empty() ? nullptr : r->children.front();
  if (relation == GW_OWNER) return (r->style & WS_CHILD) == 0 ? r->parent : nullptr;
  // Sibling relations exist for child windows; a top-level window gets null for them.
  WindowRecord* p = (r->style & WS_CHILD) != 0 ? platform::detail::find(r->parent) : nullptr;
  if (p == nullptr) return nullptr;
  // Siblings stand in creation order, except where place_after has moved one.
  const std::vector<HWND>& sib = p->children;
  std::size_t i = 0;
  while (i < sib.size() && sib[i] != window) ++i;
  switch (relation) {
    case GW_HWNDFIRST:
      return sib.front();
    case GW_HWNDLAST:
      return sib.back();
    case GW_HWNDNEXT:
      return i + 1 < sib.size() ? sib[i + 1] : nullptr;
    case GW_HWNDPREV:
      return i > 0 && i < sib.size() ? sib[i - 1] : nullptr;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

BOOL IsChild(HWND parent, HWND window) {
  return parent != window && parent != nullptr && is_descendant(window, parent);
}

int GetClassNameW(HWND window, LPWSTR buffer, int capacity) {
  Lock lock(table().mutex);
  WindowRecord* r = platform::detail::find_or_fail(window);
  if (r == nullptr || capacity <= 0) return 0;
  return static_cast<int>(
      platform::detail::copy_text(r->class_name, buffer, static_cast<std::size_t>(capacity)));
}

HWND GetDesktopWindow() {
  ensure_classes();
  Lock lock(table().mutex);
  Table& t = table();
  // Made at first use, and made again if it has been destroyed. Its class is a local value that is
  // not in the class list, so programs cannot create windows of it by name.
  if (platform::detail::find(t.desktop) == nullptr) {
    const WindowClass cls{u"#32769", DefWindowProcW, nullptr, 0, false};
    t.desktop =
        create_record(cls, nullptr, WS_VISIBLE, 0, nullptr, nullptr, nullptr, RECT{0, 0, 1024, 768})
            ->handle;
  }
  return t.desktop;
}

// ---------------------------------------------------------------- messages

LRESULT SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The procedure is copied out so that it runs without this lock. If a handler replaces it
  // through GWLP_WNDPROC, the change takes effect from the next message.
  WNDPROC proc;
  {
    Lock lock(table().mutex);
    WindowRecord* r = platform::detail::find_or_fail(window);
    if (r == nullptr) return 0;
    proc = r->proc;
  }
  const LRESULT result = dispatch(proc, window, message, wparam, lparam);
  // Comes after dispatch has lowered the count; inside another handler the count is still above 0
  // and this does nothing.
  after_outermost();
  return result;
}

// Only queues the message. It is delivered when an outermost handler next returns, when
// deliver_posted_messages is called, or when take_posted_message removes it. A null window is
// refused.
BOOL PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  {
    Lock lock(table().mutex);
    if (platform::detail::find_or_fail(window) == nullptr) return FALSE;
    table().posted.push_back({window, message, wparam, lparam});
  }
  // A modal loop on a display sleeps until something happens.
  platform::wake_display();
  return TRUE;
}

// Lets a procedure that replaced another one pass messages on to it. The window is not checked
// here; the procedure given is called whatever the handle is.
LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (proc == nullptr) return 0;
  const LRESULT result = dispatch(proc, window, message, wparam, lparam);
  after_outermost();
  return result;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCREATE:
      return TRUE;
    case WM_SETTEXT: {
      Lock lock(table().mutex);
      WindowRecord* r = platform::detail::find_or_fail(window);
      if (r == nullptr) return FALSE;
      const auto* text = reinterpret_cast<LPCWSTR>(lparam);
      // A null text clears the window's text.
      r->text = text == nullptr ? std::u16string() : std::u16string(platform::view(text));
      return TRUE;
    }
    case WM_GETTEXT: {
      Lock lock(table().mutex);
      WindowRecord* r = platform::detail::find_or_fail(window);
      if (r == nullptr) return 0;
      return platform::detail::copy_text(r->text, reinterpret_cast<WCHAR*>(lparam), wparam);
    }
    case WM_GETTEXTLENGTH: {
      Lock lock(table().mutex);
      WindowRecord* r = platform::detail::find_or_fail(window);
      return r == nullptr ? 0 : static_cast<LRESULT>(r->text.size());
    }
    case WM_SETFONT: {
      Lock lock(table().mutex);
      if (WindowRecord* r = platform::detail::find(window))
        r->font = reinterpret_cast<HFONT>(wparam);
      return 0;
    }
    case WM_GETFONT: {
      Lock lock(table().mutex);
      WindowRecord* r = platform::detail::find(window);
      return r == nullptr ? 0 : reinterpret_cast<LRESULT>(r->font);
    }
    case WM_CLOSE:
      // This is what makes closing destroy the window: a procedure that handles WM_CLOSE itself
      // and does not pass it on keeps its window open.
      DestroyWindow(window);
      return 0;
    case WM_PAINT:
      if (platform::DefaultPainter painter = default_painter().load()) painter(window);
      // Validates even when no painter is set; otherwise the window would stay marked as waiting
      // to be drawn.
      ValidateRect(window, nullptr);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
      // Tells a list box to handle the key in its default way; 0 would mean an answer had been
      // given.
      return -1;
    default:
      return 0;
  }
}

// ------------------------------------------------------------- window words

LONG_PTR GetWindowLongPtrW(HWND window, int index) {
  Lock lock(table().mutex);
  WindowRecord* r = platform::detail::find_or_fail(window);
  if (r == nullptr) return 0;
  switch (index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(r->proc);
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(r->instance);
    case GWLP_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>(r->parent);
    case GWLP_ID:
      return r->id;
    case GWL_STYLE:
      // Passes through the signed LONG, so a style with its top bit set comes back negative.
      return static_cast<LONG>(r->style);
    case GWL_EXSTYLE:
      return static_cast<LONG>(r->ex_style);
    case GWLP_USERDATA:
      return r->user_data;
    default:
      break;
  }
  // The DWLP_ words exist on dialogs alone; on other windows these indexes end in
  // ERROR_INVALID_INDEX.
  if (r->dialog != nullptr) {
    if (index == DWLP_MSGRESULT) return r->dialog->msg_result;
    if (index == DWLP_DLGPROC) return reinterpret_cast<LONG_PTR>(r->dialog->proc);
    if (index == DWLP_USER) return r->dialog->user;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  Lock lock(table().mutex);
  WindowRecord* r = platform::detail::find_or_fail(window);
  if (r == nullptr) return 0;
  LONG_PTR previous = 0;
  switch (index) {
    case GWLP_WNDPROC:
      // A null procedure is refused, because the next message would call it; the call then fails
      // with ERROR_INVALID_INDEX.
      if (value == 0) break;
      previous = reinterpret_cast<LONG_PTR>(r->proc);
      r->proc = reinterpret_cast<WNDPROC>(value);
      return previous;
    case GWLP_HINSTANCE:
      previous = reinterpret_cast<LONG_PTR>(r->instance);
      r->instance = reinterpret_cast<HINSTANCE>(value);
      return previous;
    case GWLP_ID:
      previous = r->id;
      r->id = static_cast<int>(value);
      return previous;
    case GWL_STYLE:
      previous = static_cast<LONG>(r->style);
      // Stores the bits and nothing more: no message is sent, nothing is redrawn and the focus
      // stays where it is. EnableWindow and ShowWindow do that work for their flags.
      r->style = static_cast<DWORD>(value);
      return previous;
    case GWL_EXSTYLE:
      previous = static_cast<LONG>(r->ex_style);
      r->ex_style = static_cast<DWORD>(value);
      return previous;
    case GWLP_USERDATA:
      previous = r->user_data;
      r->user_data = value;
      return previous;
    // GWLP_HWNDPARENT also lands here and fails, so the parent can be read through these calls but
    // not changed.
    default:
      if (r->dialog == nullptr) break;
      if (index == DWLP_MSGRESULT) {
        previous = r->dialog->msg_result;
        r->dialog->msg_result = value;
        return previous;
      }
      if (index == DWLP_DLGPROC) {
        previous = reinterpret_cast<LONG_PTR>(r->dialog->proc);
        r->dialog->proc = reinterpret_cast<DLGPROC>(value);
        return previous;
      }
      if (index == DWLP_USER) {
        previous = r->dialog->user;
        r->dialog->user = value;
        return previous;
      }
      break;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

LONG GetWindowLongW(HWND window, int index) {
  // These words hold pointers or handles, which may not fit in a LONG, so the call fails instead
  // of cutting them short.
  if (index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return static_cast<LONG>(GetWindowLongPtrW(window, index));
}

LONG SetWindowLongW(HWND window, int index, LONG value) {
  if (index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return static_cast<LONG>(SetWindowLongPtrW(window, index, value));
}

// -------------------------------------------------------------------- text

BOOL SetWindowTextW(HWND window, LPCWSTR text) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Goes through the window's procedure, so a control can react to its new text or keep it in its
  // own way.
  return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

int GetWindowTextW(HWND window, LPWSTR buffer, int capacity) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (buffer == nullptr || capacity <= 0) return 0;
  // Leaves an empty string if the procedure does not answer WM_GETTEXT.
  buffer[0] = 0;
  return static_cast<int>(SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(capacity),
                                       reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND window) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
}

// ------------------------------------------------------------------- state

BOOL EnableWindow(HWND window, BOOL enable) {
  bool was_disabled;
  {
    Lock lock(table().mutex);
    WindowRecord* r = platform::detail::find_or_fail(window);
    if (r == nullptr) return FALSE;
    was_disabled = (r->style & WS_DISABLED) != 0;
    // No change, so no message. Enabling an enabled window compares false with false and returns
    // here.
    if (was_disabled == !enable) return was_disabled;
    if (enable) {
      r->style &= ~WS_DISABLED;
    } else {
      r->style |= WS_DISABLED;
    }
  }
  // A disabled window must not keep the focus, nor may a child inside it. The focus is released
  // after the flag is set and before WM_ENABLE is sent.
  if (!enable && table().focus != nullptr && is_descendant(table().focus, window))
    SetFocus(nullptr);
  SendMessageW(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return was_disabled;
}

BOOL IsWindowEnabled(HWND window) {
  Lock lock(table().mutex);
  WindowRecord* r = platform::detail::find_or_fail(window);
  return r != nullptr && (r->style & WS_DISABLED) == 0;
}

BOOL ShowWindow(HWND window, int command) {
  // Runs for each command, including those that leave the visible flag as it was and return early
  // below.
  platform::detail::apply_show_state(window, command);
  const bool show = command != SW_HIDE;
  bool was_visible;
  bool dialog;
  {
    Lock lock(table().mutex);
    WindowRecord* r = platform::detail::find_or_fail(window);
    if (r == nullptr) return FALSE;
    was_visible = (r->style & WS_VISIBLE) != 0;
    // Returns the earlier state, without WM_SHOWWINDOW when the visible flag does not change.
    if (was_visible == show) return was_visible;
    if (show) {
      r->style |= WS_VISIBLE;
    } else {
      r->style &= ~WS_VISIBLE;
    }
    dialog = r->dialog != nullptr;
  }
  // A dialog shown is drawn anew, its background erased first.
  if (show && dialog) InvalidateRect(window, nullptr, TRUE);
  // Hiding a window also takes the focus from it or from a child inside it.
  if (!show && table().focus != nullptr && is_descendant(table().focus, window)) SetFocus(nullptr);
  SendMessageW(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  return was_visible;
}

BOOL IsWindowVisible(HWND window) {
  Lock lock(table().mutex);
  for (WindowRecord* r = platform::detail::find(window); r != nullptr;) {
    // One hidden window on the way up to the top-level window is enough to make the answer false.
    if ((r->style & WS_VISIBLE) == 0) return FALSE;
    if ((r->style & WS_CHILD) == 0) return TRUE;
    r = platform::detail::find(r->parent);
  }
  return FALSE;
}

HWND SetFocus(HWND window) {
  Table& t = table();
  HWND previous;
  {
    Lock lock(t.mutex);
    if (window != nullptr) {
      WindowRecord* r = platform::detail::find_or_fail(window);
      // An unknown or disabled window leaves the focus where it is. The null result is also what a
      // successful call gives when nothing had the focus.
      if (r == nullptr || (r->style & WS_DISABLED) != 0) return nullptr;
    }
    previous = t.focus;
    if (previous == window) return previous;
    // The focus moves first, so that a handler of WM_KILLFOCUS that moves it
    // again (a field that takes the focus back) wins.
    t.focus = window;
  }
  if (previous != nullptr && IsWindow(previous))
    SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  // Tested again because the WM_KILLFOCUS handler may have moved the focus; in that case this
  // window never had it for good and gets no WM_SETFOCUS.
  if (window != nullptr && t.focus == window)
    SendMessageW(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  return previous;
}

HWND GetFocus() {
  Lock lock(table().mutex);
  return platform::detail::find(table().focus) != nullptr ? table().focus : nullptr;
}

// ---------------------------------------------------------------- geometry

BOOL GetWindowRect(HWND window, RECT* rect) {
  if (rect == nullptr) return FALSE;
  RECT own;
  HWND parent;
  {
    Lock lock(table().mutex);
    WindowRecord* r = platform::detail::find_or_fail(window);
    if (r == nullptr) return FALSE;
    own = r->rect;
    parent = (r->style & WS_CHILD) != 0 ? r->parent : nullptr;
  }
  // Turns the parent-relative rectangle into screen coordinates. With the parent's origin at (100,
  // 50), {10, 20, 60, 40} becomes {110, 70, 160, 90}.
  const POINT o = parent != nullptr ? origin(parent) : POINT{0, 0};
  *rect = RECT{own.left + o.x, own.top + o.y, own.right + o.x, own.bottom + o.y};
  return TRUE;
}

// Nothing is taken off for a caption or border: the client area is the whole window rectangle
// moved to (0, 0).
BOOL GetClientRect(HWND window, RECT* rect) {
  if (rect == nullptr) return FALSE;
  Lock lock(table().mutex);
  WindowRecord* r = platform::detail::find_or_fail(window);
  if (r == nullptr) return FALSE;
  *rect = RECT{0, 0, r->rect.right - r->rect.left, r->rect.bottom - r->rect.top};
  return TRUE;
}

// The second argument, the place in the stacking order, is ignored.
BOOL SetWindowPos(HWND window, HWND, int x, int y, int width, int height, UINT flags) {
  bool moved = false, sized = false;
  RECT now;
  {
    Lock lock(table().mutex);
    WindowRecord* r = platform::detail::find_or_fail(window);
    if (r == nullptr) return FALSE;
    RECT& rc = r->rect;
    if ((flags & SWP_NOMOVE) == 0 && (x != rc.left || y != rc.top)) {
      // Moves the rectangle and keeps its size; a new size is then applied from the moved corner.
      // Moving {0, 0, 100, 50} to (10, 5) gives {10, 5, 110, 55}, and a width of 80 then sets
      // right to 90.
      rc = RECT{x, y, x + (rc.right - rc.left), y + (rc.bottom - rc.top)};
      moved = true;
    }
    if ((flags & SWP_NOSIZE) == 0) {
      width = width < 0 ? 0 : width;
      height = height < 0 ? 0 : height;
      if (width != rc.right - rc.left || height != rc.bottom - rc.top) {
        rc.right = rc.left + width;
        rc.bottom = rc.top + height;
        sized = true;
      }
    }
    // A copy for the messages below, which are sent after the lock is released.
    now = rc;
  }
  if (moved)
    SendMessageW(window, WM_MOVE, 0,
                 MAKELPARAM(static_cast<WORD>(now.left), static_cast<WORD>(now.top)));
  if (sized)
    SendMessageW(window, WM_SIZE, 0,
                 MAKELPARAM(static_cast<WORD>(now.right - now.left),
                            static_cast<WORD>(now.bottom - now.top)));
  if ((flags & SWP_SHOWWINDOW) != 0) ShowWindow(window, SW_SHOWNA);
  if ((flags & SWP_HIDEWINDOW) != 0) ShowWindow(window, SW_HIDE);
  return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  if (!SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE))
    return FALSE;
  if (repaint) InvalidateRect(window, nullptr, TRUE);
  return TRUE;
}

// Shifts the points by the difference of the two origins, a null window standing for the screen.
// From origin (110, 70) to (100, 50) the shift is (10, 20), so (1, 2) becomes (11, 22). The shift
// is returned packed, and 0 can also mean that the origins are equal.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  if ((from != nullptr && !IsWindow(from)) || (to != nullptr && !IsWindow(to))) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  const POINT a = from != nullptr ? origin(from) : POINT{0, 0};
  const POINT b = to != nullptr ? origin(to) : POINT{0, 0};
  const LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points != nullptr && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

BOOL ScreenToClient(HWND window, POINT* point) {
  if (point == nullptr || !IsWindow(window)) return FALSE;
  MapWindowPoints(nullptr, window, point, 1);
  return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
  if (point == nullptr || !IsWindow(window)) return FALSE;
  MapWindowPoints(window, nullptr, point, 1);
  return TRUE;
}

// ---------------------------------------------------------------- painting

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  if (window == nullptr) return TRUE;  // the whole screen: nothing kept for it
  Lock lock(table().mutex);
  WindowRecord* r = platform::detail::find_or_fail(window);
  if (r == nullptr) return FALSE;
  const RECT client{0, 0, r->rect.right - r->rect.left, r->rect.bottom - r->rect.top};
  RECT add = rect != nullptr ? *rect : client;
  if (add.left < client.left) add.left = client.left;
  if (add.top < client.top) add.top = client.top;
  if (add.right > client.right) add.right = client.right;
  if (add.bottom > client.bottom) add.bottom = client.bottom;
  // Nothing is left after clipping to the client area; the call succeeds but marks and counts
  // nothing.
  if (add.right <= add.left || add.bottom <= add.top) return TRUE;
  if (!r->invalid) {
    r->invalid_rect = add;
  } else {
    RECT& u = r->invalid_rect;
    // Keeps one bounding box, which can cover more than was asked for: {0, 0, 10, 10} and {20, 20,
    // 30, 30} give {0, 0, 30, 30}.
    u = RECT{add.left < u.left ? add.left : u.left, add.top < u.top ? add.top : u.top,
             add.right > u.right ? add.right : u.right,
             add.bottom > u.bottom ? add.bottom : u.bottom};
  }
  r->invalid = true;
  // Once a caller has asked for erasing, the request stays until the window is validated.
  r->erase = r->erase || erase != 0;
  // A running count for window_invalidations; ValidateRect does not reset it.
  ++r->invalidations;
  return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect) {
  Lock lock(table().mutex);
  WindowRecord* r = platform::detail::find_or_fail(window);
  if (r == nullptr) return FALSE;
  const RECT& u = r->invalid_rect;
  // The update area is cleared whole or not at all. If it is {0, 0, 30, 30}, validating {0, 0, 30,
  // 10} changes nothing.
  if (rect == nullptr || (rect->left <= u.left && rect->top <= u.top && rect->right >= u.right &&
                          rect->bottom >= u.bottom)) {
    r->invalid = false;
    r->erase = false;
    r->invalid_rect = RECT{};
  }
  return TRUE;
}

// Only reports the area; the last argument is ignored, so no erase message is sent.
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL) {
  Lock lock(table().mutex);
  WindowRecord* r = platform::detail::find_or_fail(window);
  if (r == nullptr) return FALSE;
  if (rect != nullptr) *rect = r->invalid ? r->invalid_rect : RECT{};
  return r->invalid ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window) {
  RECT bounds;
  bool erase;
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (platform::window_invalid(window, &bounds, &erase)) {
    SendMessageW(window, WM_PAINT, 0, 0);
    // Validates on the procedure's behalf, in case its WM_PAINT handler did not. Anything
    // invalidated during the painting is cleared with it.
    if (IsWindow(window)) ValidateRect(window, nullptr);
  }
  return TRUE;
}

// ------------------------------------------------------------ platform API

namespace platform {

// Makes a plain window without sending creation messages, with an empty rectangle and, if wanted,
// a handle chosen by the caller. Returns null for an unknown parent or a handle already in use.
HWND make_window(HWND parent, HINSTANCE instance, HWND handle) {
  ensure_classes();
  Lock lock(table().mutex);
  Table& t = table();
  if (parent != nullptr && detail::find(parent) == nullptr) return nullptr;
  if (handle != nullptr && t.windows.count(handle) != 0) return nullptr;
  const WindowClass* cls = find_class(u"KrtWindow");
  WindowRecord* r =
      create_record(*cls, parent, parent != nullptr ? WS_CHILD | WS_VISIBLE : WS_VISIBLE, 0,
                    nullptr, instance, nullptr, RECT{});
  if (handle != nullptr) {
    // Changes the key without moving the record. The map key, the record's own handle and the
    // entry in the parent's list must all agree, so all three are changed under the one lock.
    auto node = t.windows.extract(r->handle);
    if (WindowRecord* p = detail::find(parent)) {
      for (HWND& c : p->children)
        if (c == r->handle) c = handle;
    }
    r->handle = handle;
    node.key() = handle;
    t.windows.insert(std::move(node));
  }
  return r->handle;
}

int deliver_posted_messages() {
  Table& t = table();
  if (t.delivering) return 0;
  t.delivering = true;
  struct Done {
    ~Done() { table().delivering = false; }
  } done;
  int delivered = 0;
  // Takes one message at a time, so messages posted by a handler are delivered in the same run,
  // after those already waiting. A handler that posts a new message each time keeps the loop
  // going.
  for (;;) {
    Posted m;
    {
      Lock lock(t.mutex);
      if (t.posted.empty()) break;
      m = t.posted.front();
      t.posted.pop_front();
      if (detail::find(m.window) == nullptr) continue;
    }
    SendMessageW(m.window, m.message, m.wparam, m.lparam);
    ++delivered;
  }
  return delivered;
}

// Finds the oldest message that fits and, unless `remove` is set, leaves it in the queue. A null
// window matches all windows, a given one also matches its children at any depth, and a range of 0
// to 0 lets every message through. The four output pointers must not be null.
bool take_posted_message(HWND window, UINT first, UINT last, bool remove, HWND* to, UINT* message,
                         WPARAM* wparam, LPARAM* lparam) {
  Lock lock(table().mutex);
  auto& posted = table().posted;
  for (auto it = posted.begin(); it != posted.end(); ++it) {
    if (detail::find(it->window) == nullptr) continue;
    if (window != nullptr && it->window != window && !is_descendant(it->window, window)) continue;
    if ((first != 0 || last != 0) && (it->message < first || it->message > last)) continue;
    *to = it->window;
    *message = it->message;
    *wparam = it->wparam;
    *lparam = it->lparam;
    if (remove) posted.erase(it);
    return true;
  }
  return false;
}

std::vector<HWND> top_level_windows() {
  Lock lock(table().mutex);
  std::vector<HWND> out;
  for (const auto& [h, w] : table().windows)
    if ((w->style & WS_CHILD) == 0 && h != table().desktop && !w->destroying) out.push_back(h);
  // The map has no useful order, so the result is sorted. Handles from new_handle grow, which puts
  // those windows in creation order; a handle given to make_window sorts by its value.
  std::sort(out.begin(), out.end(), [](HWND a, HWND b) {
    return reinterpret_cast<ULONG_PTR>(a) < reinterpret_cast<ULONG_PTR>(b);
  });
  return out;
}

int posted_message_count() {
  Lock lock(table().mutex);
  return static_cast<int>(table().posted.size());
}

bool window_invalid(HWND window, RECT* bounds, bool* erase) {
  Lock lock(table().mutex);
  WindowRecord* r = detail::find(window);
  if (r == nullptr || !r->invalid) return false;
  if (bounds != nullptr) *bounds = r->invalid_rect;
  if (erase != nullptr) *erase = r->erase;
  return true;
}

void draw_dialogs(HWND top) {
  // Checks the window's ancestors too, which the collecting below does not, as it looks from `top`
  // downwards.
  if (!IsWindowVisible(top)) return;
  std::vector<HWND> waiting;
  {
    Lock lock(table().mutex);
    collect_waiting_dialogs(top, &waiting);
  }
  // The list is complete before any painting starts, because painting runs handlers that may
  // change the tree. Each dialog is checked again, since an earlier one's handler may have hidden
  // or destroyed it.
  for (HWND dialog : waiting)
    if (IsWindowVisible(dialog)) UpdateWindow(dialog);
}

void set_default_painter(DefaultPainter painter) { default_painter().store(painter); }

// A count, so holds may nest. It stops the delivery that follows an outermost handler, but a
// direct call of deliver_posted_messages still delivers. Ending the last hold sends nothing by
// itself; the queue waits for the next outermost handler to return.
PostedMessagesHeld::PostedMessagesHeld() { ++table().held; }
PostedMessagesHeld::~PostedMessagesHeld() { --table().held; }

unsigned window_invalidations(HWND window) {
  Lock lock(table().mutex);
  WindowRecord* r = detail::find(window);
  return r == nullptr ? 0 : r->invalidations;
}

std::u16string window_class(HWND window) {
  Lock lock(table().mutex);
  WindowRecord* r = detail::find(window);
  return r == nullptr ? std::u16string() : r->class_name;
}

// Reads the stored text without sending WM_GETTEXT, so a procedure that answers that message in
// its own way is not asked.
std::u16string window_text(HWND window) {
  Lock lock(table().mutex);
  WindowRecord* r = detail::find(window);
  return r == nullptr ? std::u16string() : r->text;
}

}  // namespace platform
