// Values as the constraint engine sees them: reading an item (the proposed
// value of the item under test, or the stored one), comparing two typed
// values by a rule operator, and writing an item.
#pragma once

#include "driver/settings/constraints/CnstResult.h"
#include "platform/win/win_types.h"

struct DddValue;

// Answers of CnstCompareValues.
inline constexpr WORD kCnstCompareNull = 6;
inline constexpr WORD kCnstCompareTypes = 7;
inline constexpr WORD kCnstCompareUnsupported = 8;
inline constexpr WORD kCnstHolds = 9;
inline constexpr WORD kCnstDoesNotHold = 10;
inline constexpr WORD kCnstCompareOperator = 11;

// Reads item `id` of the stored settings into an 8-byte zero-extended slot;
// the answer is ItemGetValue's code.
WORD CnstReadStored(const CnstContext* ctx, WORD id, ULONGLONG* slot, WORD* type);
// The proposed value when `id` is the item under test and one is proposed,
// else the stored value; 0 or the read's code.
WORD CnstReadCurrent(const CnstContext* ctx, const CnstItemValue* itemValue, WORD id,
                     ULONGLONG* slot, WORD* type);
// The same as a 16-bit number (the low bytes of the slot).
bool CnstReadWord(const CnstContext* ctx, const CnstItemValue* itemValue, WORD id, WORD* value);
// The value at `value` as a number of its type: types 2, 4 and 10 signed,
// 1, 3, 5 and 8 unsigned; 0 for other types.
LONGLONG CnstNumber(WORD type, const void* value);
// Copies a value laid out as ItemGetValue delivers it into a zeroed slot.
void CnstCopyToSlot(WORD type, const void* value, ULONGLONG* slot);
// The i-th value of a typed value of the driver data file, laid out as an
// item value: the number's bytes, or for texts a slot holding the pointer.
const void* CnstValueAt(const DddValue* value, WORD i);

// Compares S (the setting) with R (the rule's value) by `op`: 9 holds, 10
// does not; 6 for a null pointer, 7 for different types, 8 for an
// unsupported type, 11 for an invalid operator.
WORD CnstCompareValues(BYTE op, WORD typeR, const void* r, WORD typeS, const void* s);

// Writes the item with the size its type declares (4 for types 1, 4, 5, 10;
// 2 for 2, 3; 1 for 8; the text's bytes with terminator for 6): 0, or 1.
WORD CnstSetItem(const CnstContext* ctx, const CnstItemValue* itemValue);
// 9 when the proposed value equals the stored one, 10 when not, 1 when the
// item cannot be read.
WORD CnstValueEqualsStored(const CnstContext* ctx, const CnstItemValue* itemValue);
