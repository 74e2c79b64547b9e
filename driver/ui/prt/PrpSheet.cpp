// Opening, building and closing the property sheets.
#include "driver/ui/prt/PrpSheet.h"

#include <cstring>

#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/ddd/DddRecord.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/defaults/DdmDefaults.h"
#include "driver/settings/items/DdmSync.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/items/SettingItemCatalogue.h"
#include "driver/settings/items/SettingRecords.h"
#include "driver/settings/printer/DmLib.h"
#include "driver/settings/reconcile/DdmReconcile.h"
#include "driver/settings/store/NonDev.h"
#include "driver/settings/store/Pd.h"
#include "driver/settings/store/RegFile.h"
#include "driver/settings/store/Regdat.h"
#include "driver/settings/store/UsrReg.h"
#include "driver/ui/UiCom.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiDspUed.h"
#include "driver/ui/prt/UiForms.h"
#include "platform/files/file_api.h"
#include "platform/modules/module_loader.h"
#include "platform/spooler/spooler_api.h"

namespace {

constexpr DWORD kSheetDevice = kUiSheetDevice | kUiSheetEditsDefaults;            // 0x12
constexpr DWORD kSheetPreferences = kUiSheetDocument | kUiSheetEditsDefaults;     // 0x11
constexpr DWORD kSheetApplication = kUiSheetDocument | kUiSheetEditsApplication;  // 0x21

constexpr WORD kItemCheckedOnInput = 4;
constexpr WORD kItemMonitor = 5377;
constexpr WORD kItemNonDevFile = 374;
constexpr WORD kItemNonDevFromPreferences = 439;
constexpr WORD kItemNonDevStatus = 1824;
constexpr WORD kItemCustomWidth = 5407;
constexpr WORD kItemCustomHeight = 5417;
constexpr int kCustomPapers = 10;
constexpr unsigned kFeatureField = 26;
constexpr unsigned kMachineKeyField = 31;
constexpr WORD kMergeInput = 2;
constexpr int kNonDevPrinterData = 2;
constexpr int kNonDevPreferences = 3;
constexpr int kConflictString = 711;
constexpr DWORD kConflictChecks = 3;

// A number item written with its own type and size: true when written.
bool SetNumber(void* settings, void* device, WORD item, ULONGLONG number) {
  ULONGLONG value = 0;
  WORD type = 0;
  DWORD size = 0;
  // The read only supplies the item's type and size; its value is dropped. An item that cannot be
  // read is therefore not written either.
  if (ItemGetValue(item, settings, device, &type, &size, &value) != kItemOk) return false;
  return ItemSetValue(item, settings, device, type, size, &number) == kItemOk;
}

// Gives 0 both for a stored 0 and for an item that cannot be read. The value starts at zero, so
// narrow items leave no stray high bytes.
ULONGLONG GetNumber(void* settings, void* device, WORD item) {
  ULONGLONG value = 0;
  WORD type = 0;
  DWORD size = 0;
  return ItemGetValue(item, settings, device, &type, &size, &value) == kItemOk ? value : 0;
}

// The copy belongs to the caller, who releases it with FreeText. Null means either no text or no
// memory.
WCHAR* CopyText(const WCHAR* text) {
  if (text == nullptr) return nullptr;
  const std::size_t n = std::char_traits<WCHAR>::length(text) + 1;
  auto* copy = static_cast<WCHAR*>(PSMEM_ALLOC(n * sizeof(WCHAR)));
  if (copy != nullptr) std::memcpy(copy, text, n * sizeof(WCHAR));
  return copy;
}

// Takes the pointer by reference and clears it, so a second call on the same field does nothing.
void FreeText(WCHAR*& text) {
  if (text != nullptr) PSMEM_FREE(text);
  text = nullptr;
}

// The sizes of the ten custom papers from the printer's forms.
bool StoreCustomPaperSizes(HANDLE printer, void* settings, void* device) {
  // Widths go to items 5407 to 5416 and heights to 5417 to 5426, so paper n = 3 uses 5410 and
  // 5420. The two ranges touch: more than ten papers would write widths over heights.
  for (int n = 0; n < kCustomPapers; ++n) {
    WCHAR name[64] = {};
    if (!LibFormatCustomPaperName(n, name, 64)) return false;
    WORD width = kUiCustomPaperDefaultWidth;
    WORD height = kUiCustomPaperDefaultHeight;
    DWORD needed = 0;
    // The spooler places the form's name behind the structure in the same buffer, hence the 256
    // extra bytes. If the form does not exist or does not fit, the call fails and the default size
    // is stored.
    alignas(FORM_INFO_1W) BYTE form[sizeof(FORM_INFO_1W) + 256] = {};
    if (GetFormW(printer, name, 1, form, sizeof form, &needed)) {
      const auto* record = reinterpret_cast<const FORM_INFO_1W*>(form);
      // Forms are measured in thousandths of a millimetre and the items in tenths: a width of
      // 210000 becomes 2100.
      width = static_cast<WORD>(record->Size.cx / 100);
      height = static_cast<WORD>(record->Size.cy / 100);
    }
    if (!SetNumber(settings, device, static_cast<WORD>(kItemCustomWidth + n), width) ||
        !SetNumber(settings, device, static_cast<WORD>(kItemCustomHeight + n), height))
      return false;
  }
  return true;
}

// The monitor options are offered when the model has them and the client
// answers its probe.
DWORD MonitorFlag(DddInstance* instance) {
  ULONGLONG value = 0;
  WORD type = 0;
  WORD error = 0;
  if (CdddGetItemDefault(instance, kItemMonitor, &value, &type, &error) != 1) return 0;
  const bool offered = type == kItemTypeFlag && value != 0;
  CdddFreeItemValue(&value, type);
  // The client is probed only when the model offers the options, because && stops at a false left
  // side.
  return offered && DmLibProbeMonitorClient() != 0 ? 1 : 0;
}

// The caller owns the text: it ends up in document.machineKey and is released with FreeText. Null
// when the model has no such string.
WCHAR* MachineKeyText(DddInstance* instance) {
  DddWideText text{};
  if (DAccessReadHeaderString(instance->model, kMachineKeyField, 0, &text) != 0) return nullptr;
  return text.text;
}

// The text of devmode item 374, the non-device file, copied into `name`.
bool NonDevFileName(void* settings, void* device, WCHAR* name, int capacity) {
  name[0] = 0;
  WORD type = 0;
  DWORD size = 0;
  const WCHAR* text = nullptr;
  if (ItemGetValue(kItemNonDevFile, settings, device, &type, &size, &text) != kItemOk ||
      text == nullptr)
    return false;
  int n = 0;
  // A longer text is cut to capacity - 1 characters, leaving room for the terminator. An empty
  // text gives false, just like a missing one.
  while (n < capacity - 1 && text[n] != 0) {
    name[n] = text[n];
    ++n;
  }
  name[n] = 0;
  return n > 0;
}

void ReadNonDevBlock(HANDLE printer, void* settings, void* device) {
  auto* buffer = static_cast<SettingsBuffer*>(settings);
  WCHAR name[MAX_PATH] = {};
  const bool named = NonDevFileName(settings, device, name, MAX_PATH);
  // Item 439 is written by PrpSheetDocumentResult: 1 when the block was saved from the preferences
  // host, 0 from the other shell hosts. Reading it here finds the block where it was put.
  const int mode = GetNumber(settings, device, kItemNonDevFromPreferences) == 1
                       ? kNonDevPreferences
                       : kNonDevPrinterData;
  // Tries the named file first. If that fails, the name is cleared from item 374 and the block is
  // read without a name in the same mode. If this fails too, status 9 goes into item 1824 and the
  // sheet still opens, since nothing is reported to the caller.
  if (UiNonDevReadFile(printer, named ? name : nullptr, mode, nullptr, &buffer->nonDevice)) return;
  static const WCHAR kEmpty[] = u"";
  ItemSetInt(settings, device, kItemNonDevFile, kItemTypeText, kEmpty);
  if (UiNonDevReadFile(printer, nullptr, mode, nullptr, &buffer->nonDevice)) return;
  SetNumber(settings, device, kItemNonDevStatus, 9);
}

// The pair the sheet starts from; both halves freed by the caller.
struct TempPair {
  UiSetDat pair{};
  // Runs on each return of UiSheetCreate after the allocation, including the successful one, where
  // UiLParamCreate has already built the param from this pair.
  ~TempPair() { UiSetDatFree(&pair); }
};

struct TempInstance {
  DddInstance* instance = nullptr;
  // UiSheetCreate closes the instance early and sets it to null, so the test prevents a second
  // close.
  ~TempInstance() {
    if (instance != nullptr) CdddClose(instance);
  }
};

}  // namespace

// Loads the common property sheet library only for this call. Returns -1 when the library or its
// function is not found, otherwise the function's own answer. The library is released only after
// the sheet has closed, because the sheet runs its code.
LONG UiCompstuiShowSheet(HWND window, PFNPROPSHEETUI callback, LPARAM lParam, DWORD* result) {
  HMODULE library = LoadLibraryA("compstui.dll");
  if (library == nullptr) return -1;
  using SheetFn = LONG (*)(HWND, PFNPROPSHEETUI, LPARAM, DWORD*);
  auto show = reinterpret_cast<SheetFn>(GetProcAddress(library, "CommonPropertySheetUIW"));
  const LONG answer = show != nullptr ? show(window, callback, lParam, result) : -1;
  FreeLibrary(library);
  return answer;
}

// A zero answer to PSPCB_CREATE would stop the page from being created, so this returns 1 for each
// message.
UINT PrpSheetPageCallback(HWND, UINT, PROPSHEETPAGEW*) { return 1; }

// Asks for full access, which ordinary users may be refused; PrpSheetDocumentResult then looks at
// GetLastError. The caller closes the handle with ClosePrinter.
HANDLE PrpSheetOpenPrinter(const WCHAR* name) {
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  if (name == nullptr || !OpenPrinterW(const_cast<WCHAR*>(name), &printer, &defaults))
    return nullptr;
  return printer;
}

// Builds the param of a sheet: printer devmode first, then the device block, the caller's devmode
// merged over it, custom papers, and last the non-device block. Returns null on failure with its
// own allocations released. On success the texts in document pass to the param, and UiSheetFree
// releases them.
UiSheetParam* UiSheetCreate(HANDLE printer, const void* devmodeIn) {
  if (printer == nullptr) return nullptr;
  TempInstance data;
  data.instance = CdddOpen(printer);
  if (data.instance == nullptr) return nullptr;
  TempPair temp;
  if (!UiSetDatAlloc(&temp.pair)) return nullptr;
  void* settings = temp.pair.settings;
  void* device = temp.pair.device;

  DWORD size = static_cast<DWORD>(kDriverDevmodeSize);
  int converted = 0;
  PRINTER_INFO_2W* info =
      MakeEnvGetPrinterDevmode(printer, data.instance, settings, &size, &converted);
  if (info == nullptr) return nullptr;
  // The names point into the info block, so they are copied before it is freed.
  WCHAR* printerName = CopyText(info->pPrinterName);
  WCHAR* driverName = CopyText(info->pDriverName);
  PSMEM_FREE(info);
  UiDocument document{};
  document.printerName = printerName;
  document.driverName = driverName;
  // Used from here on instead of a plain return, since document now holds texts that no destructor
  // releases.
  auto fail = [&document]() -> UiSheetParam* {
    FreeText(document.printerName);
    FreeText(document.driverName);
    FreeText(document.machineKey);
    return nullptr;
  };
  if (printerName == nullptr || driverName == nullptr) return fail();
  // A device block that cannot be built is tolerated only if the devmode had to be converted.
  if (!PdBuildDeviceBlock(printer, device, data.instance) && converted == 0) return fail();

  if (devmodeIn != nullptr) {
    auto* input = const_cast<void*>(devmodeIn);
    // Only input that passes the check is merged, and then a failed merge is fatal. Input that
    // does not pass is skipped, and the sheet opens with the printer's own settings.
    if (DdmValidateItem(data.instance, kItemCheckedOnInput, input, device, kMergeInput) &&
        !DdmMergePublicFields(data.instance, settings, input, device, printer, kMergeInput))
      return fail();
  }
  // The printer's forms are handled first, because StoreCustomPaperSizes reads the sizes from
  // them.
  if (!UiFormsAddPrinterForms(printer, data.instance) ||
      !StoreCustomPaperSizes(printer, settings, device))
    return fail();
  document.monitorFlag = MonitorFlag(data.instance);
  document.machineKey = MachineKeyText(data.instance);
  // The two reads above are the last to need this instance. BuildAtInit opens another one, which
  // stays in the document while the sheet is open.
  CdddClose(data.instance);
  data.instance = nullptr;

  document.printer = printer;
  document.currentSlot = -1;
  ReadNonDevBlock(printer, settings, device);
  UiSheetParam* param = UiLParamCreate(nullptr, &document, &temp.pair, nullptr);
  if (param == nullptr) return fail();
  return param;
}

// Expects UiDataFreeTables to have been called already, as PrpSheetBuildPages does. The document
// is part of the param, so UiLParamFree comes last.
void UiSheetFree(UiSheetParam* param) {
  if (param == nullptr) return;
  UiDocument& document = param->document;
  if (document.instance != nullptr) CdddClose(document.instance);
  document.instance = nullptr;
  FreeText(document.printerName);
  if (document.pageHandles != nullptr) PSMEM_FREE(document.pageHandles);
  document.pageHandles = nullptr;
  FreeText(document.machineKey);
  for (WCHAR*& text : document.pending.text) FreeText(text);
  UiDataFreeCtrlNodes(&document);
  FreeText(document.driverName);
  UiLParamFree(param);
}

namespace {

// Fills the document from the header and adds the pages to the sheet. Returns 1 or -1; on -1 the
// param still belongs to the caller, which frees it together with everything stored in its
// document so far.
LONG BuildAtInit(int kind, PROPSHEETUI_INFO* info, const void* header, UiSheetParam* param,
                 LPFNPSPCALLBACKW pageCallback) {
  UiDocument& document = param->document;
  if (document.instance == nullptr) document.instance = CdddOpen(document.printer);
  if (document.instance == nullptr) return -1;
  document.compstuiCallback = info->pfnComPropSheet;
  document.compstuiSheet = info->hComPropSheet;
  if (kind == kUiSheetKindDevice) {
    const auto* device = static_cast<const DEVICEPROPERTYHEADER*>(header);
    document.sheetFlags = kSheetDevice;
    document.editable = (device->Flags & DPS_NOPERMISSION) == 0 ? 1 : 0;
  } else {
    const auto* doc = static_cast<const DOCUMENTPROPERTYHEADER*>(header);
    // DM_USER_DEFAULT marks a sheet that edits the user's defaults (0x11); without it the sheet
    // edits one application's settings (0x21).
    document.sheetFlags =
        (doc->fMode & DM_USER_DEFAULT) != 0 ? kSheetPreferences : kSheetApplication;
    document.editable = (doc->fMode & DM_NOPERMISSION) == 0 ? 1 : 0;
  }
  document.featureBits = DAccessGetHeaderInt(document.instance->model, kFeatureField, 4, 0);
  if (kind == kUiSheetKindDocument &&
      !DdmSyncTrayFromSource(param->working.settings, param->working.device))
    return -1;

  int defCount = 0;
  UiPageDef* defs = UiTabDefCount(kind, &document, &defCount);
  if (defs == nullptr) return -1;
  // The count sized the array, so filling must yield exactly that number; any difference ends the
  // build.
  bool ok = UiTabDefFill(kind, &document, defs) == defCount;
  int pageCount = 0;
  PROPSHEETPAGEW* pages = ok ? UiPrpDatBuildPages(defs, defCount, &pageCount) : nullptr;
  ok = pages != nullptr;
  if (ok) {
    document.pageHandles =
        static_cast<HANDLE*>(PSMEM_ALLOC(sizeof(HANDLE) * static_cast<unsigned>(pageCount)));
    ok = document.pageHandles != nullptr;
  }
  int added = 0;
  for (int i = 0; ok && i < pageCount; ++i) {
    PROPSHEETPAGEW& page = pages[i];
    page.dwSize = sizeof(PROPSHEETPAGEW);
    // Without this flag the system ignores pfnCallback.
    page.dwFlags |= PSP_USECALLBACK;
    page.hInstance = UiGetResourceModule();
    page.lParam = reinterpret_cast<LPARAM>(param);
    page.pfnCallback = pageCallback;
    HPROPSHEETPAGE made = CreatePropertySheetPageW(&page);
    if (made == nullptr) break;
    const LONG_PTR handle = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                                  reinterpret_cast<LPARAM>(made), 0);
    if (handle == 0) {
      // A page the sheet did not accept still belongs to this code and must be destroyed here;
      // accepted pages belong to the sheet.
      DestroyPropertySheetPage(made);
      break;
    }
    document.pageHandles[i] = reinterpret_cast<HANDLE>(handle);
    ++added;
  }
  // All or nothing: if only 3 of 4 pages could be added, the build fails.
  ok = ok && added == pageCount;
  // CreatePropertySheetPageW copied the structures, so they can go now. defs is kept a little
  // longer because UiDataCreateTables reads it.
  UiPrpDatFree(pages);
  if (ok) {
    UiDataReadHelpFile(&document);
    ok = UiDataCreateTables(&document, defs, defCount) == 1;
  }
  PSMEM_FREE(defs);
  if (ok) {
    UiComMessages* messages = nullptr;
    ok = UiComCheckConflicts(LibGetResourceModule(), document.printer, document.instance,
                             param->working.settings, param->working.device, TRUE, kConflictChecks,
                             (document.sheetFlags & kUiSheetDocument) != 0, kConflictString,
                             &messages) == 1;
    if (messages != nullptr) {
      // The structure is copied and only its shell freed. The texts now belong to the document,
      // and UiSheetFree releases them.
      document.pending = *messages;
      PSMEM_FREE(messages);
    }
  }
  if (!ok) return -1;
  // Set only on success, so a failed start leaves no pointer to the freed param in info.
  info->UserData = reinterpret_cast<ULONG_PTR>(param);
  info->Result = 0;
  return 1;
}

}  // namespace

// Serves one sheet through its life: INIT creates the param and leaves it in info->UserData, the
// later reasons take it from there, and DESTROY frees it. header must match kind, since it is cast
// by kind alone.
LONG PrpSheetBuildPages(int kind, PROPSHEETUI_INFO* info, LPARAM lParam, const void* header,
                        LPFNPSPCALLBACKW pageCallback) {
  if (info == nullptr || header == nullptr ||
      (kind != kUiSheetKindDevice && kind != kUiSheetKindDocument))
    return -1;
  auto* param = reinterpret_cast<UiSheetParam*>(info->UserData);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      HANDLE printer = kind == kUiSheetKindDevice
                           ? static_cast<const DEVICEPROPERTYHEADER*>(header)->hPrinter
                           : static_cast<const DOCUMENTPROPERTYHEADER*>(header)->hPrinter;
      // Only a document header carries an input devmode; a device sheet starts from the printer's
      // settings alone.
      const void* input = kind == kUiSheetKindDocument
                              ? static_cast<const DOCUMENTPROPERTYHEADER*>(header)->pdmIn
                              : nullptr;
      param = UiSheetCreate(printer, input);
      if (param == nullptr) return -1;
      const LONG answer = BuildAtInit(kind, info, header, param, pageCallback);
      if (answer != 1) {
        // The tables hang on the document inside the param, so they are released before it.
        UiDataFreeTables(&param->document);
        UiSheetFree(param);
      }
      return answer;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      if (param == nullptr) return -1;
      auto* out = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
      if (out == nullptr) return -1;
      out->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
      out->hInst = UiGetResourceModule();
      out->IconID = kUiSheetIconId;
      // The title is not copied here: it points into the param, which lives until DESTROY.
      out->pTitle = param->document.printerName;
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      if (param == nullptr) return -1;
      // Saving reads the document and the working settings, so it must run before anything is
      // freed.
      UiDspUedSaveOnClose(&param->document, param->working.settings, param->document.appliedFlag);
      UiDataFreeTables(&param->document);
      UiSheetFree(param);
      info->UserData = 0;
      return 1;
    case PROPSHEETUI_REASON_SET_RESULT:
      // Results are not stored here; PrpSheetDocumentResult and PrpSheetDeviceResult work on the
      // SETRESULT_INFO that comes with this reason.
      return 0;
    default:
      return -1;
  }
}

// The window is only tested for null, which counts as host 1. Host 1 makes PrpSheetDocumentResult
// save to a file, the others to the printer, with 3 selecting the preferences place.
int GetSheetHost(HWND window) {
  if (window == nullptr) return 1;
  return static_cast<int>(platform::sheet_host());
}

bool IsShellHost(HWND window) { return GetSheetHost(window) != 1; }

namespace {

constexpr DWORD kNonDevWriteFile = 1;
constexpr WORD kItemBlockVersion = 5403;

// A new name "ZNF….tmp" in the driver's work folder "MARLET" of the
// temporary folder; false (no name) when none can be made. No fixed
// fallback name: a file the library did not make is never written.
bool MakeNonDevFileName(WCHAR* name) {
  WCHAR folder[MAX_PATH] = {};
  const DWORD n = GetTempPathW(MAX_PATH, folder);
  constexpr char16_t kWork[] = u"MARLET";
  // std::size counts the terminator, so the folder name needs 7 places: a temporary path of 252
  // characters fits (259), one of 253 is refused.
  if (n == 0 || n + std::size(kWork) >= MAX_PATH) return false;
  std::memcpy(folder + n, kWork, sizeof kWork);
  if (!CreateDirectoryW(folder, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  // With 0 as its number the function picks an unused name and creates the empty file, which
  // reserves the name.
  return GetTempFileNameW(folder, u"ZNF", 0, name) != 0;
}

// Copies only the devmode part of the settings buffer; out must have room for kDriverDevmodeSize
// bytes.
void CopyDevmode(const UiSheetParam* param, DEVMODEW* out) {
  std::memcpy(out, param->working.settings, kDriverDevmodeSize);
}

// The first call only asks for the size. The strings lie in the same block as the structure, so
// the caller releases everything with one PSMEM_FREE and must not use pPrinterName afterwards.
PRINTER_INFO_2W* PrinterInfo(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed == 0) return nullptr;
  auto* info = static_cast<PRINTER_INFO_2W*>(PSMEM_ALLOC(needed));
  if (info != nullptr && !GetPrinterW(printer, 2, reinterpret_cast<BYTE*>(info), needed, &needed)) {
    PSMEM_FREE(info);
    info = nullptr;
  }
  return info;
}

}  // namespace

LONG PrpSheetDocumentResult(PROPSHEETUI_INFO* info, const DOCUMENTPROPERTYHEADER* header,
                            const SETRESULT_INFO* result) {
  if (info == nullptr || header == nullptr || result == nullptr) return -1;
  auto* param = reinterpret_cast<UiSheetParam*>(info->UserData);
  // After a cancel, or when the caller asked for no output, only the result is passed on and
  // pdmOut stays untouched.
  if (result->Result != CPSUI_OK || (header->fMode & (DM_UPDATE | DM_COPY)) == 0) {
    info->Result = static_cast<ULONG_PTR>(result->Result);
    return 1;
  }
  if (param == nullptr || header->pdmOut == nullptr) return -1;
  void* settings = param->working.settings;
  void* device = param->working.device;
  auto* buffer = static_cast<SettingsBuffer*>(settings);
  // Copied once now, so that pdmOut holds the settings even if saving the non-device block ends
  // the call early, and again at the end, because the steps between change items in the settings.
  CopyDevmode(param, header->pdmOut);

  const int host = GetSheetHost(param->sheetWindow);
  WCHAR name[MAX_PATH] = {};
  HANDLE printer = nullptr;
  int written = 0;
  if (host == 1) {
    // A name already in item 374 is used again; otherwise a new temporary file is made and its
    // name stored, so that ReadNonDevBlock finds it when the devmode comes back.
    if (!NonDevFileName(settings, device, name, MAX_PATH)) {
      if (!MakeNonDevFileName(name)) return -1;
      if (ItemSetInt(settings, device, kItemNonDevFile, kItemTypeText, name) != kItemOk) return -1;
    }
    written = UiNonDevWriteFile(nullptr, name, kNonDevWriteFile, nullptr, &buffer->nonDevice);
    if (written) RegFileRegisterTempFile(param->sheetWindow, name);
  } else {
    SetNumber(settings, device, kItemNonDevFromPreferences, host == 3 ? 1 : 0);
    PRINTER_INFO_2W* printerInfo = PrinterInfo(param->document.printer);
    printer = printerInfo != nullptr ? PrpSheetOpenPrinter(printerInfo->pPrinterName) : nullptr;
    // Read before PSMEM_FREE, which could change the last error.
    const DWORD error = GetLastError();
    if (printerInfo != nullptr) PSMEM_FREE(printerInfo);
    // A user without full access is not treated as a failure: the call returns 1, pdmOut keeps the
    // first copy, and the non-device block is not written.
    if (printer == nullptr) return error == ERROR_ACCESS_DENIED ? 1 : -1;
    written =
        UiNonDevWriteFile(printer, nullptr, host == 3 ? kNonDevPreferences : kNonDevPrinterData,
                          nullptr, &buffer->nonDevice);
    ClosePrinter(printer);
  }
  if (!written) return -1;
  // Brings item 374 or 439, set above, into the caller's devmode.
  CopyDevmode(param, header->pdmOut);
  info->Result = static_cast<ULONG_PTR>(result->Result);
  return 1;
}

// Reads the block at fixed offsets up to byte 1121, so it must be at least 1122 bytes long. Each
// capability is published as one byte, 0 or 1.
BOOL DevSheetPublishCapabilities(HANDLE printer, const void* deviceBlock) {
  if (printer == nullptr || deviceBlock == nullptr) return FALSE;
  const auto* bytes = static_cast<const BYTE*>(deviceBlock);
  DWORD word8 = 0;
  WORD word1120 = 0;
  std::memcpy(&word8, bytes + 8, sizeof word8);
  std::memcpy(&word1120, bytes + 1120, sizeof word1120);
  // Bit 6 of byte 8: 0x40 gives 1, 0x3F gives 0.
  const BYTE duplex = (bytes[8] >> 6) & 1;
  // Needs bit 4 or bit 19 of the 32-bit word at offset 8, and in both cases the word at 1120 equal
  // to 1.
  const BYTE stapling = ((bytes[8] & 0x10) != 0 || (word8 & (1u << 19)) != 0) && word1120 == 1;
  // Both values are written before either result is judged, so a failure of the first does not
  // hold back the second.
  const bool a = SetPrinterDataExW(printer, u"DsDriver", u"printDuplexSupported", REG_BINARY,
                                   &duplex, 1) == ERROR_SUCCESS;
  const bool b = SetPrinterDataExW(printer, u"DsDriver", u"printStaplingSupported", REG_BINARY,
                                   &stapling, 1) == ERROR_SUCCESS;
  return a && b ? TRUE : FALSE;
}

// Saves the device block for the printer. FALSE comes only from a null param; failed writes are
// not reported.
BOOL DevSheetStoreResult(UiSheetParam* param) {
  if (param == nullptr) return FALSE;
  void* device = param->working.device;
  HANDLE own = param->document.printer;
  PRINTER_INFO_2W* info = PrinterInfo(own);
  if (info == nullptr) {
    DevSheetPublishCapabilities(own, device);
    return TRUE;
  }
  HANDLE opened = PrpSheetOpenPrinter(info->pPrinterName);
  PSMEM_FREE(info);
  // Falls back to the document's own handle when the printer cannot be opened with full access.
  HANDLE printer = opened != nullptr ? opened : own;

  bool store = true;
  void* stored = nullptr;
  DWORD size = 0;
  if (RegdatReadChunked(printer, &size, kRegdatPrinterData, &stored, FALSE) && stored != nullptr) {
    const ULONGLONG storedVersion =
        size >= kUiDeviceBytes ? GetNumber(param->working.settings, stored, kItemBlockVersion) : 0;
    const ULONGLONG workingVersion = GetNumber(param->working.settings, device, kItemBlockVersion);
    // A stored block with a higher version is left alone: stored 5 against working 4 skips the
    // whole save, equal versions are overwritten. A block that is missing or shorter than
    // kUiDeviceBytes does not prevent saving.
    store = storedVersion <= workingVersion;
  }
  if (stored != nullptr) PSMEM_FREE(stored);
  if (store) {
    UserSettingInfo record{};
    if (UsrRegBuildUserSettingInfo(printer, device, &record)) {
      UsrRegSaveUserSettingInfo(printer, &record, 1);
    }
    PdWriteSharedDeviceBlock(printer, device, static_cast<int>(param->document.editable));
    DevSheetPublishCapabilities(printer, device);
  }
  // Only the handle opened here is closed; the other belongs to the document, which is still in
  // use.
  if (opened != nullptr) ClosePrinter(opened);
  return TRUE;
}

LONG PrpSheetDeviceResult(PROPSHEETUI_INFO* info, const SETRESULT_INFO* result) {
  if (info == nullptr || result == nullptr) return -1;
  auto* param = reinterpret_cast<UiSheetParam*>(info->UserData);
  // Nothing is saved unless the sheet ended with OK. A missing param then gives -1, while after a
  // cancel it does not matter.
  if (result->Result == CPSUI_OK && !DevSheetStoreResult(param)) return -1;
  info->Result = static_cast<ULONG_PTR>(result->Result);
  return 1;
}
