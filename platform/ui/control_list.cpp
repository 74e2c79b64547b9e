// List boxes and combo boxes (a drop-down list, or a list with an edit
// part). Both keep their lines in ListLines; owner-drawn ones are measured
// (WM_MEASUREITEM) when made and draw their lines through WM_DRAWITEM.
#include <memory>

#include "platform/text/wide_string.h"
#include "platform/ui/controls.h"
#include "platform/ui/edit_buffer.h"
#include "platform/ui/list_lines.h"
#include "platform/ui/tab_control.h"
#include "platform/ui/window_table.h"

namespace platform::detail {
namespace {

// One state type serves list boxes and combo boxes. Each window procedure first offers a message
// to shared_message, which compares it with the table of that class's message numbers, and handles
// only the rest itself. A line is chosen through select(), which keeps scrolling, edit text and
// drawing in step but sends no selection notice; code acting for the user sends that afterwards.
// Notices and focus changes can run parent code that destroys the control, so the user_ functions
// fetch the state again after them.
constexpr int kLineHeight = 13;

// In a combo box with an edit part the visible text is the window text, which may differ from the
// current line once the user has typed.
struct ListState : ControlState {
  ListLines lines;
  // One height holds for all lines. It starts at kLineHeight and changes through measure() or a
  // set-height message, both of which accept only 1 to 255.
  int item_height = kLineHeight;
  std::vector<int> tab_stops;
  bool combo = false;
  bool has_edit = false;  // combo boxes with an edit part
  bool dropped = false;
  EditBuffer edit;
};

ListState* list_state(HWND window) { return control_state<ListState>(window); }

// The list-box flags work for combo boxes too, because CBS_OWNERDRAWFIXED and
// CBS_OWNERDRAWVARIABLE have the same values.
bool owner_drawn(DWORD style) {
  return (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}

// The has-strings flags differ between the two classes, hence the `combo` argument. When this is
// false, a line is just an application value, and messages carry that value where they would
// otherwise carry a text pointer.
bool keeps_strings(DWORD style, bool combo) {
  return !owner_drawn(style) || (style & (combo ? CBS_HASSTRINGS : LBS_HASSTRINGS)) != 0;
}

int visible_lines(HWND window, const ListState& s) {
  RECT rc;
  GetClientRect(window, &rc);
  // Counts whole lines only: a height of 100 with lines of 13 gives 7. The result is at least 1,
  // so paging and scrolling still work in a very small window.
  const int n = (rc.bottom - rc.top) / (s.item_height > 0 ? s.item_height : 1);
  return n < 1 ? 1 : n;
}

// Offers the current height as a suggestion, which the parent may overwrite in the struct while
// SendMessageW waits.
void measure(HWND window, UINT item, ULONG_PTR data, ListState* s) {
  MEASUREITEMSTRUCT m{};
  m.CtlType = s->combo ? ODT_COMBOBOX : ODT_LISTBOX;
  m.CtlID = static_cast<UINT>(id_of(window));
  m.itemID = item;
  RECT rc;
  GetClientRect(window, &rc);
  m.itemWidth = static_cast<UINT>(rc.right - rc.left);
  m.itemHeight = static_cast<UINT>(s->item_height);
  m.itemData = data;
  SendMessageW(parent_of(window), WM_MEASUREITEM, static_cast<WPARAM>(m.CtlID),
               reinterpret_cast<LPARAM>(&m));
  // An answer of 0 or of 256 and more is dropped and the earlier height stays.
  if (m.itemHeight > 0 && m.itemHeight < 256) s->item_height = static_cast<int>(m.itemHeight);
}

void draw_line(HWND window, ListState* s, LRESULT index, UINT action) {
  const DWORD style = style_of(window);
  // Callers may pass any index, including -1 for no line, and need not check whether the control
  // is owner-drawn.
  if (!owner_drawn(style) || !s->lines.valid(index)) return;
  DRAWITEMSTRUCT d{};
  d.CtlType = s->combo ? ODT_COMBOBOX : ODT_LISTBOX;
  d.CtlID = static_cast<UINT>(id_of(window));
  d.itemID = static_cast<UINT>(index);
  d.itemAction = action;
  d.itemState = (index == s->lines.current() ? ODS_SELECTED : 0) |
                (enabled(window) ? 0 : ODS_DISABLED) |
                (GetFocus() == window && index == s->lines.current() ? ODS_FOCUS : 0);
  d.hwndItem = window;
  RECT rc;
  GetClientRect(window, &rc);
  const LONG top = static_cast<LONG>((index - s->lines.top()) * s->item_height);
  d.rcItem = RECT{0, top, rc.right, top + s->item_height};
  d.itemData = s->lines.at(index).data;
  SendMessageW(parent_of(window), WM_DRAWITEM, static_cast<WPARAM>(d.CtlID),
               reinterpret_cast<LPARAM>(&d));
}

// Sets the current line; an owner-drawn list redraws the lines it changed.
LRESULT select(HWND window, ListState* s, LRESULT index) {
  const LRESULT old = s->lines.current();
  const LRESULT r = s->lines.set_current(index);
  // Index -1 clears the choice and reports kErr as well, so it must carry on to the updates below.
  // Any other failing index stops here.
  if (r == ListLines::kErr && index != -1) return r;
  if (!s->combo) s->lines.reveal(visible_lines(window, *s));
  // The edit part takes the line's text, or empty text when no line is chosen, and is then
  // selected from 0 to -1. The default handler is called directly because combo_proc's own
  // WM_SETTEXT would put the selection back to the start.
  if (s->has_edit) {
    const std::u16string text = s->lines.valid(index) ? s->lines.at(index).text : std::u16string();
    DefWindowProcW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    s->edit.select(0, -1, text.size());
  }
  // The current line has already moved, so drawing the old one shows it without ODS_SELECTED and
  // drawing the new one shows it selected. An old index of -1 is skipped by draw_line.
  if (old != s->lines.current()) {
    draw_line(window, s, old, ODA_SELECT);
    draw_line(window, s, s->lines.current(), ODA_SELECT);
    InvalidateRect(window, nullptr, TRUE);
  }
  return r;
}

// The message carries no buffer size, so the sender must provide enough room: the length from the
// text-length message plus one terminator, or a ULONG_PTR for lines without strings.
LRESULT copy_line(const ListState& s, DWORD style, LRESULT index, LPARAM buffer) {
  if (!s.lines.valid(index) || buffer == 0) return ListLines::kErr;
  if (!keeps_strings(style, s.combo)) {
    const ULONG_PTR data = s.lines.at(index).data;
    *reinterpret_cast<ULONG_PTR*>(buffer) = data;
    return sizeof(ULONG_PTR);
  }
  const std::u16string& t = s.lines.at(index).text;
  auto* out = reinterpret_cast<WCHAR*>(buffer);
  t.copy(out, t.size());
  // std::u16string::copy writes no terminator, so it is added here. The returned length leaves it
  // out: "ab" fills three characters and returns 2.
  out[t.size()] = 0;
  return static_cast<LRESULT>(t.size());
}

std::u16string text_arg(LPARAM lparam) {
  const auto* p = reinterpret_cast<LPCWSTR>(lparam);
  return p == nullptr ? std::u16string() : std::u16string(view(p));
}

// An `at` of -2 asks for an add, which may sort; any other value goes to insert, which keeps the
// given place even in a sorted list.
LRESULT add_line(HWND window, ListState* s, LRESULT at, LPARAM lparam, bool sorted_style) {
  const DWORD style = style_of(window);
  const bool strings = keeps_strings(style, s->combo);
  std::u16string text = strings ? text_arg(lparam) : std::u16string();
  // The message argument is either text or data, never both. A line with strings starts with data
  // 0 until a set-data message gives it a value.
  const ULONG_PTR data = strings ? 0 : static_cast<ULONG_PTR>(lparam);
  const LRESULT index = at == -2 ? s->lines.add(std::move(text), data, sorted_style && strings)
                                 : s->lines.insert(at, std::move(text), data);
  // A failed add or insert passes its negative code on without measuring or repainting.
  if (index < 0) return index;
  // Variable-height controls ask the parent at each new line, while fixed-height ones were
  // measured once in create_common.
  if ((style & LBS_OWNERDRAWVARIABLE) != 0) measure(window, static_cast<UINT>(index), data, s);
  InvalidateRect(window, nullptr, TRUE);
  return index;
}

// The messages list boxes and combo boxes share, by their list-box numbers
// or their combo-box numbers.
struct Codes {
  // Both tables below are filled by position, so a change of order here must be made in each of
  // them too.
  UINT add, insert, remove, reset, setcur, getcur, gettext, gettextlen, count, selectstring, find,
      findexact, getdata, setdata, setheight, getheight;
};
constexpr Codes kListCodes{LB_ADDSTRING,   LB_INSERTSTRING, LB_DELETESTRING,  LB_RESETCONTENT,
                           LB_SETCURSEL,   LB_GETCURSEL,    LB_GETTEXT,       LB_GETTEXTLEN,
                           LB_GETCOUNT,    LB_SELECTSTRING, LB_FINDSTRING,    LB_FINDSTRINGEXACT,
                           LB_GETITEMDATA, LB_SETITEMDATA,  LB_SETITEMHEIGHT, LB_GETITEMHEIGHT};
constexpr Codes kComboCodes{CB_ADDSTRING,   CB_INSERTSTRING, CB_DELETESTRING,  CB_RESETCONTENT,
                            CB_SETCURSEL,   CB_GETCURSEL,    CB_GETLBTEXT,     CB_GETLBTEXTLEN,
                            CB_GETCOUNT,    CB_SELECTSTRING, CB_FINDSTRING,    CB_FINDSTRINGEXACT,
                            CB_GETITEMDATA, CB_SETITEMDATA,  CB_SETITEMHEIGHT, CB_GETITEMHEIGHT};

// Answers true with `result` when the message is one of the shared ones.
bool shared_message(HWND window, ListState* s, const Codes& c, UINT message, WPARAM wparam,
                    LPARAM lparam, LRESULT* result) {
  const DWORD style = style_of(window);
  // The cast through int turns 0xFFFFFFFF back into -1, which callers use for no line or for a
  // search from the start.
  const LRESULT index = static_cast<LRESULT>(static_cast<int>(wparam));
  const bool sorted = (style & (s->combo ? CBS_SORT : LBS_SORT)) != 0;
  if (message == c.add) {
    *result = add_line(window, s, -2, lparam, sorted);
  } else if (message == c.insert) {
    *result = add_line(window, s, index, lparam, false);
  } else if (message == c.remove) {
    *result = s->lines.remove(index);
    InvalidateRect(window, nullptr, TRUE);
  } else if (message == c.reset) {
    s->lines.clear();
    // With the lines gone, the text in the edit part is cleared too. Item height and tab stops
    // outlive a reset.
    if (s->has_edit) DefWindowProcW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""));
    InvalidateRect(window, nullptr, TRUE);
    *result = s->combo ? CB_OKAY : LB_OKAY;
  } else if (message == c.setcur) {
    *result = select(window, s, index);
  } else if (message == c.getcur) {
    *result = s->lines.current();
  } else if (message == c.gettext) {
    *result = copy_line(*s, style, index, lparam);
  } else if (message == c.gettextlen) {
    *result = !s->lines.valid(index) ? ListLines::kErr
              : keeps_strings(style, s->combo)
                  ? static_cast<LRESULT>(s->lines.at(index).text.size())
                  : static_cast<LRESULT>(sizeof(ULONG_PTR));
  } else if (message == c.count) {
    *result = static_cast<LRESULT>(s->lines.count());
  } else if (message == c.find || message == c.findexact || message == c.selectstring) {
    // Lines without strings are found by comparing their data with the argument itself, so that
    // argument must not be read as a pointer.
    const LRESULT found = keeps_strings(style, s->combo)
                              ? s->lines.find(index, text_arg(lparam), message == c.findexact)
                              : s->lines.find_data(index, static_cast<ULONG_PTR>(lparam));
    // Nothing found leaves the current line as it was. As with set-current, the parent receives no
    // selection notice.
    if (message == c.selectstring && found >= 0) select(window, s, found);
    *result = found;
  } else if (message == c.getdata) {
    *result =
        s->lines.valid(index) ? static_cast<LRESULT>(s->lines.at(index).data) : ListLines::kErr;
  } else if (message == c.setdata) {
    // The index must be checked before at() is used; a bad one answers kErr and stores nothing.
    if (!s->lines.valid(index)) {
      *result = ListLines::kErr;
    } else {
      s->lines.at(index).data = static_cast<ULONG_PTR>(lparam);
      *result = 0;
    }
  } else if (message == c.setheight) {
    // The line number in wparam is not used, since the height applies to the whole control.
    if (lparam <= 0 || lparam > 255) {
      *result = ListLines::kErr;
    } else {
      s->item_height = static_cast<int>(lparam);
      *result = 0;
    }
  } else if (message == c.getheight) {
    *result = s->item_height;
  } else {
    // The result is left unset here, so callers may read it only after true.
    return false;
  }
  return true;
}

// Only owner-drawn controls ask the parent to draw; the others are just validated. A combo box
// draws its current line alone.
void paint(HWND window, ListState* s) {
  if (owner_drawn(style_of(window))) {
    if (s->combo) {
      draw_line(window, s, s->lines.current(), ODA_DRAWENTIRE);
    } else {
      // Stops at the end of the window or of the list, whichever comes first: top 4 with 7 visible
      // and 9 lines draws 4 to 8.
      const LRESULT end = s->lines.top() + visible_lines(window, *s);
      for (LRESULT i = s->lines.top(); i < end && s->lines.valid(i); ++i)
        draw_line(window, s, i, ODA_DRAWENTIRE);
    }
  }
  ValidateRect(window, nullptr);
}

void create_common(HWND window, bool combo) {
  auto state = std::make_unique<ListState>();
  // Moving the unique_ptr hands over ownership but not the object's address, so this pointer stays
  // good after the state is attached.
  ListState* s = state.get();
  s->combo = combo;
  const DWORD style = style_of(window);
  // The low two bits hold the combo type: 1 and 2 (CBS_SIMPLE, CBS_DROPDOWN) have an edit part, 3
  // (CBS_DROPDOWNLIST) has none.
  s->has_edit = combo && (style & 3) != CBS_DROPDOWNLIST;
  set_control_state(window, std::move(state));
  // This must follow set_control_state: measuring calls the parent, whose handler may send
  // messages to this control and needs the state in place.
  if ((style & LBS_OWNERDRAWFIXED) != 0) measure(window, 0, 0, s);
}

// The keys a list box moves its line with.
LRESULT key_target(const ListState& s, UINT vk, int visible) {
  // The target may lie outside the list, such as -2 for Up with no line chosen or n for Down on
  // the last line, so the caller must check it. With no line chosen, Down gives 0.
  const LRESULT n = static_cast<LRESULT>(s.lines.count());
  const LRESULT cur = s.lines.current();
  switch (vk) {
    case VK_UP:
    case VK_LEFT:
      return cur - 1;
    case VK_DOWN:
    case VK_RIGHT:
      return cur + 1;
    case VK_HOME:
      return 0;
    case VK_END:
      return n - 1;
    case VK_PRIOR:
      // Paging keeps one line in common with the old page. With 5 visible, 10 goes to 6, and 2
      // stops at 0.
      return cur - visible + 1 < 0 ? 0 : cur - visible + 1;
    case VK_NEXT:
      // The same overlap going down, held at the last line: from 10 with 5 visible and 12 lines,
      // 14 becomes 11.
      return cur + visible - 1 >= n ? n - 1 : cur + visible - 1;
    default:
      return -1;
  }
}

LRESULT list_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) {
    create_common(window, false);
    return 0;
  }
  ListState* s = list_state(window);
  // Messages that arrive before WM_CREATE has attached the state get default handling.
  if (s == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  LRESULT result;
  if (shared_message(window, s, kListCodes, message, wparam, lparam, &result)) return result;
  const bool notify = (style_of(window) & LBS_NOTIFY) != 0;
  switch (message) {
    case LB_GETTOPINDEX:
      return s->lines.top();
    case LB_SETTOPINDEX: {
      const LRESULT r = s->lines.set_top(static_cast<int>(wparam), visible_lines(window, *s));
      InvalidateRect(window, nullptr, TRUE);
      return r;
    }
    case LB_SETTABSTOPS: {
      const int n = static_cast<int>(wparam);
      const auto* stops = reinterpret_cast<const int*>(lparam);
      if (n < 0 || (n > 0 && stops == nullptr)) return FALSE;
      // A count of zero clears the stops. They are stored even without LBS_USETABSTOPS, although
      // the answer is then FALSE.
      s->tab_stops.assign(stops, stops + n);
      return (style_of(window) & LBS_USETABSTOPS) != 0 ? TRUE : FALSE;
    }
    case LB_GETITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lparam);
      const LRESULT index = static_cast<int>(wparam);
      // Index 0 is accepted even in an empty list, so a caller can learn the size of a line before
      // adding any.
      if (rect == nullptr || (!s->lines.valid(index) && index != 0)) return LB_ERR;
      RECT rc;
      GetClientRect(window, &rc);
      const LONG top = static_cast<LONG>((index - s->lines.top()) * s->item_height);
      *rect = RECT{0, top, rc.right, top + s->item_height};
      return 0;
    }
    case LB_GETCARETINDEX:
      // The caret is not kept apart from the choice: it is the current line, or 0 when there is
      // none.
      return s->lines.current() < 0 ? 0 : s->lines.current();
    case LB_SETCARETINDEX:
      return s->lines.valid(static_cast<int>(wparam)) ? 0 : LB_ERR;
    case LB_GETSEL: {
      const LRESULT index = static_cast<int>(wparam);
      if (!s->lines.valid(index)) return LB_ERR;
      return index == s->lines.current() ? 1 : 0;
    }
    case LB_SETSEL:
      return LB_ERR;  // single-selection lists only
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const int y = static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lparam)));
      const LRESULT index = s->lines.top() + y / (s->item_height > 0 ? s->item_height : 1);
      if (!s->lines.valid(index)) return 0;
      SetFocus(window);
      // A double click only notifies, because the button-down before it has already chosen the
      // line. Pressing on the current line sends no LBN_SELCHANGE.
      if (message == WM_LBUTTONDOWN) {
        if (index != s->lines.current()) {
          select(window, s, index);
          if (notify) notify_parent(window, LBN_SELCHANGE);
        }
      } else if (notify) {
        notify_parent(window, LBN_DBLCLK);
      }
      return 0;
    }
    case WM_KEYDOWN: {
      LRESULT target = -1;
      if ((style_of(window) & LBS_WANTKEYBOARDINPUT) != 0) {
        const WORD caret = static_cast<WORD>(s->lines.current() < 0 ? 0 : s->lines.current());
        const LRESULT answer = SendMessageW(parent_of(window), WM_VKEYTOITEM,
                                            MAKEWPARAM(static_cast<WORD>(wparam), caret),
                                            reinterpret_cast<LPARAM>(window));
        // The parent may have destroyed the control while answering, so the state is fetched again
        // before use.
        s = list_state(window);
        // An answer of -2 means that the parent dealt with the key itself. A valid line number
        // becomes the target; anything else falls through to the usual key handling.
        if (answer == -2 || s == nullptr) return 0;
        if (answer >= 0 && s->lines.valid(answer)) target = answer;
      }
      if (target < 0) target = key_target(*s, static_cast<UINT>(wparam), visible_lines(window, *s));
      if (s->lines.valid(target) && target != s->lines.current()) {
        select(window, s, target);
        if (notify) notify_parent(window, LBN_SELCHANGE);
      }
      return 0;
    }
    case WM_PAINT:
      paint(window, s);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (notify) notify_parent(window, message == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

void show_dropdown(HWND window, ListState* s, bool show) {
  // Asking for the state already held does nothing, so each opening or closing is announced once.
  if (s->dropped == show) return;
  s->dropped = show;
  notify_parent(window, show ? CBN_DROPDOWN : CBN_CLOSEUP);
}

LRESULT combo_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) {
    create_common(window, true);
    return 0;
  }
  ListState* s = list_state(window);
  if (s == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  LRESULT result;
  if (shared_message(window, s, kComboCodes, message, wparam, lparam, &result)) return result;
  switch (message) {
    case CB_LIMITTEXT:
      if (!s->has_edit) return FALSE;
      s->edit.set_limit(wparam);
      return TRUE;
    case CB_GETEDITSEL: {
      if (!s->has_edit) return CB_ERR;
      if (wparam != 0) *reinterpret_cast<DWORD*>(wparam) = static_cast<DWORD>(s->edit.start());
      if (lparam != 0) *reinterpret_cast<DWORD*>(lparam) = static_cast<DWORD>(s->edit.end());
      return MAKELONG(static_cast<WORD>(s->edit.start()), static_cast<WORD>(s->edit.end()));
    }
    case CB_SETEDITSEL:
      if (!s->has_edit) return CB_ERR;
      // Both positions travel in one LPARAM as signed 16-bit halves, so 0xFFFF becomes -1 as the
      // end position.
      s->edit.select(static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lparam))),
                     static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lparam))),
                     window_text(window).size());
      return TRUE;
    case CB_SHOWDROPDOWN:
      show_dropdown(window, s, wparam != 0);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return s->dropped ? TRUE : FALSE;
    case WM_SETTEXT: {
      // The edit part takes any text, and the current line stays as it is even when the text
      // differs from it.
      if (s->has_edit) {
        DefWindowProcW(window, WM_SETTEXT, 0, lparam);
        s->edit.select(0, 0, 0);
        InvalidateRect(window, nullptr, TRUE);
        return TRUE;
      }
      // Without an edit part the text must match a line in the list, which is then chosen;
      // otherwise the answer is CB_ERR and nothing changes.
      const LRESULT found = s->lines.find(-1, text_arg(lparam), true);
      if (found < 0) return CB_ERR;
      select(window, s, found);
      return TRUE;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      if (s->has_edit) return DefWindowProcW(window, message, wparam, lparam);
      // A combo box without an edit part shows its current line, so its text is taken from there
      // and not from the window; no line gives empty text.
      const LRESULT cur = s->lines.current();
      const std::u16string text = s->lines.valid(cur) ? s->lines.at(cur).text : std::u16string();
      if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
      return copy_text(text, reinterpret_cast<WCHAR*>(lparam), wparam);
    }
    case WM_CHAR: {
      if (!s->has_edit) return 0;
      std::u16string text = window_text(window);
      // The style is passed as 0 because combo style bits mean other things to an edit:
      // CBS_DISABLENOSCROLL and ES_READONLY are both 0x0800.
      if (s->edit.type(&text, static_cast<WCHAR>(wparam), 0) == EditBuffer::Typed::kChanged) {
        DefWindowProcW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        notify_parent(window, CBN_EDITUPDATE);
        notify_parent(window, CBN_EDITCHANGE);
      }
      return 0;
    }
    case WM_KEYDOWN: {
      const LRESULT n = static_cast<LRESULT>(s->lines.count());
      LRESULT target = -1;
      if (wparam == VK_DOWN || wparam == VK_RIGHT) target = s->lines.current() + 1;
      if (wparam == VK_UP || wparam == VK_LEFT) target = s->lines.current() - 1;
      if (wparam == VK_HOME) target = 0;
      if (wparam == VK_END) target = n - 1;
      // This test absorbs keys that lead outside the list, such as Down on the last line, and
      // those that stay on the current line.
      if (s->lines.valid(target) && target != s->lines.current()) {
        select(window, s, target);
        notify_parent(window, CBN_SELCHANGE);
        // In a closed combo box the key settles the choice at once. While the list is open, this
        // notice is held back.
        if (!s->dropped) notify_parent(window, CBN_SELENDOK);
      }
      return 0;
    }
    case WM_PAINT:
      paint(window, s);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS | (s->has_edit ? DLGC_HASSETSEL : 0);
    case WM_SETFOCUS:
      notify_parent(window, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      show_dropdown(window, s, false);
      // The list closes first, so CBN_CLOSEUP comes before CBN_KILLFOCUS. Its handler may have
      // destroyed the control, hence the new lookup.
      if ((s = list_state(window)) != nullptr) notify_parent(window, CBN_KILLFOCUS);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

// Plays a user's choice, including the notices that a program's set-current message would not
// cause. It returns false for a control the user could not reach or for an index outside the list.
bool user_choose_line(HWND control, int index) {
  if (is_tab_control(control)) return user_choose_tab(control, index);
  ListState* s = list_state(control);
  if (s == nullptr || !IsWindowVisible(control) || !enabled(control) || !s->lines.valid(index))
    return false;
  if (!s->combo) {
    SetFocus(control);
    if ((s = list_state(control)) == nullptr) return false;
    // The user scrolls the line into view, then clicks it.
    if (index < s->lines.top() || index >= s->lines.top() + visible_lines(control, *s))
      s->lines.set_top(index, visible_lines(control, *s));
    const int y = static_cast<int>((index - s->lines.top()) * s->item_height);
    SendMessageW(control, WM_LBUTTONDOWN, 0, MAKELPARAM(1, static_cast<WORD>(y)));
    SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(1, static_cast<WORD>(y)));
    return true;
  }
  // A combo box sends its notices in a fixed order: focus, CBN_DROPDOWN, CBN_SELCHANGE if the line
  // differs, CBN_SELENDOK, CBN_CLOSEUP.
  SetFocus(control);
  if ((s = list_state(control)) == nullptr) return false;
  show_dropdown(control, s, true);
  // A CBN_DROPDOWN handler may refill the list, so the index is checked again as well as the
  // state.
  if ((s = list_state(control)) == nullptr || !s->lines.valid(index)) return false;
  if (index != s->lines.current()) {
    select(control, s, index);
    notify_parent(control, CBN_SELCHANGE);
  }
  // If the control vanished during CBN_SELCHANGE, the choice had still been made, so the answer is
  // true.
  if ((s = list_state(control)) == nullptr) return true;
  notify_parent(control, CBN_SELENDOK);
  if ((s = list_state(control)) != nullptr) show_dropdown(control, s, false);
  return true;
}

bool user_double_click_line(HWND control, int index) {
  ListState* s = list_state(control);
  // The single click comes first; it also scrolls the line into view, so the position for the
  // second click can be worked out from the new top line.
  if (s == nullptr || s->combo || !user_choose_line(control, index)) return false;
  if ((s = list_state(control)) == nullptr) return true;
  const int y = static_cast<int>((index - s->lines.top()) * s->item_height);
  SendMessageW(control, WM_LBUTTONDBLCLK, 0, MAKELPARAM(1, static_cast<WORD>(y)));
  SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(1, static_cast<WORD>(y)));
  return true;
}

int find_line(HWND control, const std::u16string& text) {
  if (is_tab_control(control)) {
    const std::vector<std::u16string> tabs = tab_texts(control);
    for (std::size_t i = 0; i < tabs.size(); ++i)
      if (platform::equal_no_case(tabs[i], text)) return static_cast<int>(i);
    return -1;
  }
  ListState* s = list_state(control);
  if (s == nullptr) return -1;
  // An exact match anywhere wins over a looser one, so "Red" finds the line "Red" even when
  // "Redwood" stands before it. Tabs are compared as whole texts without regard to case.
  LRESULT found = s->lines.find(-1, text, true);
  if (found < 0) found = s->lines.find(-1, text, false);
  return static_cast<int>(found);
}

// True means only that the character was sent; the edit part may still refuse it, for instance at
// its limit.
bool combo_type_char(HWND control, WCHAR c) {
  ListState* s = list_state(control);
  if (s == nullptr || !s->has_edit) return false;
  SendMessageW(control, WM_CHAR, c, 0);
  return true;
}

// Owner-drawn lines without strings appear as empty texts, so positions in the result still match
// line numbers.
std::vector<std::u16string> control_lines(HWND control) {
  if (is_tab_control(control)) return tab_texts(control);
  std::vector<std::u16string> out;
  if (ListState* s = list_state(control))
    for (std::size_t i = 0; i < s->lines.count(); ++i)
      out.push_back(s->lines.at(static_cast<LRESULT>(i)).text);
  return out;
}

std::vector<int> list_tab_stops(HWND control) {
  ListState* s = list_state(control);
  return s == nullptr ? std::vector<int>{} : s->tab_stops;
}

// A window that is neither a tab control nor a list gives -1, so the value alone does not tell
// that case from a list with no current line.
int list_current(HWND control) {
  if (is_tab_control(control)) return tab_current(control);
  ListState* s = list_state(control);
  return s == nullptr ? -1 : static_cast<int>(s->lines.current());
}

void register_lists() {
  register_system_class({WC_LISTBOXW, list_proc, nullptr, 0, false});
  register_system_class({WC_COMBOBOXW, combo_proc, nullptr, 0, false});
}

}  // namespace platform::detail
