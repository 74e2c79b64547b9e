/*
 * Implements modal property sheets: a tabbed frame with OK, Cancel, Apply and sometimes Help,
 * whose pages are dialogs made from caller-supplied records. CreatePropertySheetPageW copies a
 * record into a heap Page and enters it in a mutex-guarded set of live handles; PropertySheetW
 * gathers such pages into a Sheet, builds the frame and runs it until EndDialog. frame_proc turns
 * button clicks, tab notifications and PSM_ messages into calls on that Sheet, which talk to the
 * pages by PSN_ notifications. A page's window is made on first activation unless its record asks
 * for it earlier, and leaving a page has to be agreed with PSN_KILLACTIVE before another is
 * activated. The run takes ownership of its pages and destroys them at the end.
 */
#include "platform/ui/prop_sheet.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "platform/modules/resource_file.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/dialog.h"
#include "platform/ui/display.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tab_control.h"
#include "platform/ui/window_table.h"

namespace {

// Largest dwSize accepted in a page or header record; a larger one is refused with
// ERROR_INVALID_PARAMETER before anything is copied by it.
constexpr DWORD kMaxPageRecord = 64 * 1024;
constexpr DWORD kMaxHeaderRecord = 4 * 1024;

// A page handle points at one of these. The record copy is kept in 8-byte
// words so that the PROPSHEETPAGEW at its start is aligned.
struct Page {
  std::vector<std::uint64_t> words;
  PROPSHEETPAGEW* record() { return reinterpret_cast<PROPSHEETPAGEW*>(words.data()); }
};

// The set of handles handed out and not yet destroyed. Handles are compared here as plain
// pointers, so an unknown value can be turned down without being dereferenced.
struct Pages {
  std::mutex mutex;
  std::set<const Page*> live;
};

Pages& pages() {
  static Pages p;
  return p;
}

// Null for a null, unknown or already destroyed handle. The lock covers the lookup only, so the
// caller must see to it that the page is not destroyed while the returned pointer is in use.
Page* live_page(HPROPSHEETPAGE handle) {
  auto* page = reinterpret_cast<Page*>(handle);
  std::lock_guard<std::mutex> lock(pages().mutex);
  return pages().live.count(page) != 0 ? page : nullptr;
}

// A text argument that is a text or a MAKEINTRESOURCE string id of `module`.
std::u16string text_or_string(HINSTANCE module, LPCWSTR text) {
  if (text == nullptr) return {};
  if (!IS_INTRESOURCE(text)) return std::u16string(text);
  WCHAR buffer[256];
  // A loaded string is cut to the buffer, at most 255 characters and a terminator; an id that
  // cannot be loaded gives 0 and so an empty text.
  const int n =
      LoadStringW(module, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text)), buffer, 256);
  return std::u16string(buffer, static_cast<std::size_t>(n > 0 ? n : 0));
}

// ------------------------------------------------------------------ the sheet

struct SheetPage {
  Page* page = nullptr;
  HWND window = nullptr;
  std::u16string title;
  bool refused = false;  // its callback or template failed; it cannot be shown
};

// State of one running sheet. It lives on the stack of run_sheet, and the frame keeps a bare
// pointer to it in DWLP_USER, so it must outlast the frame. `pages` is filled before the frame is
// made and not resized afterwards: references into it stay valid, and an index into it is also the
// tab index.
struct Sheet {
  DWORD flags = 0;
  HINSTANCE instance = nullptr;
  std::u16string caption;
  std::vector<SheetPage> pages;
  int start = 0;
  PFNPROPSHEETCALLBACK callback = nullptr;
  HWND frame = nullptr;
  // Stays -1 until a first page is activated; page_window then gives null and notify to it answers
  // 0.
  int current = -1;
  // Page windows with unsaved changes. A set rather than a flag: if two pages report PSM_CHANGED
  // and one later PSM_UNCHANGED, Apply stays enabled for the other.
  std::set<HWND> changed;
  INT_PTR saved = 0;  // 1 after an apply; ID_PSRESTARTWINDOWS or ID_PSREBOOTSYSTEM when asked
  // Set when no page could be shown, so that run_sheet can report ERROR_INVALID_DATA.
  bool failed = false;
};

// Layout of the frame in dialog units.
constexpr short kWidth = 260, kHeight = 240;
constexpr short kTabTop = 6, kPageTop = 22;

// Null until init_frame has stored the pointer; frame_proc leaves messages that come before that
// unhandled.
Sheet* sheet_of(HWND frame) {
  return reinterpret_cast<Sheet*>(GetWindowLongPtrW(frame, DWLP_USER));
}

// A dialog procedure returns only whether it handled a message; the value the sender of the
// message gets is taken from DWLP_MSGRESULT.
INT_PTR answer(HWND frame, LRESULT value) {
  SetWindowLongPtrW(frame, DWLP_MSGRESULT, value);
  return TRUE;
}

// Sends a PSN_ notification and returns the page's answer. A page that was never made, or whose
// window is gone, counts as answering 0, which callers read as consent: it neither blocks leaving
// nor refuses an apply.
LRESULT notify(Sheet& sheet, HWND page, UINT code, LPARAM lparam) {
  if (page == nullptr || !IsWindow(page)) return 0;
  // Cleared first, so that a page which handles the notification without setting a result does not
  // repeat the answer it gave to an earlier one.
  SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
  PSHNOTIFY n{{sheet.frame, 0, code}, lparam};
  return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

HWND page_window(const Sheet& sheet, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < sheet.pages.size()
             ? sheet.pages[static_cast<std::size_t>(index)].window
             : nullptr;
}

// Help follows the PSP_HASHELP flag of the current page and Apply follows `changed`, so this must
// run after either one changes. The frame has a Help button only if the sheet or some page asked
// for help, hence the null check.
void update_buttons(Sheet& sheet) {
  HWND help = GetDlgItem(sheet.frame, IDHELP);
  const PROPSHEETPAGEW* current =
      sheet.current >= 0 ? sheet.pages[static_cast<std::size_t>(sheet.current)].page->record()
                         : nullptr;
  if (help != nullptr)
    EnableWindow(help, current != nullptr && (current->dwFlags & PSP_HASHELP) != 0);
  if (HWND apply = GetDlgItem(sheet.frame, ID_APPLY_NOW))
    EnableWindow(apply, !sheet.changed.empty());
}

// Makes the page's window: its callback may refuse it, and its template
// becomes a child of the frame placed under the tabs.
bool make_page(Sheet& sheet, SheetPage& p) {
  if (p.window != nullptr) return true;
  if (p.refused) return false;
  PROPSHEETPAGEW* record = p.page->record();
  if ((record->dwFlags & PSP_USECALLBACK) != 0 && record->pfnCallback != nullptr &&
      record->pfnCallback(nullptr, PSPCB_CREATE, record) == 0) {
    p.refused = true;
    return false;
  }
  platform::DialogTemplate t;
  int id = 0;
  if (!platform::load_dialog_template(record->hInstance, record->pszTemplate, &t, &id)) {
    p.refused = true;
    return false;
  }
  // The template may describe a free-standing dialog. Popup and caption styles are taken off
  // because it becomes a child, WS_VISIBLE so that a page made early does not cover the current
  // one, and DS_CONTROL lets the Tab key move through its controls as part of the frame.
  t.style = (t.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME |
                         WS_VISIBLE | DS_CENTER)) |
            WS_CHILD | DS_CONTROL;
  t.x = 6;
  t.y = kPageTop;
  // The page's WM_INITDIALOG receives the stored copy of the record, not the caller's original.
  // p.window is set only when this call returns, so while the page initialises it cannot yet be
  // found by its window in `pages`.
  p.window = platform::create_dialog(record->hInstance, t, sheet.frame, record->pfnDlgProc,
                                     reinterpret_cast<LPARAM>(record), id, false);
  if (p.window == nullptr) {
    p.refused = true;
    return false;
  }
  // The page's controls take their turns after the tabs, before OK; the
  // pages stay in the order they were made.
  HWND after = GetDlgItem(sheet.frame, IDC_SHEET_TABS);
  for (HWND c : platform::detail::children_of(sheet.frame))
    if (c != p.window && platform::detail::dialog_words(c) != nullptr) after = c;
  platform::detail::place_after(p.window, after);
  return true;
}

// For display tests of programs whose windows the test does not own: with
// a display and KRT_UI_PLACES naming a file, a page that becomes active
// appends the screen rectangles of its controls and of the sheet's buttons
// and tabs, one "id left top right bottom" line each (the last line of an
// id is its current place).
void note_places(const Sheet& sheet, HWND page) {
  const char* file = std::getenv("KRT_UI_PLACES");
  if (file == nullptr || *file == 0 || platform::display_backend() == nullptr) return;
  FILE* out = std::fopen(file, "a");
  if (out == nullptr) return;
  const auto place = [out](HWND control) {
    RECT r{};
    if (control != nullptr && GetWindowRect(control, &r))
      std::fprintf(out, "%d %ld %ld %ld %ld\n", GetDlgCtrlID(control), static_cast<long>(r.left),
                   static_cast<long>(r.top), static_cast<long>(r.right),
                   static_cast<long>(r.bottom));
  };
  for (HWND c = GetWindow(page, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) place(c);
  for (int id : {IDOK, IDCANCEL, IDC_SHEET_TABS}) place(GetDlgItem(sheet.frame, id));
  std::fclose(out);
}

// Makes (at its first activation) and shows page `index`; PSN_SETACTIVE
// follows WM_INITDIALOG.
bool activate(Sheet& sheet, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= sheet.pages.size()) return false;
  SheetPage& p = sheet.pages[static_cast<std::size_t>(index)];
  if (!make_page(sheet, p)) return false;
  // The old window must be read before `current` moves on, and `current` must move before
  // PSN_SETACTIVE, so that a page which sends PSM_GETCURRENTPAGEHWND or PSM_CHANGED from its
  // handler is answered for the new page.
  HWND old = page_window(sheet, sheet.current);
  sheet.current = index;
  notify(sheet, p.window, PSN_SETACTIVE, 0);
  // When the current page is activated again both windows are the same and hiding is skipped. The
  // IsWindow checks cover a window destroyed during the notification.
  if (old != nullptr && old != p.window && IsWindow(old)) ShowWindow(old, SW_HIDE);
  if (IsWindow(p.window)) ShowWindow(p.window, SW_SHOW);
  SendDlgItemMessageW(sheet.frame, IDC_SHEET_TABS, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  update_buttons(sheet);
  note_places(sheet, p.window);
  return true;
}

// PSN_KILLACTIVE to the current page; false when it keeps the user there.
bool leave_current(Sheet& sheet) {
  return notify(sheet, page_window(sheet, sheet.current), PSN_KILLACTIVE, 0) == 0;
}

// After a switch to a page that cannot be made, the page that was left is
// active again.
void stay(Sheet& sheet) {
  notify(sheet, page_window(sheet, sheet.current), PSN_SETACTIVE, 0);
  SendDlgItemMessageW(sheet.frame, IDC_SHEET_TABS, TCM_SETCURSEL,
                      static_cast<WPARAM>(sheet.current), 0);
}

// Switching by program rather than by a tab click. The current page itself counts as success
// without any notification, and a bad index is turned down before PSN_KILLACTIVE, so the page is
// not deactivated for nothing.
bool switch_to(Sheet& sheet, int index) {
  if (index == sheet.current) return true;
  if (index < 0 || static_cast<std::size_t>(index) >= sheet.pages.size()) return false;
  if (!leave_current(sheet)) return false;
  if (activate(sheet, index)) return true;
  stay(sheet);
  return false;
}

// PSN_APPLY to every made page, in order; false when one refuses.
bool apply_pages(Sheet& sheet, LPARAM closing) {
  for (std::size_t i = 0; i < sheet.pages.size(); ++i) {
    const LRESULT r = notify(sheet, sheet.pages[i].window, PSN_APPLY, closing);
    // PSNRET_INVALID brings the refusing page to the front so the user can correct it;
    // PSNRET_INVALID_NOCHANGEPAGE leaves the current page showing.
    if (r == PSNRET_INVALID) {
      if (static_cast<int>(i) != sheet.current) activate(sheet, static_cast<int>(i));
      return false;
    }
    if (r == PSNRET_INVALID_NOCHANGEPAGE) return false;
  }
  sheet.changed.clear();
  // Only 0 is raised to 1, so a restart or reboot request made earlier, or by a page during this
  // apply, is kept.
  if (sheet.saved == 0) sheet.saved = 1;
  return true;
}

void press_ok(Sheet& sheet) {
  if (!leave_current(sheet) || !apply_pages(sheet, 1)) return;
  EndDialog(sheet.frame, sheet.saved);
}

bool press_apply(Sheet& sheet) {
  if (!leave_current(sheet) || !apply_pages(sheet, 0)) return false;
  // leave_current has deactivated the page, but after Apply the sheet stays open, so the page is
  // told it is active again.
  notify(sheet, page_window(sheet, sheet.current), PSN_SETACTIVE, 0);
  update_buttons(sheet);
  return true;
}

// The current page may veto with a nonzero answer to PSN_QUERYCANCEL; otherwise the made pages get
// PSN_RESET. The result is `saved`, not a fixed 0: Apply followed by Cancel still returns 1, since
// changes were saved.
void press_cancel(Sheet& sheet) {
  if (notify(sheet, page_window(sheet, sheet.current), PSN_QUERYCANCEL, 0) != 0) return;
  for (const SheetPage& p : sheet.pages) notify(sheet, p.window, PSN_RESET, 0);
  EndDialog(sheet.frame, sheet.saved);
}

void press_help(Sheet& sheet) { notify(sheet, page_window(sheet, sheet.current), PSN_HELP, 0); }

// Finds a page by window or by handle. A null argument is not compared, because pages not yet made
// have a null window and would match it.
int page_index(const Sheet& sheet, HWND window, HPROPSHEETPAGE handle) {
  for (std::size_t i = 0; i < sheet.pages.size(); ++i)
    if ((window != nullptr && sheet.pages[i].window == window) ||
        (handle != nullptr && reinterpret_cast<HPROPSHEETPAGE>(sheet.pages[i].page) == handle))
      return static_cast<int>(i);
  return -1;
}

INT_PTR init_frame(HWND frame, Sheet& sheet) {
  sheet.frame = frame;
  // Stored before the callback runs and before pages are made, since both may send PSM_ messages
  // to the frame, which need the Sheet.
  SetWindowLongPtrW(frame, DWLP_USER, reinterpret_cast<LONG_PTR>(&sheet));
  SetWindowTextW(frame, sheet.caption.c_str());
  HWND tabs = GetDlgItem(frame, IDC_SHEET_TABS);
  for (std::size_t i = 0; i < sheet.pages.size(); ++i) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = sheet.pages[i].title.data();
    SendMessageW(tabs, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
  }
  if ((sheet.flags & PSH_NOAPPLYNOW) != 0) ShowWindow(GetDlgItem(frame, ID_APPLY_NOW), SW_HIDE);
  if (sheet.callback != nullptr) sheet.callback(frame, PSCB_INITIALIZED, 0);
  // PSP_PREMATURE pages are made now but stay hidden. One that fails here is only marked refused;
  // its tab remains.
  for (SheetPage& p : sheet.pages)
    if ((p.page->record()->dwFlags & PSP_PREMATURE) != 0) make_page(sheet, p);
  // The start page, else the first page that can be shown.
  bool shown = activate(sheet, sheet.start);
  // The fallback scan starts at 0 and may meet the start page again, which costs nothing as it is
  // already marked refused.
  for (std::size_t i = 0; !shown && i < sheet.pages.size(); ++i)
    shown = activate(sheet, static_cast<int>(i));
  if (!shown) {
    sheet.failed = true;
    EndDialog(frame, -1);
  }
  return FALSE;
}

INT_PTR frame_proc(HWND frame, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) return init_frame(frame, *reinterpret_cast<Sheet*>(lparam));
  Sheet* sheet = sheet_of(frame);
  if (sheet == nullptr) return FALSE;
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wparam) != BN_CLICKED) return FALSE;
      switch (LOWORD(wparam)) {
        case IDOK:
          press_ok(*sheet);
          return TRUE;
        case IDCANCEL:
          press_cancel(*sheet);
          return TRUE;
        case ID_APPLY_NOW:
          press_apply(*sheet);
          return TRUE;
        case IDHELP:
          press_help(*sheet);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      if (header == nullptr || header->idFrom != IDC_SHEET_TABS) return FALSE;
      // A nonzero answer to TCN_SELCHANGING keeps the tab where it is. When the change goes ahead,
      // TCN_SELCHANGE follows and calls activate directly; going through switch_to would send
      // PSN_KILLACTIVE a second time.
      if (header->code == TCN_SELCHANGING) return answer(frame, leave_current(*sheet) ? 0 : 1);
      if (header->code == TCN_SELCHANGE) {
        const int chosen =
            static_cast<int>(SendDlgItemMessageW(frame, IDC_SHEET_TABS, TCM_GETCURSEL, 0, 0));
        if (!activate(*sheet, chosen)) stay(*sheet);
      }
      return answer(frame, 0);
    }
    case PSM_SETCURSEL: {
      // The handle in lparam takes precedence; with a null or unfamiliar handle the index in
      // wparam is used, and switch_to checks its range.
      int index = page_index(*sheet, nullptr, reinterpret_cast<HPROPSHEETPAGE>(lparam));
      if (index < 0) index = static_cast<int>(wparam);
      return answer(frame, switch_to(*sheet, index) ? TRUE : FALSE);
    }
    case PSM_CHANGED:
      // A page of the sheet, also one still in its WM_INITDIALOG.
      if (GetParent(reinterpret_cast<HWND>(wparam)) == frame) {
        sheet->changed.insert(reinterpret_cast<HWND>(wparam));
        update_buttons(*sheet);
      }
      return answer(frame, 0);
    case PSM_UNCHANGED:
      sheet->changed.erase(reinterpret_cast<HWND>(wparam));
      update_buttons(*sheet);
      return answer(frame, 0);
    case PSM_APPLY:
      return answer(frame, press_apply(*sheet) ? TRUE : FALSE);
    case PSM_PRESSBUTTON: {
      // Indexed by the PSBTN_ value: 3 is OK, 4 Apply, 5 Cancel and 6 Help. The first three are
      // the wizard buttons, which this frame does not have, so their 0 entries make the message do
      // nothing.
      static constexpr int kIds[] = {0, 0, 0, IDOK, ID_APPLY_NOW, IDCANCEL, IDHELP};
      // As a click: only a button that is there to be pressed.
      HWND button =
          wparam < std::size(kIds) && kIds[wparam] != 0 ? GetDlgItem(frame, kIds[wparam]) : nullptr;
      if (button != nullptr && IsWindowVisible(button) && IsWindowEnabled(button))
        PostMessageW(frame, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(kIds[wparam]), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
      return answer(frame, 0);
    }
    case PSM_QUERYSIBLINGS:
      // Asks the made pages in tab order and stops at the first nonzero answer; pages without a
      // window are passed over.
      for (const SheetPage& p : sheet->pages) {
        if (p.window == nullptr) continue;
        const LRESULT r = SendMessageW(p.window, PSM_QUERYSIBLINGS, wparam, lparam);
        if (r != 0) return answer(frame, r);
      }
      return answer(frame, 0);
    case PSM_CANCELTOCLOSE:
      EnableWindow(GetDlgItem(frame, IDCANCEL), FALSE);
      SetDlgItemTextW(frame, IDOK, u"Close");
      return answer(frame, 0);
    case PSM_RESTARTWINDOWS:
      // ID_PSRESTARTWINDOWS is 2 and ID_PSREBOOTSYSTEM is 3, so the comparison keeps a restart
      // request from weakening an earlier reboot request. Both replace 0 or 1.
      if (sheet->saved < ID_PSRESTARTWINDOWS) sheet->saved = ID_PSRESTARTWINDOWS;
      return answer(frame, 0);
    case PSM_REBOOTSYSTEM:
      sheet->saved = ID_PSREBOOTSYSTEM;
      return answer(frame, 0);
    case PSM_GETCURRENTPAGEHWND:
      return answer(frame, reinterpret_cast<LRESULT>(page_window(*sheet, sheet->current)));
    case PSM_GETTABCONTROL:
      return answer(frame, reinterpret_cast<LRESULT>(GetDlgItem(frame, IDC_SHEET_TABS)));
    case PSM_SETTITLEW: {
      std::u16string title = text_or_string(sheet->instance, reinterpret_cast<LPCWSTR>(lparam));
      if ((wparam & PSH_PROPTITLE) != 0) title += u" Properties";
      SetWindowTextW(frame, title.c_str());
      return answer(frame, 0);
    }
    default:
      return FALSE;
  }
}

// The frame grows to hold the largest page under its tabs, as a sheet is
// sized by its pages; it is never smaller than the usual layout.
platform::DialogTemplate frame_template(const Sheet& sheet) {
  short width = kWidth, height = kHeight;
  for (const SheetPage& p : sheet.pages) {
    const PROPSHEETPAGEW* record = p.page->record();
    platform::DialogTemplate page;
    int id = 0;
    if (!platform::load_dialog_template(record->hInstance, record->pszTemplate, &page, &id))
      continue;
    width = std::max(width, static_cast<short>(std::min(page.cx + 12, 2000)));
    height = std::max(height, static_cast<short>(std::min(kPageTop + page.cy + 26, 2000)));
  }
  const short buttonsTop = static_cast<short>(height - 20);
  platform::DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  t.cx = width;
  t.cy = height;
  t.caption = sheet.caption;
  const auto add = [&t](int id, const WCHAR* cls, const WCHAR* text, DWORD style, short x, short y,
                        short cx, short cy) {
    platform::DialogItem item;
    item.id = id;
    item.class_name = cls;
    item.text = text;
    item.style = style | WS_CHILD | WS_VISIBLE;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    t.items.push_back(std::move(item));
  };
  // The tabs come first among the items and the buttons after them; make_page relies on this order
  // when it places pages between the two.
  add(IDC_SHEET_TABS, WC_TABCONTROLW, u"", WS_TABSTOP, 4, kTabTop, width - 8, buttonsTop - 10);
  add(IDOK, WC_BUTTONW, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, width - 200, buttonsTop, 46, 14);
  add(IDCANCEL, WC_BUTTONW, u"Cancel", BS_PUSHBUTTON | WS_TABSTOP, width - 150, buttonsTop, 46, 14);
  add(ID_APPLY_NOW, WC_BUTTONW, u"Apply", BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED, width - 100,
      buttonsTop, 46, 14);
  bool help = (sheet.flags & PSH_HASHELP) != 0;
  for (const SheetPage& p : sheet.pages) help = help || (p.page->record()->dwFlags & PSP_HASHELP);
  if (help)
    add(IDHELP, WC_BUTTONW, u"Help", BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED, width - 50,
        buttonsTop, 46, 14);
  return t;
}

// The text becomes the tab label and is what pStartPage is compared with. Without PSP_USETITLE it
// is the caption of the page's template, or empty if that does not load.
std::u16string page_title(Page* page) {
  PROPSHEETPAGEW* r = page->record();
  if ((r->dwFlags & PSP_USETITLE) != 0) return text_or_string(r->hInstance, r->pszTitle);
  platform::DialogTemplate t;
  int id = 0;
  return platform::load_dialog_template(r->hInstance, r->pszTemplate, &t, &id) ? t.caption
                                                                               : std::u16string();
}

// Owns the pages of a run: they are destroyed, whatever the outcome, after
// the frame (and with it every page window) is gone.
struct OwnedPages {
  std::vector<HPROPSHEETPAGE> handles;
  ~OwnedPages() {
    for (HPROPSHEETPAGE h : handles) DestroyPropertySheetPage(h);
  }
};

// Returns -1 on failure, 0 when closed with nothing saved, 1 after an apply, or the restart or
// reboot id a page asked for.
INT_PTR run_sheet(LPCPROPSHEETHEADERW header) {
  if (header == nullptr || header->dwSize < PROPSHEETHEADERW_V1_SIZE ||
      header->dwSize > kMaxHeaderRecord) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  OwnedPages owned;
  const bool records = (header->dwFlags & PSH_PROPSHEETPAGE) != 0;
  // Live handles are taken over before the remaining header checks, so a call refused by those
  // checks still destroys the pages it was given. Null and dead handles are left out, which the
  // size comparison further down detects.
  if (!records && header->phpage != nullptr)
    for (UINT i = 0; i < header->nPages && i < MAXPROPPAGES; ++i)
      if (header->phpage[i] != nullptr && live_page(header->phpage[i]) != nullptr)
        owned.handles.push_back(header->phpage[i]);
  if ((header->dwFlags & (PSH_WIZARD | PSH_MODELESS)) != 0 || header->nPages == 0 ||
      header->nPages > MAXPROPPAGES ||
      (records ? header->ppsp == nullptr : header->phpage == nullptr) ||
      (header->hwndParent != nullptr && !IsWindow(header->hwndParent))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  Sheet sheet;
  if (records) {
    // Records follow each other, each as long as its own dwSize.
    const auto* at = reinterpret_cast<const BYTE*>(header->ppsp);
    for (UINT i = 0; i < header->nPages; ++i) {
      const auto* record = reinterpret_cast<const PROPSHEETPAGEW*>(at);
      HPROPSHEETPAGE h = CreatePropertySheetPageW(record);
      // The pages already made are destroyed by `owned`, and the last error is the one
      // CreatePropertySheetPageW set.
      if (h == nullptr) return -1;
      owned.handles.push_back(h);
      // The step is sound only after the creation succeeded, as that is where dwSize was checked
      // against its lower and upper limits.
      at += record->dwSize;
    }
  } else if (owned.handles.size() != header->nPages) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  sheet.flags = header->dwFlags;
  sheet.instance = header->hInstance;
  sheet.callback = (header->dwFlags & PSH_USECALLBACK) != 0 ? header->pfnCallback : nullptr;
  sheet.caption = text_or_string(header->hInstance, header->pszCaption);
  if ((header->dwFlags & PSH_PROPTITLE) != 0) sheet.caption += u" Properties";
  for (HPROPSHEETPAGE h : owned.handles) {
    Page* page = reinterpret_cast<Page*>(h);
    sheet.pages.push_back({page, nullptr, page_title(page), false});
  }
  if ((header->dwFlags & PSH_USEPSTARTPAGE) != 0) {
    const std::u16string wanted = text_or_string(header->hInstance, header->pStartPage);
    // There is no break, so with equal titles the last one wins; without a match the sheet starts
    // at page 0, as it does for an nStartPage out of range.
    for (std::size_t i = 0; i < sheet.pages.size(); ++i)
      if (sheet.pages[i].title == wanted) sheet.start = static_cast<int>(i);
  } else if (header->nStartPage < sheet.pages.size()) {
    sheet.start = static_cast<int>(header->nStartPage);
  }
  HWND frame = platform::create_dialog(header->hInstance, frame_template(sheet), header->hwndParent,
                                       frame_proc, reinterpret_cast<LPARAM>(&sheet), 0, true);
  if (frame == nullptr) return -1;
  const INT_PTR result = platform::run_modal_dialog(frame, header->hwndParent);
  if (sheet.failed) {
    SetLastError(ERROR_INVALID_DATA);
    return -1;
  }
  return result < 0 ? -1 : result;
}

}  // namespace

// The copy is shallow: title, template and other pointers in the record are used later as they
// are, so what they point to must stay valid for as long as the page is in use.
HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW record) {
  if (record == nullptr || record->dwSize < PROPSHEETPAGEW_V1_SIZE ||
      record->dwSize > kMaxPageRecord || (record->dwFlags & PSP_DLGINDIRECT) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto page = std::unique_ptr<Page>(new (std::nothrow) Page);
  if (page == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  try {
    // An older, shorter record is padded with zeros to the full structure, so newer fields read as
    // 0. A longer one keeps the caller's extra data at its end. Sizes are rounded up to whole
    // words: 100 bytes take 13 words, or 104 bytes.
    const std::size_t bytes = std::max<std::size_t>(record->dwSize, sizeof(PROPSHEETPAGEW));
    page->words.assign((bytes + 7) / 8, 0);
    std::memcpy(page->words.data(), record, record->dwSize);
    std::lock_guard<std::mutex> lock(pages().mutex);
    pages().live.insert(page.get());
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  PROPSHEETPAGEW* copy = page->record();
  // Reached after the try block has released the lock. The mutex is not recursive, so a callback
  // that creates or checks another page would deadlock if it were still held.
  if ((copy->dwFlags & PSP_USEREFPARENT) != 0 && copy->pcRefParent != nullptr) ++*copy->pcRefParent;
  if ((copy->dwFlags & PSP_USECALLBACK) != 0 && copy->pfnCallback != nullptr)
    copy->pfnCallback(nullptr, PSPCB_ADDREF, copy);
  return reinterpret_cast<HPROPSHEETPAGE>(page.release());
}

BOOL DestroyPropertySheetPage(HPROPSHEETPAGE handle) {
  Page* page = nullptr;
  {
    // Finding and erasing happen under one lock, so of two calls with the same handle only one
    // gets the page and the other returns FALSE. The callback runs after the lock is released and
    // while the record still exists; `gone` frees it on return.
    std::lock_guard<std::mutex> lock(pages().mutex);
    auto it = pages().live.find(reinterpret_cast<const Page*>(handle));
    if (it != pages().live.end()) {
      page = const_cast<Page*>(*it);
      pages().live.erase(it);
    }
  }
  if (page == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::unique_ptr<Page> gone(page);
  PROPSHEETPAGEW* copy = page->record();
  if ((copy->dwFlags & PSP_USECALLBACK) != 0 && copy->pfnCallback != nullptr)
    copy->pfnCallback(nullptr, PSPCB_RELEASE, copy);
  if ((copy->dwFlags & PSP_USEREFPARENT) != 0 && copy->pcRefParent != nullptr &&
      *copy->pcRefParent > 0)
    --*copy->pcRefParent;
  return TRUE;
}

// Keeps std::bad_alloc from leaving this API function; as the exception unwinds run_sheet, the
// pages it had taken over are destroyed.
INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header) {
  try {
    return run_sheet(header);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return -1;
  }
}

namespace platform {

bool is_property_sheet_page(HPROPSHEETPAGE page) { return live_page(page) != nullptr; }

}  // namespace platform
