// Property sheets: CreatePropertySheetPageW, DestroyPropertySheetPage and the
// modal PropertySheetW host. The sheet is a frame with a tab per page and the
// buttons OK, Cancel, Apply and Help; pages are child dialogs made from
// resource templates. Host rules:
// - a page is made at its first activation (WM_INITDIALOG with the page's own
//   copy of its record, then PSN_SETACTIVE); PSP_PREMATURE makes it when the
//   sheet opens;
// - a switch sends PSN_KILLACTIVE to the page being left; a DWLP_MSGRESULT of
//   1 keeps it;
// - OK sends PSN_KILLACTIVE, then PSN_APPLY (lParam 1) to every made page in
//   order; PSNRET_INVALID shows the refusing page and keeps the sheet open,
//   PSNRET_INVALID_NOCHANGEPAGE keeps it open where it is;
// - Apply is the same with lParam 0, then PSN_SETACTIVE to the current page
//   (a page rebuilds what it released at the apply); Cancel sends
//   PSN_QUERYCANCEL to the current page (non-zero keeps the sheet) and
//   PSN_RESET to every made page; Help sends PSN_HELP to the current page;
// - PSM_CHANGED enables Apply, PSM_UNCHANGED of the last changed page
//   disables it; every made page gets WM_DESTROY when the sheet closes.
// The result is 1 when settings were saved (OK, or Apply before Cancel), 0
// when not, -1 when the sheet cannot run. Records follow the public 64-bit
// layouts with a static_assert on each size.
#pragma once

#include <cstddef>

#include "platform/ui/window_messages.h"

struct PROPSHEETPAGEW;
using LPFNPSPCALLBACKW = UINT (*)(HWND window, UINT message, PROPSHEETPAGEW* page);
using PFNPROPSHEETCALLBACK = int (*)(HWND sheet, UINT message, LPARAM lparam);

struct PROPSHEETPAGEW {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  LPCWSTR pszTemplate;  // MAKEINTRESOURCE id of a dialog template of hInstance
  HICON hIcon;
  LPCWSTR pszTitle;  // a text, or a MAKEINTRESOURCE string id of hInstance
  DLGPROC pfnDlgProc;
  LPARAM lParam;
  LPFNPSPCALLBACKW pfnCallback;
  UINT* pcRefParent;
  LPCWSTR pszHeaderTitle;
  LPCWSTR pszHeaderSubTitle;
};
using LPPROPSHEETPAGEW = PROPSHEETPAGEW*;
using LPCPROPSHEETPAGEW = const PROPSHEETPAGEW*;

struct PROPSHEETHEADERW {
  DWORD dwSize;
  DWORD dwFlags;
  HWND hwndParent;
  HINSTANCE hInstance;
  HICON hIcon;
  LPCWSTR pszCaption;  // a text, or a MAKEINTRESOURCE string id of hInstance
  UINT nPages;
  union {
    UINT nStartPage;
    LPCWSTR pStartPage;  // with PSH_USEPSTARTPAGE: the start page's title
  };
  union {
    LPCPROPSHEETPAGEW ppsp;  // with PSH_PROPSHEETPAGE
    HPROPSHEETPAGE* phpage;
  };
  PFNPROPSHEETCALLBACK pfnCallback;
  HBITMAP hbmWatermark;
  HPALETTE hplWatermark;
  HBITMAP hbmHeader;
};
using LPCPROPSHEETHEADERW = const PROPSHEETHEADERW*;

// The record after a page notification's header.
struct PSHNOTIFY {
  NMHDR hdr;
  LPARAM lParam;
};

static_assert(sizeof(PROPSHEETPAGEW) == 88 && offsetof(PROPSHEETPAGEW, pfnDlgProc) == 40 &&
              offsetof(PROPSHEETPAGEW, lParam) == 48 &&
              offsetof(PROPSHEETPAGEW, pszHeaderTitle) == 72);
static_assert(sizeof(PROPSHEETHEADERW) == 96 && offsetof(PROPSHEETHEADERW, nPages) == 40 &&
              offsetof(PROPSHEETHEADERW, nStartPage) == 48 &&
              offsetof(PROPSHEETHEADERW, phpage) == 56 &&
              offsetof(PROPSHEETHEADERW, hbmWatermark) == 72);
static_assert(sizeof(PSHNOTIFY) == 32);

// The smallest record sizes taken (the first published layouts).
inline constexpr DWORD PROPSHEETPAGEW_V1_SIZE = offsetof(PROPSHEETPAGEW, pszHeaderTitle);
inline constexpr DWORD PROPSHEETHEADERW_V1_SIZE = offsetof(PROPSHEETHEADERW, hbmWatermark);
inline constexpr UINT MAXPROPPAGES = 100;

// Page flags.
inline constexpr DWORD PSP_DEFAULT = 0x0000;
inline constexpr DWORD PSP_DLGINDIRECT = 0x0001;
inline constexpr DWORD PSP_USEHICON = 0x0002;
inline constexpr DWORD PSP_USEICONID = 0x0004;
inline constexpr DWORD PSP_USETITLE = 0x0008;
inline constexpr DWORD PSP_RTLREADING = 0x0010;
inline constexpr DWORD PSP_HASHELP = 0x0020;
inline constexpr DWORD PSP_USEREFPARENT = 0x0040;
inline constexpr DWORD PSP_USECALLBACK = 0x0080;
inline constexpr DWORD PSP_PREMATURE = 0x0400;

// Page callback messages.
inline constexpr UINT PSPCB_ADDREF = 0;
inline constexpr UINT PSPCB_RELEASE = 1;
inline constexpr UINT PSPCB_CREATE = 2;

// Sheet flags.
inline constexpr DWORD PSH_DEFAULT = 0x0000;
inline constexpr DWORD PSH_PROPTITLE = 0x0001;
inline constexpr DWORD PSH_USEHICON = 0x0002;
inline constexpr DWORD PSH_USEICONID = 0x0004;
inline constexpr DWORD PSH_PROPSHEETPAGE = 0x0008;
inline constexpr DWORD PSH_WIZARD = 0x0020;
inline constexpr DWORD PSH_USEPSTARTPAGE = 0x0040;
inline constexpr DWORD PSH_NOAPPLYNOW = 0x0080;
inline constexpr DWORD PSH_USECALLBACK = 0x0100;
inline constexpr DWORD PSH_HASHELP = 0x0200;
inline constexpr DWORD PSH_MODELESS = 0x0400;
inline constexpr DWORD PSH_NOCONTEXTHELP = 0x02000000;

// Sheet callback messages.
inline constexpr UINT PSCB_INITIALIZED = 1;
inline constexpr UINT PSCB_PRECREATE = 2;

// Notifications to the pages (WM_NOTIFY, a PSHNOTIFY).
inline constexpr UINT PSN_FIRST = static_cast<UINT>(-200);
inline constexpr UINT PSN_SETACTIVE = static_cast<UINT>(-200);
inline constexpr UINT PSN_KILLACTIVE = static_cast<UINT>(-201);
inline constexpr UINT PSN_APPLY = static_cast<UINT>(-202);
inline constexpr UINT PSN_RESET = static_cast<UINT>(-203);
inline constexpr UINT PSN_HELP = static_cast<UINT>(-205);
inline constexpr UINT PSN_QUERYCANCEL = static_cast<UINT>(-209);
inline constexpr LRESULT PSNRET_NOERROR = 0;
inline constexpr LRESULT PSNRET_INVALID = 1;
inline constexpr LRESULT PSNRET_INVALID_NOCHANGEPAGE = 2;

// Messages to the sheet.
inline constexpr UINT PSM_SETCURSEL = WM_USER + 101;
inline constexpr UINT PSM_CHANGED = WM_USER + 104;
inline constexpr UINT PSM_RESTARTWINDOWS = WM_USER + 105;
inline constexpr UINT PSM_REBOOTSYSTEM = WM_USER + 106;
inline constexpr UINT PSM_CANCELTOCLOSE = WM_USER + 107;
inline constexpr UINT PSM_QUERYSIBLINGS = WM_USER + 108;
inline constexpr UINT PSM_UNCHANGED = WM_USER + 109;
inline constexpr UINT PSM_APPLY = WM_USER + 110;
inline constexpr UINT PSM_PRESSBUTTON = WM_USER + 113;
inline constexpr UINT PSM_GETTABCONTROL = WM_USER + 116;
inline constexpr UINT PSM_GETCURRENTPAGEHWND = WM_USER + 118;
inline constexpr UINT PSM_SETTITLEW = WM_USER + 120;

// PSM_PRESSBUTTON buttons.
inline constexpr int PSBTN_OK = 3;
inline constexpr int PSBTN_APPLYNOW = 4;
inline constexpr int PSBTN_CANCEL = 5;
inline constexpr int PSBTN_HELP = 6;

// Results beyond 1 (PSM_RESTARTWINDOWS, PSM_REBOOTSYSTEM).
inline constexpr INT_PTR ID_PSRESTARTWINDOWS = 2;
inline constexpr INT_PTR ID_PSREBOOTSYSTEM = 3;

// Control ids of the frame.
inline constexpr int IDHELP = 9;
inline constexpr int ID_APPLY_NOW = 0x3021;
inline constexpr int IDC_SHEET_TABS = 0x3020;

// Null with ERROR_INVALID_PARAMETER for no record, a size outside the
// published layouts, or an in-memory template (templates come from resource
// modules only). The page keeps its own copy of the record (dwSize bytes, so
// that data a caller appends to it travels along); with PSP_USECALLBACK the
// callback sees PSPCB_ADDREF now, PSPCB_CREATE before the page's window is
// made (0 refuses the page) and PSPCB_RELEASE when the page is destroyed.
HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW page);
// FALSE with ERROR_INVALID_PARAMETER for a handle that is no live page.
BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page);
// Runs the sheet modally (driven by the user agent) and destroys its pages,
// those of `phpage` included, whatever the outcome.
INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header);

namespace platform {

// Whether a handle is a live page (for the hosts built on the sheet).
bool is_property_sheet_page(HPROPSHEETPAGE page);

}  // namespace platform
