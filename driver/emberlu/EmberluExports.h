// The exports of the user-interface library libemberlu.so: the printer
// driver UI entry points the spooler and applications call, and the record
// of DevQueryPrintEx. Every export catches at its boundary and answers its
// failure value.
#pragma once

#include <stddef.h>

#include "platform/ui/compstui.h"
#include "platform/win/win_records.h"

struct DEVQUERYPRINT_INFO {
  WORD cbSize;
  WORD Level;
  HANDLE hPrinter;
  DEVMODEW* pDevMode;
  LPWSTR pszErrorStr;
  DWORD cchErrorStr;
  DWORD cchNeeded;
};
static_assert(sizeof(DEVQUERYPRINT_INFO) == 40 && offsetof(DEVQUERYPRINT_INFO, pszErrorStr) == 24 &&
              offsetof(DEVQUERYPRINT_INFO, cchNeeded) == 36);

// The upgrade record of DrvUpgradePrinter (level 1).
struct DRIVER_UPGRADE_INFO_1 {
  LPWSTR pPrinterName;
  LPWSTR pOldDriverDirectory;
};
static_assert(sizeof(DRIVER_UPGRADE_INFO_1) == 16);

// Events of DrvPrinterEvent.
inline constexpr int PRINTER_EVENT_DELETE_CONNECTION = 2;
inline constexpr int PRINTER_EVENT_INITIALIZE = 3;
inline constexpr int PRINTER_EVENT_DELETE = 4;

inline constexpr DWORD QCP_DEVICEPROFILE = 0;
inline constexpr DWORD QCP_PROFILEDISK = 2;

// The document devmode's size, the answer of a size query.
inline constexpr LONG kEmberluDevmodeSize = 2884;

// An export of the library: default visibility in a library built hidden,
// listed in its version script.
#define EMBERLU_EXPORT extern "C" __attribute__((visibility("default")))

EMBERLU_EXPORT BOOL DllInitialize(HINSTANCE module, DWORD reason);
EMBERLU_EXPORT DWORD DrvDeviceCapabilities(HANDLE printer, LPWSTR deviceName, WORD index,
                                           void* output, DEVMODEW* devmode);
EMBERLU_EXPORT BOOL DrvQueryColorProfile(HANDLE printer, DEVMODEW* devmode, ULONG queryMode,
                                         void* buffer, ULONG* size, ULONG* flags);
EMBERLU_EXPORT LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam);
EMBERLU_EXPORT LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam);
EMBERLU_EXPORT BOOL PrinterProperties(HWND window, HANDLE printer);
EMBERLU_EXPORT LONG DrvDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName,
                                          DEVMODEW* out, DEVMODEW* in, DWORD mode);
EMBERLU_EXPORT LONG DrvAdvancedDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName,
                                                  DEVMODEW* out, DEVMODEW* in);
EMBERLU_EXPORT BOOL DevQueryPrintEx(DEVQUERYPRINT_INFO* info);
EMBERLU_EXPORT BOOL DrvPrinterEvent(LPWSTR printerName, int event, DWORD flags, LPARAM lParam);
EMBERLU_EXPORT BOOL DrvUpgradePrinter(DWORD level, LPBYTE info);
// GDI's calls around each job in the printing application (DocEvent.h).
EMBERLU_EXPORT int DrvDocumentEvent(HANDLE printer, HDC dc, int event, ULONG inSize, PVOID in,
                                    ULONG outSize, PVOID out);

// The bounded formatter of DevQueryPrintEx: "%!" loads a resource string of
// `module`, "%s" a text, "%c" a character, "%d", "%u", "%x", "%X" a 32-bit
// number; another character after "%" stands for itself. The last slot of
// the buffer always takes the terminator; `needed` (when given) counts the
// whole text with its terminator. Answers the characters written.
int DevQueryFormat(HINSTANCE module, LPWSTR buffer, int capacity, DWORD* needed,
                   const WCHAR* format, ...);
