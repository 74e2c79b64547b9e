/*
 * Moves single setting values between callers that work with numbers or text pointers and the item
 * engine, which works with typed 8-byte slots. A read goes through ItemGetValue and is then
 * converted by the type it reports; a write first looks up the item's type, packs the value with
 * DdmIntToValue and hands the slot to DdmStoreValue. Nothing is kept between calls, since the
 * values live in the buffers the caller passes.
 */
#include "driver/settings/items/DdmItemIo.h"

#include "driver/settings/items/DdmValue.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/items/SettingItemCatalogue.h"

WORD DdmItemValueType(WORD item) {
  const SettingItemDef* row = ItemFindRow(item);
  if (row == nullptr) return 0;
  // The presented type wins over the stored one, just as in ItemGetValue, so reads and writes
  // agree on the type.
  return row->presentedType != 0 ? row->presentedType : row->type;
}

bool DdmReadInt(WORD item, void* settings, void* deviceBlock, LONG* value) {
  if (value == nullptr) return false;
  WORD type = 0;
  DWORD size = 0;
  ULONGLONG slot = 0;
  if (ItemGetValue(item, settings, deviceBlock, &type, &size, &slot) != kItemOk) return false;
  // Slots of these two types hold an address, which must not pass for a number.
  if (type == kItemTypeText || type == kItemTypeStruct) return false;
  *value = DdmValueToInt(type, &slot);
  return true;
}

bool DdmReadText(WORD item, void* settings, void* deviceBlock, const WCHAR** text) {
  if (text == nullptr) return false;
  WORD type = 0;
  DWORD size = 0;
  ULONGLONG slot = 0;
  if (ItemGetValue(item, settings, deviceBlock, &type, &size, &slot) != kItemOk) return false;
  if (type != kItemTypeText) return false;
  *text = reinterpret_cast<const WCHAR*>(static_cast<ULONG_PTR>(slot));
  return *text != nullptr;
}

bool DdmWriteInt(WORD item, void* settings, void* deviceBlock, LONG value) {
  const WORD type = DdmItemValueType(item);
  if (type == 0 || type == kItemTypeText || type == kItemTypeStruct) return false;
  ULONGLONG slot = 0;
  // The value is cut to the width of the type: 0x12345 written to a 16-bit item stores 0x2345.
  if (!DdmIntToValue(type, &slot, value)) return false;
  return DdmStoreValue(item, settings, deviceBlock, -1, type, &slot) == 1;
}

bool DdmWriteText(WORD item, void* settings, void* deviceBlock, const WCHAR* text) {
  if (text == nullptr || DdmItemValueType(item) != kItemTypeText) return false;
  ULONGLONG slot = 0;
  DdmIntToValue(kItemTypeText, &slot, reinterpret_cast<LONG_PTR>(text));
  return DdmStoreValue(item, settings, deviceBlock, -1, kItemTypeText, &slot) == 1;
}

bool DdmCopyItem(WORD item, void* fromSettings, void* fromDevice, void* toSettings,
                 void* toDevice) {
  WORD type = 0;
  DWORD size = 0;
  ULONGLONG slot = 0;
  if (ItemGetValue(item, fromSettings, fromDevice, &type, &size, &slot) != kItemOk) return false;
  // For a text or a structure the slot points into the source buffers; ItemSetValue copies the
  // contents, so the target keeps no link to them.
  return ItemSetValue(item, toSettings, toDevice, type, size, &slot) == kItemOk;
}
