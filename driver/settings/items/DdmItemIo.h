// Typed reads and writes of single setting items for the settings routines:
// the value as a number or a text, written back in the item's own type.
#pragma once

#include "platform/win/win_types.h"

// The type an item's value is handed out as; 0 for an unknown item.
WORD DdmItemValueType(WORD item);

// Reads an item as a number of its type; false when the read fails.
bool DdmReadInt(WORD item, void* settings, void* deviceBlock, LONG* value);
// Reads a text item: `text` points into the buffer; false when the read fails
// or the item is no text.
bool DdmReadText(WORD item, void* settings, void* deviceBlock, const WCHAR** text);

// Writes a number in the item's type; false when the write is refused.
bool DdmWriteInt(WORD item, void* settings, void* deviceBlock, LONG value);
// Writes a text item; false when the write is refused.
bool DdmWriteText(WORD item, void* settings, void* deviceBlock, const WCHAR* text);

// Copies an item's value from one pair of buffers into another; false when
// the read or the write fails.
bool DdmCopyItem(WORD item, void* fromSettings, void* fromDevice, void* toSettings,
                 void* toDevice);
