// Typed setting values: the helpers every settings routine uses to size,
// compare, convert, format and store a value of one of the value types.
//
// A value travels in an 8-byte value slot: the numeric types hold the value
// itself in the slot's low bytes, text (type 6) and structures (type 9) hold
// a pointer to the text or structure.
#pragma once

#include <cstddef>

#include "platform/win/win_types.h"

// Answers of DdmCompareValues.
inline constexpr SHORT kDdmEqual = 0;
inline constexpr SHORT kDdmSecondSmaller = 1;
inline constexpr SHORT kDdmSecondLarger = -1;
inline constexpr SHORT kDdmNotComparable = 2;

// Bytes of a value: 4 for types 1, 4, 5, 10; 2 for 2, 3; 1 for 8; 92 for 9;
// for type 6 `givenSize` when it is not -1, else (characters + 1) x 2 of the
// text the slot points at (0 without a text); 0 for any other type.
DWORD DdmValueSize(const void* slot, WORD type, int givenSize);

// 0 equal, 1 when the second value is smaller than the first, -1 when it is
// larger, 2 when either pointer is missing or the type cannot be compared
// (7, 9, unknown). Both arguments point at value slots; for type 6 the slots
// hold text pointers and a missing text gives 2. Texts compare code unit by
// code unit.
SHORT DdmCompareValues(WORD type, const void* first, const void* second);

// The slot's value as a signed int: types 1, 4, 5, 10 as 32-bit, 2
// sign-extended, 3 and 8 zero-extended; 0 for other types or no value.
int DdmValueToInt(WORD type, const void* value);
// The same reading as an unsigned int (type 2 still sign-extended).
UINT DdmValueToUInt(WORD type, const void* value);

// Stores `value` into the slot: clears its first 32 bits, then writes 32
// bits for types 1, 4, 5, 10, 16 bits for 2 and 3, 8 bits for 8; for type 6
// the slot receives `value` as a text pointer. 1, or 0 for other types or a
// missing slot.
int DdmIntToValue(WORD type, void* slot, LONG_PTR value);

// Formats the slot's value into `out` (at most `outChars` characters with
// the terminator): "%d" for types 1, 10, 2 (signed 16-bit), 3 (unsigned
// 16-bit) and 8; "%ld" for 4 and 5 (formatted signed); type 6 copies the
// text, cut to fit. Answers `out`, or null for other types, no value or no
// room.
WCHAR* DdmFormatValue(WORD type, const void* value, WCHAR* out, std::size_t outChars);

// Writes the slot's value to the item (ItemSetValue); a size of -1 is
// replaced by DdmValueSize. 1 when the write answers 0, else 0 (also 0
// without a slot).
int DdmStoreValue(WORD item, void* settings, void* deviceBlock, int size, WORD type,
                  const void* slot);
