#include "driver/settings/defaults/DdmListRecords.h"

#include "driver/settings/base/Res.h"
#include "driver/settings/items/DdmValue.h"

namespace {

constexpr int kNameChars = 256;

// The value and name of the entry being built: they hold until the next
// entry of this thread is built; the list keeps its own copies.
thread_local ULONGLONG tEntrySlot = 0;
thread_local WCHAR tEntryName[kNameChars] = {};

}  // namespace

int DdmSetListEntryText(UINT baseId, const WCHAR* text, LONG_PTR value, WORD type,
                        SettingListEntryRecord* record) {
  if (record == nullptr) return 0;
  tEntrySlot = 0;
  if (!DdmIntToValue(type, &tEntrySlot, value)) return 0;
  record->value = &tEntrySlot;
  record->type = type;
  record->name = text;
  if (baseId != 0) {
    if (ResLoadString(record->module, baseId + static_cast<UINT>(record->index), tEntryName,
                      kNameChars) <= 0)
      return 0;
    record->name = tEntryName;
  }
  return 1;
}

