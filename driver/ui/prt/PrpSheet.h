// The document and device property sheets: opening a sheet over a printer
// (settings, device block, custom paper sizes, non-device block), the body
// of the compstui callback that both sheet exports share (pages at INIT,
// the header, the teardown at DESTROY), and the loader of the common
// property sheet library.
#pragma once

#include "driver/ui/UiDocument.h"
#include "driver/ui/prt/UiTabDef.h"
#include "platform/ui/compstui.h"
#include "platform/win/win_types.h"

// Sheet flags of the document.
inline constexpr DWORD kUiSheetEditsDefaults = 0x10;
inline constexpr DWORD kUiSheetEditsApplication = 0x20;

// The icon of the sheet header.
inline constexpr ULONG_PTR kUiSheetIconId = 64082;
// Custom paper sizes of a form that cannot be read, tenths of a millimetre.
inline constexpr WORD kUiCustomPaperDefaultWidth = 2970;
inline constexpr WORD kUiCustomPaperDefaultHeight = 4200;

// Loads "compstui.dll", runs CommonPropertySheetUIW (window, callback,
// lParam, result) and frees the library: the function's answer, or -1 when
// the library or the function is missing.
LONG UiCompstuiShowSheet(HWND window, PFNPROPSHEETUI callback, LPARAM lParam, DWORD* result);

// The compstui callback body of the sheets of `kind` (kUiSheetKindDevice or
// kUiSheetKindDocument) for one reason of `info`; `header` is the sheet
// export's DEVICEPROPERTYHEADER or DOCUMENTPROPERTYHEADER. Answers 1 done,
// 0 at SET_RESULT (left to the export), -1 for a failure or another reason.
LONG PrpSheetBuildPages(int kind, PROPSHEETUI_INFO* info, LPARAM lParam, const void* header,
                        LPFNPSPCALLBACKW pageCallback);
// SET_RESULT of a document sheet (the export's part): with CPSUI_OK and
// DM_UPDATE or DM_COPY in the header's mode, the working devmode goes to the
// output devmode and the non-device block to a file of the driver's work
// folder (an application's sheet, named in item 374 and registered for
// removal) or to printer data (the shell's). 1 done; -1 without an output
// devmode, when no file name can be made in the work folder (nothing is
// written then), or when the block cannot be stored.
LONG PrpSheetDocumentResult(PROPSHEETUI_INFO* info, const DOCUMENTPROPERTYHEADER* header,
                            const SETRESULT_INFO* result);
// SET_RESULT of a device sheet: DevSheetStoreResult, then the result is
// stored in the info. 1, or -1 when the store fails.
LONG PrpSheetDeviceResult(PROPSHEETUI_INFO* info, const SETRESULT_INFO* result);

// Stores an accepted device sheet: the per-user setting record and the
// shared device block (unless the stored block is newer by item 5403), then
// the directory-service capabilities. TRUE, FALSE for a null param.
BOOL DevSheetStoreResult(UiSheetParam* param);
// Publishes duplex and stapling support of the device block under the
// printer data key "DsDriver": TRUE when both writes succeeded.
BOOL DevSheetPublishCapabilities(HANDLE printer, const void* deviceBlock);

// Opens the printer of that name with PRINTER_ALL_ACCESS; null when it
// cannot (the last error says why) or no name is given.
HANDLE PrpSheetOpenPrinter(const WCHAR* name);

// The page callback every page gets: 1 for every message.
UINT PrpSheetPageCallback(HWND window, UINT message, PROPSHEETPAGEW* page);

// A new sheet param over the printer (its devmode, device block, custom
// paper sizes and non-device block, an input devmode merged in when it
// passes the item-4 check); null when the sheet cannot be made.
UiSheetParam* UiSheetCreate(HANDLE printer, const void* devmodeIn);
// Frees what UiSheetCreate and the sheet made; a null param is left alone.
void UiSheetFree(UiSheetParam* param);

// The kind of host of a sheet window: 1 an application, 2 the shell, 3 the
// shell's printing preferences. No window: 1. The program that opens the
// sheet declares its kind to the platform.
int GetSheetHost(HWND window);
// The sheet is shown by the shell.
bool IsShellHost(HWND window);
