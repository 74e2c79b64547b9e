#include "tools/printhost/private_settings.h"

#include <cstdlib>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/items/SettingRecords.h"
#include "driver/settings/printer/DmLib.h"
#include "driver/settings/store/Pd.h"
#include "platform/spooler/spooler.h"
#include "platform/text/text.h"

// Writes the job's private settings into the printer's settings: the
// devmode items into the job's devmode (`devmode`), the device items into
// the printer's device block, which is stored back. False with a message for
// an unknown item, a value that does not fit it, or an item of the
// per-user block, which a job does not take from its devmode.
bool apply_private_settings(HANDLE printer, const std::u16string& name,
                            const std::vector<PrivateSetting>& sets, std::vector<BYTE>* devmode,
                            std::string* error) {
  DddInstance* instance = CdddOpen(printer);
  if (instance == nullptr) {
    *error = "cannot read the printer's driver data";
    return false;
  }
  std::vector<BYTE> settings(kSettingsBufferSize);
  std::vector<BYTE> device(sizeof(DeviceSettingsBlock));
  DWORD size = DWORD(kDriverDevmodeSize);
  int converted = 0;
  PRINTER_INFO_2W* info =
      MakeEnvGetPrinterDevmode(printer, instance, settings.data(), &size, &converted);
  const bool built = info != nullptr && PdBuildDeviceBlock(printer, device.data(), instance) != 0;
  if (info != nullptr) PSMEM_FREE(info);
  CdddClose(instance);
  if (!built) {
    *error = "cannot read the printer's settings";
    return false;
  }
  bool deviceChanged = false;
  for (const PrivateSetting& set : sets) {
    WORD type = 0, presented = 0, area = 0;
    DWORD typeSize = 0, valueSize = 0;
    BYTE* address = nullptr;
    ULONGLONG offset = 0;
    if (ItemLookup(set.id, &type, &presented, &typeSize, &valueSize, settings.data(),
                   device.data(), &address, &offset, &area) != kItemOk) {
      *error = "no setting item " + std::to_string(set.id);
      return false;
    }
    if (area == 1) {
      *error = "setting item " + std::to_string(set.id) + " is not a devmode or device setting";
      return false;
    }
    const WORD as = presented != 0 ? presented : type;
    WORD rc;
    if (as == kItemTypeText) {
      std::u16string text = platform::utf8_to_utf16(set.value);
      const WCHAR* pointer = text.c_str();
      rc = ItemSetValue(set.id, settings.data(), device.data(), as,
                        DWORD((text.size() + 1) * sizeof(WCHAR)), &pointer);
    } else {
      char* end = nullptr;
      const long long v = std::strtoll(set.value.c_str(), &end, 0);
      if (set.value.empty() || *end != '\0') {
        *error = "setting item " + std::to_string(set.id) + " takes a number";
        return false;
      }
      ULONGLONG slot = ULONGLONG(v);
      rc = ItemSetValue(set.id, settings.data(), device.data(), as, ItemTypeValueSize(as), &slot);
    }
    if (rc != kItemOk) {
      *error = "setting item " + std::to_string(set.id) + " refuses " + set.value;
      return false;
    }
    if (area == 2) deviceChanged = true;
  }
  if (deviceChanged) {
    // Printer data is written through a handle with administration rights;
    // the job's own handle only uses the printer.
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE admin = nullptr;
    const bool stored = OpenPrinterW(name.c_str(), &admin, &all) &&
                        PdWriteSharedDeviceBlock(admin, device.data(), 1) != 0;
    if (admin != nullptr) ClosePrinter(admin);
    if (!stored) {
      *error = "cannot store the printer's device settings";
      return false;
    }
  }
  devmode->assign(settings.begin(), settings.begin() + std::ptrdiff_t(kDriverDevmodeSize));
  return true;
}
