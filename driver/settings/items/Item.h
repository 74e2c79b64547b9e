// Reading and writing settings by item id.
//
// Every operation takes the settings buffer (devmode and non-device block,
// areas 0 and 1) and the device block (area 2); either may be null when the
// caller addresses only the other. A caller that holds only a devmode must
// not address area 1. The operations keep no state.
#pragma once

#include "driver/settings/items/SettingItemCatalogue.h"
#include "platform/win/win_types.h"

// Result codes of the lookup, the read and the write.
inline constexpr WORD kItemOk = 0;
inline constexpr WORD kItemNoRange = 1;    // the id lies in no range
inline constexpr WORD kItemWrongType = 2;  // write: asked type is neither type nor presented type
inline constexpr WORD kItemTooLong = 4;    // write: text or structure does not fit its field
inline constexpr WORD kItemWrongSize = 8;  // write: declared size is not the value size
inline constexpr WORD kItemFailed = 16;    // any other failure

// Answers of the availability test.
inline constexpr WORD kItemAvailable = 1;
inline constexpr WORD kItemSwitchedOff = 2;
inline constexpr WORD kItemUnreadable = 3;

// Value size of a type (1, 2, 3, 4, 5, 6, 8, 9, 10); FALSE for any other.
BOOL ItemGetTypeSize(WORD id, WORD type, DWORD* size);

// Bit of a flag item of 1281-1376 or 4097-4128; FALSE for any other id.
BOOL ItemGetFlagMask(WORD id, DWORD* mask);

// Finds an item: its row, the value size of its stored type and the address
// of its value in the buffer of its area.
WORD ItemLookup(WORD id, WORD* type, WORD* presentedType, DWORD* typeSize, DWORD* size,
                void* settings, void* deviceBlock, BYTE** address, ULONGLONG* offset, WORD* area);

// Reads one item into `value` (at least 8 bytes, zero-extended). On kItemOk
// `type` is the presented type and `size` the value size; text and structure
// items hand out a pointer to their field (text size counts the terminator).
WORD ItemGetValue(WORD id, void* settings, void* deviceBlock, WORD* type, DWORD* size, void* value);

// Writes one item from `value`: an integer of `size` bytes, or for types 6 and
// 9 a pointer to the text or structure. Writes of items 267, 320 and 341 also
// write the position code that follows them.
WORD ItemSetValue(WORD id, void* settings, void* deviceBlock, WORD type, DWORD size,
                  const void* value);

// The item's value slot when it reads with the size of `type` (any size for
// type 6), else 0.
ULONG_PTR ItemGetInt(void* settings, void* deviceBlock, WORD id, WORD type);

// Writes the trailing argument (an integer, or a text pointer for type 6).
// Answers -1 when `settings` is null, kItemFailed for a type it cannot
// declare, else the code of the write.
int ItemSetInt(void* settings, void* deviceBlock, WORD id, UINT type, ...);

// 1 available, 2 switched off by its controlling item, 3 controlling item
// unreadable.
WORD ItemCheckAvailable(WORD id, void* settings, void* deviceBlock);

// The read, with the value replaced by zero when the item is switched off;
// 3 when an out-parameter is null, the read fails or a controlling item cannot
// be read, else 0.
WORD ItemGetValueIfAvailable(WORD id, void* settings, void* deviceBlock, WORD* type, DWORD* size,
                             void* value);

// The value slot of ItemGetValueIfAvailable, 0xFFFFFFFF when it answered 3.
ULONG_PTR ItemGetIntIfAvailable(void* settings, void* deviceBlock, WORD id, WORD type);
