#include "tools/printhost/private_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <memory>

#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/items/SettingRecords.h"
#include "driver/settings/printer/DmLib.h"
#include "driver/settings/store/NonDev.h"
#include "driver/settings/store/Pd.h"
#include "driver/settings/store/Regdat.h"
#include "platform/files/file_api.h"
#include "platform/files/partial_files.h"
#include "platform/spooler/spooler.h"
#include "platform/system/system_root.h"
#include "platform/text/text.h"
#include "tools/printhost/setting_checks.h"

namespace {

// The printer's settings (its devmode in a settings buffer) and its device
// block. False with a message when the driver data or the settings cannot
// be read.
bool read_printer_settings(HANDLE printer, std::vector<BYTE>* settings, std::vector<BYTE>* device,
                           std::string* error) {
  DddInstance* instance = CdddOpen(printer);
  if (instance == nullptr) {
    *error = "cannot read the printer's driver data";
    return false;
  }
  settings->assign(kSettingsBufferSize, 0);
  device->assign(sizeof(DeviceSettingsBlock), 0);
  DWORD size = DWORD(kDriverDevmodeSize);
  int converted = 0;
  PRINTER_INFO_2W* info =
      MakeEnvGetPrinterDevmode(printer, instance, settings->data(), &size, &converted);
  const bool built = info != nullptr && PdBuildDeviceBlock(printer, device->data(), instance) != 0;
  if (info != nullptr) PSMEM_FREE(info);
  CdddClose(instance);
  if (!built) {
    *error = "cannot read the printer's settings";
    return false;
  }
  return true;
}

// Flag items of page-file output, print to file and PJL framing, and the
// model's capability bits by which its driver makes copies, and collated
// copies, itself.
constexpr WORD kItemPageFileOutput = 1326;
constexpr WORD kItemPrintToFile = 1303;
constexpr WORD kItemPjlFraming = 4616;
constexpr unsigned kFieldCapabilities = 26;
constexpr DWORD kCapabilityCopies = 0x10000;
constexpr DWORD kCapabilityCollatedCopies = 0x20000;

// The job's settings: the job's devmode (`devmode`; empty: the printer's
// own) in a settings buffer, and the printer's device settings. False when
// the printer has no model's settings.
bool job_settings(HANDLE printer, const std::vector<BYTE>& devmode, std::vector<BYTE>* settings,
                  std::vector<BYTE>* device) {
  std::string ignored;
  if (!read_printer_settings(printer, settings, device, &ignored)) return false;
  if (devmode.size() == std::size_t(kDriverDevmodeSize))
    std::copy(devmode.begin(), devmode.end(), settings->begin());
  return true;
}

// An item of the job's settings as read (its presented type); false when
// the printer has no model's settings or no such item.
bool job_item(HANDLE printer, const std::vector<BYTE>& devmode, WORD id, WORD* as, ULONG_PTR* slot,
              std::vector<BYTE>* settings, std::vector<BYTE>* device) {
  if (!job_settings(printer, devmode, settings, device)) return false;
  WORD type = 0, presented = 0, area = 0;
  DWORD typeSize = 0, valueSize = 0;
  BYTE* address = nullptr;
  ULONGLONG offset = 0;
  if (ItemLookup(id, &type, &presented, &typeSize, &valueSize, settings->data(), device->data(),
                 &address, &offset, &area) != kItemOk)
    return false;
  *as = presented != 0 ? presented : type;
  *slot = ItemGetInt(settings->data(), device->data(), id, *as);
  return true;
}

// Whether a flag item is set in the job's settings.
bool job_flag(HANDLE printer, const std::vector<BYTE>& devmode, WORD id) {
  long long value = 0;
  return job_item_number(printer, devmode, id, &value) && value != 0;
}

// The names of the printer data values the device block is stored in: its
// size value and every chunk it may take.
std::vector<std::u16string> device_block_values() {
  const std::u16string name = RegdatBlobName(kRegdatPrinterData);
  std::vector<std::u16string> names(kRegdatMaxChunks + 1);
  names[0] = name + u"Size";
  for (DWORD n = 1; n <= kRegdatMaxChunks; ++n)
    names[n] = name + platform::utf8_to_utf16(std::to_string(n));
  return names;
}

// A handle of the printer with administration rights, which writing its
// data needs (a job's own handle only uses the printer); closed on leaving.
struct AdminHandle {
  explicit AdminHandle(const std::u16string& name) {
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(name.c_str(), &handle, &all)) handle = nullptr;
  }
  ~AdminHandle() {
    if (handle != nullptr) ClosePrinter(handle);
  }
  AdminHandle(const AdminHandle&) = delete;
  AdminHandle& operator=(const AdminHandle&) = delete;
  HANDLE handle = nullptr;
};

// Stores the device block as the printer's device settings for this process
// alone: the values it is stored in are held for the process first, so that
// the write never reaches the printer's store.
bool hold_device_block(const std::u16string& name, const void* block, std::string* error) {
  AdminHandle admin(name);
  if (admin.handle == nullptr ||
      platform::hold_printer_data(admin.handle, device_block_values()) != ERROR_SUCCESS ||
      PdWriteSharedDeviceBlock(admin.handle, block, 1) == 0) {
    *error = "cannot give the job its device settings";
    return false;
  }
  return true;
}

// The settings core of this process reads the resource file beside the
// printer's driver, as the driver's own libraries do: the names of values
// and of custom papers, without which a paper list cannot be made.
void use_driver_resources(HANDLE printer) {
  const std::u16string driver = platform::printer_driver_path(printer);
  if (!driver.empty()) LibInitModule(nullptr, driver.c_str());
}

// The printer's non-device settings as the printing preferences start from
// them: the user's own, else the printer's, else the model's defaults.
bool read_non_device_block(HANDLE printer, BYTE* block) {
  return NonDevReadBlock(printer, nullptr, kNonDevModePerUser, nullptr, block) == 1 ||
         NonDevReadBlock(printer, nullptr, kNonDevModePrinterData, nullptr, block) == 1 ||
         NonDevGetDefaultBlock(printer, block) == 1;
}

// Hands the job its non-device settings as the printing preferences hand
// them to a document: in a file of the driver's work folder that devmode
// item 374 names, which the driver reads at the document's start. The file
// is tracked until the caller removes it (a signal ending the process
// removes it too). False with a message when it cannot be made.
constexpr WORD kItemNonDeviceFile = 374;
constexpr int kJobFileTries = 100;
bool hand_non_device_block(BYTE* settings, BYTE* device, std::string* job_file,
                           std::string* error) {
  WCHAR temp[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  const std::string folder =
      length == 0 ? "" : platform::utf16_to_utf8(std::u16string(temp, length)) + "MARLET";
  std::random_device seed;
  std::string file;
  for (int i = 0; i < kJobFileTries && file.empty() && !folder.empty(); ++i) {
    char unique[8];
    std::snprintf(unique, sizeof unique, "%04X", unsigned(seed()) & 0xFFFF);
    const std::string candidate = folder + "/ZNF" + unique + ".tmp";
    if (platform::make_directories(folder) && platform::make_partial_file(candidate) == 0)
      file = candidate;
  }
  const std::u16string file16 = platform::utf8_to_utf16(file);
  const WCHAR* pointer = file16.c_str();
  if (file.empty() ||
      NonDevWriteBlock(nullptr, file16.c_str(), 0, nullptr, 0, settings + kDriverDevmodeSize) != 1 ||
      ItemSetValue(kItemNonDeviceFile, settings, device, kItemTypeText,
                   DWORD((file16.size() + 1) * sizeof(WCHAR)), &pointer) != kItemOk) {
    if (!file.empty()) platform::remove_partial_file(file);
    *error = "cannot hand the job its non-device settings (a file in " + folder + ")";
    return false;
  }
  *job_file = file;
  return true;
}

}  // namespace

bool job_item_number(HANDLE printer, const std::vector<BYTE>& devmode, WORD id, long long* value) {
  std::vector<BYTE> settings, device;
  WORD as = 0;
  ULONG_PTR slot = 0;
  if (!job_item(printer, devmode, id, &as, &slot, &settings, &device) || as == kItemTypeText)
    return false;
  *value = static_cast<long long>(slot);
  return true;
}

bool job_item_text(HANDLE printer, const std::vector<BYTE>& devmode, WORD id,
                   std::u16string* text) {
  std::vector<BYTE> settings, device;
  WORD as = 0;
  ULONG_PTR slot = 0;
  if (!job_item(printer, devmode, id, &as, &slot, &settings, &device) || as != kItemTypeText)
    return false;
  // The item engine terminates a text field within its size.
  const auto* field = reinterpret_cast<const WCHAR*>(slot);
  *text = field != nullptr ? std::u16string(field) : std::u16string();
  return true;
}

bool job_writes_page_file(HANDLE printer, const std::vector<BYTE>& devmode) {
  return job_flag(printer, devmode, kItemPageFileOutput) &&
         !job_flag(printer, devmode, kItemPrintToFile);
}

bool job_makes_copies(HANDLE printer, const std::vector<BYTE>& devmode) {
  if (job_flag(printer, devmode, kItemPjlFraming)) return true;
  DddInstance* instance = CdddOpen(printer);
  if (instance == nullptr) return false;
  const DWORD capabilities = DAccessGetHeaderInt(instance->model, kFieldCapabilities, 4, 0);
  CdddClose(instance);
  constexpr DWORD both = kCapabilityCopies | kCapabilityCollatedCopies;
  return (capabilities & both) == both;
}

bool apply_private_settings(HANDLE printer, const std::u16string& name,
                            const std::vector<PrivateSetting>& sets, std::vector<BYTE>* devmode,
                            std::string* job_file, std::string* error) {
  std::vector<BYTE> settings, device;
  if (!read_printer_settings(printer, &settings, &device, error)) return false;
  // Each number is checked as written, before it is stored: a value the
  // item's field cannot hold would otherwise be cut to one it can.
  struct InstanceClose {
    void operator()(DddInstance* instance) const { CdddClose(instance); }
  };
  const std::unique_ptr<DddInstance, InstanceClose> instance(CdddOpen(printer));
  use_driver_resources(printer);
  bool deviceChanged = false, nonDeviceChanged = false;
  for (const PrivateSetting& set : sets) {
    WORD type = 0, presented = 0, area = 0;
    DWORD typeSize = 0, valueSize = 0;
    BYTE* address = nullptr;
    ULONGLONG offset = 0;
    if (ItemLookup(set.id, &type, &presented, &typeSize, &valueSize, settings.data(), device.data(),
                   &address, &offset, &area) != kItemOk) {
      *error = "no setting item " + std::to_string(set.id);
      return false;
    }
    // The first non-device item starts from the printer's own non-device
    // settings, which the job's then change.
    if (area == kItemAreaNonDevice && !nonDeviceChanged &&
        !read_non_device_block(printer, settings.data() + kDriverDevmodeSize)) {
      *error = "cannot read the printer's non-device settings";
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
      long long v = 0;
      if (!parse_setting_number(set.value, &v)) {
        *error = "setting item " + std::to_string(set.id) +
                 " takes a whole number (decimal, or hexadecimal after 0x); not " + set.value;
        return false;
      }
      // Unchecked, the value still has to fit the item's field.
      if (!check_setting_number(printer, set.checked ? instance.get() : nullptr, set.id, v,
                                set.value, settings.data(), device.data(), error))
        return false;
      ULONGLONG slot = ULONGLONG(v);
      rc = ItemSetValue(set.id, settings.data(), device.data(), as, ItemTypeValueSize(as), &slot);
    }
    if (rc != kItemOk) {
      *error = "setting item " + std::to_string(set.id) + " refuses " + set.value;
      return false;
    }
    if (area == kItemAreaDevice) deviceChanged = true;
    if (area == kItemAreaNonDevice) nonDeviceChanged = true;
  }
  // What is checked on the settings as a whole is told before anything is
  // held.
  if (instance != nullptr &&
      !check_private_settings(instance.get(), sets, settings.data(), device.data(), error))
    return false;
  if (deviceChanged && !hold_device_block(name, device.data(), error)) return false;
  if (nonDeviceChanged && !hand_non_device_block(settings.data(), device.data(), job_file, error))
    return false;
  devmode->assign(settings.begin(), settings.begin() + std::ptrdiff_t(kDriverDevmodeSize));
  return true;
}
