// The setting item catalogue: id, area, type, presented type, offset and
// capacity of every one of the 673 setting items.
//
// The catalogue itself is written once, as runs of like items
// (SettingItemRuns.h); the per-range row tables that the lookup searches are
// expanded from it at compile time.
#pragma once

#include <cstddef>

#include "driver/settings/items/SettingRecords.h"
#include "platform/win/win_types.h"

// One item row. `size` is the capacity in bytes of a string or structure
// field, 0 for the fixed-size types.
struct SettingItemDef {
  WORD id;
  WORD type;
  WORD presentedType;  // 0: handed out as stored
  ULONGLONG offset;    // inside the item's area
  DWORD size;
};

// One id range; the table ends with a row whose `items` is null, a range's
// rows end with a row of id 0.
struct SettingItemRange {
  WORD area;
  WORD firstId;
  WORD lastId;
  const SettingItemDef* items;
};

// Areas.
inline constexpr WORD kItemAreaDevmode = 0;    // DriverDevmode, start of the settings buffer
inline constexpr WORD kItemAreaNonDevice = 1;  // NonDeviceBlock, settings buffer + 2884
inline constexpr WORD kItemAreaDevice = 2;     // DeviceSettingsBlock

// Value types.
inline constexpr WORD kItemTypeFlag = 1;  // a bit of a flag word, or a whole 32-bit word
inline constexpr WORD kItemTypeI16 = 2;
inline constexpr WORD kItemTypeU16 = 3;
inline constexpr WORD kItemTypeI32 = 4;
inline constexpr WORD kItemTypeU32 = 5;
inline constexpr WORD kItemTypeText = 6;  // UTF-16, NUL-terminated in a fixed field
inline constexpr WORD kItemTypeByte = 8;
inline constexpr WORD kItemTypeStruct = 9;   // LOGFONTW, 92 bytes
inline constexpr WORD kItemTypeMember = 10;  // 32-bit member of a structure item

inline constexpr std::size_t kSettingItemCount = 673;
inline constexpr std::size_t kSettingItemRangeCount = 11;

// Value size of a type in the value slot (pointer for text and structures);
// 0 for a type that does not exist.
constexpr DWORD ItemTypeValueSize(WORD type) {
  switch (type) {
    case kItemTypeFlag:
    case kItemTypeI32:
    case kItemTypeU32:
    case kItemTypeMember:
      return 4;
    case kItemTypeI16:
    case kItemTypeU16:
      return 2;
    case kItemTypeText:
    case kItemTypeStruct:
      return 8;
    case kItemTypeByte:
      return 1;
    default:
      return 0;
  }
}

// The item table: 11 ranges, then a row with a null pointer.
extern const SettingItemRange kSettingItemRanges[kSettingItemRangeCount + 1];

// The range whose bounds enclose `id` (the first one, in table order) and
// the row of `id` in it, found as the item lookup does; null when none.
const SettingItemRange* ItemFindRange(WORD id);
const SettingItemDef* ItemFindRow(const SettingItemRange* range, WORD id);
const SettingItemDef* ItemFindRow(WORD id);
