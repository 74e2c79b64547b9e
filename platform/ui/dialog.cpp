/*
 * Builds dialogs from templates, runs them modally or leaves them modeless, and supplies the
 * keyboard, focus and item calls that work on them. Per-dialog state lives in the DialogWords
 * attached to the window: `create_dialog` fills it, `dialog_proc` uses it to route messages to the
 * program's procedure, and `EndDialog` records the result there. `run_modal_dialog` reads that
 * result before it destroys the window. Program code can run during almost any message and may
 * destroy the dialog, so the words are looked up again after such calls rather than kept.
 */
#include "platform/ui/dialog.h"

#include <string>

#include "platform/modules/resource_file.h"
#include "platform/text/wide_string.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/controls.h"
#include "platform/ui/display.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/user_agent.h"
#include "platform/ui/window_table.h"

namespace {

using platform::detail::DialogWords;

// Pixels per 4 horizontal and per 8 vertical dialog units: the model's own,
// or on a display those of its dialog font, taken once so that every dialog
// of the process is laid out alike.
constexpr int kModelBaseX = 6;
constexpr int kModelBaseY = 13;

// The static is filled on first use, so a display backend installed later no longer changes the
// layout. Both sizes must be positive, or the model's pair is used as a whole.
SIZE base_units() {
  static const SIZE base = [] {
    const platform::DisplayBackend* display = platform::display_backend();
    const SIZE shown = display != nullptr ? display->dialog_base_units() : SIZE{0, 0};
    return shown.cx > 0 && shown.cy > 0 ? shown : SIZE{kModelBaseX, kModelBaseY};
  }();
  return base;
}
// With the model's units, a width of 80 becomes 80 * 6 / 4 = 120 pixels, and a height of 16
// becomes 16 * 13 / 8 = 26.
int to_x(int units) { return platform::detail::mul_div(units, base_units().cx, 4); }
int to_y(int units) { return platform::detail::mul_div(units, base_units().cy, 8); }

// The messages whose dialog-procedure answer is the message's result itself,
// not DWLP_MSGRESULT.
bool answers_directly(UINT message) {
  return message == WM_INITDIALOG || message == WM_VKEYTOITEM || message == WM_CHARTOITEM ||
         message == WM_COMPAREITEM ||
         (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC);
}

// The high word tells whether the low word really holds an id. A dialog without words answers 0,
// which falls back to IDOK.
int default_id(HWND dialog) {
  const LRESULT r = SendMessageW(dialog, DM_GETDEFID, 0, 0);
  return HIWORD(static_cast<DWORD_PTR>(r)) == DC_HASDEFID ? LOWORD(static_cast<DWORD_PTR>(r))
                                                          : IDOK;
}

// A control's own WS_VISIBLE and WS_DISABLED decide, as the dialog itself
// may still be hidden (during WM_INITDIALOG).
bool can_take_focus(HWND control) {
  return platform::detail::shown(control) && platform::detail::enabled(control);
}

bool tab_stop(HWND control) {
  return (platform::detail::style_of(control) & WS_TABSTOP) != 0 && can_take_focus(control);
}

// A child dialog made as a control (a property sheet's page) whose controls
// take their turns in its parent's tab order.
bool control_parent(HWND child) {
  return (platform::detail::style_of(child) & (WS_CHILD | DS_CONTROL)) == (WS_CHILD | DS_CONTROL) &&
         platform::detail::dialog_words(child) != nullptr;
}

// The controls of a dialog in tab order: its children in their order, the
// controls of a shown control parent in its place.
void tab_order(HWND dialog, std::vector<HWND>* out) {
  // A nested page is replaced by its own controls and never appears in the list itself. If the
  // page is hidden or disabled, everything in it is left out, however its controls are styled.
  for (HWND c : platform::detail::children_of(dialog)) {
    if (control_parent(c)) {
      if (can_take_focus(c)) tab_order(c, out);
    } else {
      out->push_back(c);
    }
  }
}

// The program's procedure sees each message first; a zero answer passes it on to DefDlgProcW.
// Before `create_dialog` has stored a procedure, messages go straight to the default handling.
LRESULT dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  DLGPROC proc = nullptr;
  if (DialogWords* words = platform::detail::dialog_words(dialog)) proc = words->proc;
  if (proc != nullptr) {
    const INT_PTR answer = proc(dialog, message, wparam, lparam);
    if (answer != 0) {
      if (answers_directly(message)) return answer;
      // Looked up afresh because the procedure may have destroyed the dialog, which would leave
      // the earlier pointer dangling.
      DialogWords* words = platform::detail::dialog_words(dialog);
      return words == nullptr ? 0 : words->msg_result;
    }
    // A false answer here means that the procedure has set the focus itself. It must reach
    // `create_dialog` as 0, so default handling is skipped.
    if (message == WM_INITDIALOG) return 0;
  }
  return DefDlgProcW(dialog, message, wparam, lparam);
}

// The dialog's default push button, found by its style.
int default_button_id(HWND dialog) {
  for (HWND c : platform::detail::children_of(dialog))
    if (platform::equal_no_case(platform::window_class(c), WC_BUTTONW) &&
        (platform::detail::style_of(c) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
      return platform::detail::id_of(c);
  // With no default push button the dialog still gets a default id, so Enter sends IDOK.
  return IDOK;
}

}  // namespace

namespace platform::detail {

void register_dialog_class() { register_system_class({WC_DIALOGW, dialog_proc, nullptr, 0, true}); }

}  // namespace platform::detail

LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    // Packs the id into the low word and the DC_HASDEFID mark into the high word, the form
    // `default_id` unpacks.
    case DM_GETDEFID: {
      DialogWords* words = platform::detail::dialog_words(dialog);
      return words == nullptr ? 0 : MAKELONG(static_cast<WORD>(words->default_id), DC_HASDEFID);
    }
    case DM_SETDEFID: {
      DialogWords* words = platform::detail::dialog_words(dialog);
      if (words == nullptr) return FALSE;
      const int old_id = words->default_id;
      // Stored whether or not a button has this id; Enter then sends the command with a null
      // control handle.
      words->default_id = static_cast<int>(wparam);
      for (HWND c : platform::detail::children_of(dialog)) {
        if (!platform::equal_no_case(platform::window_class(c), WC_BUTTONW)) continue;
        const DWORD kind = platform::detail::style_of(c) & BS_TYPEMASK;
        const int id = platform::detail::id_of(c);
        if (id == old_id && kind == BS_DEFPUSHBUTTON)
          SendMessageW(c, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        if (id == static_cast<int>(wparam) && kind == BS_PUSHBUTTON)
          SendMessageW(c, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      }
      return TRUE;
    }
    case WM_CLOSE:
      // Closing is turned into a Cancel command, so the program's procedure decides whether the
      // dialog ends. It is posted, not sent, and so arrives after the current message is done.
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
      return 0;
    case WM_SETFOCUS: {
      // The dialog hands the focus on to its first tab stop. Without one, the focus stays on the
      // dialog.
      HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
      if (first != nullptr) platform::focus_dialog_control(first);
      return 0;
    }
    default:
      return DefWindowProcW(dialog, message, wparam, lparam);
  }
}

// Every failure before the dialog runs answers -1, the same value a procedure could pass to
// `EndDialog`; the last error holds the reason.
INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  platform::DialogTemplate dialog;
  int id = 0;
  if (!platform::load_dialog_template(instance, name, &dialog, &id)) return -1;
  if (owner != nullptr && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  HWND window = platform::create_dialog(instance, dialog, owner, proc, param, id, true);
  if (window == nullptr) return -1;
  return platform::run_modal_dialog(window, owner);
}

// Does not wait: the dialog is left to the caller, and is shown only if its template has
// WS_VISIBLE.
HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  platform::DialogTemplate dialog;
  int id = 0;
  if (!platform::load_dialog_template(instance, name, &dialog, &id)) return nullptr;
  return platform::create_dialog(instance, dialog, owner, proc, param, id, false);
}

// Only marks the dialog as ended. A modal window lives on until `run_modal_dialog` has read the
// result and destroys it; a modeless one is hidden and remains the program's to destroy.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  DialogWords* words = platform::detail::dialog_words(dialog);
  if (words == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  words->ended = true;
  words->result = result;
  if (!words->modal) ShowWindow(dialog, SW_HIDE);
  return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) {
  if (!IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // Searches direct children only, and the first one wins when ids repeat. Controls inside a
  // nested page must be looked up through that page.
  for (HWND c : platform::detail::children_of(dialog))
    if (platform::detail::id_of(c) == id) return c;
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int GetDlgCtrlID(HWND control) {
  if (!IsWindow(control)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return platform::detail::id_of(control);
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam) {
  HWND control = GetDlgItem(dialog, id);
  return control == nullptr ? 0 : SendMessageW(control, message, wparam, lparam);
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  HWND control = GetDlgItem(dialog, id);
  return control == nullptr ? FALSE : SetWindowTextW(control, text);
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int capacity) {
  // Emptied first, so a missing control leaves the caller with an empty string instead of old
  // contents.
  if (buffer != nullptr && capacity > 0) buffer[0] = 0;
  HWND control = GetDlgItem(dialog, id);
  return control == nullptr ? 0 : static_cast<UINT>(GetWindowTextW(control, buffer, capacity));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed) {
  // The same bits read differently: 0xFFFFFFFF is written as "-1" when signed and as "4294967295"
  // when not.
  const std::string text =
      is_signed ? std::to_string(static_cast<int>(value)) : std::to_string(value);
  const std::u16string wide(text.begin(), text.end());
  return SetDlgItemTextW(dialog, id, wide.c_str());
}

// Accepts digits only, with spaces around them and, when signed, one leading minus. "12a" or an
// empty text answers 0 with `translated` FALSE; that flag is the only way to tell a failure from a
// real zero.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed) {
  if (translated != nullptr) *translated = FALSE;
  WCHAR buffer[64];
  if (GetDlgItemTextW(dialog, id, buffer, 64) == 0) return 0;
  std::u16string_view t(buffer);
  while (!t.empty() && t.front() == u' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == u' ') t.remove_suffix(1);
  bool negative = false;
  if (is_signed && !t.empty() && t.front() == u'-') {
    negative = true;
    t.remove_prefix(1);
  }
  // Catches a text of nothing but spaces, and a minus with no digits after it.
  if (t.empty()) return 0;
  unsigned long long v = 0;
  for (char16_t c : t) {
    if (c < u'0' || c > u'9') return 0;
    v = v * 10 + static_cast<unsigned>(c - u'0');
    // Checked after each digit, so `v` never exceeds 32 bits before the next multiplication and
    // the 64-bit value cannot overflow. The signed limit admits 2147483648 because that is the
    // magnitude of the smallest int.
    if (v > (is_signed ? 0x80000000ull : 0xFFFFFFFFull)) return 0;
  }
  // Without a minus, 2147483648 does not fit an int, although the loop let it through.
  if (is_signed && !negative && v > 0x7FFFFFFF) return 0;
  if (translated != nullptr) *translated = TRUE;
  // Negated in 64 bits, so the smallest int needs no special case; "-5" comes back as 0xFFFFFFFB.
  return negative ? static_cast<UINT>(-static_cast<long long>(v)) : static_cast<UINT>(v);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) return FALSE;
  SendMessageW(control, BM_SETCHECK, check, 0);
  return TRUE;
}

// A missing control gives 0, which reads as unchecked.
UINT IsDlgButtonChecked(HWND dialog, int id) {
  return static_cast<UINT>(SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  if (!IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Goes by id, both ends included, not by group or window class. If `check` lies outside the
  // range, every button in it ends up unchecked.
  for (HWND c : platform::detail::children_of(dialog)) {
    const int id = platform::detail::id_of(c);
    if (id >= first && id <= last)
      SendMessageW(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> all;
  tab_order(dialog, &all);
  const std::size_t n = all.size();
  if (n == 0) return nullptr;
  // `n` stands for no starting point: `control` is null or not in the tab order.
  std::size_t at = n;
  for (std::size_t i = 0; i < n; ++i)
    if (all[i] == control) at = i;
  // Visits each control once. Going round from a known start, the last step returns to `control`
  // itself, so a lone tab stop is its own successor.
  for (std::size_t k = 1; k <= n; ++k) {
    std::size_t i;
    if (at == n) {
      // Without a start, the search runs from the first control forwards, or from the last one
      // backwards.
      i = previous ? n - k : k - 1;
    } else {
      // Wraps at both ends: with 5 controls and `at` 4, the next is (4 + 1) % 5 = 0 and the
      // previous (4 + 5 - 1) % 5 = 3. Adding `n` before subtracting keeps the unsigned value from
      // wrapping below zero.
      i = previous ? (at + n - k) % n : (at + k) % n;
    }
    if (tab_stop(all[i])) return all[i];
  }
  // Matters only for a control outside the list, since one inside it was already tried in the last
  // round.
  return control != nullptr && tab_stop(control) ? control : nullptr;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  const std::vector<HWND> all = platform::detail::children_of(dialog);
  std::size_t at = 0;
  while (at < all.size() && all[at] != control) ++at;
  if (at == all.size()) return nullptr;
  // A group starts at the nearest control with WS_GROUP at or before this one, or at the first
  // child if there is none.
  std::size_t first = at;
  while (first > 0 && (platform::detail::style_of(all[first]) & WS_GROUP) == 0) --first;
  // Starts one past `control`, so that its own WS_GROUP does not end the group at once.
  std::size_t end = at + 1;
  while (end < all.size() && (platform::detail::style_of(all[end]) & WS_GROUP) == 0) ++end;
  const std::size_t n = end - first;
  for (std::size_t k = 1; k < n; ++k) {
    // Offsets are counted within the group: for a group at 2 to 4 with `at` 4, the next is 2 + (2
    // + 1) % 3 = 2. `k` stops before `n`, so `control` is not tried and is returned only when no
    // other member can take the focus.
    const std::size_t i = first + (previous ? (at - first + n - k) % n : (at - first + k) % n);
    if (can_take_focus(all[i])) return all[i];
  }
  return control;
}

BOOL MapDialogRect(HWND dialog, RECT* rect) {
  if (rect == nullptr) return FALSE;
  // The conversion is the same for every dialog, but a window that is no dialog is still refused.
  if (platform::detail::dialog_words(dialog) == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *rect = RECT{to_x(rect->left), to_y(rect->top), to_x(rect->right), to_y(rect->bottom)};
  return TRUE;
}

LONG GetDialogBaseUnits() { return MAKELONG(base_units().cx, base_units().cy); }

namespace platform {

bool load_dialog_template(HINSTANCE instance, LPCWSTR name, DialogTemplate* dialog, int* id) {
  // Templates are found by number only; a string name fails as not found.
  if (!IS_INTRESOURCE(name)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return false;
  }
  *id = static_cast<int>(reinterpret_cast<ULONG_PTR>(name));
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  if (!module_resource(instance, kResTypeDialog, static_cast<std::uint32_t>(*id), &bytes, &size)) {
    // A resource without data keeps its own error; any other cause is reported as a missing name.
    if (GetLastError() != ERROR_RESOURCE_DATA_NOT_FOUND)
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return false;
  }
  if (!parse_dialog_template(bytes, size, dialog)) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  return true;
}

// The order matters: the window is made hidden, then its words are filled, then the controls are
// made, then WM_INITDIALOG is sent, and only then is the dialog shown. Null means failure, or that
// the procedure destroyed the dialog while it was being set up.
HWND create_dialog(HINSTANCE instance, const DialogTemplate& t, HWND owner, DLGPROC proc,
                   LPARAM param, int template_id, bool modal) {
  const bool child = (t.style & WS_CHILD) != 0;
  if (child && owner == nullptr) {
    SetLastError(ERROR_NOT_CHILD_WINDOW);
    return nullptr;
  }
  int x = to_x(t.x), y = to_y(t.y);
  const int cx = to_x(t.cx), cy = to_y(t.cy);
  // A child keeps its template position, relative to its parent. A top-level dialog is placed
  // against its owner, or against a 1024 by 768 area without one: centred there, a width of 300
  // gives x = (1024 - 300) / 2 = 362.
  if (!child) {
    RECT area{0, 0, 1024, 768};
    if (owner != nullptr) GetWindowRect(owner, &area);
    if ((t.style & DS_CENTER) != 0) {
      x = area.left + (area.right - area.left - cx) / 2;
      y = area.top + (area.bottom - area.top - cy) / 2;
    } else if ((t.style & DS_ABSALIGN) == 0) {
      x += area.left;
      y += area.top;
    }
  }
  HWND dialog = CreateWindowExW(t.ex_style, WC_DIALOGW, t.caption.c_str(), t.style & ~WS_VISIBLE, x,
                                y, cx, cy, owner, nullptr, instance, nullptr);
  if (dialog == nullptr) return nullptr;
  DialogWords* words = detail::dialog_words(dialog);
  // Set before the controls exist, because an owner-drawn list asks for its line height while it
  // is being made, and the procedure has to answer.
  words->proc = proc;
  words->modal = modal;
  words->template_id = template_id;
  words->font_face = t.font_face;
  words->font_size = t.font_size;
  for (const DialogItem& item : t.items) {
    HWND control =
        CreateWindowExW(item.ex_style, item.class_name.c_str(), item.text.c_str(),
                        (item.style | WS_CHILD) & ~WS_POPUP, to_x(item.x), to_y(item.y),
                        to_x(item.cx), to_y(item.cy), dialog,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), instance, nullptr);
    if (control == nullptr) {
      // Saved first, because DestroyWindow may overwrite the error the caller needs.
      const DWORD error = GetLastError();
      DestroyWindow(dialog);
      SetLastError(error);
      return nullptr;
    }
  }
  // Messages from the new controls may already have run the procedure, so the words are fetched
  // again. The default id must be in place before WM_INITDIALOG, where the procedure may ask for
  // it or change it.
  if ((words = detail::dialog_words(dialog)) != nullptr)
    words->default_id = default_button_id(dialog);
  HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
  const LRESULT answer =
      SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  // The procedure may have destroyed the dialog while handling WM_INITDIALOG.
  if (!IsWindow(dialog)) return nullptr;
  // A true answer puts the focus on the first tab stop; a false one leaves
  // it where the procedure put it.
  if (answer != 0 && first != nullptr && IsWindow(first)) focus_dialog_control(first);
  // A dialog ended during WM_INITDIALOG is never shown. A modal one is shown even without
  // WS_VISIBLE, since the user has to answer it.
  if (!dialog_ended(dialog) && (modal || (t.style & WS_VISIBLE) != 0)) ShowWindow(dialog, SW_SHOW);
  return dialog;
}

INT_PTR run_modal_dialog(HWND dialog, HWND owner) {
  // An owner that was already disabled, say by an outer dialog, is left alone here and is not
  // enabled again at the end.
  const bool disable_owner = owner != nullptr && IsWindowEnabled(owner);
  if (disable_owner) EnableWindow(owner, FALSE);
  deliver_posted_messages();
  // A display that goes away, or the program's end, leaves the dialog as
  // Cancel would, and ends it when even Cancel does not.
  bool ran = false;
  if (modal_loops_ended()) {
    // Not shown at all.
  } else if (DisplayBackend* display = display_backend()) {
    ran = display->run_modal(dialog);
  } else {
    UserAgent::instance().run_dialog(dialog);
    ran = true;
  }
  // Escape gives the procedure its chance to handle Cancel and clean up. The dialog is forced to
  // end only if it stays open after that.
  if (!ran && !dialog_ended(dialog)) {
    dialog_key(dialog, VK_ESCAPE);
    deliver_posted_messages();
    if (!dialog_ended(dialog)) EndDialog(dialog, IDCANCEL);
  }
  INT_PTR result = -1;
  // Read before DestroyWindow below, as the words belong to the window. A dialog destroyed by its
  // own procedure has no result left and answers -1.
  if (DialogWords* words = detail::dialog_words(dialog)) {
    result = words->ended ? words->result : -1;
  } else {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  }
  // The owner is enabled before the dialog goes, so it can become active again when the dialog is
  // destroyed.
  if (disable_owner && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(dialog)) DestroyWindow(dialog);
  deliver_posted_messages();
  return result;
}

void focus_dialog_control(HWND control) {
  SetFocus(control);
  // A focus handler may have moved the focus elsewhere, so it is checked first. A control that
  // reports DLGC_HASSETSEL, such as an edit, gets all its text selected, and typing then replaces
  // it.
  if (GetFocus() == control && (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) != 0)
    SendMessageW(control, EM_SETSEL, 0, -1);
}

// Each key goes to the first rule that claims it: Tab, Enter, Escape, an up-down's arrows, radio
// button arrows, and last the focused control. Before the navigation keys are used, the control's
// WM_GETDLGCODE answer can claim them for itself.
void dialog_key(HWND dialog, UINT vk, bool shift) {
  HWND focus = GetFocus();
  // A focus outside this dialog counts as none, so keys never reach another window's control.
  if (focus != nullptr && !IsChild(dialog, focus)) focus = nullptr;
  const LRESULT code = focus != nullptr ? SendMessageW(focus, WM_GETDLGCODE, vk, 0) : 0;
  if (vk == VK_TAB && (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) == 0) {
    HWND next = GetNextDlgTabItem(dialog, focus, shift ? TRUE : FALSE);
    if (next != nullptr) focus_dialog_control(next);
    return;
  }
  if (vk == VK_RETURN && (code & DLGC_WANTALLKEYS) == 0) {
    // A focused push button takes Enter ahead of the default one. `code` is 0 without a focus, so
    // `focus` is not null when its id is read.
    int id = (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0 ? detail::id_of(focus)
                                                                       : default_id(dialog);
    HWND button = GetDlgItem(dialog, id);
    // A disabled button swallows Enter; an id with no button still sends its command.
    if (button != nullptr && !IsWindowEnabled(button)) return;
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
    return;
  }
  if (vk == VK_ESCAPE && (code & DLGC_WANTALLKEYS) == 0) {
    // Sent even when the dialog has no Cancel button, in which case the handle is null.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
    return;
  }
  // Tested before the arrow rules below, so Up and Down in an up-down's buddy step the value
  // instead of reaching the edit.
  if (HWND spin = (vk == VK_UP || vk == VK_DOWN) ? arrow_key_spin(focus) : nullptr) {
    detail::user_spin(spin, vk == VK_UP ? 1 : -1);
    return;
  }
  const bool arrow = vk == VK_LEFT || vk == VK_UP || vk == VK_RIGHT || vk == VK_DOWN;
  if (arrow && (code & DLGC_RADIOBUTTON) != 0 && (code & DLGC_WANTARROWS) == 0) {
    HWND next = GetNextDlgGroupItem(dialog, focus, vk == VK_LEFT || vk == VK_UP);
    if (next != nullptr && next != focus) {
      focus_dialog_control(next);
      // Only automatic radio buttons are clicked as the focus arrives; a plain one gets the focus
      // and keeps its check state.
      if ((detail::style_of(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
        SendMessageW(next, BM_CLICK, 0, 0);
    }
    return;
  }
  if (focus != nullptr) {
    SendMessageW(focus, WM_KEYDOWN, vk, 1);
    // The key-down handler may have destroyed the control.
    if (IsWindow(focus)) SendMessageW(focus, WM_KEYUP, vk, 1);
  }
}

HWND label_target(HWND label) {
  if (!IsWindow(label)) return nullptr;
  bool after = false;
  // Goes by sibling order, not by position: the target is the first control after the label that
  // is neither a static nor a group box. With labels A and B followed by an edit, both lead to
  // that edit.
  for (HWND c : detail::children_of(detail::parent_of(label))) {
    if (c == label) {
      after = true;
      continue;
    }
    if (!after) continue;
    const std::u16string cls = window_class(c);
    const bool group =
        equal_no_case(cls, WC_BUTTONW) && (detail::style_of(c) & BS_TYPEMASK) == BS_GROUPBOX;
    if (!equal_no_case(cls, WC_STATICW) && !group) return c;
  }
  return nullptr;
}

bool dialog_ended(HWND dialog) {
  detail::DialogWords* words = detail::dialog_words(dialog);
  // A destroyed window has no words and counts as ended, so callers need no separate test for it.
  return words == nullptr || words->ended;
}

int dialog_template_id(HWND dialog) {
  detail::DialogWords* words = detail::dialog_words(dialog);
  return words == nullptr ? 0 : words->template_id;
}

}  // namespace platform
