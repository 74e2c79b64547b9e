// The PDEV test every DDI back end makes before it works on a PDEV, and the
// setting reads through a PDEV.
#pragma once

#include "driver/common/RmPdev.h"

// True when the pointer is not null and both signatures hold "KRTD".
bool PdevIsValid(const RmPdev* pdev);

// One setting item read from the PDEV's settings buffer and device block:
// the low 16 bits of its value, its 32-bit value, or the address of a text or
// structure item (inside the PDEV). An item the table does not hold, or one
// that cannot be read, answers 0.
WORD PdevGetItemWord(RmPdev* pdev, WORD id);
DWORD PdevGetItemDword(RmPdev* pdev, WORD id);
void* PdevGetItemPointer(RmPdev* pdev, WORD id);

// Writes a numeric item at the width its row presents (a byte item as u16,
// say), so that the write never fails on its type: the item engine's code.
WORD PdevSetItemInt(RmPdev* pdev, WORD id, ULONGLONG value);
