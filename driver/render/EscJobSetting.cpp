/*
 * Finds the table row that describes an extended function for the job settings' version, and swaps
 * an application's requested settings into a settings buffer and back out. Both halves work on one
 * EscJobSetting record: the init call resets it, the lookup reads its version and device fields,
 * and apply saves each setting before overwriting it. Restore writes the saved values back, and
 * does nothing unless an apply has marked them as saved.
 */
#include "driver/render/EscJobSetting.h"

#include <cstring>
#include <iterator>

#include "driver/common/RmPdev.h"
#include "driver/settings/items/Item.h"

namespace {

// Rows that share an id stand with the highest version first, because the lookup takes the first
// row the version reaches: 0x1010700 passes over the 0x1010701 row and gets flags 0x10.
constexpr EscDescriptor kDescriptors[] = {
    {0x1101, 4209, 0x1010501, 0xF, 0xFF00, 0xFF00},
    {0x1102, 4210, 0x1010701, 0x30, 0, 0},
    {0x1102, 4210, 0x1010601, 0x10, 0, 0},
    {0x1102, 4210, 0x1010501, 0, 0, 0},
    {0x1103, 4211, 0x1010601, 0x1F, 0, 0},
    {0x1104, 4212, 0x1010501, 0x31F, 0x8B, 0},
    {0x1105, 4213, 0x1010501, 0, 0, 0},
    {0x1106, 4215, 0x1010501, 0, 0, 0},
    {0x1107, 4215, 0x1010501, 0, 0, 0},
};

// The settings a request changes, in the order of the requested and saved
// values; the duplex item (dmDuplex) is signed.
constexpr WORD kItems[kEscSavedCount] = {295, 264, 294, 321, 296, 16, 270};
constexpr int kDuplexIndex = 5;
constexpr int kSubModeIndex = 6;
constexpr WORD kTypeI16 = 2;
constexpr WORD kTypeU16 = 3;

WORD TypeOf(int index) { return index == kDuplexIndex ? kTypeI16 : kTypeU16; }

// Reads one setting; false when it does not read.
bool Read(SettingsBuffer* settings, int index, WORD* value) {
  WORD type = 0;
  DWORD size = 0;
  ULONG_PTR slot = 0;
  if (ItemGetValue(kItems[index], settings, nullptr, &type, &size, &slot) != kItemOk) return false;
  *value = static_cast<WORD>(slot);
  return true;
}

bool Write(SettingsBuffer* settings, int index, WORD value) {
  // The signed item is sign-extended, so a saved 0xFFFF goes back as -1 and not as 65535.
  const int written = index == kDuplexIndex
                          ? ItemSetInt(settings, nullptr, kItems[index], TypeOf(index),
                                       static_cast<int>(static_cast<SHORT>(value)))
                          : ItemSetInt(settings, nullptr, kItems[index], TypeOf(index),
                                       static_cast<unsigned>(value));
  return written == kItemOk;
}

}  // namespace

int EscDescriptorLookup(const RmPdev* pdev, WORD id, EscDescriptor* out) {
  if (pdev == nullptr) return -1;
  const EscJobSetting& record = pdev->escJobSetting;
  if (record.version < kEscVersionLowest || record.version > kEscVersionHighest) return -1;
  for (const EscDescriptor& row : kDescriptors) {
    if (row.id != id || record.version < row.lowestVersion) continue;
    if (id == kEscFunctionSubMode && record.subModeAllowed == 0) continue;
    if (out != nullptr) {
      *out = row;
      if (id == kEscFunctionJobSetting && record.duplexCapable == 0) out->flags &= ~kEscDuplexFlags;
    }
    return 0;
  }
  return -1;
}

int EscJobSettingInit(EscJobSetting* record, DWORD version, DWORD duplexCapable,
                      DWORD subModeAllowed) {
  if (record == nullptr) return -1;
  std::memset(record, 0, sizeof *record);
  record->version = version;
  record->duplexCapable = duplexCapable;
  record->subModeAllowed = subModeAllowed;
  for (WORD& value : record->requested) value = kEscNoRequest;
  record->subMode = kEscNoRequest;
  return 0;
}

int EscJobSettingApply(SettingsBuffer* settings, EscJobSetting* record) {
  if (settings == nullptr || record == nullptr) return -1;
  int result = 0;
  // A second apply must undo the first before reading, or the requested values would be saved as
  // the originals.
  if (record->saved != 0 && EscJobSettingRestore(settings, record) != 0) result = -1;
  const bool restored = result == 0;
  // dmDuplex first, then the pages-per-sheet group, then the sub-mode item.
  constexpr int kOrder[kEscSavedCount] = {kDuplexIndex, 0, 1, 2, 3, 4, kSubModeIndex};
  for (int index : kOrder) {
    // A setting that does not read is not written either; the rest still go on.
    if (!Read(settings, index, &record->savedValues[index])) {
      result = -1;
      continue;
    }
    // The requested values have no entry for the sub-mode: index 6 gets 0 once the sub-mode has
    // started, else no request.
    WORD wanted = index == kSubModeIndex ? (record->subModeStarted != 0 ? 0 : kEscNoRequest)
                                         : record->requested[index];
    if (wanted != kEscNoRequest && !Write(settings, index, wanted)) result = -1;
  }
  // After a failed restore the values just read may not be the originals, so they are not marked
  // for writing back.
  if (restored) record->saved = 1;
  return result;
}

int EscJobSettingRestore(SettingsBuffer* settings, EscJobSetting* record) {
  if (settings == nullptr || record == nullptr) return -1;
  if (record->saved == 0) return 0;
  int result = 0;
  for (int index = 0; index < kEscSavedCount; ++index)
    if (!Write(settings, index, record->savedValues[index])) result = -1;
  // Cleared even when a write failed, so the next restore returns 0 without trying again.
  record->saved = 0;
  return result;
}
