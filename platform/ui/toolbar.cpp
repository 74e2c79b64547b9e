// The toolbar control (bars.h) and docking of bars in a frame.
#include <algorithm>
#include <memory>

#include "platform/modules/resource_file.h"
#include "platform/text/wide_string.h"
#include "platform/ui/bars.h"
#include "platform/ui/program_window.h"
#include "platform/ui/window_table.h"

namespace platform::detail {
namespace {

constexpr int kPad = 2;             // above and below the buttons
constexpr int kSeparatorWidth = 8;  // a separator given no width
constexpr std::size_t kMaxButtons = 1024;
constexpr int kGripper = 8;     // the gripper strip of a dockable bar
constexpr int kDockReach = 48;  // how near an edge a dragged gripper docks there

// One slot, a button or a separator, told apart by TBSTYLE_SEP in style. A separator with an id
// holds the control with that id, so id, style and image have to be read together.
struct Button {
  int image = 0;  // a separator: its width (0: the default)
  int id = 0;
  BYTE state = 0;
  BYTE style = 0;
  DWORD_PTR data = 0;
  INT_PTR string = 0;
  int width = 0;  // set by TBIF_SIZE; 0: the button size
};

// vertical mirrors CCS_VERT in the window style and is set by dock_control_bar. dock_sides does
// more than allow docking: while it is not 0 the bar has a gripper, which shifts the slots by
// kGripper, and reposition_bars places the bar instead of place.
struct ToolbarState : ControlState {
  std::vector<Button> buttons;
  SIZE button{24, 22};
  SIZE bitmap{16, 15};
  HINSTANCE bitmap_instance = nullptr;
  UINT bitmap_id = 0;
  int bitmap_width = 0;
  int bitmap_height = 0;
  DWORD dock_sides = 0;   // CBRS_ALIGN_ sides the bar may dock at; 0: not dockable
  bool vertical = false;  // docked at the left or the right: buttons in a column
  bool dragging = false;  // the gripper is held
  int hot = 0;            // the button under the pointer, 0 for none
};

int slot_width(const ToolbarState& s, const Button& b) {
  // A hidden slot takes no room, whatever its width. After that a TBIF_SIZE width wins, then a
  // separator's image: a separator with image 12 is 12 wide, with image 0 it is 8, and with width
  // 100 it is 100.
  if ((b.state & TBSTATE_HIDDEN) != 0) return 0;
  if (b.width > 0) return b.width;
  if ((b.style & TBSTYLE_SEP) != 0) return b.image > 0 ? b.image : kSeparatorWidth;
  return s.button.cx;
}

// A separator that holds a control (it has the control's id) keeps its
// width in a column; a plain one becomes a gap as high as it was wide.
bool holds_control(const Button& b) { return (b.style & TBSTYLE_SEP) != 0 && b.id != 0; }

int slot_height(const ToolbarState& s, const Button& b) {
  if ((b.state & TBSTATE_HIDDEN) != 0) return 0;
  if ((b.style & TBSTYLE_SEP) != 0 && !holds_control(b)) return slot_width(s, b);
  return s.button.cy;
}

int gripper(const ToolbarState& s) { return s.dock_sides != 0 ? kGripper : 0; }

// In a row, slots follow the gripper from left to right; in a column, from
// top to bottom, each at the column's left edge.
RECT slot(const ToolbarState& s, std::size_t index) {
  // With the default 24 by 22 buttons on a dockable bar, a button after another button and a plain
  // separator starts at 8 + 24 + 8 = 40 in a row, giving {40, 2, 64, 24}. In a column it starts at
  // 8 + 22 + 8 = 38, giving {2, 38, 26, 60}.
  int at = gripper(s);
  const Button& b = s.buttons[index];
  if (s.vertical) {
    for (std::size_t i = 0; i < index; ++i) at += slot_height(s, s.buttons[i]);
    const int width =
        (b.style & TBSTYLE_SEP) != 0 && !holds_control(b) ? s.button.cx : slot_width(s, b);
    return RECT{kPad, at, kPad + width, at + slot_height(s, b)};
  }
  for (std::size_t i = 0; i < index; ++i) at += slot_width(s, s.buttons[i]);
  return RECT{at, kPad, at + slot_width(s, b), kPad + s.button.cy};
}

// The bar's thickness across its side: a row's height, a column's width
// (as wide as its widest slot).
int thickness(const ToolbarState& s) {
  if (!s.vertical) return s.button.cy + 2 * kPad;
  // Plain separators are left out, as their width is used as a height in a column. A slot holding
  // a control 100 wide makes the bar 104 thick.
  int widest = s.button.cx;
  for (const Button& b : s.buttons)
    if ((b.state & TBSTATE_HIDDEN) == 0 && (holds_control(b) || (b.style & TBSTYLE_SEP) == 0))
      widest = std::max(widest, slot_width(s, b));
  return widest + 2 * kPad;
}

RECT gripper_rect(const ToolbarState& s, const RECT& client) {
  // An empty rectangle contains no point, so a bar that cannot dock cannot be grabbed.
  if (gripper(s) == 0) return RECT{};
  return s.vertical ? RECT{kPad, 0, client.right - kPad, kGripper}
                    : RECT{0, kPad, kGripper, client.bottom - kPad};
}

// Looks for a button first and takes a separator only when no button has the id, so a separator
// sharing an id does not hide the button. Among equals the lowest index wins; -1 means none.
int index_of(const ToolbarState& s, int id) {
  for (std::size_t i = 0; i < s.buttons.size(); ++i)
    if (s.buttons[i].id == id && (s.buttons[i].style & TBSTYLE_SEP) == 0)
      return static_cast<int>(i);
  for (std::size_t i = 0; i < s.buttons.size(); ++i)
    if (s.buttons[i].id == id) return static_cast<int>(i);
  return -1;
}

Button from(const TBBUTTON& t) {
  Button b;
  b.image = t.iBitmap;
  b.id = t.idCommand;
  b.state = t.fsState;
  b.style = t.fsStyle;
  b.data = t.dwData;
  b.string = t.iString;
  return b;
}

// The width and height of a bitmap resource, from its header.
bool bitmap_size(HINSTANCE instance, UINT id, int* width, int* height) {
  const std::uint8_t* d = nullptr;
  std::size_t n = 0;
  // Both header forms keep their width and height within the first 12 bytes, so the reads below
  // stay inside the data.
  if (!platform::module_resource(instance, kResTypeBitmap, id, &d, &n) || n < 12) return false;
  const auto u32 = [d](std::size_t at) {
    return static_cast<std::uint32_t>(d[at]) | static_cast<std::uint32_t>(d[at + 1]) << 8 |
           static_cast<std::uint32_t>(d[at + 2]) << 16 |
           static_cast<std::uint32_t>(d[at + 3]) << 24;
  };
  const std::uint32_t header = u32(0);
  // A 12-byte header stores 16-bit sizes, a header of 40 bytes or more signed 32-bit ones.
  if (header == 12) {
    *width = d[4] | d[5] << 8;
    *height = d[6] | d[7] << 8;
  } else if (header >= 40 && n >= 16) {
    *width = static_cast<std::int32_t>(u32(4));
    // A negative height marks rows stored top down, so -15 counts as 15. INT32_MIN has no positive
    // counterpart and becomes 0, which the last check refuses.
    const auto h = static_cast<std::int32_t>(u32(8));
    *height = h < 0 ? (h == INT32_MIN ? 0 : -h) : h;
  } else {
    return false;
  }
  return *width > 0 && *height > 0;
}

// Places the toolbar at the top of its parent, parent-wide (a docked bar is
// placed by its frame's layout, platform::reposition_bars).
void place(HWND toolbar, const ToolbarState& s) {
  const DWORD style = style_of(toolbar);
  if ((style & CCS_NORESIZE) != 0 || (style & CCS_NOPARENTALIGN) != 0) return;
  if (s.dock_sides != 0) return;
  RECT parent;
  if (!GetClientRect(parent_of(toolbar), &parent)) return;
  const int height = s.button.cy + 2 * kPad;
  // CCS_BOTTOM shares a bit with CCS_TOP, so the whole mask is compared; a plain non-zero test
  // would take a top bar for a bottom one.
  const bool bottom = (style & CCS_BOTTOM) == CCS_BOTTOM;
  SetWindowPos(toolbar, nullptr, 0, bottom ? parent.bottom - height : 0, parent.right, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

bool set_state_bit(ToolbarState* s, int id, BYTE bit, bool on) {
  const int i = index_of(*s, id);
  if (i < 0) return false;
  BYTE& state = s->buttons[static_cast<std::size_t>(i)].state;
  state = on ? static_cast<BYTE>(state | bit) : static_cast<BYTE>(state & ~bit);
  return true;
}

// The words are signed: while the mouse is captured the pointer can be left of or above the bar,
// and 0xFFFB must read as -5.
POINT point_of(LPARAM lparam) {
  return POINT{static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lparam))),
               static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lparam)))};
}

bool inside(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Where a gripper let go at `p` (the frame's client coordinates) docks the
// bar: the nearest edge within reach that both accept, 0 for none. Letting
// go on the bar itself (a click) docks nowhere.
DWORD side_at(HWND frame, HWND bar, DWORD sides, POINT p) {
  RECT client{}, own{};
  if (!GetClientRect(frame, &client) || !GetWindowRect(bar, &own)) return 0;
  MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&own), 2);
  if (inside(own, p)) return 0;
  struct Edge {
    DWORD side;
    LONG distance;
  };
  // The order settles ties, since a later edge must be strictly nearer. For a client area of 800
  // by 600 and p at (30, 590) the bottom is 9 away and the left 30, so the bar goes to the bottom,
  // or to the left if the bottom is not accepted.
  const Edge edges[] = {{CBRS_ALIGN_TOP, p.y - client.top},
                        {CBRS_ALIGN_LEFT, p.x - client.left},
                        {CBRS_ALIGN_BOTTOM, client.bottom - 1 - p.y},
                        {CBRS_ALIGN_RIGHT, client.right - 1 - p.x}};
  DWORD best = 0;
  LONG nearest = kDockReach;
  for (const Edge& e : edges) {
    // A point beyond an edge counts as on it, so dragging out of the frame still docks. nearest
    // starts at the reach, so 47 pixels dock and 48 do not.
    const LONG d = std::max<LONG>(e.distance, 0);
    if ((sides & e.side) != 0 && d < nearest) {
      best = e.side;
      nearest = d;
    }
  }
  return best;
}

LRESULT toolbar_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    set_control_state(window, std::make_unique<ToolbarState>());
    return DefWindowProcW(window, message, wparam, lparam);
  }
  ToolbarState* s = control_state<ToolbarState>(window);
  if (s == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  switch (message) {
    // A control in a slot reports to the bar, its parent window; the report is passed one level up
    // and the answer handed back.
    case WM_COMMAND:
    case WM_NOTIFY:
      return SendMessageW(parent_of(window), message, wparam, lparam);
    case WM_SIZE:
    case TB_AUTOSIZE:
      place(window, *s);
      return 0;
    case TB_BUTTONSTRUCTSIZE:
      return 0;
    case WM_LBUTTONDOWN: {
      RECT client{};
      GetClientRect(window, &client);
      if (s->dock_sides != 0 && inside(gripper_rect(*s, client), point_of(lparam))) {
        s->dragging = true;
        // The capture makes the release arrive here even when the pointer has left the bar.
        SetCapture(window);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      if (!s->dragging) return 0;
      s->dragging = false;
      if (GetCapture() == window) ReleaseCapture();
      HWND frame = parent_of(window);
      POINT p = point_of(lparam);
      // The release comes in the bar's client coordinates, while side_at measures in the frame's.
      MapWindowPoints(window, frame, &p, 1);
      const DWORD side =
          side_at(frame, window, s->dock_sides & platform::frame_dock_sides(frame), p);
      if (side != 0 && side != platform::bar_dock_side(window))
        platform::dock_control_bar(frame, window, side, nullptr);
      return 0;
    }
    case TB_SETBITMAPSIZE:
    case TB_SETBUTTONSIZE: {
      SIZE& size = message == TB_SETBITMAPSIZE ? s->bitmap : s->button;
      size = SIZE{LOWORD(static_cast<DWORD_PTR>(lparam)), HIWORD(static_cast<DWORD_PTR>(lparam))};
      // A width of 0 would stall toolbar_images, which steps through the bitmap by the image
      // width.
      if (size.cx == 0) size.cx = 1;
      if (size.cy == 0) size.cy = 1;
      return TRUE;
    }
    case TB_GETBUTTONSIZE:
      return MAKELONG(static_cast<WORD>(s->button.cx), static_cast<WORD>(s->button.cy));
    case TB_ADDBITMAP: {
      const auto* add = reinterpret_cast<const TBADDBITMAP*>(lparam);
      int width = 0, height = 0;
      if (add == nullptr || add->nID > 0xFFFF ||
          !bitmap_size(add->hInst, static_cast<UINT>(add->nID), &width, &height))
        return -1;
      // Set only once the size could be read, so a failed call keeps the earlier bitmap. One
      // bitmap is held and a later one replaces it, which is why the index of its first image is
      // 0.
      s->bitmap_instance = add->hInst;
      s->bitmap_id = static_cast<UINT>(add->nID);
      s->bitmap_width = width;
      s->bitmap_height = height;
      return 0;
    }
    case TB_ADDBUTTONSW:
    case TB_INSERTBUTTONW: {
      const auto* t = reinterpret_cast<const TBBUTTON*>(lparam);
      const std::size_t count = message == TB_ADDBUTTONSW ? wparam : 1;
      // The subtraction cannot wrap, as this is the one place that adds buttons and it keeps the
      // count within kMaxButtons. With 1000 held, 24 more fit and 25 are refused as a whole.
      if (t == nullptr || count > kMaxButtons - s->buttons.size()) return FALSE;
      std::size_t at = s->buttons.size();
      if (message == TB_INSERTBUTTONW && static_cast<INT_PTR>(wparam) >= 0 && wparam < at)
        at = wparam;
      for (std::size_t i = 0; i < count; ++i)
        s->buttons.insert(s->buttons.begin() + static_cast<std::ptrdiff_t>(at + i), from(t[i]));
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    }
    case TB_DELETEBUTTON:
      if (wparam >= s->buttons.size()) return FALSE;
      s->buttons.erase(s->buttons.begin() + static_cast<std::ptrdiff_t>(wparam));
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    case TB_BUTTONCOUNT:
      return static_cast<LRESULT>(s->buttons.size());
    case TB_GETBUTTON: {
      auto* t = reinterpret_cast<TBBUTTON*>(lparam);
      if (t == nullptr || wparam >= s->buttons.size()) return FALSE;
      const Button& b = s->buttons[wparam];
      *t = TBBUTTON{b.image, b.id, b.state, b.style, {}, b.data, b.string};
      return TRUE;
    }
    case TB_COMMANDTOINDEX:
      return index_of(*s, static_cast<int>(wparam));
    case TB_ENABLEBUTTON:
      return set_state_bit(s, static_cast<int>(wparam), TBSTATE_ENABLED, LOWORD(lparam) != 0);
    case TB_CHECKBUTTON:
      return set_state_bit(s, static_cast<int>(wparam), TBSTATE_CHECKED, LOWORD(lparam) != 0);
    case TB_PRESSBUTTON:
      return set_state_bit(s, static_cast<int>(wparam), TBSTATE_PRESSED, LOWORD(lparam) != 0);
    case TB_HIDEBUTTON:
      return set_state_bit(s, static_cast<int>(wparam), TBSTATE_HIDDEN, LOWORD(lparam) != 0);
    case TB_ISBUTTONENABLED:
    case TB_ISBUTTONCHECKED:
    case TB_ISBUTTONHIDDEN: {
      const int i = index_of(*s, static_cast<int>(wparam));
      if (i < 0) return 0;
      const BYTE bit = message == TB_ISBUTTONENABLED   ? TBSTATE_ENABLED
                       : message == TB_ISBUTTONCHECKED ? TBSTATE_CHECKED
                                                       : TBSTATE_HIDDEN;
      return (s->buttons[static_cast<std::size_t>(i)].state & bit) != 0;
    }
    case TB_SETSTATE: {
      const int i = index_of(*s, static_cast<int>(wparam));
      if (i < 0) return FALSE;
      s->buttons[static_cast<std::size_t>(i)].state = static_cast<BYTE>(LOWORD(lparam));
      return TRUE;
    }
    case TB_GETSTATE: {
      const int i = index_of(*s, static_cast<int>(wparam));
      return i < 0 ? -1 : s->buttons[static_cast<std::size_t>(i)].state;
    }
    case TB_GETITEMRECT: {
      auto* rc = reinterpret_cast<RECT*>(lparam);
      if (rc == nullptr || wparam >= s->buttons.size()) return FALSE;
      *rc = slot(*s, wparam);
      return TRUE;
    }
    case TB_SETBUTTONINFOW:
    case TB_GETBUTTONINFOW: {
      auto* info = reinterpret_cast<TBBUTTONINFOW*>(lparam);
      // A failed query answers -1 because 0 is a valid index; a failed change answers FALSE.
      if (info == nullptr || info->cbSize != sizeof(TBBUTTONINFOW))
        return message == TB_SETBUTTONINFOW ? FALSE : -1;
      const int i = (info->dwMask & TBIF_BYINDEX) != 0
                        ? (wparam < s->buttons.size() ? static_cast<int>(wparam) : -1)
                        : index_of(*s, static_cast<int>(wparam));
      if (i < 0) return message == TB_SETBUTTONINFOW ? FALSE : -1;
      Button& b = s->buttons[static_cast<std::size_t>(i)];
      const DWORD m = info->dwMask;
      if (message == TB_GETBUTTONINFOW) {
        if ((m & TBIF_COMMAND) != 0) info->idCommand = b.id;
        if ((m & TBIF_IMAGE) != 0) info->iImage = b.image;
        if ((m & TBIF_STATE) != 0) info->fsState = b.state;
        if ((m & TBIF_STYLE) != 0) info->fsStyle = b.style;
        // Reports the width in use, not the stored one: 24 for a default button never sized, 0 for
        // a hidden one.
        if ((m & TBIF_SIZE) != 0) info->cx = static_cast<WORD>(slot_width(*s, b));
        if ((m & TBIF_LPARAM) != 0) info->lParam = b.data;
        return i;
      }
      // Giving a separator an id makes it the slot of the control with that id.
      if ((m & TBIF_COMMAND) != 0) b.id = info->idCommand;
      if ((m & TBIF_IMAGE) != 0) b.image = info->iImage;
      if ((m & TBIF_STATE) != 0) b.state = info->fsState;
      if ((m & TBIF_STYLE) != 0) b.style = info->fsStyle;
      // A width of 0 returns the slot to its default width.
      if ((m & TBIF_SIZE) != 0) b.width = info->cx;
      if ((m & TBIF_LPARAM) != 0) b.data = info->lParam;
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    }
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

void register_toolbar() {
  register_system_class({TOOLBARCLASSNAMEW, toolbar_proc, nullptr, 0, false});
}

}  // namespace platform::detail

namespace platform {

std::u16string toolbar_tip(HWND toolbar, int id) {
  if ((detail::style_of(toolbar) & TBSTYLE_TOOLTIPS) == 0 || id <= 0 || id > 0xFFFF) return {};
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(toolbar, GWLP_HINSTANCE));
  WCHAR text[512];
  const int n = LoadStringW(instance, static_cast<UINT>(id), text, 512);
  if (n <= 0) return {};
  const std::u16string all(text, static_cast<std::size_t>(n));
  // The command's string can hold a longer prompt, a line break and the tip: "Save the file", a
  // break and "Save" give the tip "Save". Without a break the whole text is the tip.
  const std::size_t line = all.find(u'\n');
  return line == std::u16string::npos ? all : all.substr(line + 1);
}

std::vector<ShownToolButton> toolbar_buttons(HWND toolbar) {
  std::vector<ShownToolButton> out;
  auto* s = detail::control_state<detail::ToolbarState>(toolbar);
  if (s == nullptr) return out;
  for (std::size_t i = 0; i < s->buttons.size(); ++i) {
    const detail::Button& b = s->buttons[i];
    ShownToolButton shown;
    shown.id = b.id;
    // For a separator this is the width in use, which may come from TBIF_SIZE instead of its
    // image.
    shown.image = (b.style & TBSTYLE_SEP) != 0 ? detail::slot_width(*s, b) : b.image;
    shown.separator = (b.style & TBSTYLE_SEP) != 0;
    shown.enabled = (b.state & TBSTATE_ENABLED) != 0;
    shown.checked = (b.state & TBSTATE_CHECKED) != 0;
    shown.hidden = (b.state & TBSTATE_HIDDEN) != 0;
    shown.rect = detail::slot(*s, i);
    out.push_back(std::move(shown));
  }
  for (ShownToolButton& b : out)
    if (!b.separator) b.tip = toolbar_tip(toolbar, b.id);
  return out;
}

bool toolbar_images(HWND toolbar, HINSTANCE* instance, UINT* bitmap, std::vector<RECT>* images) {
  auto* s = detail::control_state<detail::ToolbarState>(toolbar);
  if (s == nullptr || s->bitmap_id == 0) return false;
  if (instance != nullptr) *instance = s->bitmap_instance;
  if (bitmap != nullptr) *bitmap = s->bitmap_id;
  if (images != nullptr) {
    images->clear();
    // Only whole images count: a bitmap 50 wide with images 16 wide gives three, at 0, 16 and 32.
    for (int x = 0; x + s->bitmap.cx <= s->bitmap_width; x += s->bitmap.cx)
      images->push_back(RECT{x, 0, x + s->bitmap.cx, s->bitmap.cy});
  }
  return true;
}

RECT toolbar_gripper(HWND toolbar) {
  auto* s = detail::control_state<detail::ToolbarState>(toolbar);
  RECT client{};
  if (s == nullptr || !GetClientRect(toolbar, &client)) return RECT{};
  return detail::gripper_rect(*s, client);
}

bool enable_bar_docking(HWND bar, DWORD sides) {
  auto* s = detail::control_state<detail::ToolbarState>(bar);
  if (s == nullptr) return false;
  // Only the side bits are kept. Going to or from 0 adds or removes the gripper and so shifts the
  // slots; the bar itself is not moved here.
  s->dock_sides = sides & CBRS_ALIGN_ANY;
  InvalidateRect(bar, nullptr, TRUE);
  return true;
}

DWORD bar_dock_sides(HWND bar) {
  auto* s = detail::control_state<detail::ToolbarState>(bar);
  return s == nullptr ? 0 : s->dock_sides;
}

DWORD bar_dock_side(HWND bar) {
  if (detail::control_state<detail::ToolbarState>(bar) == nullptr) return 0;
  const DWORD style = detail::style_of(bar);
  // The CCS_BOTTOM bits mean the far side in both directions: with CCS_VERT the right, without it
  // the bottom.
  const bool second = (style & CCS_BOTTOM) == CCS_BOTTOM;
  if ((style & CCS_VERT) != 0) return second ? CBRS_ALIGN_RIGHT : CBRS_ALIGN_LEFT;
  return second ? CBRS_ALIGN_BOTTOM : CBRS_ALIGN_TOP;
}

// Works in three steps: check, change the style and shift the controls in the slots, then let the
// frame lay out. The checks come before any change, so a refused call leaves the bar as it was,
// with the reason in why unless that is null.
bool dock_control_bar(HWND frame, HWND bar, DWORD side, std::string* why) {
  const auto refuse = [why](const char* reason) {
    if (why != nullptr) *why = reason;
    return false;
  };
  auto* s = detail::control_state<detail::ToolbarState>(bar);
  if (s == nullptr || detail::parent_of(bar) != frame) return refuse("not a toolbar of the frame");
  const DWORD both = s->dock_sides & frame_dock_sides(frame);
  if (side == 0)
    for (DWORD first : {CBRS_ALIGN_TOP, CBRS_ALIGN_LEFT, CBRS_ALIGN_BOTTOM, CBRS_ALIGN_RIGHT})
      if ((both & first) != 0) {
        side = first;
        break;
      }
  // Compared one by one so that a combination such as top and left is refused, as is a 0 for which
  // no side was found.
  if (side != CBRS_ALIGN_TOP && side != CBRS_ALIGN_LEFT && side != CBRS_ALIGN_BOTTOM &&
      side != CBRS_ALIGN_RIGHT)
    return refuse(side == 0 ? "no side both the bar and the frame accept" : "not one side");
  if ((s->dock_sides & side) == 0) return refuse("the bar does not dock at that side");
  if ((frame_dock_sides(frame) & side) == 0) return refuse("the frame takes no bar at that side");
  // The controls in the bar's slots keep their places in their slots.
  std::vector<RECT> before(s->buttons.size());
  // Taken while vertical still has its old value, which slot reads.
  for (std::size_t i = 0; i < before.size(); ++i) before[i] = detail::slot(*s, i);
  // Both masks must be cleared first: CCS_LEFT added to leftover CCS_BOTTOM bits would read as the
  // right side.
  DWORD style = detail::style_of(bar) & ~static_cast<DWORD>(CCS_BOTTOM | CCS_VERT);
  switch (side) {
    case CBRS_ALIGN_TOP:
      style |= CCS_TOP;
      break;
    case CBRS_ALIGN_BOTTOM:
      style |= CCS_BOTTOM;
      break;
    case CBRS_ALIGN_LEFT:
      style |= CCS_LEFT;
      break;
    default:
      style |= CCS_RIGHT;
      break;
  }
  SetWindowLongPtrW(bar, GWL_STYLE, static_cast<LONG_PTR>(style));
  s->vertical = (style & CCS_VERT) != 0;
  RECT own{};
  GetWindowRect(bar, &own);
  for (HWND child : detail::children_of(bar)) {
    const int id = detail::id_of(child);
    for (std::size_t i = 0; i < s->buttons.size(); ++i) {
      if (!detail::holds_control(s->buttons[i]) || s->buttons[i].id != id) continue;
      const RECT after = detail::slot(*s, i);
      RECT r{};
      GetWindowRect(child, &r);
      // Shifts the control by the move of its slot and keeps its offset inside it. A control at
      // (40, 7) in a row slot at (40, 2) goes to (2, 43) when the column slot is at (2, 38).
      SetWindowPos(child, nullptr, r.left - own.left + after.left - before[i].left,
                   r.top - own.top + after.top - before[i].top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    }
  }
  // The frame lays itself out again, as it does when its size changes.
  RECT client{};
  GetClientRect(frame, &client);
  // So far the bar has a new style but its old place and size; those are left to the frame's
  // layout.
  SendMessageW(frame, WM_SIZE, IsZoomed(frame) ? SIZE_MAXIMIZED : SIZE_RESTORED,
               MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
  InvalidateRect(bar, nullptr, TRUE);
  InvalidateRect(frame, nullptr, TRUE);
  return true;
}

// Hands out the frame's client area bar by bar and returns what is left for the content. In an 800
// by 600 area a status bar leaves the bottom at 580, a docked top bar of default buttons takes 26
// rows, and a left one made after it is 28 wide and 554 high, leaving {28, 26, 800, 580}.
RECT reposition_bars(HWND frame) {
  RECT rest{};
  if (!GetClientRect(frame, &rest)) return rest;
  const LPARAM size = MAKELPARAM(static_cast<WORD>(rest.right), static_cast<WORD>(rest.bottom));
  const auto height = [](HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r.bottom - r.top;
  };
  // Status bars span the bottom; docked bars share what is left, in the
  // order they were made; other toolbars place themselves (top or bottom).
  for (HWND child : detail::children_of(frame))
    if (IsWindowVisible(child) && equal_no_case(window_class(child), STATUSCLASSNAMEW)) {
      // The message makes the status bar place itself, so its height is measured only afterwards.
      SendMessageW(child, WM_SIZE, SIZE_RESTORED, size);
      rest.bottom -= height(child);
    }
  for (HWND child : detail::children_of(frame)) {
    if (!IsWindowVisible(child)) continue;
    auto* s = detail::control_state<detail::ToolbarState>(child);
    if (s == nullptr) continue;
    if (s->dock_sides == 0) {
      SendMessageW(child, WM_SIZE, SIZE_RESTORED, size);
      const bool bottom = (detail::style_of(child) & CCS_BOTTOM) == CCS_BOTTOM;
      (bottom ? rest.bottom : rest.top) += bottom ? -height(child) : height(child);
      continue;
    }
    const int t = detail::thickness(*s);
    // In a small frame the bars can use up more than there is; a negative length is passed on as
    // 0.
    const int across_w = std::max<LONG>(rest.right - rest.left, 0);
    const int across_h = std::max<LONG>(rest.bottom - rest.top, 0);
    switch (bar_dock_side(child)) {
      case CBRS_ALIGN_TOP:
        SetWindowPos(child, nullptr, rest.left, rest.top, across_w, t,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        rest.top += t;
        break;
      case CBRS_ALIGN_BOTTOM:
        SetWindowPos(child, nullptr, rest.left, rest.bottom - t, across_w, t,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        rest.bottom -= t;
        break;
      case CBRS_ALIGN_LEFT:
        SetWindowPos(child, nullptr, rest.left, rest.top, t, across_h,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        rest.left += t;
        break;
      default:
        SetWindowPos(child, nullptr, rest.right - t, rest.top, t, across_h,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        rest.right -= t;
        break;
    }
  }
  // Keeps the returned rectangle from turning inside out when the bars need more than the client
  // area.
  rest.right = std::max(rest.right, rest.left);
  rest.bottom = std::max(rest.bottom, rest.top);
  return rest;
}

bool user_click_toolbar_button(HWND toolbar, int id, std::string* why) {
  const auto refuse = [why, id](const char* reason) {
    if (why != nullptr) *why = "toolbar button " + std::to_string(id) + " " + reason;
    return false;
  };
  auto* s = detail::control_state<detail::ToolbarState>(toolbar);
  if (s == nullptr) return refuse("has no toolbar");
  if (!IsWindowVisible(toolbar) || !IsWindowEnabled(toolbar)) return refuse("is not shown");
  const int i = detail::index_of(*s, id);
  if (i < 0) return refuse("is missing");
  detail::Button& b = s->buttons[static_cast<std::size_t>(i)];
  if ((b.style & TBSTYLE_SEP) != 0) return refuse("is a separator");
  if ((b.state & TBSTATE_HIDDEN) != 0) return refuse("is hidden");
  if ((b.state & TBSTATE_ENABLED) == 0) return refuse("is disabled");
  // Toggled before the command goes out, so the handler reads the new state.
  if ((b.style & TBSTYLE_CHECK) != 0) b.state ^= TBSTATE_CHECKED;
  // The handler may add or remove buttons, which can leave b dangling, so b is not used past this
  // point.
  SendMessageW(detail::parent_of(toolbar), WM_COMMAND,
               MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(toolbar));
  return true;
}

bool user_hover_toolbar_button(HWND toolbar, int id, std::string* why) {
  auto* s = detail::control_state<detail::ToolbarState>(toolbar);
  if (s == nullptr) {
    if (why != nullptr) *why = "no toolbar";
    return false;
  }
  // An id of 0 means the pointer left the buttons and needs no lookup.
  if (id != 0) {
    const int i = detail::index_of(*s, id);
    if (i < 0 || (s->buttons[static_cast<std::size_t>(i)].style & TBSTYLE_SEP) != 0) {
      if (why != nullptr) *why = "toolbar button " + std::to_string(id) + " is missing";
      return false;
    }
  }
  if (id == s->hot) return true;
  NMTBHOTITEM hot{};
  hot.hdr.hwndFrom = toolbar;
  hot.hdr.idFrom = static_cast<UINT_PTR>(detail::id_of(toolbar));
  hot.hdr.code = TBN_HOTITEMCHANGE;
  hot.idOld = s->hot;
  hot.idNew = id;
  // Going from no button to 5 adds HICF_ENTERING, from 5 to 7 neither extra flag, from 5 to none
  // HICF_LEAVING. Both at once cannot happen, as equal ids returned above.
  hot.dwFlags = HICF_MOUSE | (s->hot == 0 ? HICF_ENTERING : 0) | (id == 0 ? HICF_LEAVING : 0);
  // Stored before sending, so a hover made from inside the handler compares with the new button.
  s->hot = id;
  SendMessageW(detail::parent_of(toolbar), WM_NOTIFY, hot.hdr.idFrom,
               reinterpret_cast<LPARAM>(&hot));
  return true;
}

}  // namespace platform
