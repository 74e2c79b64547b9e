/*
 * Resolves the default of a setting item and uses it to fill, reset and release setting values.
 * DdmResolveDefault is the centre: it picks the source of a default from the item's descriptor,
 * and DdmFreeValue repeats the same flag test to pick the matching release. DdmBuildDefaults runs
 * resolve, store and release for the items of the descriptor ranges, while DdmResetItemToDefault
 * does so for a single item. DdmValidateItem takes the value an item holds now and checks it
 * against the driver data or through the descriptor's routine.
 */
#include "driver/settings/defaults/DdmDefaults.h"

#include <cstring>

#include "driver/settings/base/Os.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/items/DdmValue.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/items/SettingItemCatalogue.h"
#include "driver/settings/items/SettingRecords.h"

int DdmResolveDefault(DddInstance* instance, void* deviceBlock, const WCHAR* name,
                      const SettingDescriptor* descriptor, ULONGLONG* value, WORD* type,
                      DWORD* size, WORD* error) {
  WORD localError = kCdddFailed;
  // Pointing a null `error` at a local lets the rest of the function write it without further
  // tests. The failure code is set first, so an early return reports kCdddFailed unless the data
  // file lookup replaces it.
  if (error == nullptr) error = &localError;
  *error = kCdddFailed;
  if (descriptor == nullptr || value == nullptr || type == nullptr || size == nullptr) return 0;
  *value = 0;
  const SettingDescriptorOps* ops = descriptor->ops;
  if (ops == nullptr || (ops->flags & kDdmOpsDefault) == 0) {
    if (!CdddGetItemDefault(instance, descriptor->id, value, type, error)) return 0;
    *size = DdmValueSize(value, *type, -1);
    return 1;
  }
  // A constant counts only with its kDdmConstantIsDefault flag; otherwise control falls through to
  // the routine.
  const SettingDescriptorConstant* constant = ops->constant;
  if (constant != nullptr && (constant->flags & kDdmConstantIsDefault) != 0) {
    *type = constant->type;
    if (constant->type == kItemTypeText) {
      const DWORD bytes = (static_cast<DWORD>(constant->size) + 1) * sizeof(WCHAR);
      void* buffer = PSMEM_ALLOC(bytes);
      if (buffer == nullptr) return 0;
      std::memcpy(value, &buffer, sizeof buffer);
      *size = bytes;
    } else {
      *value = constant->value;
      *size = constant->size == -1 ? DdmValueSize(value, constant->type, -1)
                                   : static_cast<DWORD>(constant->size);
    }
    *error = kCdddOk;
    return 1;
  }
  if (ops->routine == nullptr) return 0;
  // The routine receives the device block and name in this record and leaves type, value and size
  // in it; they are copied out only for a nonzero answer.
  SettingDefaultRecord record{deviceBlock, name, 0, 0, 0};
  const int answer = ops->routine(instance, descriptor->id, kDdmModeDefault, &record);
  if (answer == 0) return 0;
  *type = record.type;
  *value = record.value;
  *size = record.size;
  *error = kCdddOk;
  // The routine's own nonzero answer is passed on: DdmBuildDefaults accepts any, DdmGetItemDefault
  // only 1.
  return answer;
}

// Passes no device block and no name, so a descriptor routine called from here finds both null in
// its record.
int DdmGetItemDefault(DddInstance* instance, WORD item, WORD* type, DWORD* size, ULONGLONG* value) {
  const SettingDescriptor* descriptor = DdmFindDescriptor(item);
  if (descriptor == nullptr) return -1;
  WORD error = 0;
  if (DdmResolveDefault(instance, nullptr, nullptr, descriptor, value, type, size, &error) == 1)
    return 1;
  return error == kCdddNotFound ? 2 : -1;
}

int DdmFreeValue(const SettingDescriptor* descriptor, ULONGLONG* value, WORD type) {
  if (descriptor == nullptr || value == nullptr) return 0;
  // This test must stay in step with the one in DdmResolveDefault, because it decides whether the
  // value goes back to PsMem or to the Cddd layer.
  if (descriptor->ops != nullptr && (descriptor->ops->flags & kDdmOpsDefault) != 0) {
    if (type == kItemTypeText || type == kItemTypeStruct) {
      void* block = nullptr;
      std::memcpy(&block, value, sizeof block);
      if (block != nullptr) PSMEM_FREE(block);
      *value = 0;
    }
    return 1;
  }
  return CdddFreeItemValue(value, type);
}

int DdmFreeItemDefault(WORD item, ULONGLONG* value, WORD type) {
  return DdmFreeValue(DdmFindDescriptor(item), value, type);
}

int DdmValidateItem(DddInstance* instance, WORD item, void* settings, void* deviceBlock,
                    WORD mode) {
  ULONGLONG current = 0;
  WORD type = 0;
  DWORD size = 0;
  if (ItemGetValue(item, settings, deviceBlock, &type, &size, &current) != kItemOk) return 0;
  const SettingDescriptor* descriptor = DdmFindDescriptor(item);
  if (descriptor == nullptr) return 0;
  const SettingDescriptorOps* ops = descriptor->ops;
  // Without operations, or in check mode without the check flag, the driver data decides. Any
  // other mode goes to the routine even when that flag is missing.
  if (ops == nullptr || (mode == kDdmModeCheck && (ops->flags & kDdmOpsCheck) == 0))
    return CdddHasItemValue(instance, item, &current);
  if (ops->routine == nullptr) return 0;
  SettingCheckRecord record{&current, settings, deviceBlock};
  return ops->routine(instance, item, mode, &record);
}

WORD DdmPlatformClass() {
  DWORD code = 0;
  return OsGetPlatformCode(&code) == 1 ? static_cast<WORD>(code) : 0;
}

int DdmGetSupportedFields(DddInstance* instance, DWORD* mask, WORD use) {
  // Both 0 and -1 count as field 7 not being set.
  const int field7 = CdddGetField7(instance);
  return DdmSupportedFieldsFor(DdmPlatformClass(), field7 != 0 && field7 != -1, use, mask);
}

WORD DdmGetModelClass(DddInstance* instance) { return CdddGetModelClass(instance); }

int DdmBuildDefaults(DddInstance* instance, void* settings, void* deviceBlock, const WCHAR* name,
                     WORD* firstFailed) {
  if (firstFailed) *firstFailed = 0;
  // Keeps the first failure only: if item 7 fails in one range and item 20 in a later one,
  // `firstFailed` stays 7.
  const auto failed = [firstFailed](WORD id) {
    if (firstFailed && *firstFailed == 0) *firstFailed = id;
  };
  // Both records are cleared at full size before any item is resolved, so old contents are lost
  // even when the build fails.
  if (settings != nullptr) std::memset(settings, 0, kSettingsBufferSize);
  if (deviceBlock != nullptr) std::memset(deviceBlock, 0, kDeviceSettingsBlockSize);
  int answer = 1;
  for (DWORD range = 0; range < kDdmRangeEnd; ++range) {
    const SettingDescriptor* list = nullptr;
    WORD count = 0, area = 0;
    // A missing range ends the whole build, leaving later ranges zero and `firstFailed` as it was.
    if (!DdmGetRangeDescriptors(range, &list, &count, &area)) return 0;
    // Ranges without their record are skipped.
    if (area == kItemAreaDevice ? deviceBlock == nullptr : settings == nullptr) continue;
    for (WORD i = 0; i < count; ++i) {
      ULONGLONG value = 0;
      WORD type = 0, error = 0;
      DWORD size = 0;
      if (!DdmResolveDefault(instance, deviceBlock, name, &list[i], &value, &type, &size, &error)) {
        if (error == kCdddNotFound) continue;  // no default: the item stays zero
        failed(list[i].id);
        answer = 0;
        break;
      }
      // Store and release both run before either result is tested, so the value is released even
      // when storing fails.
      const int stored =
          DdmStoreValue(list[i].id, settings, deviceBlock, static_cast<int>(size), type, &value);
      const int released = DdmFreeValue(&list[i], &value, type);
      if (!stored || !released) {
        failed(list[i].id);
        answer = 0;
        break;
      }
    }
  }
  return answer;
}

int DdmResetItemToDefault(DddInstance* instance, void* settings, WORD item, void* deviceBlock) {
  ULONGLONG value = 0;
  WORD type = 0;
  DWORD size = 0;
  // Any failure to get a default, not just a missing one, ends here with 1 and leaves the item
  // unchanged.
  if (DdmGetItemDefault(instance, item, &type, &size, &value) != 1) return 1;
  const int stored = DdmStoreValue(item, settings, deviceBlock, -1, type, &value);
  DdmFreeItemDefault(item, &value, type);
  return stored;
}

DefaultErrorList* DdmAllocDefaultErrorList() {
  return static_cast<DefaultErrorList*>(PSMEM_ALLOC(sizeof(DefaultErrorList)));
}

void DdmFreeDefaultErrorList(DefaultErrorList* list) {
  if (list != nullptr) PSMEM_FREE(list);
}
