// The records a descriptor routine receives when it builds a value list:
// mode 4 sets the list's kind and entry count, mode 8 hands out one entry.
#pragma once

#include "platform/win/win_types.h"

struct ResModule;
struct ItemValueList;

// The stamp names of item 298: {u16 count; the names as consecutive
// NUL-terminated texts ended by an empty text}.
struct StampNameSet {
  WORD count;
  WCHAR names[1];
};

struct SettingListHeaderRecord {  // mode 4
  const ResModule* module;
  ItemValueList* list;
  WORD count;  // supplied by the list's caller (items 305 and 358)
  const StampNameSet* stamps;
};

struct SettingListEntryRecord {  // mode 8
  const ResModule* module;
  const WCHAR* name;   // out: display name, or none
  const void* value;   // out: the entry's value slot (a text pointer for type 6)
  WORD type;           // out
  LONG index;          // 0-based entry index
  const WCHAR* const* texts;  // the caller's texts
  const StampNameSet* stamps;
};

// Hands out one entry of a routine-built list: the value through a slot of
// this thread, the type, and as display name resource string (baseId +
// index) when baseId is not 0, else `text`. 1, or 0 when the resource
// string cannot be loaded or the type cannot hold the value.
int DdmSetListEntryText(UINT baseId, const WCHAR* text, LONG_PTR value, WORD type,
                        SettingListEntryRecord* record);
