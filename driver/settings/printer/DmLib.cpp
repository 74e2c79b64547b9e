/*
 * Answers devmode conversion requests by opening the printer, its PRINTER_INFO_2 and its driver
 * data in turn, then passing the work to DmVerUpDevmode or DdmBuildDefaults. DrvConvertDevMode
 * reduces the result to TRUE or FALSE, and MakeEnvGetPrinterDevmode uses the same conversion when
 * the stored devmode has another driver version. The registry check writes a value under the
 * driver's key and then removes what it made. Handles and buffers are released before return,
 * except the printer record handed to the caller.
 */
#include "driver/settings/printer/DmLib.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/defaults/DdmDefaults.h"
#include "driver/settings/defaults/DmVerUp.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/items/SettingRecords.h"
#include "driver/settings/printer/MonClient.h"
#include "platform/registry/registry_api.h"
#include "platform/spooler/spooler_api.h"

namespace {

// The printer's PRINTER_INFO_2 in a tracked buffer of `*bytes`, or null.
PRINTER_INFO_2W* PrinterInfo2(HANDLE printer, DWORD* bytes = nullptr) {
  DWORD needed = 0;
  // The call without a buffer is meant to fail with ERROR_INSUFFICIENT_BUFFER and report the size.
  // Success, another error or a size below the fixed structure all count as failure.
  if (GetPrinterW(printer, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      needed < sizeof(PRINTER_INFO_2W))
    return nullptr;
  auto* info = static_cast<PRINTER_INFO_2W*>(PSMEM_ALLOC(needed));
  if (info == nullptr) return nullptr;
  // The second call writes to needed again, so the allocated size is kept apart for the caller's
  // bounds checks.
  const DWORD size = needed;
  if (!GetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(info), size, &needed)) {
    PSMEM_FREE(info);
    return nullptr;
  }
  if (bytes) *bytes = size;
  return info;
}

// The bytes a devmode claims: its public and private parts.
std::size_t ClaimedSize(const DEVMODEW* devmode) {
  // Widened before adding: two 16-bit fields can sum to 131070. The caller must know that both
  // fields are readable.
  return std::size_t{devmode->dmSize} + devmode->dmDriverExtra;
}

// An answer not named here becomes a failure, so a new kind of repair has to be added before it
// counts as success.
int VerUpToConvert(int repair) {
  switch (repair) {
    case kVerUpStepped:
      return kDmConvertStepped;
    case kVerUpUnchanged:
      return kDmConvertCopied;
    case kVerUpDefaults:
      return kDmConvertDefaults;
    default:
      return kDmConvertFailed;
  }
}

// Everything a conversion holds, released in reverse order.
struct Conversion {
  HANDLE printer = nullptr;
  PRINTER_INFO_2W* info = nullptr;
  DddInstance* instance = nullptr;
  // The printer handle goes last because the instance was opened from it.
  ~Conversion() {
    CdddClose(instance);
    if (info != nullptr) PSMEM_FREE(info);
    if (printer != nullptr) ClosePrinter(printer);
  }
};

// Writes the required size in both cases: 100 becomes 2884 with false, 4000 becomes 2884 with
// true. The comparison is signed, so a negative size is too small as well.
bool SizeFits(LONG* size) {
  if (*size < static_cast<LONG>(kDriverDevmodeSize)) {
    *size = kDriverDevmodeSize;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  *size = kDriverDevmodeSize;
  return true;
}

}  // namespace

int DmLibConvertDevMode(LPCWSTR printerName, const DEVMODEW* devmodeIn, DEVMODEW* devmodeOut,
                        LONG* size, DWORD mode) {
  if (size == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return kDmConvertFailed;
  }
  int result = kDmConvertFailed;
  DWORD error = 0;
  {
    Conversion c;
    // Each step runs only if the one before succeeded, and a null member tells the destructor that
    // there is nothing to release.
    if (!OpenPrinterW(printerName, &c.printer, nullptr)) c.printer = nullptr;
    if (c.printer != nullptr) c.info = PrinterInfo2(c.printer);
    if (c.info != nullptr) c.instance = CdddOpen(c.printer);
    if (c.instance != nullptr && c.info->pPrinterName != nullptr) {
      const WCHAR* name = c.info->pPrinterName;
      // The mode is compared as a whole, not as flags; CDM_CONVERT351 or a combination fails and
      // leaves *size as it was.
      if (mode == CDM_CONVERT) {
        // The size is checked before the pointers, so a caller can pass size 0 and null devmodes
        // to learn the needed size.
        if (!SizeFits(size)) {
          result = kDmConvertTooSmall;
        } else if (devmodeIn != nullptr && devmodeOut != nullptr) {
          result = VerUpToConvert(DmVerUpDevmode(c.printer, devmodeIn, ClaimedSize(devmodeIn),
                                                 devmodeOut, name, c.instance));
        }
      } else if (mode == CDM_DRIVER_DEFAULT) {
        if (!SizeFits(size)) {
          result = kDmConvertTooSmall;
        } else if (devmodeOut != nullptr) {
          // The defaults are built in a full settings buffer, of which only the leading devmode
          // part is copied out. On failure devmodeOut stays untouched.
          std::vector<BYTE> defaults(kSettingsBufferSize);
          if (DdmBuildDefaults(c.instance, defaults.data(), nullptr, name)) {
            std::memcpy(devmodeOut, defaults.data(), kDriverDevmodeSize);
            result = kDmConvertDefaults;
          }
        }
      }
    }
    // Read while the handles are still open, since closing them on leaving this block may change
    // the last error; it is set again afterwards.
    error = GetLastError();
  }
  SetLastError(error);
  return result;
}

BOOL DrvConvertDevMode(LPCWSTR printerName, const DEVMODEW* devmodeIn, DEVMODEW* devmodeOut,
                       LONG* size, DWORD mode) {
  const int result = DmLibConvertDevMode(printerName, devmodeIn, devmodeOut, size, mode);
  // The failures are -1 and -2, which a caller would take for TRUE if the result were returned
  // directly.
  return result == kDmConvertStepped || result == kDmConvertCopied || result == kDmConvertDefaults
             ? TRUE
             : FALSE;
}

PRINTER_INFO_2W* MakeEnvGetPrinterDevmode(HANDLE printer, DddInstance* instance, void* devmode,
                                          DWORD* size, int* converted) {
  // A non-zero *converted means the work was done before, and a second run is refused.
  if (printer == nullptr || instance == nullptr || devmode == nullptr || size == nullptr ||
      converted == nullptr || *converted != 0)
    return nullptr;
  DWORD bytes = 0;
  PRINTER_INFO_2W* info = PrinterInfo2(printer, &bytes);
  if (info == nullptr) return nullptr;
  const DEVMODEW* stored = info->pDevMode;
  // The stored devmode lies in the record's buffer; one that claims more
  // bytes than the buffer holds is refused.
  const auto* begin = reinterpret_cast<const BYTE*>(info);
  const auto* at = reinterpret_cast<const BYTE*>(stored);
  // The order matters: the fields up to dmDriverExtra must lie inside the buffer before
  // ClaimedSize reads them. With the devmode at offset 500 of a 3000-byte buffer, 2500 bytes
  // remain and a claim of 2884 is refused.
  bool ok = stored != nullptr && at >= begin &&
            at + offsetof(DEVMODEW, dmFields) <= begin + bytes &&
            ClaimedSize(stored) <= static_cast<std::size_t>(begin + bytes - at);
  if (ok && stored->dmDriverVersion == kDriverDevmodeVersion) {
    // Never more than the stored devmode holds; the rest stays zero.
    const std::size_t n = std::min<std::size_t>(*size, ClaimedSize(stored));
    std::memset(devmode, 0, *size);
    std::memcpy(devmode, stored, n);
  } else if (ok) {
    // Limited to the largest LONG, as a bigger DWORD would turn negative and be taken as too
    // small. The copy also leaves the caller's *size unchanged.
    LONG room = static_cast<LONG>(std::min<DWORD>(*size, 0x7FFFFFFF));
    ok = DmLibConvertDevMode(info->pPrinterName, stored, static_cast<DEVMODEW*>(devmode), &room,
                             CDM_CONVERT) > 0;
  }
  if (!ok) {
    PSMEM_FREE(info);
    return nullptr;
  }
  *converted = 1;
  // The record now points into the caller's memory, so that buffer must outlive any use of
  // info->pDevMode; freeing the record does not free it.
  info->pDevMode = static_cast<DEVMODEW*>(devmode);
  return info;
}

int MakeEnvCheckDevmodeHeader(void* devmode) {
  if (devmode == nullptr) return 0;
  // Stops at the first item that fails its check.
  for (WORD id : {2, 4, 5, 257}) {
    if (!DdmValidateItem(nullptr, id, devmode, nullptr, kDdmModeCheck)) return 0;
  }
  return 1;
}

int DmLibProbeMonitorClient() {
  // A successful start has to be paired with a stop, because the client library stays loaded while
  // its user count is above zero.
  HANDLE client = MonClientInitialize(0);
  // Without a handle there is no user to stop.
  return client != nullptr ? MonClientUninitialize(client) : 0;
}

int DmLibCheckRegistryAccess(LPCWSTR printerName) {
  // The driver's own key of the local-machine hive, from its driver data.
  DddWideText key{};
  {
    HANDLE printer = nullptr;
    if (!OpenPrinterW(printerName, &printer, nullptr)) return kDmNoRegistryAccess;
    DddInstance* instance = CdddOpen(printer);
    ClosePrinter(printer);
    if (instance == nullptr) return kDmNoRegistryAccess;
    const int code = DAccessGetRegistryKey(instance->model, 0, &key);
    // The key text is used after the instance is closed and has to be released with DddFreeText on
    // each way out.
    CdddClose(instance);
    if (code != kDddOk || key.text == nullptr || key.text[0] == 0) {
      DddFreeText(&key);
      return kDmNoRegistryAccess;
    }
  }
  // The first part of the key path that does not exist yet: the test removes
  // what it made from there on, deepest first.
  std::vector<std::u16string> parts;
  std::u16string prefix;
  std::size_t firstMade = SIZE_MAX;
  // Collects each leading path: SOFTWARE\A\B gives SOFTWARE, SOFTWARE\A and SOFTWARE\A\B. If
  // SOFTWARE\A is the first that does not open, firstMade is 1.
  for (const WCHAR* p = key.text;; ++p) {
    if (*p == u'\\' || *p == 0) {
      // Leading or doubled backslashes add no part.
      if (!prefix.empty() && prefix.back() != u'\\') {
        parts.push_back(prefix);
        HKEY probe = nullptr;
        if (firstMade == SIZE_MAX &&
            RegOpenKeyExW(HKEY_LOCAL_MACHINE, prefix.c_str(), 0, KEY_READ, &probe) != ERROR_SUCCESS)
          firstMade = parts.size() - 1;
        if (probe != nullptr) RegCloseKey(probe);
      }
      if (*p == 0) break;
    }
    prefix.push_back(*p);
  }
  HKEY opened = nullptr;
  DWORD disposition = 0;
  int answer = kDmNoRegistryAccess;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.text, 0, nullptr, 0, KEY_WRITE, nullptr, &opened,
                      &disposition) == ERROR_SUCCESS) {
    const DWORD one = 1;
    // Opening the key is not enough for a yes; the value must really be written.
    if (RegSetValueExW(opened, u"WriteCheck", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                       sizeof one) == ERROR_SUCCESS)
      answer = 1;
    RegDeleteValueW(opened, u"WriteCheck");
    RegCloseKey(opened);
    // Runs from the full path back to parts[firstMade], because RegDeleteKeyW refuses a key that
    // still has subkeys. SIZE_MAX means the whole path was there before, so nothing is deleted.
    for (std::size_t i = parts.size(); firstMade != SIZE_MAX && i > firstMade; --i)
      RegDeleteKeyW(HKEY_LOCAL_MACHINE, parts[i - 1].c_str());
  }
  DddFreeText(&key);
  return answer;
}
