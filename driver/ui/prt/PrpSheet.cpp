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
#include "driver/ui/UiCom.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiDspUed.h"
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

WCHAR* CopyText(const WCHAR* text) {
  if (text == nullptr) return nullptr;
  const std::size_t n = std::char_traits<WCHAR>::length(text) + 1;
  auto* copy = static_cast<WCHAR*>(PSMEM_ALLOC(n * sizeof(WCHAR)));
  if (copy != nullptr) std::memcpy(copy, text, n * sizeof(WCHAR));
  return copy;
}

void FreeText(WCHAR*& text) {
  if (text != nullptr) PSMEM_FREE(text);
  text = nullptr;
}

// The sizes of the ten custom papers from the printer's forms.
bool StoreCustomPaperSizes(HANDLE printer, void* settings, void* device) {
  for (int n = 0; n < kCustomPapers; ++n) {
    WCHAR name[64] = {};
    if (!LibFormatCustomPaperName(n, name, 64)) return false;
    WORD width = kUiCustomPaperDefaultWidth;
    WORD height = kUiCustomPaperDefaultHeight;
    DWORD needed = 0;
    alignas(FORM_INFO_1W) BYTE form[sizeof(FORM_INFO_1W) + 256] = {};
    if (GetFormW(printer, name, 1, form, sizeof form, &needed)) {
      const auto* record = reinterpret_cast<const FORM_INFO_1W*>(form);
      width = static_cast<WORD>(record->Size.cx / 100);
      height = static_cast<WORD>(record->Size.cy / 100);
    }
    if (ItemSetInt(settings, device, static_cast<WORD>(kItemCustomWidth + n), kItemTypeU16,
                   width) != kItemOk ||
        ItemSetInt(settings, device, static_cast<WORD>(kItemCustomHeight + n), kItemTypeU16,
                   height) != kItemOk)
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
  return offered && DmLibProbeMonitorClient() != 0 ? 1 : 0;
}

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
  const int mode = ItemGetInt(settings, device, kItemNonDevFromPreferences, kItemTypeU16) == 1
                       ? kNonDevPreferences
                       : kNonDevPrinterData;
  if (UiNonDevReadFile(printer, named ? name : nullptr, mode, nullptr, &buffer->nonDevice)) return;
  static const WCHAR kEmpty[] = u"";
  ItemSetInt(settings, device, kItemNonDevFile, kItemTypeText, kEmpty);
  if (UiNonDevReadFile(printer, nullptr, mode, nullptr, &buffer->nonDevice)) return;
  ItemSetInt(settings, device, kItemNonDevStatus, kItemTypeU16, 9);
}

// The pair the sheet starts from; both halves freed by the caller.
struct TempPair {
  UiSetDat pair{};
  ~TempPair() { UiSetDatFree(&pair); }
};

struct TempInstance {
  DddInstance* instance = nullptr;
  ~TempInstance() {
    if (instance != nullptr) CdddClose(instance);
  }
};

}  // namespace

LONG UiCompstuiShowSheet(HWND window, PFNPROPSHEETUI callback, LPARAM lParam, DWORD* result) {
  HMODULE library = LoadLibraryA("compstui.dll");
  if (library == nullptr) return -1;
  using SheetFn = LONG (*)(HWND, PFNPROPSHEETUI, LPARAM, DWORD*);
  auto show = reinterpret_cast<SheetFn>(GetProcAddress(library, "CommonPropertySheetUIW"));
  const LONG answer = show != nullptr ? show(window, callback, lParam, result) : -1;
  FreeLibrary(library);
  return answer;
}

UINT PrpSheetPageCallback(HWND, UINT, PROPSHEETPAGEW*) { return 1; }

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
  WCHAR* printerName = CopyText(info->pPrinterName);
  WCHAR* driverName = CopyText(info->pDriverName);
  PSMEM_FREE(info);
  UiDocument document{};
  document.printerName = printerName;
  document.driverName = driverName;
  auto fail = [&document]() -> UiSheetParam* {
    FreeText(document.printerName);
    FreeText(document.driverName);
    FreeText(document.machineKey);
    return nullptr;
  };
  if (printerName == nullptr || driverName == nullptr) return fail();
  if (!PdBuildDeviceBlock(printer, device, data.instance) && converted == 0) return fail();

  if (devmodeIn != nullptr) {
    auto* input = const_cast<void*>(devmodeIn);
    if (DdmValidateItem(data.instance, kItemCheckedOnInput, input, device, kMergeInput) &&
        !DdmMergePublicFields(data.instance, settings, input, device, printer, kMergeInput))
      return fail();
  }
  if (!StoreCustomPaperSizes(printer, settings, device)) return fail();
  document.monitorFlag = MonitorFlag(data.instance);
  document.machineKey = MachineKeyText(data.instance);
  CdddClose(data.instance);
  data.instance = nullptr;

  document.printer = printer;
  document.currentSlot = -1;
  ReadNonDevBlock(printer, settings, device);
  UiSheetParam* param = UiLParamCreate(nullptr, &document, &temp.pair, nullptr);
  if (param == nullptr) return fail();
  return param;
}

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
    page.dwFlags |= PSP_USECALLBACK;
    page.hInstance = UiGetResourceModule();
    page.lParam = reinterpret_cast<LPARAM>(param);
    page.pfnCallback = pageCallback;
    HPROPSHEETPAGE made = CreatePropertySheetPageW(&page);
    if (made == nullptr) break;
    const LONG_PTR handle = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                                  reinterpret_cast<LPARAM>(made), 0);
    if (handle == 0) {
      DestroyPropertySheetPage(made);
      break;
    }
    document.pageHandles[i] = reinterpret_cast<HANDLE>(handle);
    ++added;
  }
  ok = ok && added == pageCount;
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
      document.pending = *messages;
      PSMEM_FREE(messages);
    }
  }
  if (!ok) return -1;
  info->UserData = reinterpret_cast<ULONG_PTR>(param);
  info->Result = 0;
  return 1;
}

}  // namespace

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
      const void* input = kind == kUiSheetKindDocument
                              ? static_cast<const DOCUMENTPROPERTYHEADER*>(header)->pdmIn
                              : nullptr;
      param = UiSheetCreate(printer, input);
      if (param == nullptr) return -1;
      const LONG answer = BuildAtInit(kind, info, header, param, pageCallback);
      if (answer != 1) {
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
      out->pTitle = param->document.printerName;
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      if (param == nullptr) return -1;
      UiDspUedSaveOnClose(&param->document, param->working.settings, param->document.appliedFlag);
      UiDataFreeTables(&param->document);
      UiSheetFree(param);
      info->UserData = 0;
      return 1;
    case PROPSHEETUI_REASON_SET_RESULT:
      return 0;
    default:
      return -1;
  }
}

int GetSheetHost(HWND window) {
  if (window == nullptr) return 1;
  return static_cast<int>(platform::sheet_host());
}

bool IsShellHost(HWND window) { return GetSheetHost(window) != 1; }
