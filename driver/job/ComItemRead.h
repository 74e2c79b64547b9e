// Reads of single setting items for the render module's accessors and
// services: straight from where the item table places the item in the PDEV's
// settings buffer or device block, without the item engine's checks.
#pragma once

#include "platform/win/win_types.h"

struct RmPdev;

// The stored value of a numeric item, zero-extended from its stored width;
// 0 when the PDEV, its device block (for device items) or the item is
// missing.
DWORD ComReadItem(const RmPdev* pdev, WORD id);
// The same for an item stored as a signed 16-bit number.
LONG ComReadItemSigned16(const RmPdev* pdev, WORD id);
// A devmode flag item 1281-1376 as 0 or 1.
LONG ComReadFlag(const RmPdev* pdev, WORD id);
// Copies a text item, read within its field, into `out` (cut to `capacity`
// characters with the terminator); 1, or 0 with `out` empty when the item is
// no text item or cannot be located.
int ComReadItemText(const RmPdev* pdev, WORD id, WCHAR* out, int capacity);
