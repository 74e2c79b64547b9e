// The common property sheet host that opens a printer driver's sheets:
// CommonPropertySheetUIW and the records and codes of the driver's printer
// property entry points. The host calls the driver's callback with a
// PROPSHEETUI_INFO at INIT (the driver adds its pages through the host's
// function, CPSFUNC_ADD_HPROPSHEETPAGE), GET_INFO_HEADER (flags, title,
// icon), runs the sheet, then SET_RESULT (the result a page pushed with
// CPSFUNC_SET_RESULT, else CPSUI_CANCEL) and DESTROY. A callback that fails
// INIT shows nothing and gets no further call.
//
// The host is also the library "compstui.dll": a load of that name finds it
// directly (set_builtin_module_missing makes it missing for tests). The
// program that opens a sheet states what kind of host it is (set_sheet_host);
// the driver asks that instead of looking at module names and window texts.
// Records follow the public 64-bit layouts with a static_assert on each size.
#pragma once

#include <cstddef>

#include "platform/ui/prop_sheet.h"
#include "platform/win/win_records.h"

using PFNCOMPROPSHEET = LONG_PTR (*)(HANDLE sheet, UINT function, LPARAM lparam1, LPARAM lparam2);

struct PROPSHEETUI_INFO {
  WORD cbSize;
  WORD Version;
  WORD Flags;
  WORD Reason;
  HANDLE hComPropSheet;
  PFNCOMPROPSHEET pfnComPropSheet;
  LPARAM lParamInit;
  ULONG_PTR UserData;
  ULONG_PTR Result;
};
using PPROPSHEETUI_INFO = PROPSHEETUI_INFO*;
using PFNPROPSHEETUI = LONG (*)(PPROPSHEETUI_INFO info, LPARAM lparam);

struct PROPSHEETUI_INFO_HEADER {
  WORD cbSize;
  WORD Flags;
  LPWSTR pTitle;
  HWND hWndParent;
  HINSTANCE hInst;
  union {
    HICON hIcon;
    ULONG_PTR IconID;
  };
};

// What the callback gets at PROPSHEETUI_REASON_SET_RESULT.
struct SETRESULT_INFO {
  WORD cbSize;
  WORD wReserved;
  HANDLE hSetResult;
  LRESULT Result;
};

// The lParam of the driver's document sheet callback.
struct DOCUMENTPROPERTYHEADER {
  WORD cbSize;
  WORD Reserved;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
  PDEVMODEW pdmIn;
  PDEVMODEW pdmOut;
  DWORD cbOut;
  DWORD fMode;
};

// The lParam of the driver's device sheet callback.
struct DEVICEPROPERTYHEADER {
  WORD cbSize;
  WORD Flags;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
};

static_assert(sizeof(PROPSHEETUI_INFO) == 48 && offsetof(PROPSHEETUI_INFO, hComPropSheet) == 8 &&
              offsetof(PROPSHEETUI_INFO, UserData) == 32 &&
              offsetof(PROPSHEETUI_INFO, Result) == 40);
static_assert(sizeof(PROPSHEETUI_INFO_HEADER) == 40 &&
              offsetof(PROPSHEETUI_INFO_HEADER, pTitle) == 8 &&
              offsetof(PROPSHEETUI_INFO_HEADER, IconID) == 32);
static_assert(sizeof(SETRESULT_INFO) == 24 && offsetof(SETRESULT_INFO, Result) == 16);
static_assert(sizeof(DOCUMENTPROPERTYHEADER) == 48 &&
              offsetof(DOCUMENTPROPERTYHEADER, pdmOut) == 32 &&
              offsetof(DOCUMENTPROPERTYHEADER, cbOut) == 40 &&
              offsetof(DOCUMENTPROPERTYHEADER, fMode) == 44);
static_assert(sizeof(DEVICEPROPERTYHEADER) == 24 &&
              offsetof(DEVICEPROPERTYHEADER, pszPrinterName) == 16);

inline constexpr WORD PROPSHEETUI_INFO_VERSION = 0x0100;

// Callback reasons.
inline constexpr WORD PROPSHEETUI_REASON_INIT = 0;
inline constexpr WORD PROPSHEETUI_REASON_GET_INFO_HEADER = 1;
inline constexpr WORD PROPSHEETUI_REASON_DESTROY = 2;
inline constexpr WORD PROPSHEETUI_REASON_SET_RESULT = 3;

// PROPSHEETUI_INFO_HEADER flags.
inline constexpr WORD PSUIHDRF_NOAPPLYNOW = 0x0002;
inline constexpr WORD PSUIHDRF_PROPTITLE = 0x0004;
inline constexpr WORD PSUIHDRF_USEHICON = 0x0008;
inline constexpr WORD PSUIHDRF_DEFTITLE = 0x0010;

// Functions of the host's PFNCOMPROPSHEET.
inline constexpr UINT CPSFUNC_ADD_HPROPSHEETPAGE = 0;
inline constexpr UINT CPSFUNC_ADD_PROPSHEETPAGEW = 1;
inline constexpr UINT CPSFUNC_ADD_PFNPROPSHEETUIW = 5;
inline constexpr UINT CPSFUNC_SET_HSTARTPAGE = 7;
inline constexpr UINT CPSFUNC_GET_PAGECOUNT = 8;
inline constexpr UINT CPSFUNC_SET_RESULT = 9;

// Sheet results.
inline constexpr LONG CPSUI_CANCEL = 0;
inline constexpr LONG CPSUI_OK = 1;
inline constexpr LONG CPSUI_RESTARTWINDOWS = 2;
inline constexpr LONG CPSUI_REBOOTSYSTEM = 3;
// Failures of CommonPropertySheetUIW.
inline constexpr LONG ERR_CPSUI_GETLASTERROR = -1;
inline constexpr LONG ERR_CPSUI_NO_PROPSHEETPAGE = -6;

// Document property modes (DOCUMENTPROPERTYHEADER.fMode and the
// DocumentProperties calls).
inline constexpr DWORD DM_UPDATE = 1;
inline constexpr DWORD DM_COPY = 2;
inline constexpr DWORD DM_PROMPT = 4;
inline constexpr DWORD DM_MODIFY = 8;
inline constexpr DWORD DM_IN_BUFFER = DM_MODIFY;
inline constexpr DWORD DM_IN_PROMPT = DM_PROMPT;
inline constexpr DWORD DM_OUT_BUFFER = DM_COPY;
inline constexpr DWORD DM_OUT_DEFAULT = DM_UPDATE;
inline constexpr DWORD DM_ADVANCED = 0x10;
inline constexpr DWORD DM_NOPERMISSION = 0x20;
inline constexpr DWORD DM_USER_DEFAULT = 0x40;

// Device property header flags.
inline constexpr WORD DPS_NOPERMISSION = 0x0001;

// The result of the sheet is also stored in *result (CPSUI_CANCEL when it
// could not run). Answers that result, or ERR_CPSUI_GETLASTERROR when the
// callback failed INIT or the sheet could not run, ERR_CPSUI_NO_PROPSHEETPAGE
// when INIT added no page.
LONG CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI callback, LPARAM lparam, DWORD* result);

namespace platform {

enum class SheetHost {
  kApplication = 1,       // a program's document properties
  kShell = 2,             // the printer folder
  kShellPreferences = 3,  // the printer folder's printing preferences
};

// The kind of host the program that opens sheets is (kApplication until set).
void set_sheet_host(SheetHost host);
SheetHost sheet_host();

}  // namespace platform
