// Number texts and units of the user interface: fixed-point texts, the
// strict parse of edit texts, the conversion of hundredths of an inch to
// tenths of a millimetre, the decimal places of length items and the scaling
// of dialog sizes to the screen's resolution. Lengths are kept in tenths of
// a millimetre; the inch view shows hundredths of an inch.
#pragma once

#include "driver/settings/changes/UiCom.h"
#include "platform/win/win_types.h"

// Flags of UiComFormatDecimal.
inline constexpr DWORD kUiDecimalFixed = 0x40;      // the value has decimal places
inline constexpr DWORD kUiDecimalDropZero = 0x100;  // no decimal part when it is zero

// Formats `value` with `decimals` places (0-9) into `out` (`capacity`
// characters with the terminator): integer part, ".", the fraction
// zero-padded to `decimals` digits; with kUiDecimalDropZero and a zero
// fraction the integer part alone; with `isSigned` a negative value gets
// "-". Only with kUiDecimalFixed. TRUE when it fits; FALSE with an empty
// text otherwise.
BOOL UiComFormatDecimal(WCHAR* out, int capacity, int decimals, BOOL isSigned, DWORD flags,
                        LONG value);

// An optional "-" or "+", then 1 to 10 digits and nothing else; the number
// must not exceed 4294967295 (positive) or go below -2147483648 (negative).
// TRUE with the value (as its 32 bits); FALSE for anything else.
BOOL UiComParseInt(const char* text, LONG* value);

// (v x 254 / 10 + 5) / 10, each division truncating toward zero.
LONG UiComInchToMetric(LONG value);

// The decimal places of a length item: margins (351-354) and the custom
// paper items 2 in inches, 1 in millimetres; item 373 1 in inches, 0 in
// millimetres. 1 for those items, 0 (nothing written) for others.
int UiComUnitDecimals(WORD itemId, BOOL inch, int* decimals);

// `size` x (the device context's LOGPIXELSX when `index` is 88, else
// LOGPIXELSY) / 96, truncated, on systems from 6.0 on with a device context
// given; else `size`.
int UiComScaleForDpi(HDC dc, int size, int index);
