// Setting descriptors: for every setting item that has one, where its default
// value, its validity check and its value list come from (a constant of the
// descriptor, a routine of the descriptor, or the driver data file); the
// table of public devmode fields the driver supports; the mapping of setting
// items to driver data records; the standard colours.
#pragma once

#include <cstddef>

#include "platform/win/win_types.h"

struct DddInstance;

// Private format version of the devmode (item 257), of the device block (item
// 5403) and of the non-device block (item 1793) that this driver writes.
inline constexpr WORD kSettingsFormatVersion = 27024;

// Modes in which a descriptor routine is called.
inline constexpr WORD kDdmModeDefault = 1;
inline constexpr WORD kDdmModeCheck = 2;
inline constexpr WORD kDdmModeListHeader = 4;
inline constexpr WORD kDdmModeListEntries = 8;
inline constexpr WORD kDdmModeLenient = 16;

// Bits of SettingDescriptorOps::flags: the default (1), the check (2), the
// list header (4) and the list entries (8) come from the descriptor; 0x10
// marks a routine that answers the lenient check.
inline constexpr WORD kDdmOpsDefault = 0x1;
inline constexpr WORD kDdmOpsCheck = 0x2;
inline constexpr WORD kDdmOpsListHeader = 0x4;
inline constexpr WORD kDdmOpsListEntries = 0x8;
inline constexpr WORD kDdmOpsLenient = 0x10;

// Bit 1 of SettingDescriptorConstant::flags: the constant is the default.
inline constexpr WORD kDdmConstantIsDefault = 0x1;

struct SettingDescriptorConstant {
  WORD flags;
  WORD type;
  SHORT size;  // -1: the size of the type; type 6: capacity in characters
  ULONGLONG value;
};

// A descriptor routine: answers 0 for every mode it does not serve. `record`
// is the SettingValueRecord of the mode.
using SettingDescriptorRoutine = int (*)(DddInstance* instance, WORD item, WORD mode, void* record);

struct SettingDescriptorOps {
  const SettingDescriptorConstant* constant;
  SettingDescriptorRoutine routine;
  WORD flags;
};

// No operations: default, check and list all come from the driver data file.
struct SettingDescriptor {
  WORD id;
  const SettingDescriptorOps* ops;
};

// The record of mode 1: the routine fills type, value slot and size.
struct SettingDefaultRecord {
  void* deviceBlock;  // the block being filled, or none
  const WCHAR* name;  // the name given to the default builder, or none
  WORD type;
  ULONGLONG value;
  DWORD size;
};

// The record of modes 2 and 16.
struct SettingCheckRecord {
  const void* value;  // the item's current value slot
  void* settings;
  void* deviceBlock;
};

// Descriptor ranges: indexes 0-10; kDdmRangeEnd ends both tables.
inline constexpr DWORD kDdmRangeEnd = 11;
inline constexpr std::size_t kDdmDescriptorCount = 604;

struct DdmRangeIds {
  DWORD range;
  WORD firstId;
  WORD lastId;
};

struct DdmRangeList {
  DWORD range;
  const SettingDescriptor* descriptors;
  WORD count;
  WORD area;
};

// The id table, in its search order (ranges 4-10, 0-3), ended by range 11.
extern const DdmRangeIds kDdmRangeIds[12];
// The list table, by range index 0-10, ended by range 11.
extern const DdmRangeList kDdmRangeLists[12];

// The descriptor of an item, or null.
const SettingDescriptor* DdmFindDescriptor(WORD id);

// The descriptors of a range in the order defaults are built and checked;
// false (no list, count 0) for an index outside the list table.
bool DdmGetRangeDescriptors(DWORD range, const SettingDescriptor** list, WORD* count, WORD* area);

// Operating-system classes (OsGetPlatformCode).
inline constexpr WORD kOsClassWin95 = 0x101;
inline constexpr WORD kOsClassWin98 = 0x102;
inline constexpr WORD kOsClassNt4 = 0x201;
inline constexpr WORD kOsClassNt5 = 0x202;

// Use bits of the supported-fields table: part of the default dmFields (1);
// accepted from a foreign devmode and reported for DC_FIELDS (2); only with
// byte field 7 of the driver data file set on a newer system (4).
inline constexpr WORD kDdmFieldDefault = 1;
inline constexpr WORD kDdmFieldAccepted = 2;
inline constexpr WORD kDdmFieldNeedsField7 = 4;

struct DdmSupportedField {
  DWORD fields;
  WORD item;
  WORD use[4];  // classes 0x101, 0x102, 0x201, 0x202
};

inline constexpr std::size_t kDdmSupportedFieldCount = 18;
extern const DdmSupportedField kDdmSupportedFields[kDdmSupportedFieldCount];

// The dmFields mask for an operating-system class, the field-7 flag of the
// driver data file and the asked use: 1 with the mask, 0 (mask 0) for a
// class outside the table.
int DdmSupportedFieldsFor(WORD osClass, bool field7Set, WORD use, DWORD* mask);

// The driver data record of an item: items 1 and 259 -> kind 1 (file head),
// key = id; 274-277 -> kind 4, key 274; 278-281 -> key 278; 282-285 -> key
// 282; flag items 4097-4128 -> kind 3, key = id; pseudo ids 0x8001, 0x8002,
// 0x8003 -> kinds 10, 5, 6 with the key from the value's first u16 (0 without
// a value); any other id -> kind 4, key = id. Always 1.
inline constexpr WORD kDdmPseudoPaper = 0x8001;
inline constexpr WORD kDdmPseudoSource = 0x8002;
inline constexpr WORD kDdmPseudoOutput = 0x8003;
int DdmItemToDddRecord(WORD item, const void* value, WORD* kind, WORD* key);

// 1 << (id - 4097) for ids 4097-4128, else 0.
DWORD DdmDeviceFlagMask(WORD id);

// A standard colour (COLORREF 0x00BBGGRR) by index 0-6, or with index -1 by
// key 1-8 (key 8 has none). 1 with a colour, 0 otherwise.
int DdmGetStandardColor(DWORD key, COLORREF* colour, int index);

// One value of an item's value list as the user interface shows it.
struct ItemValueEntry {
  ULONGLONG value;  // the value itself, or a new copy of the text for type 6
  WCHAR* name;      // new copy, or none
  void* icon;
  void* palette;
};

// List kinds of ItemValueList.
inline constexpr WORD kItemListUncheckable = 0;
inline constexpr WORD kItemListEnumeration = 2;
inline constexpr WORD kItemListRange = 4;       // minimum, maximum, step
inline constexpr WORD kItemListNamedRange = 6;  // the third entry carries a name, no value

// The values of one setting item as the user interface shows them.
struct ItemValueList {
  WORD item;
  WCHAR* name;
  WORD kind;
  WORD valueType;
  LONG count;  // -1: none
  ItemValueEntry* entries;
};
