// A two-page property sheet for the display tests. Headless it runs the
// user agent's script (--script FILE); on a display the user (xdotool) works
// it. Either way it prints to standard output the messages its page
// procedures see and, at the end, what the model holds, so that the two runs
// can be compared line for line. With --places FILE it writes the screen
// rectangle of each control (id left top right bottom) when a page opens,
// for the test to click on.
//
// Page "General": check box 101, entry 102, drop-down list 103, a swatch
// 104 that paints itself red and, when it paints, writes a white caption into
// the painted static 106 that lies over its lower part (the way a picture
// gets its texts drawn over it), a list 105 of paper sizes in two
// columns, and a button 107 that opens the modal dialog "More" (its OK
// button ends it; with KRT_UI_LAYOUT set it asks for the layout report, as
// a test would, just as it ends). Page "Advanced": check
// box 201 (while it is checked the page refuses to be left), entry 202, a list 203 whose lines the
// page draws (the first orange), a blue swatch 204, read-only notes 205 on two lines and an
// owner-drawn static 206 the page draws green while 202 holds a text, else grey: a change of
// 202 invalidates it and paints it at once (UpdateWindow), and each drawing of it invalidates
// it again; at the end the number of its drawings goes to standard error.
//
// With --frame it runs a program window instead: a menu ("&Page": "&Next"
// with the accelerator PageDown, "&Quit"), a toolbar with a "next" button, a
// status bar that shows the page, and a green view with a vertical scroll
// bar; it prints the commands and scroll codes it gets and the last page.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/gdi/gdi_api.h"
#include "platform/text/wide_string.h"
#include "platform/ui/menu_template.h"
#include "platform/ui/testing/dialog_module.h"
#include "platform/ui/ui.h"

namespace {

using platform::testing::item;

constexpr COLORREF kRed = 0x002828C8;     // RGB(200, 40, 40)
constexpr COLORREF kBlue = 0x00C85A28;    // RGB(40, 90, 200)
constexpr COLORREF kOrange = 0x001E96F0;  // RGB(240, 150, 30)
constexpr WCHAR kSwatchClass[] = u"KrtSwatch";

// The mark's colours: 202 holds a text, or not.
constexpr COLORREF kMarkOn = 0x0030B040;   // RGB(64, 176, 48)
constexpr COLORREF kMarkOff = 0x00808080;  // RGB(128, 128, 128)

constexpr COLORREF kGreen = 0x0050A028;  // RGB(40, 160, 80)
constexpr UINT kNext = 300, kQuit = 301;
constexpr int kToolbarId = 310, kStatusId = 311, kViewId = 312;

std::string g_places;
HINSTANCE g_instance = nullptr;
bool g_keep_page2 = false;
std::string g_final;
int g_mark_drawings = 0;

// A window painted in one colour (WM_PAINT), its background left alone.
bool paint_solid(HWND window, UINT message, COLORREF colour) {
  if (message == WM_ERASEBKGND) return true;
  if (message != WM_PAINT) return false;
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  EndPaint(window, &paint);
  return true;
}

// The caption of swatch 104: white text drawn into the sibling static over
// it, through that static's own device context.
void draw_caption(HWND swatch) {
  HWND caption = GetDlgItem(GetParent(swatch), 106);
  if (caption == nullptr) return;
  HDC dc = GetDC(caption);
  if (dc == nullptr) return;
  SetTextColor(dc, 0x00FFFFFF);
  SetBkMode(dc, TRANSPARENT);
  RECT client;
  GetClientRect(caption, &client);
  DrawTextW(dc, u"Version 1.8.8", -1, &client, DT_SINGLELINE);
  ReleaseDC(caption, dc);
}

LRESULT swatch_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const int id = GetDlgCtrlID(window);
  if (paint_solid(window, message, id == 104 ? kRed : kBlue)) {
    if (message == WM_PAINT && id == 104) draw_caption(window);
    return message == WM_ERASEBKGND ? 1 : 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void write_places(HWND page) {
  if (g_places.empty()) return;
  FILE* out = std::fopen(g_places.c_str(), "a");
  if (out == nullptr) return;
  HWND sheet = GetParent(page);
  const auto place = [out](HWND control, int id) {
    RECT r;
    if (control != nullptr && GetWindowRect(control, &r))
      std::fprintf(out, "%d %ld %ld %ld %ld\n", id, static_cast<long>(r.left),
                   static_cast<long>(r.top), static_cast<long>(r.right),
                   static_cast<long>(r.bottom));
  };
  for (HWND c = GetWindow(page, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
    place(c, GetDlgCtrlID(c));
  for (int id : {IDOK, IDCANCEL, IDC_SHEET_TABS}) place(GetDlgItem(sheet, id), id);
  std::fclose(out);
}

// The dialog button 107 opens: OK ends it. With KRT_UI_LAYOUT set, the
// layout report is asked for as it ends (the display backend writes it on
// the toolkit's next turn).
INT_PTR more_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      write_places(dialog);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) != IDOK && LOWORD(wparam) != IDCANCEL) return FALSE;
      std::printf("more: %d\n", LOWORD(wparam));
      if (const char* layout = std::getenv("KRT_UI_LAYOUT"); layout != nullptr && *layout != 0)
        raise(SIGUSR1);
      EndDialog(dialog, LOWORD(wparam));
      return TRUE;
    default:
      return FALSE;
  }
}

std::string text_of(HWND page, int id) {
  WCHAR buffer[128];
  GetDlgItemTextW(page, id, buffer, 128);
  return platform::utf16_to_utf8(buffer);
}

INT_PTR page_proc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  const auto* record = reinterpret_cast<const PROPSHEETPAGEW*>(
      message == WM_INITDIALOG ? lparam : GetWindowLongPtrW(page, DWLP_USER));
  const int number = record == nullptr ? 0 : static_cast<int>(record->lParam);
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(page, DWLP_USER, lparam);
      std::printf("page %d: init\n", number);
      if (number == 1) {
        HWND combo = GetDlgItem(page, 103);
        for (const WCHAR* line : {u"Letter", u"A4", u"Legal"})
          SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        SendMessageW(combo, CB_SETCURSEL, 0, 0);
        SendDlgItemMessageW(page, 102, EM_LIMITTEXT, 20, 0);
        const int stops[] = {40};
        SendDlgItemMessageW(page, 105, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(stops));
        for (const WCHAR* line : {u"Letter\t216 x 279", u"A4\t210 x 297", u"Legal\t216 x 356"})
          SendDlgItemMessageW(page, 105, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
      }
      if (number == 2)
        for (const WCHAR* line : {u"one", u"two", u"three"})
          SendDlgItemMessageW(page, 203, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
      write_places(page);
      return TRUE;
    }
    case WM_MEASUREITEM:
      reinterpret_cast<MEASUREITEMSTRUCT*>(lparam)->itemHeight = 16;
      return TRUE;
    case WM_DRAWITEM: {
      // The owner-drawn list's lines: the first orange, the others grey;
      // the mark by the entry's text, invalidated again by its drawing.
      const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      if (draw->hDC == nullptr) return TRUE;
      COLORREF colour = draw->itemID == 0 ? kOrange : 0x00C0C0C0;
      if (draw->CtlID == 206) {
        ++g_mark_drawings;
        colour = GetWindowTextLengthW(GetDlgItem(page, 202)) > 0 ? kMarkOn : kMarkOff;
        InvalidateRect(draw->hwndItem, nullptr, FALSE);
      }
      HBRUSH brush = CreateSolidBrush(colour);
      FillRect(draw->hDC, &draw->rcItem, brush);
      DeleteObject(brush);
      return TRUE;
    }
    case WM_COMMAND:
      std::printf("page %d: command %d %d\n", number, LOWORD(wparam), HIWORD(wparam));
      if (number == 1 && LOWORD(wparam) == 107 && HIWORD(wparam) == BN_CLICKED)
        DialogBoxParamW(g_instance, MAKEINTRESOURCEW(30), page, more_proc, 0);
      if (number == 2 && LOWORD(wparam) == 201 && HIWORD(wparam) == BN_CLICKED)
        g_keep_page2 = IsDlgButtonChecked(page, 201) == BST_CHECKED;
      if (number == 2 && LOWORD(wparam) == 202 && HIWORD(wparam) == EN_CHANGE) {
        HWND mark = GetDlgItem(page, 206);
        InvalidateRect(mark, nullptr, TRUE);
        UpdateWindow(mark);
      }
      return TRUE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      std::printf("page %d: notify %d\n", number, static_cast<int>(header->code));
      if (header->code == PSN_KILLACTIVE && number == 2 && g_keep_page2) {
        SetWindowLongPtrW(page, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      if (header->code == PSN_APPLY) {
        if (number == 1)
          g_final += "duplex " + std::to_string(IsDlgButtonChecked(page, 101)) + "\nname \"" +
                     text_of(page, 102) + "\"\npaper " +
                     std::to_string(SendDlgItemMessageW(page, 103, CB_GETCURSEL, 0, 0)) +
                     "\nsize " +
                     std::to_string(SendDlgItemMessageW(page, 105, LB_GETCURSEL, 0, 0)) + "\n";
        if (number == 2)
          g_final += "keep " + std::to_string(IsDlgButtonChecked(page, 201)) + "\nnote \"" +
                     text_of(page, 202) + "\"\n";
        SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// --------------------------------------------------------- the frame

struct Frame {
  HWND toolbar = nullptr, status = nullptr, view = nullptr;
  HINSTANCE instance = nullptr;
  int page = 1;
};
Frame g_frame;

void write_place(FILE* out, HWND window, int id) {
  RECT r;
  if (window != nullptr && GetWindowRect(window, &r))
    std::fprintf(out, "%d %ld %ld %ld %ld\n", id, static_cast<long>(r.left),
                 static_cast<long>(r.top), static_cast<long>(r.right), static_cast<long>(r.bottom));
}

void show_page() {
  const std::u16string text = platform::utf8_to_utf16("page " + std::to_string(g_frame.page));
  SendMessageW(g_frame.status, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

LRESULT view_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (paint_solid(window, message, kGreen)) return message == WM_ERASEBKGND ? 1 : 0;
  switch (message) {
    case WM_VSCROLL:
      std::printf("frame: scroll %d\n", LOWORD(wparam));
      if (LOWORD(wparam) == SB_LINEDOWN) {
        SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
        GetScrollInfo(window, SB_VERT, &si);
        si.nPos += 10;
        SetScrollInfo(window, SB_VERT, &si, TRUE);
      }
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

LRESULT frame_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: {
      g_frame.toolbar = CreateWindowExW(
          0, TOOLBARCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_TOP, 0, 0, 0, 0,
          window, reinterpret_cast<HMENU>(kToolbarId), g_frame.instance, nullptr);
      SendMessageW(g_frame.toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
      SendMessageW(g_frame.toolbar, TB_SETBITMAPSIZE, 0, MAKELPARAM(16, 16));
      SendMessageW(g_frame.toolbar, TB_SETBUTTONSIZE, 0, MAKELPARAM(24, 22));
      TBADDBITMAP bitmap{g_frame.instance, 40};
      SendMessageW(g_frame.toolbar, TB_ADDBITMAP, 2, reinterpret_cast<LPARAM>(&bitmap));
      const TBBUTTON buttons[] = {
          {0, static_cast<int>(kNext), TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
          {1, static_cast<int>(kQuit), TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0}};
      SendMessageW(g_frame.toolbar, TB_ADDBUTTONSW, 2, reinterpret_cast<LPARAM>(buttons));
      g_frame.status =
          CreateWindowExW(0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window,
                          reinterpret_cast<HMENU>(kStatusId), g_frame.instance, nullptr);
      g_frame.view = CreateWindowExW(0, u"KrtDisplayView", nullptr,
                                     WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 40, 300, 150, window,
                                     reinterpret_cast<HMENU>(kViewId), g_frame.instance, nullptr);
      SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 999, 150, 0, 0};
      SetScrollInfo(g_frame.view, SB_VERT, &si, TRUE);
      show_page();
      return 0;
    }
    case WM_SIZE:
      if (g_frame.toolbar != nullptr) SendMessageW(g_frame.toolbar, WM_SIZE, wparam, lparam);
      if (g_frame.status != nullptr) SendMessageW(g_frame.status, WM_SIZE, wparam, lparam);
      return 0;
    case WM_COMMAND: {
      const UINT id = LOWORD(wparam);
      std::printf("frame: command %u%s\n", id,
                  reinterpret_cast<HWND>(lparam) == g_frame.toolbar ? " toolbar" : "");
      if (id == kNext) ++g_frame.page;
      if (id == kQuit) DestroyWindow(window);
      if (IsWindow(window)) show_page();
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

// Eight-bit bitmap of two 16 x 16 images side by side: palette entry 0
// rust, 1 cyan.
platform::testing::Resource toolbar_bitmap() {
  platform::testing::Resource r{kResTypeBitmap, 40,
                                std::vector<std::uint8_t>(40 + 256 * 4 + 32 * 16)};
  const auto put32 = [&r](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) r.bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, 32);
  put32(8, 16);
  r.bytes[12] = 1;
  r.bytes[14] = 8;
  put32(40, 0x00C85A28);  // B, G, R, 0: RGB(200, 90, 40)
  put32(44, 0x0000D0F0);  // RGB(0, 208, 240)
  for (int y = 0; y < 16; ++y)
    for (int x = 16; x < 32; ++x) r.bytes[40 + 256 * 4 + y * 32 + x] = 1;
  return r;
}

int run_frame() {
  using Item = platform::MenuTemplateItem;
  platform::MenuTemplate menu;
  Item page{MF_POPUP, 0, u"&Page", {}};
  page.items = {{0, kNext, u"&Next\tPageDown", {}}, {0, kQuit, u"&Quit", {}}};
  menu.items = {page};
  platform::testing::Resource menu_resource{kResTypeMenu, 128, {}};
  platform::write_menu_template(menu, &menu_resource.bytes);
  platform::testing::Resource keys{kResTypeAccelerator, 128, {}};
  platform::write_accelerator_template({{FVIRTKEY, VK_NEXT, static_cast<WORD>(kNext)}},
                                       &keys.bytes);
  platform::testing::DialogModule module({menu_resource, keys, toolbar_bitmap()});
  g_frame.instance = module.instance();
  WNDCLASSW view{};
  view.lpfnWndProc = view_proc;
  view.lpszClassName = u"KrtDisplayView";
  RegisterClassW(&view);
  WNDCLASSW frame{};
  frame.lpfnWndProc = frame_proc;
  frame.hInstance = module.instance();
  frame.lpszClassName = u"KrtDisplayFrame";
  frame.lpszMenuName = MAKEINTRESOURCEW(128);
  RegisterClassW(&frame);
  HWND window = CreateWindowExW(0, u"KrtDisplayFrame", u"Display test frame",
                                WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 200, 150, 400,
                                260, nullptr, nullptr, module.instance(), nullptr);
  if (!g_places.empty())
    if (FILE* out = std::fopen(g_places.c_str(), "w")) {
      write_place(out, g_frame.view, kViewId);
      write_place(out, g_frame.status, kStatusId);
      RECT button{};
      SendMessageW(g_frame.toolbar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&button));
      MapWindowPoints(g_frame.toolbar, nullptr, reinterpret_cast<POINT*>(&button), 2);
      std::fprintf(out, "%u %ld %ld %ld %ld\n", kNext, static_cast<long>(button.left),
                   static_cast<long>(button.top), static_cast<long>(button.right),
                   static_cast<long>(button.bottom));
      std::fclose(out);
    }
  HACCEL accelerators = LoadAcceleratorsW(module.instance(), MAKEINTRESOURCEW(128));
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0)
    if (!TranslateAcceleratorW(window, accelerators, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  DestroyAcceleratorTable(accelerators);
  std::printf("frame: page %d\n", g_frame.page);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  if (!platform::take_script_option(&argc, argv, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--places") g_places = argv[i + 1];
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--frame") return run_frame();
  WNDCLASSW swatch{};
  swatch.lpfnWndProc = swatch_proc;
  swatch.lpszClassName = kSwatchClass;
  RegisterClassW(&swatch);
  const DWORD page_style = WS_CHILD | DS_CONTROL;
  platform::testing::DialogModule module(
      {platform::testing::dialog_resource(
           10,
           platform::testing::dialog(
               u"General",
               {item(101, WC_BUTTONW, u"&Duplex", BS_AUTOCHECKBOX | WS_TABSTOP, 8, 8, 80, 12),
                item(0, WC_STATICW, u"&Name:", SS_LEFT, 8, 28, 40, 10),
                item(102, WC_EDITW, u"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 50, 26, 120, 13),
                item(0, WC_STATICW, u"&Paper:", SS_LEFT, 8, 48, 40, 10),
                item(103, WC_COMBOBOXW, u"", CBS_DROPDOWNLIST | WS_TABSTOP, 50, 46, 120, 60),
                item(104, kSwatchClass, u"", 0, 8, 70, 60, 40),
                item(106, WC_STATICW, u"", SS_BITMAP, 10, 96, 56, 12),
                item(105, WC_LISTBOXW, u"", LBS_USETABSTOPS | LBS_NOTIFY | WS_BORDER | WS_VSCROLL,
                     80, 70, 120, 40),
                item(107, WC_BUTTONW, u"&More...", BS_PUSHBUTTON | WS_TABSTOP, 130, 6, 60, 14)},
               page_style)),
       platform::testing::dialog_resource(
           20,
           platform::testing::dialog(
               u"Advanced",
               {item(201, WC_BUTTONW, u"&Keep this page", BS_AUTOCHECKBOX | WS_TABSTOP, 8, 8, 100,
                     12),
                item(202, WC_EDITW, u"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 8, 26, 120, 13),
                item(203, WC_LISTBOXW, u"",
                     LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_BORDER | WS_TABSTOP, 140, 8, 80, 40),
                item(204, kSwatchClass, u"", 0, 8, 70, 60, 40),
                item(205, WC_EDITW, u"Two lines\r\nof notes",
                     ES_MULTILINE | ES_READONLY | WS_BORDER, 80, 70, 100, 30),
                item(206, WC_STATICW, u"", SS_OWNERDRAW, 140, 52, 30, 14)},
               page_style)),
       platform::testing::dialog_resource(
           30, platform::testing::dialog(
                   u"More", {item(0, WC_STATICW, u"Nothing more to set.", SS_LEFT, 8, 8, 120, 10),
                             item(IDOK, WC_BUTTONW, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 8, 24, 50,
                                  14)}))});
  g_instance = module.instance();
  PROPSHEETPAGEW pages[2] = {};
  for (int i = 0; i < 2; ++i) {
    pages[i].dwSize = sizeof(PROPSHEETPAGEW);
    pages[i].hInstance = module.instance();
    pages[i].pszTemplate = MAKEINTRESOURCEW(10 * (i + 1));
    pages[i].pfnDlgProc = page_proc;
    pages[i].lParam = i + 1;
  }
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
  header.pszCaption = u"Display test sheet";
  header.nPages = 2;
  header.ppsp = pages;
  const INT_PTR result = PropertySheetW(&header);
  std::printf("%sresult %ld\n", g_final.c_str(), static_cast<long>(result));
  std::fprintf(stderr, "mark drawn %d times\n", g_mark_drawings);
  return 0;
}
