// A two-page property sheet for the display tests. Headless it runs the
// user agent's script (--script FILE); on a display the user (xdotool) works
// it. Either way it prints to standard output the messages its page
// procedures see and, at the end, what the model holds, so that the two runs
// can be compared line for line. With --places FILE it writes the screen
// rectangle of each control (id left top right bottom) when a page opens,
// for the test to click on.
//
// Page "General": check box 101, entry 102, drop-down list 103 and a swatch
// 104 that paints itself red. Page "Advanced": check box 201 (while it is
// checked the page refuses to be left), entry 202 and a blue swatch 204.
#include <cstdio>
#include <string>

#include "platform/gdi/gdi_api.h"
#include "platform/text/wide_string.h"
#include "platform/ui/testing/dialog_module.h"
#include "platform/ui/ui.h"

namespace {

using platform::testing::item;

constexpr COLORREF kRed = 0x002828C8;   // RGB(200, 40, 40)
constexpr COLORREF kBlue = 0x00C85A28;  // RGB(40, 90, 200)
constexpr WCHAR kSwatchClass[] = u"KrtSwatch";

std::string g_places;
bool g_keep_page2 = false;
std::string g_final;

LRESULT swatch_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT client;
      GetClientRect(window, &client);
      HBRUSH brush = CreateSolidBrush(GetDlgCtrlID(window) == 104 ? kRed : kBlue);
      FillRect(dc, &client, brush);
      DeleteObject(brush);
      EndPaint(window, &paint);
      return 0;
    }
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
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
      }
      write_places(page);
      return TRUE;
    }
    case WM_COMMAND:
      std::printf("page %d: command %d %d\n", number, LOWORD(wparam), HIWORD(wparam));
      if (number == 2 && LOWORD(wparam) == 201 && HIWORD(wparam) == BN_CLICKED)
        g_keep_page2 = IsDlgButtonChecked(page, 201) == BST_CHECKED;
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
                     std::to_string(SendDlgItemMessageW(page, 103, CB_GETCURSEL, 0, 0)) + "\n";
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
                item(104, kSwatchClass, u"", 0, 8, 70, 60, 40)},
               page_style)),
       platform::testing::dialog_resource(
           20,
           platform::testing::dialog(
               u"Advanced",
               {item(201, WC_BUTTONW, u"&Keep this page", BS_AUTOCHECKBOX | WS_TABSTOP, 8, 8, 100,
                     12),
                item(202, WC_EDITW, u"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 8, 26, 120, 13),
                item(204, kSwatchClass, u"", 0, 8, 70, 60, 40)},
               page_style))});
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
  return 0;
}
