// Common routines of the user-interface side that the settings core uses:
// the sides of a margin record, number texts with decimal places, the
// conversion of tenths of a millimetre to hundredths of an inch, the display
// scaling of item values and the printer's "MODE" bits. They keep no state.
#pragma once

#include "platform/win/win_types.h"

// All four sides at once.
inline constexpr int kUiMarginAllSides = 4;

// Reads side `side` (0-3) of a four-value margin record into the output of
// the same position, or all four for side 4. 1; 0 for a side outside 0-4 or
// no record (nothing is read or written then). Outputs may be null.
int UiComGetMarginSides(const LONG margins[4], int side, LONG* m0, LONG* m1, LONG* m2, LONG* m3);
// Writes side `side` (0-3) from the argument of the same position, or all
// four for side 4. 1; 0 for a side outside 0-4 or no record.
int UiComSetMarginSides(LONG margins[4], int side, LONG m0, LONG m1, LONG m2, LONG m3);

// A new tracked text of a number (free it with PsMemFree). With decimals 0
// the value is formatted by its type; with n above 0 as a fixed-point number
// with n decimal places (46 with one place gives "4.6"), with "-" ahead of a
// negative value when `isSigned`. 1; 0 with the slot cleared when the slot
// is missing, the type cannot be formatted or memory is short.
int UiComFormatValueText(WCHAR** text, int decimals, bool isSigned, WORD valueType,
                         const void* value);

// (value x 1000 / 254 + 5) / 10 in signed 32-bit arithmetic, each division
// truncated toward zero.
LONG UiComMetricToInch(LONG value);

// Converts an item value for display (direction 1) or back (any other
// direction). The value is read by its type as an unsigned number; only its
// low 16 bits change, taken as a signed number: items 268, 269, 311 and 324
// are multiplied by 10 for display and divided by 10 (truncating toward
// zero) back; items 351-354 and 373 are multiplied by 10 for display and
// left alone back. 1 for those items; every other item gets its value
// unchanged and 0. A missing value or output answers 0 and writes nothing.
int UiComScaleItemValue(int direction, WORD itemId, WORD valueType, const void* value, DWORD* out);

// True when the printer data value "MODE" (REG_DWORD) can be read and has
// any of `bits`.
BOOL UiComTestModeFlag(HANDLE printer, DWORD bits);
