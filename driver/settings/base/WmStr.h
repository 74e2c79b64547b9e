// Multibyte text helpers of the settings core.
#pragma once

#include "platform/win/win_types.h"

// Counts the characters of a multibyte text (a lead byte and its trail byte
// count once) and, with a capacity above 0, converts as many whole characters
// as fit in capacity - 1 and terminates the result. Code page 0 is the system
// ANSI code page. Answers the character count of the whole text.
int WmStrCountMultiByte(UINT codePage, WCHAR* wide, const char* text, int wideCapacity);

// A new tracked, zeroed UTF-16 copy of (count + 1) characters with `count`
// set; null when memory is short.
WCHAR* WmStrMultiByteToWide(UINT codePage, const char* text, int* count);
