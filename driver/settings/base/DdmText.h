// Small wide-text helpers of the settings routines: tracked copies and
// bounded formatting into a caller's buffer.
#pragma once

#include <cstddef>

#include "platform/win/win_types.h"

// A new tracked copy of `text` (free it with PsMemFree); null for no text or
// when memory is short.
WCHAR* DdmCopyText(const WCHAR* text);

// Appends `text` to the terminated text in `buffer` (`capacity` characters
// with the terminator); false, with the buffer unchanged, when it does not
// fit.
bool DdmAppendText(WCHAR* buffer, std::size_t capacity, const WCHAR* text);

// Appends the decimal form of `value` ("%u" or "%d").
bool DdmAppendUnsigned(WCHAR* buffer, std::size_t capacity, unsigned value);
bool DdmAppendSigned(WCHAR* buffer, std::size_t capacity, int value);
