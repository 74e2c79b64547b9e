// Paper-size checks of the constraint rules: the paper context they read,
// the size lookups, the size-check classes of a rule's mode word and the
// size operators of single conditions. Sizes are tenths of a millimetre,
// compared as unsigned 16-bit numbers.
#pragma once

#include "driver/settings/constraints/CnstResult.h"
#include "driver/settings/ddd/DddRecord.h"
#include "platform/win/win_types.h"

// Involvement bits: the items a paper-size conflict names.
inline constexpr WORD kCnstBitPublicPaper = 0x1;   // item 8
inline constexpr WORD kCnstBitPaper = 0x2;         // item 262
inline constexpr WORD kCnstBitPublicSource = 0x4;  // item 13
inline constexpr WORD kCnstBitSource = 0x8;        // item 265
inline constexpr WORD kCnstBitSource389 = 0x10;    // item 389
inline constexpr WORD kCnstBitOutput = 0x20;       // item 266
inline constexpr WORD kCnstBitPaper410 = 0x40;     // item 410
inline constexpr WORD kCnstBitPaper411 = 0x80;     // item 411
inline constexpr WORD kCnstBitItem407 = 0x100;
inline constexpr WORD kCnstBitItem408 = 0x200;
inline constexpr WORD kCnstBitItem409 = 0x400;
inline constexpr WORD kCnstBitItem333 = 0x800;
// The item a bit names, in increasing bit order; 0 for a bit without item.
WORD CnstBitItem(unsigned bit);

// Mode-word bits of a rule.
inline constexpr WORD kCnstModeSkipAdjust = 0x100;
inline constexpr WORD kCnstModeSkipDefaults = 0x200;
constexpr WORD CnstSizeClass(WORD modeWord) { return (modeWord >> 10) & 0xF; }

// Answer of CnstGetSourceSizeRange for a source that takes no custom paper.
inline constexpr WORD kCnstNoCustomRange = 7;

struct CnstPaperContext {
  WORD paper;   // item 262, or item 8 when 262 holds 267 or 305
  WORD source;  // item 265, or item 13 (see CnstGetPaperContext)
  WORD source389;
  DWORD switch1313;
  WORD item333;
  WORD switch332;
  WORD output;  // item 266
  WORD paper410;
  WORD paper411;
};

// Builds the context (proposed value for the item under test); 0, or 1 when
// a read fails. `haveBits` names the items the values came from.
WORD CnstGetPaperContext(const CnstContext* ctx, const CnstItemValue* itemValue,
                         CnstPaperContext* context, WORD* haveBits);
// The custom size of a custom paper id (items 5407 + slot, 5417 + slot); 0 or 1.
WORD CnstGetCustomPaperSize(const CnstContext* ctx, const CnstItemValue* itemValue, WORD paperId,
                            WORD* width, WORD* height);
// The size of any paper id: a custom size, or the first size pair of its
// paper record; 0 or 1.
WORD CnstGetPaperSize(const CnstContext* ctx, const CnstItemValue* itemValue, WORD paperId,
                      WORD* width, WORD* height);
// The custom size range of a source record (kind 5 or 6): 0 with the range,
// 7 when the source takes no custom paper (range not set), 1 when the record
// cannot be read.
WORD CnstGetSourceSizeRange(DddInstance* ddd, WORD kind, WORD key, DddPair* smallest,
                            DddPair* largest);
bool CnstSizeInside(WORD width, WORD height, const DddPair& smallest, const DddPair& largest);

// The class check of a fired rule (classes 1-3 and 5-9): 0 no conflict, 1
// conflict (bits ORed in), 2 error. Without a conflict `bits` becomes 0.
WORD CnstCheckSizeClass(WORD checkKind, const CnstContext* ctx, const CnstItemValue* itemValue,
                        const DddRuleRecord* rule, WORD* bits);
// Class 4: the custom paper against its paper record's sizes; 0, 1 or 2.
WORD CnstCheckCustomPaperRange(WORD checkKind, const CnstContext* ctx,
                               const CnstItemValue* itemValue, const DddRuleRecord* rule);
// Operators 7, 8, 10, 11 and 12 after the condition compared equal: 9 holds
// (with bits), 10 does not, 1 error.
WORD CnstCheckCustomSizeInSource(const CnstContext* ctx, const CnstItemValue* itemValue,
                                 const DddCondition* condition, WORD* bits);
// Operator 9 against the size record of `rangeKey`: 9 holds (bits 0x2), 10
// does not, 1 error.
WORD CnstCheckCustomSizeRange(const CnstContext* ctx, const CnstItemValue* itemValue, WORD rangeKey,
                              WORD* bits);
// The range key an operator-9 condition is checked against: from the record
// the rules came from when it describes the condition's value, else from the
// condition item's own record. false when there is none (the condition then
// does not hold).
bool CnstFindRangeKey(const CnstContext* ctx, const CnstItemValue* itemValue,
                      const DddCondition* condition, const DddRecord* record, WORD* rangeKey);
