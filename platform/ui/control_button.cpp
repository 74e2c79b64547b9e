// Buttons (push, default push, check boxes, radio buttons, group boxes,
// owner-drawn) and statics (text, icon, bitmap).
#include <atomic>
#include <memory>

#include "platform/ui/controls.h"
#include "platform/ui/window_table.h"

namespace platform::detail {
namespace {

// Both window procedures attach a state object at WM_CREATE and look it up again for the messages
// that need it. A click on a button, from BM_CLICK, a mouse-up, the space key or user_click, ends
// in click(), which settles the check state first and notifies the parent last, so the parent's
// handler reads the new state. The button kind is read from the window style on each use, so a
// style change alters behaviour at once. Statics swap icon and image handles on request and paint
// icons through one painter shared by the whole process.
struct ButtonState : ControlState {
  WPARAM check = BST_UNCHECKED;
  // Only BM_SETSTATE changes this; mouse messages do not. It shows up as bit 4 in BM_GETSTATE and
  // as ODS_SELECTED for owner-drawn buttons.
  bool pushed = false;
};

// The procedure never destroys these handles. Setting a new one returns the previous handle to the
// sender, who has to decide what becomes of it.
struct StaticState : ControlState {
  HICON icon = nullptr;
  HANDLE image = nullptr;
};

// The function-local static is built on first use, so it does not depend on the order of static
// initialisation. It is atomic because the painter may be set on one thread while another paints;
// null means no painter.
std::atomic<platform::StaticIconPainter>& static_icon_painter() {
  static std::atomic<platform::StaticIconPainter> painter{nullptr};
  return painter;
}

// The kinds are numbers, not flags, so compare them with ==. BS_DEFPUSHBUTTON is 1 and
// BS_AUTOCHECKBOX is 3, which a bit test would confuse.
DWORD kind_of(HWND button) { return style_of(button) & BS_TYPEMASK; }

bool is_radio(DWORD kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }

// The attached state serves as the type test, so a window counts as a button only once WM_CREATE
// has run.
bool is_button(HWND window) { return control_state<ButtonState>(window) != nullptr; }

// The controls of the group that holds `control`: from the nearest WS_GROUP
// control at or before it up to the next WS_GROUP control.
std::vector<HWND> group_of(HWND control) {
  const std::vector<HWND> all = children_of(parent_of(control));
  std::size_t at = 0;
  while (at < all.size() && all[at] != control) ++at;
  // A control missing from its parent's children forms a group of its own, so callers always get
  // at least that control.
  if (at == all.size()) return {control};
  // The walk back stops at a WS_GROUP control or at the first child. With children A (group), B,
  // C, D (group), E, asking for C starts at 2, goes back to 0, stops ahead at D and returns A, B,
  // C.
  std::size_t first = at;
  while (first > 0 && (style_of(all[first]) & WS_GROUP) == 0) --first;
  // Starting one past the control keeps its own WS_GROUP flag from ending the group at once.
  std::size_t last = at + 1;
  while (last < all.size() && (style_of(all[last]) & WS_GROUP) == 0) ++last;
  return {all.begin() + static_cast<std::ptrdiff_t>(first),
          all.begin() + static_cast<std::ptrdiff_t>(last)};
}

// Repaints only on a real change and sends the parent nothing. Notifying is left to click(), so
// BM_SETCHECK from a program stays silent.
void set_check(HWND button, WPARAM check) {
  if (ButtonState* s = control_state<ButtonState>(button)) {
    if (s->check != check) {
      s->check = check;
      InvalidateRect(button, nullptr, FALSE);
    }
  }
}

// What a click does to the button's state before BN_CLICKED.
void click(HWND button) {
  ButtonState* s = control_state<ButtonState>(button);
  // A disabled button ignores BM_CLICK and the space key as well as the mouse.
  if (s == nullptr || !enabled(button)) return;
  const DWORD kind = kind_of(button);
  if (kind == BS_GROUPBOX) return;
  if (kind == BS_AUTOCHECKBOX) {
    set_check(button, s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
  } else if (kind == BS_AUTO3STATE) {
    // Cycles unchecked (0), checked (1), indeterminate (2) and back to 0.
    set_check(button, (s->check + 1) % 3);
  } else if (kind == BS_AUTORADIOBUTTON) {
    // Only automatic radio buttons of the same group are cleared. The clicked one is skipped, so
    // clicking a button that is already checked changes and repaints nothing.
    for (HWND other : group_of(button))
      if (other != button && is_button(other) && kind_of(other) == BS_AUTORADIOBUTTON)
        set_check(other, BST_UNCHECKED);
    set_check(button, BST_CHECKED);
  }
  // Kinds without an automatic state, such as BS_CHECKBOX, come straight here and leave the check
  // to the parent. The notice goes last because its handler may destroy the button; the state is
  // not touched afterwards.
  notify_parent(button, BN_CLICKED);
}

LRESULT button_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      set_control_state(window, std::make_unique<ButtonState>());
      return 0;
    case BM_GETCHECK: {
      ButtonState* s = control_state<ButtonState>(window);
      const DWORD kind = kind_of(window);
      // These kinds report unchecked whatever is stored, for example after BM_SETSTYLE turned a
      // checked box into a push button.
      if (s == nullptr || kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON || kind == BS_GROUPBOX)
        return BST_UNCHECKED;
      return static_cast<LRESULT>(s->check);
    }
    case BM_SETCHECK: {
      const DWORD kind = kind_of(window);
      if (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON || kind == BS_GROUPBOX) return 0;
      const bool three = kind == BS_3STATE || kind == BS_AUTO3STATE;
      // A two-state button cannot show indeterminate, so 2 is stored as BST_CHECKED there, while a
      // three-state button keeps it.
      set_check(window, wparam == BST_INDETERMINATE && !three ? BST_CHECKED : wparam & 3);
      return 0;
    }
    case BM_GETSTATE: {
      ButtonState* s = control_state<ButtonState>(window);
      if (s == nullptr) return 0;
      // Packs three facts into one number: a checked, pushed and focused button gives 1 | 4 | 8 =
      // 13.
      return static_cast<LRESULT>(s->check | (s->pushed ? 4 : 0) |
                                  (GetFocus() == window ? BST_FOCUS : 0));
    }
    case BM_SETSTATE:
      if (ButtonState* s = control_state<ButtonState>(window)) s->pushed = wparam != 0;
      return 0;
    case BM_SETSTYLE: {
      const DWORD style = style_of(window);
      // Only the low word holds button styles; the high word, with WS_VISIBLE, WS_GROUP and the
      // like, must survive.
      SetWindowLongPtrW(window, GWL_STYLE,
                        static_cast<LONG>((style & ~0xFFFFu) | (wparam & 0xFFFF)));
      if (lparam != 0) InvalidateRect(window, nullptr, TRUE);
      return 0;
    }
    case BM_CLICK:
    case WM_LBUTTONUP:
      // The release alone makes the click; no earlier button-down is required.
      click(window);
      return 0;
    case WM_KEYDOWN:
      if (wparam == VK_SPACE) click(window);
      return 0;
    case WM_GETDLGCODE: {
      const DWORD kind = kind_of(window);
      if (kind == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (kind == BS_PUSHBUTTON || kind == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (is_radio(kind)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (kind == BS_GROUPBOX) return DLGC_STATIC;
      return DLGC_BUTTON;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if ((style_of(window) & BS_NOTIFY) != 0)
        notify_parent(window, message == WM_SETFOCUS ? BN_SETFOCUS : BN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
    case WM_SETTEXT: {
      // The default handler runs first so that new text is stored before the repaint is requested.
      const LRESULT r = DefWindowProcW(window, message, wparam, lparam);
      InvalidateRect(window, nullptr, TRUE);
      return message == WM_SETTEXT ? r : 0;
    }
    case WM_PAINT: {
      if (kind_of(window) == BS_OWNERDRAW) {
        ButtonState* s = control_state<ButtonState>(window);
        DRAWITEMSTRUCT d{};
        d.CtlType = ODT_BUTTON;
        d.CtlID = static_cast<UINT>(id_of(window));
        d.itemAction = ODA_DRAWENTIRE;
        d.itemState = (s != nullptr && s->pushed ? ODS_SELECTED : 0) |
                      (enabled(window) ? 0 : ODS_DISABLED) | (GetFocus() == window ? ODS_FOCUS : 0);
        d.hwndItem = window;
        GetClientRect(window, &d.rcItem);
        // SendMessageW returns only after the parent has handled the message, so passing a pointer
        // to a local struct is sound.
        SendMessageW(parent_of(window), WM_DRAWITEM, static_cast<WPARAM>(d.CtlID),
                     reinterpret_cast<LPARAM>(&d));
      }
      // Every kind must be validated, drawn or not, or the system would keep sending WM_PAINT.
      ValidateRect(window, nullptr);
      return 0;
    }
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

LRESULT static_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      set_control_state(window, std::make_unique<StaticState>());
      return 0;
    case STM_SETICON: {
      StaticState* s = control_state<StaticState>(window);
      if (s == nullptr) return 0;
      HICON previous = s->icon;
      s->icon = reinterpret_cast<HICON>(wparam);
      InvalidateRect(window, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(previous);
    }
    case STM_GETICON: {
      StaticState* s = control_state<StaticState>(window);
      return s == nullptr ? 0 : reinterpret_cast<LRESULT>(s->icon);
    }
    case STM_SETIMAGE: {
      StaticState* s = control_state<StaticState>(window);
      if (s == nullptr) return 0;
      // Icons share the slot of STM_SETICON, so either message sees what the other set. All other
      // image types share the second slot.
      HANDLE* slot = wparam == IMAGE_ICON ? reinterpret_cast<HANDLE*>(&s->icon) : &s->image;
      HANDLE previous = *slot;
      *slot = reinterpret_cast<HANDLE>(lparam);
      InvalidateRect(window, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(previous);
    }
    case STM_GETIMAGE: {
      StaticState* s = control_state<StaticState>(window);
      if (s == nullptr) return 0;
      return reinterpret_cast<LRESULT>(wparam == IMAGE_ICON ? static_cast<HANDLE>(s->icon)
                                                            : s->image);
    }
    case WM_PAINT: {
      StaticState* s = control_state<StaticState>(window);
      platform::StaticIconPainter painter = static_icon_painter().load();
      // Without an icon or a painter the default handler does the painting; that includes a static
      // holding only an image.
      if (s == nullptr || s->icon == nullptr || painter == nullptr)
        return DefWindowProcW(window, message, wparam, lparam);
      painter(window, s->icon);
      ValidateRect(window, nullptr);
      return 0;
    }
    case WM_LBUTTONUP:
      if ((style_of(window) & SS_NOTIFY) != 0) notify_parent(window, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if ((style_of(window) & SS_NOTIFY) != 0) notify_parent(window, STN_DBLCLK);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_SETTEXT: {
      const LRESULT r = DefWindowProcW(window, message, wparam, lparam);
      InvalidateRect(window, nullptr, TRUE);
      return r;
    }
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

// Acts as a user would and so refuses hidden or disabled controls and group boxes. True means that
// the mouse messages were sent, not that the parent reacted to them.
bool user_click(HWND control) {
  if (!IsWindowVisible(control) || !enabled(control)) return false;
  if (is_button(control)) {
    if (kind_of(control) == BS_GROUPBOX) return false;
    // Focus moves before the click, so a button with BS_NOTIFY reports the focus change ahead of
    // BN_CLICKED.
    SetFocus(control);
    SendMessageW(control, WM_LBUTTONDOWN, 0, 0);
    SendMessageW(control, WM_LBUTTONUP, 0, 0);
    return true;
  }
  if (control_state<StaticState>(control) != nullptr) {
    SendMessageW(control, WM_LBUTTONDOWN, 0, 0);
    SendMessageW(control, WM_LBUTTONUP, 0, 0);
    return true;
  }
  return false;
}

void register_button_and_static() {
  register_system_class({WC_BUTTONW, button_proc, nullptr, 0, false});
  register_system_class({WC_STATICW, static_proc, nullptr, 0, false});
}

}  // namespace platform::detail

namespace platform {

// Takes effect at the next WM_PAINT of each static; nothing is repainted here. Passing null
// returns icon statics to default painting.
void set_static_icon_painter(StaticIconPainter painter) {
  detail::static_icon_painter().store(painter);
}

}  // namespace platform
