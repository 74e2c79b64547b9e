// Helpers shared by the tests of the setting items: zeroed records, the
// catalogue as a list, and the bytes each item's value occupies.
#pragma once

#include <cstddef>
#include <vector>

#include "driver/settings/items/SettingItemCatalogue.h"
#include "driver/settings/items/SettingRecords.h"

namespace item_test {

struct Buffers {
  SettingsBuffer settings{};
  DeviceSettingsBlock device{};

  void* s() { return &settings; }
  void* d() { return &device; }
  // Start of the record of an area.
  BYTE* area(WORD a) {
    if (a == kItemAreaDevmode) return reinterpret_cast<BYTE*>(&settings.devmode);
    if (a == kItemAreaNonDevice) return settings.nonDevice.bytes;
    return device.bytes;
  }
};

inline std::size_t AreaSize(WORD area) {
  if (area == kItemAreaDevmode) return kDriverDevmodeSize;
  if (area == kItemAreaNonDevice) return kNonDeviceBlockSize;
  return kDeviceSettingsBlockSize;
}

struct Item {
  WORD area;
  SettingItemDef row;
};

// Every row of the item table, range by range.
inline std::vector<Item> AllItems() {
  std::vector<Item> items;
  for (const SettingItemRange* r = kSettingItemRanges; r->items != nullptr; ++r) {
    for (const SettingItemDef* row = r->items; row->id != 0; ++row)
      items.push_back({r->area, *row});
  }
  return items;
}

struct Span {
  std::size_t begin;
  std::size_t end;  // one past the last byte
};

// The bytes of its record that an item's value is made of: the two halves
// of the resolution pair, the whole word of a flag bit or packed byte, the
// capacity of a text or structure, else the stored type's size.
inline std::vector<Span> FieldSpans(const Item& item) {
  const SettingItemDef& row = item.row;
  if (row.id == 14) return {{90, 92}, {96, 98}};
  if (row.id >= 4667 && row.id <= 4676) return {{row.offset, row.offset + 2}};
  std::size_t bytes = ItemTypeValueSize(row.type);
  if (row.type == kItemTypeText || row.type == kItemTypeStruct) bytes = row.size;
  return {{row.offset, row.offset + bytes}};
}

inline bool InSpans(const std::vector<Span>& spans, std::size_t offset) {
  for (const Span& s : spans) {
    if (offset >= s.begin && offset < s.end) return true;
  }
  return false;
}

}  // namespace item_test
