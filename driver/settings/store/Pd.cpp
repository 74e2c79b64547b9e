/*
 * Assembles the block in a private work buffer and fills the caller's block once the user details
 * are merged and the version is known; a failure on that path leads to the model's defaults.
 * Storing runs the other way: a copy gets default user details and goes to the same printer-data
 * value that the build reads. The spooler entry point opens the driver data, runs the same build
 * and closes the data again.
 */
#include "driver/settings/store/Pd.h"

#include <cstring>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DdmDefaults.h"
#include "driver/settings/defaults/DmSettings.h"
#include "driver/settings/defaults/DmVerUp.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/items/SettingRecords.h"
#include "driver/settings/store/Regdat.h"
#include "driver/settings/store/UsrReg.h"

namespace {

// The first block format whose user details live in the per-user store.
constexpr WORD kPerUserBlockFormat = 16389;  // 0x4005
constexpr char16_t kDefaultsDeviceName[] = u"DummyName";

// A tracked block, freed at the end of the scope.
class Block {
 public:
  explicit Block(std::size_t size) : bytes_(PSMEM_ALLOC(size)) {}
  ~Block() {
    if (bytes_ != nullptr) PSMEM_FREE(bytes_);
  }
  // A copy would own the same bytes, and both destructors would free them.
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  void* get() const { return bytes_; }

 private:
  void* bytes_;
};

// Leaves `out` untouched when the item cannot be read, so callers give it a start value first.
bool ReadWord(void* block, WORD item, WORD* out) {
  ULONGLONG value = 0;
  WORD type = 0;
  DWORD size = 0;
  if (ItemGetValue(item, nullptr, block, &type, &size, &value) != kItemOk) return false;
  *out = static_cast<WORD>(value);
  return true;
}

// Puts the calling user's details into the work block (step 3 of the build).
bool MergeUserDetails(HANDLE printer, void* work, WORD format) {
  UserSettingInfo record;
  // Format 0x4002, for example, takes this branch: a record the user already has wins over the
  // block's details, and without one the block's details are saved as the user's. Failures here do
  // not stop the build, whereas below the record must be both read and applied.
  if (format < kPerUserBlockFormat) {
    BYTE id[kUsrRegPrnIdSize];
    if (UsrRegReadPrnId(printer, id) && UsrRegHasUserSettingInfo(printer)) {
      if (UsrRegReadUserSettingInfo(printer, &record)) UsrRegApplyUserSettingInfo(work, &record);
    } else if (UsrRegBuildUserSettingInfo(printer, work, &record)) {
      // An older block still carries the details: they become the user's.
      UsrRegSaveUserSettingInfo(printer, &record, 0);
    }
    return true;
  }
  return UsrRegReadUserSettingInfo(printer, &record) &&
         UsrRegApplyUserSettingInfo(work, &record);
}

bool BuildFromPrinterData(HANDLE printer, void* block, DddInstance* dataFile) {
  Block work(kDeviceSettingsBlockSize);
  if (work.get() == nullptr) return false;
  void* buffer = work.get();
  // The capacity offered to the read: a stored value of 3505 bytes is refused, and the build turns
  // to the defaults.
  DWORD size = kDeviceSettingsBlockSize;
  if (!RegdatReadChunked(printer, &size, kRegdatPrinterData, &buffer, TRUE)) return false;
  WORD format = 0, version = 0;
  if (!ReadWord(work.get(), 5403, &format) || !MergeUserDetails(printer, work.get(), format))
    return false;
  // An equal version needs a plain copy; an unreadable or different one goes through
  // DmVerUpDeviceBlock, which gets `block` as its target.
  if (ReadWord(work.get(), 5394, &version) && version == kDriverDevmodeVersion) {
    std::memcpy(block, work.get(), kDeviceSettingsBlockSize);
    return true;
  }
  return DmVerUpDeviceBlock(work.get(), size, block, dataFile) != kVerUpFailed;
}

}  // namespace

int PdBuildDeviceBlock(HANDLE printer, void* block, DddInstance* dataFile) {
  if (block == nullptr) return 0;
  if (BuildFromPrinterData(printer, block, dataFile)) return 1;
  // Working space for DdmBuildDefaults, released after the call; the caller receives the device
  // block alone.
  void* settings = DmAllocSettings(kDmKindSettings);
  if (settings == nullptr) return 0;
  const int built = DdmBuildDefaults(dataFile, settings, block, kDefaultsDeviceName);
  DmFreeSettings(settings);
  return built ? 1 : 0;
}

int PdWriteSharedDeviceBlock(HANDLE printer, const void* block, int write) {
  if (!write || block == nullptr) return 0;
  UserSettingInfo defaults;
  std::memset(&defaults, 0, sizeof defaults);
  UsrRegDefaultUserSettingInfo(&defaults);
  // Runs after the general defaults, so whatever it sets from the driver data replaces them.
  if (!UsrRegUserSettingInfoFromDdd(printer, &defaults)) return 0;
  // The shared copy gets the default details; the caller's block keeps the
  // user's, whatever happens to the write.
  Block shared(kDeviceSettingsBlockSize);
  if (shared.get() == nullptr) return 0;
  std::memcpy(shared.get(), block, kDeviceSettingsBlockSize);
  if (!UsrRegApplyUserSettingInfo(shared.get(), &defaults)) return 0;
  return RegdatWriteChunked(printer, shared.get(), kDeviceSettingsBlockSize, kRegdatPrinterData);
}

int PdCheckPrinterStatus(HANDLE, const WCHAR*) { return 0; }

BOOL GetUpgradedPrinterData(HANDLE printer, BYTE* buffer, DWORD* size) {
  if (size == nullptr) return FALSE;
  if (buffer == nullptr) {
    if (*size != 0) return FALSE;
    *size = kDeviceSettingsBlockSize;
    return TRUE;
  }
  // A larger buffer is accepted and `*size` keeps the caller's number: 5000 stays 5000.
  if (*size < kDeviceSettingsBlockSize) return FALSE;
  DddInstance* data = CdddOpen(printer);
  if (data == nullptr) return FALSE;
  const int built = PdBuildDeviceBlock(printer, buffer, data);
  CdddClose(data);
  return built ? TRUE : FALSE;
}
