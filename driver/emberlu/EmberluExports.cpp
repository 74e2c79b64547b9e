// The printer driver UI entry points: the start-up once per process, the
// sheets through the common property sheet host, the devmode queries
// without a sheet, the colour profile and the print check.
#include "driver/emberlu/EmberluExports.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstring>
#include <memory>

#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/changes/DCap.h"
#include "driver/settings/ddd/DddRecord.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/defaults/DdmDefaults.h"
#include "driver/settings/items/SettingRecords.h"
#include "driver/settings/printer/DmLib.h"
#include "driver/settings/reconcile/DdmReconcile.h"
#include "driver/settings/store/NonDev.h"
#include "driver/settings/store/Pd.h"
#include "driver/settings/store/Regdat.h"
#include "driver/settings/store/UsrReg.h"
#include "driver/ui/DocEvent.h"
#include "driver/ui/UiCom.h"
#include "driver/ui/prt/PrpSheet.h"
#include "driver/ui/prt/UiForms.h"
#include "platform/modules/resource_file.h"
#include "platform/registry/registry_api.h"
#include "platform/spooler/spooler_api.h"
#include "platform/text/code_page.h"
#include "platform/text/wsprintf.h"
#include "platform/ui/message_box.h"

namespace {

constexpr WORD kItemCheckedOnInput = 4;
constexpr WORD kMergeInput = 2;
constexpr WORD kMergeCapabilities = 16;
constexpr WORD kCapDataOpen = 0x1;
// The two bits are set together, once both the settings and the device block are filled; with
// kCapDataOpen the flags then make 7.
constexpr WORD kCapSettingsBuilt = 0x2 | 0x4;
constexpr unsigned kColourProfileField = 13;
// DM_IN_PROMPT is the same bit as DM_PROMPT (4), so this mode takes the sheet path in
// DocumentPropertiesCommon: 16 + 4 + 2 = 22.
constexpr DWORD kAdvancedMode = DM_ADVANCED | DM_IN_PROMPT | DM_OUT_BUFFER;  // 22
constexpr int kFormatStringChars = 256;

// The start-up flag of the process. Exports run on their caller's thread
// and the spooler calls a driver from one thread at a time, so the flag is
// a plain variable; a failed start-up leaves it clear and the next export
// tries again.
int g_started = 0;

// Returns 1 once the start-up has run, without looking at the arguments. Before that it needs a
// printer handle, or a name from which it opens a handle of its own; 0 when neither gives one.
int UiComInitOnce(HANDLE printer, const WCHAR* name) {
  if (g_started != 0) return 1;
  HANDLE opened = nullptr;
  if (printer == nullptr) {
    if (name == nullptr || !OpenPrinterW(const_cast<WCHAR*>(name), &opened, nullptr)) return 0;
    printer = opened;
  }
  PsMemInitLeakReport(printer);
  // Closes just the handle opened here from the name; a handle passed in stays the caller's.
  if (opened != nullptr) ClosePrinter(opened);
  g_started = 1;
  return 1;
}

// unique_ptr does not call its deleter for a null pointer, so a failed CdddOpen needs no special
// handling.
struct InstanceCloser {
  void operator()(DddInstance* instance) const { CdddClose(instance); }
};
using Instance = std::unique_ptr<DddInstance, InstanceCloser>;

// A Block may own nothing but memory from PSMEM_ALLOC, because it is released with the matching
// PSMEM_FREE.
struct BlockFree {
  void operator()(void* block) const { PSMEM_FREE(block); }
};
using Block = std::unique_ptr<void, BlockFree>;

Block Alloc(std::size_t bytes) { return Block(PSMEM_ALLOC(bytes)); }

// The printer's own devmode into `settings`, then its device block: true
// when the block was built or the devmode was taken over.
bool PrinterSettings(HANDLE printer, DddInstance* instance, void* settings, void* device,
                     bool* taken) {
  DWORD size = static_cast<DWORD>(kDriverDevmodeSize);
  int converted = 0;
  PRINTER_INFO_2W* info = MakeEnvGetPrinterDevmode(printer, instance, settings, &size, &converted);
  *taken = info != nullptr;
  if (info == nullptr) return false;
  // The printer information serves here just as the sign of success; the devmode itself has
  // already gone into `settings`.
  PSMEM_FREE(info);
  // The device block build stands first so that it is run in either case; when it fails, a
  // non-zero `converted` still makes the result true.
  return PdBuildDeviceBlock(printer, device, instance) != 0 || converted != 0;
}

// Answers a devmode request without a sheet: the devmode size when the mode is 0 or there is no
// output buffer, 1 when the output was written, -1 on failure. The printer's own settings are the
// base, and the caller's devmode is merged over them.
LONG DocumentPropertiesNoUi(DOCUMENTPROPERTYHEADER* header) {
  header->cbOut = kEmberluDevmodeSize;
  if (header->fMode == 0 || header->pdmOut == nullptr) return kEmberluDevmodeSize;
  if ((header->fMode & (DM_UPDATE | DM_COPY)) == 0) return -1;
  // The instance is declared before the blocks, so on every return the blocks are freed first and
  // the instance is closed last.
  Instance instance(CdddOpen(header->hPrinter));
  if (!instance) return -1;
  Block settings = Alloc(kSettingsBufferSize);
  Block device = Alloc(3504);
  if (!settings || !device) return -1;
  bool taken = false;
  if (!PrinterSettings(header->hPrinter, instance.get(), settings.get(), device.get(), &taken))
    return -1;
  void* input = header->pdmIn;
  // The conditions run left to right. No input, DM_USER_DEFAULT or a zero from DdmValidateItem
  // skips the merge, and the printer's settings go out as they are. A merge that returns 0 is the
  // one case here that ends in -1.
  if (input == nullptr || (header->fMode & DM_USER_DEFAULT) != 0 ||
      !DdmValidateItem(instance.get(), kItemCheckedOnInput, input, device.get(), kMergeInput) ||
      DdmMergePublicFields(instance.get(), settings.get(), input, device.get(), header->hPrinter,
                           kMergeInput)) {
    // The devmode lies at the start of the settings buffer. The output must have room for
    // kDriverDevmodeSize bytes, as no size is passed in to check against.
    std::memcpy(header->pdmOut, settings.get(), kDriverDevmodeSize);
    return 1;
  }
  return -1;
}

// Packs the arguments into a header that both paths share. The result is positive for success, 0
// for a cancelled sheet and negative for failure; the exported callers translate it into their own
// codes.
LONG DocumentPropertiesCommon(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* out,
                              DEVMODEW* in, DWORD mode) {
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = printer;
  header.pszPrinterName = deviceName;
  header.pdmIn = in;
  header.pdmOut = out;
  header.fMode = mode;
  if ((mode & DM_PROMPT) == 0) return DocumentPropertiesNoUi(&header);
  // Starts as cancel, so a sheet that ends without setting a result counts as cancelled. The
  // header is on this stack frame and reaches the sheet function through lParamInit, so it is
  // valid just until this function returns.
  DWORD result = CPSUI_CANCEL;
  if (UiCompstuiShowSheet(window, DrvDocumentPropertySheets, reinterpret_cast<LPARAM>(&header),
                          &result) < 0)
    return -1;
  return static_cast<LONG>(result);
}

struct PrinterCloser {
  void operator()(void* printer) const { ClosePrinter(printer); }
};
using Printer = std::unique_ptr<void, PrinterCloser>;

// The printer's identity value exists.
void EnsurePrnId(HANDLE printer) {
  BYTE id[kUsrRegPrnIdSize] = {};
  // An identity that can be read is left alone, so a repeated installation or upgrade keeps it. A
  // new one is written only when it could be made.
  if (UsrRegReadPrnId(printer, id)) return;
  if (UsrRegMakePrnId(printer, id)) UsrRegWritePrnId(printer, id);
}

// After installation or an upgrade: the shared device block (when asked),
// the non-device block in printer data and the font substitution table.
BOOL UpgradeRefreshPrinterData(HANDLE printer, DddInstance* instance, bool withDeviceBlock) {
  if (withDeviceBlock) {
    Block device = Alloc(3504);
    if (!device || !PdBuildDeviceBlock(printer, device.get(), instance) ||
        !PdWriteSharedDeviceBlock(printer, device.get(), 1))
      return FALSE;
  }
  Block block = Alloc(sizeof(NonDeviceBlock));
  if (!block) return FALSE;
  // Defaults are built and written only when no block can be read, so stored values survive an
  // upgrade. Failing to build or to write them fails the whole refresh.
  if (!NonDevReadBlock(printer, nullptr, kNonDevModePrinterData, nullptr, block.get()) &&
      (!NonDevGetDefaultBlock(printer, block.get()) ||
       !NonDevWriteBlock(printer, nullptr, kNonDevModePrinterData, nullptr, 0, block.get())))
    return FALSE;
  RegdatEnsureFontSubTable(printer, instance);
  return TRUE;
}

// Appends one character when it fits (the last slot stays for the
// terminator); counts it in any case.
struct Sink {
  LPWSTR buffer;
  int capacity;
  int written = 0;
  DWORD count = 1;  // the terminator
  void put(WCHAR c) {
    // Once the buffer is full, `written` stops but `count` goes on. With capacity 4, "Hello"
    // stores "Hel", leaves `written` at 3 and brings `count` to 6, the size the full text needs.
    if (buffer != nullptr && written < capacity - 1) buffer[written++] = c;
    ++count;
  }
  void put(const WCHAR* text) {
    for (; text != nullptr && *text != 0; ++text) put(*text);
  }
};

}  // namespace

// Expands %! (a string resource id), %s, %c, %d, %u, %x and %X into `buffer` and cuts what does
// not fit. Returns the characters stored without the terminator; `needed` receives the full size
// with it. A null buffer or format, or a capacity below 1, returns 0 and leaves `needed`
// untouched. The arguments must match the codes in type and order.
int DevQueryFormat(HINSTANCE module, LPWSTR buffer, int capacity, DWORD* needed,
                   const WCHAR* format, ...) {
  if (buffer == nullptr || capacity <= 0 || format == nullptr) return 0;
  Sink sink{buffer, capacity};
  va_list args;
  va_start(args, format);
  for (const WCHAR* p = format; *p != 0; ++p) {
    // A % at the very end of the format has no code after it and is output as a plain character.
    if (*p != u'%' || p[1] == 0) {
      sink.put(*p);
      continue;
    }
    const WCHAR code = *++p;
    WCHAR text[kFormatStringChars] = {};
    switch (code) {
      case u'!': {
        const UINT id = va_arg(args, UINT);
        // A missing module or string still yields one space, as a null %s argument does.
        if (module == nullptr || LoadStringW(module, id, text, kFormatStringChars) <= 0) {
          sink.put(u' ');
        } else {
          sink.put(text);
        }
        break;
      }
      case u's': {
        const WCHAR* s = va_arg(args, const WCHAR*);
        if (s == nullptr) {
          sink.put(u' ');
        } else {
          sink.put(s);
        }
        break;
      }
      case u'c':
        // A character passed through the variable arguments is promoted to int, so it must be
        // fetched as one.
        sink.put(static_cast<WCHAR>(va_arg(args, int)));
        break;
      case u'd':
      case u'u':
      case u'x':
      case u'X': {
        // Builds the conversion for one number: code x gives "%lx". The text always fits, since a
        // DWORD takes far fewer than kFormatStringChars characters.
        const char16_t spec[] = {u'%', u'l', code, 0};
        wsprintfW(text, spec, va_arg(args, DWORD));
        sink.put(text);
        break;
      }
      default:
        // An unknown code outputs its own character and takes no argument, so "%%" gives a single
        // %.
        sink.put(code);
    }
  }
  va_end(args);
  // `written` never exceeds capacity - 1, so the terminator has its slot.
  buffer[sink.written] = 0;
  if (needed != nullptr) *needed = sink.count;
  return sink.written;
}

extern "C" {

// Reason 1 is the process attach and 0 the detach; other values do nothing. On attach the library
// finds its own path by asking dladdr for the file that contains this function, and passes null
// when that fails. The answer is TRUE in every case, even after an exception, which must not leave
// a C entry point.
BOOL DllInitialize(HINSTANCE module, DWORD reason) try {
  if (reason == 1) {
    Dl_info self{};
    WCHAR path[MAX_PATH] = {};
    if (dladdr(reinterpret_cast<void*>(&DllInitialize), &self) != 0 && self.dli_fname != nullptr)
      MultiByteToWideChar(CP_UTF8, 0, self.dli_fname, -1, path, MAX_PATH);
    LibInitModule(module, path[0] != 0 ? path : nullptr);
  } else if (reason == 0) {
    LibResetModule();
    PsMemReportLeaks(0);
  }
  return TRUE;
} catch (...) {
  return TRUE;
}

// Collects what could be prepared into `flags` and leaves the answer to DCapDispatch, which is
// called even without driver data. The flags are 0 with no data open, 1 with the data alone and 7
// when the settings were built as well. Failed start-up, short memory and exceptions give -1.
DWORD DrvDeviceCapabilities(HANDLE printer, LPWSTR, WORD index, void* output,
                            DEVMODEW* devmode) try {
  if (!UiComInitOnce(printer, nullptr)) return static_cast<DWORD>(-1);
  Instance instance(CdddOpen(printer));
  WORD flags = instance ? kCapDataOpen : 0;
  Block settings = Alloc(kSettingsBufferSize);
  Block device = Alloc(3504);
  if (!settings || !device) return static_cast<DWORD>(-1);
  bool taken = false;
  // The checks build on one another: the instance must be open before the settings are read, and
  // those must be filled before the caller's devmode is merged over them. A failed merge leaves
  // the flags at 1.
  if (instance && PrinterSettings(printer, instance.get(), settings.get(), device.get(), &taken) &&
      (devmode == nullptr || DdmMergePublicFields(instance.get(), settings.get(), devmode,
                                                  device.get(), printer, kMergeCapabilities)))
    flags |= kCapSettingsBuilt;
  return DCapDispatch(printer, index, output, flags, settings.get(), device.get(), instance.get());
} catch (...) {
  return static_cast<DWORD>(-1);
}

BOOL DrvQueryColorProfile(HANDLE printer, DEVMODEW* devmode, ULONG queryMode, void* buffer,
                          ULONG* size, ULONG* flags) try {
  if (printer == nullptr || devmode == nullptr || buffer == nullptr || size == nullptr ||
      flags == nullptr || queryMode != QCP_DEVICEPROFILE)
    return FALSE;
  if (!UiComInitOnce(printer, nullptr)) return FALSE;
  Instance instance(CdddOpen(printer));
  if (!instance) return FALSE;
  DddWideText name{};
  if (DAccessReadHeaderString(instance->model, kColourProfileField, 0, &name) != 0 ||
      name.text == nullptr)
    return FALSE;
  const ULONG chars = static_cast<ULONG>(std::char_traits<WCHAR>::length(name.text));
  // The size is in bytes and includes the terminator: a name of 7 characters needs 16. A smaller
  // buffer gets this size back with ERROR_INSUFFICIENT_BUFFER, so the caller can ask again.
  const ULONG bytes = (chars + 1) * sizeof(WCHAR);
  BOOL done = FALSE;
  if (*size < bytes) {
    *size = bytes;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
  } else {
    std::memcpy(buffer, name.text, bytes);
    *flags = QCP_PROFILEDISK;
    done = TRUE;
  }
  // Both branches come through here because the name read above belongs to this function; a return
  // placed before this line would leak it.
  PSMEM_FREE(name.text);
  return done;
} catch (...) {
  return FALSE;
}

// Has two forms of call. With a null `info`, lParam is the header itself and the request is
// answered without a sheet. Otherwise the header comes from lParamInit, and the meaning of lParam
// depends on the reason: for PROPSHEETUI_REASON_SET_RESULT it is the result record.
LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) try {
  if (info == nullptr) {
    auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(lParam);
    return header != nullptr ? DocumentPropertiesNoUi(header) : -1;
  }
  auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit);
  if (header == nullptr || !UiComInitOnce(header->hPrinter, header->pszPrinterName)) return -1;
  if (info->Reason == PROPSHEETUI_REASON_SET_RESULT)
    return PrpSheetDocumentResult(info, header, reinterpret_cast<SETRESULT_INFO*>(lParam));
  return PrpSheetBuildPages(kUiSheetKindDocument, info, lParam, header, PrpSheetPageCallback);
} catch (...) {
  return -1;
}

// Works as the document variant does, but has no form without a sheet, so a null `info` is an
// error.
LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) try {
  if (info == nullptr) return -1;
  auto* header = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
  if (header == nullptr || !UiComInitOnce(header->hPrinter, header->pszPrinterName)) return -1;
  if (info->Reason == PROPSHEETUI_REASON_SET_RESULT)
    return PrpSheetDeviceResult(info, reinterpret_cast<SETRESULT_INFO*>(lParam));
  return PrpSheetBuildPages(kUiSheetKindDevice, info, lParam, header, PrpSheetPageCallback);
} catch (...) {
  return -1;
}

BOOL PrinterProperties(HWND window, HANDLE printer) try {
  DEVICEPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = printer;
  // Writing a small value to the printer data tests whether the caller may change the printer. A
  // refusal does not stop the sheet; it is shown with DPS_NOPERMISSION set.
  const DWORD permission = 1;
  if (SetPrinterDataW(printer, u"Permission", REG_DWORD, reinterpret_cast<const BYTE*>(&permission),
                      sizeof permission) != ERROR_SUCCESS)
    header.Flags |= DPS_NOPERMISSION;
  DWORD result = CPSUI_CANCEL;
  if (UiCompstuiShowSheet(window, DrvDevicePropertySheets, reinterpret_cast<LPARAM>(&header),
                          &result) < 0)
    return FALSE;
  return result != static_cast<DWORD>(CPSUI_CANCEL) ? TRUE : FALSE;
} catch (...) {
  return FALSE;
}

LONG DrvDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* out,
                           DEVMODEW* in, DWORD mode) try {
  if (mode == 0 || out == nullptr) return kEmberluDevmodeSize;
  const LONG r = DocumentPropertiesCommon(window, printer, deviceName, out, in, mode);
  // Translates the common result: positive to IDOK, 0 to IDCANCEL, while a negative value passes
  // through as the error.
  if (r > 0) return IDOK;
  return r == 0 ? IDCANCEL : r;
} catch (...) {
  return -1;
}

LONG DrvAdvancedDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* out,
                                   DEVMODEW* in) try {
  if (out == nullptr) return kEmberluDevmodeSize;
  // Cancel and failure both become FALSE here; the caller cannot tell them apart.
  return DocumentPropertiesCommon(window, printer, deviceName, out, in, kAdvancedMode) > 0 ? TRUE
                                                                                           : FALSE;
} catch (...) {
  return FALSE;
}

// Lets a job without a devmode pass and otherwise checks just the devmode's header. On refusal it
// writes the reason to the caller's buffer and reports the size needed.
BOOL DevQueryPrintEx(DEVQUERYPRINT_INFO* info) try {
  if (info == nullptr) return FALSE;
  if (info->pDevMode == nullptr) return TRUE;
  UiComInitOnce(info->hPrinter, nullptr);
  if (MakeEnvCheckDevmodeHeader(info->pDevMode)) return TRUE;
  DWORD needed = 0;
  // The text has 26 characters, so `needed` becomes 27. A buffer of 10 receives the first 9 and a
  // terminator; without a buffer `needed` stays 0.
  DevQueryFormat(LibGetResourceInstance(), info->pszErrorStr, static_cast<int>(info->cchErrorStr),
                 &needed, u"Invalid DEVMODE structure.");
  info->cchNeeded = needed;
  return FALSE;
} catch (...) {
  return FALSE;
}

// Answers TRUE on every path, so a printer that cannot be opened or set up does not make the event
// fail. Events other than the three tested first return before touching the printer.
BOOL DrvPrinterEvent(LPWSTR printerName, int event, DWORD, LPARAM) try {
  if (event != PRINTER_EVENT_DELETE_CONNECTION && event != PRINTER_EVENT_DELETE &&
      event != PRINTER_EVENT_INITIALIZE)
    return TRUE;
  // No handle is open yet, so the start-up works from the name and closes the handle it opens; the
  // one used below is opened separately.
  UiComInitOnce(nullptr, printerName);
  Printer printer(PrpSheetOpenPrinter(printerName));
  if (!printer) return TRUE;
  Instance instance(CdddOpen(printer.get()));
  if (!instance) return TRUE;
  if (event == PRINTER_EVENT_INITIALIZE) {
    EnsurePrnId(printer.get());
    UpgradeRefreshPrinterData(printer.get(), instance.get(), true);
    UiFormsAddPrinterForms(printer.get(), instance.get());
  } else {
    // Reached for both delete events, since the other events have already returned.
    UsrRegDeletePrinterKeys(printer.get(), instance.get());
  }
  return TRUE;
} catch (...) {
  return TRUE;
}

BOOL DrvUpgradePrinter(DWORD level, LPBYTE info) try {
  const auto* upgrade = reinterpret_cast<const DRIVER_UPGRADE_INFO_1*>(info);
  // A level other than 1 or a null record gives a null printer and so ends in the same
  // ERROR_INVALID_PARAMETER as a printer that cannot be opened.
  Printer printer(level == 1 && upgrade != nullptr ? PrpSheetOpenPrinter(upgrade->pPrinterName)
                                                   : nullptr);
  if (!printer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  UiComInitOnce(printer.get(), nullptr);
  Instance instance(CdddOpen(printer.get()));
  if (!instance) return FALSE;
  EnsurePrnId(printer.get());
  UiFormsAddPrinterForms(printer.get(), instance.get());
  // Passes false, so unlike the initialise event an upgrade does not rebuild the shared device
  // block.
  return UpgradeRefreshPrinterData(printer.get(), instance.get(), false);
} catch (...) {
  return FALSE;
}

int DrvDocumentEvent(HANDLE printer, HDC dc, int event, ULONG inSize, PVOID in, ULONG outSize,
                     PVOID out) try {
  // The start-up result is not checked: the event is dispatched either way, and a later export
  // tries the start-up again if it failed.
  UiComInitOnce(printer, nullptr);
  return DocEventDispatch(printer, dc, event, inSize, in, outSize, out);
} catch (...) {
  return DOCUMENTEVENT_FAILURE;
}

}  // extern "C"

namespace {

// The library's load and unload run the process attach and detach.
__attribute__((constructor)) void Attach() { DllInitialize(nullptr, 1); }
// Runs when the library is unloaded or the process ends, and leads to the module reset and then
// the leak report.
__attribute__((destructor)) void Detach() { DllInitialize(nullptr, 0); }

}  // namespace
