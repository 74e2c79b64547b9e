// Common routines of the user-interface side that the settings core uses:
// the sides of a margin record, number texts with decimal places, and the
// conversion of tenths of a millimetre to hundredths of an inch.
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
