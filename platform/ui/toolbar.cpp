// The toolbar control (bars.h).
#include <memory>

#include "platform/modules/resource_file.h"
#include "platform/ui/bars.h"
#include "platform/ui/window_table.h"

namespace platform::detail {
namespace {

constexpr int kPad = 2;             // above and below the buttons
constexpr int kSeparatorWidth = 8;  // a separator given no width
constexpr std::size_t kMaxButtons = 1024;

struct Button {
  int image = 0;  // a separator: its width (0: the default)
  int id = 0;
  BYTE state = 0;
  BYTE style = 0;
  DWORD_PTR data = 0;
  INT_PTR string = 0;
  int width = 0;  // set by TBIF_SIZE; 0: the button size
};

struct ToolbarState : ControlState {
  std::vector<Button> buttons;
  SIZE button{24, 22};
  SIZE bitmap{16, 15};
  HINSTANCE bitmap_instance = nullptr;
  UINT bitmap_id = 0;
  int bitmap_width = 0;
  int bitmap_height = 0;
};

int slot_width(const ToolbarState& s, const Button& b) {
  if ((b.state & TBSTATE_HIDDEN) != 0) return 0;
  if (b.width > 0) return b.width;
  if ((b.style & TBSTYLE_SEP) != 0) return b.image > 0 ? b.image : kSeparatorWidth;
  return s.button.cx;
}

RECT slot(const ToolbarState& s, std::size_t index) {
  int x = 0;
  for (std::size_t i = 0; i < index; ++i) x += slot_width(s, s.buttons[i]);
  return RECT{x, kPad, x + slot_width(s, s.buttons[index]), kPad + s.button.cy};
}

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
  if (!platform::module_resource(instance, kResTypeBitmap, id, &d, &n) || n < 12) return false;
  const auto u32 = [d](std::size_t at) {
    return static_cast<std::uint32_t>(d[at]) | static_cast<std::uint32_t>(d[at + 1]) << 8 |
           static_cast<std::uint32_t>(d[at + 2]) << 16 |
           static_cast<std::uint32_t>(d[at + 3]) << 24;
  };
  const std::uint32_t header = u32(0);
  if (header == 12) {
    *width = d[4] | d[5] << 8;
    *height = d[6] | d[7] << 8;
  } else if (header >= 40 && n >= 16) {
    *width = static_cast<std::int32_t>(u32(4));
    const auto h = static_cast<std::int32_t>(u32(8));
    *height = h < 0 ? (h == INT32_MIN ? 0 : -h) : h;
  } else {
    return false;
  }
  return *width > 0 && *height > 0;
}

// Places the toolbar at the top of its parent, parent-wide.
void place(HWND toolbar, const ToolbarState& s) {
  const DWORD style = style_of(toolbar);
  if ((style & CCS_NORESIZE) != 0 || (style & CCS_NOPARENTALIGN) != 0) return;
  RECT parent;
  if (!GetClientRect(parent_of(toolbar), &parent)) return;
  const int height = s.button.cy + 2 * kPad;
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

LRESULT toolbar_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    set_control_state(window, std::make_unique<ToolbarState>());
    return DefWindowProcW(window, message, wparam, lparam);
  }
  ToolbarState* s = control_state<ToolbarState>(window);
  if (s == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
      return SendMessageW(parent_of(window), message, wparam, lparam);
    case WM_SIZE:
    case TB_AUTOSIZE:
      place(window, *s);
      return 0;
    case TB_BUTTONSTRUCTSIZE:
      return 0;
    case TB_SETBITMAPSIZE:
    case TB_SETBUTTONSIZE: {
      SIZE& size = message == TB_SETBITMAPSIZE ? s->bitmap : s->button;
      size = SIZE{LOWORD(static_cast<DWORD_PTR>(lparam)), HIWORD(static_cast<DWORD_PTR>(lparam))};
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
        if ((m & TBIF_SIZE) != 0) info->cx = static_cast<WORD>(slot_width(*s, b));
        if ((m & TBIF_LPARAM) != 0) info->lParam = b.data;
        return i;
      }
      if ((m & TBIF_COMMAND) != 0) b.id = info->idCommand;
      if ((m & TBIF_IMAGE) != 0) b.image = info->iImage;
      if ((m & TBIF_STATE) != 0) b.state = info->fsState;
      if ((m & TBIF_STYLE) != 0) b.style = info->fsStyle;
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
    for (int x = 0; x + s->bitmap.cx <= s->bitmap_width; x += s->bitmap.cx)
      images->push_back(RECT{x, 0, x + s->bitmap.cx, s->bitmap.cy});
  }
  return true;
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
  if ((b.style & TBSTYLE_CHECK) != 0) b.state ^= TBSTATE_CHECKED;
  SendMessageW(detail::parent_of(toolbar), WM_COMMAND,
               MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(toolbar));
  return true;
}

}  // namespace platform
