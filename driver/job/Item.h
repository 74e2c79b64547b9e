// Setting writes of the graphics library with the value in the argument list.
#pragma once

#include "platform/win/win_types.h"

// Takes one value of the item type's width from the argument list and
// writes it (ItemSetValue): types 1-3 a 16-bit value (passed as int), 4, 5
// and 10 a 32-bit value, 8 a byte (passed as int), 6 a text pointer
// (const WCHAR*) and 9 a pointer to the whole structure (a LOGFONTW); any
// other type writes 0. Answers the write's code. The type is passed as UINT
// (a WORD value): the argument before the list must keep its type under
// argument promotion, or reading the list is undefined.
WORD ItemSetVarArg(void* settings, void* deviceBlock, WORD id, UINT type, ...);
