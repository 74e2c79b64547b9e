/*
 * Tests PDEV pointers and reads or writes single setting items through them. The three getters
 * share ReadSlot, which fetches an item into one 8-byte slot, and each then narrows that slot to
 * its own return type.
 */
#include "driver/render/Pdev.h"

#include <cstring>

#include "driver/settings/items/Item.h"

namespace {

// The item's value slot (8 bytes, zero-extended), or false when the item
// cannot be read: then the getters answer 0 rather than stale memory.
bool ReadSlot(RmPdev* pdev, WORD id, ULONGLONG* slot) {
  *slot = 0;
  if (pdev == nullptr) return false;
  WORD type = 0;
  DWORD size = 0;
  return ItemGetValue(id, &pdev->settings, pdev->deviceBlock, &type, &size, slot) == kItemOk;
}

}  // namespace

bool PdevIsValid(const RmPdev* pdev) {
  return pdev != nullptr && pdev->signature == kRmPdevSignature &&
         pdev->trailingSignature == kRmPdevSignature;
}

WORD PdevGetItemWord(RmPdev* pdev, WORD id) {
  ULONGLONG slot = 0;
  return ReadSlot(pdev, id, &slot) ? static_cast<WORD>(slot & 0xFFFF) : 0;
}

DWORD PdevGetItemDword(RmPdev* pdev, WORD id) {
  ULONGLONG slot = 0;
  return ReadSlot(pdev, id, &slot) ? static_cast<DWORD>(slot & 0xFFFFFFFF) : 0;
}

void* PdevGetItemPointer(RmPdev* pdev, WORD id) {
  ULONGLONG slot = 0;
  if (!ReadSlot(pdev, id, &slot)) return nullptr;
  void* address = nullptr;
  // Takes as many bytes of the slot as a pointer has: for such an item the slot holds an address.
  std::memcpy(&address, &slot, sizeof address);
  return address;
}

WORD PdevSetItemInt(RmPdev* pdev, WORD id, ULONGLONG value) {
  if (pdev == nullptr) return kItemFailed;
  const SettingItemDef* row = ItemFindRow(id);
  if (row == nullptr) return kItemNoRange;
  // A row whose presentedType is 0 uses its stored type. The size passed below comes from the same
  // choice, so the two agree.
  const WORD type = row->presentedType != 0 ? row->presentedType : row->type;
  return ItemSetValue(id, &pdev->settings, pdev->deviceBlock, type, ItemTypeValueSize(type),
                      &value);
}
