/*
 * Decides whether the chosen paper size fits the bounds that driver records give for a source, an
 * output or a size range. A check resolves the paper in effect from the settings, with the
 * proposed value standing in for the tested item, then finds its width and height, loads the
 * bounds and compares. The answer is a code plus a bit mask of the items involved. Rule-level
 * checks pick their paper and record from a class table or the paper's own record, while the
 * condition operators report "holds" when the size does not fit.
 */
#include "driver/settings/constraints/CnstSize.h"

#include "driver/settings/base/Lib.h"
#include "driver/settings/constraints/CnstRecord.h"
#include "driver/settings/constraints/CnstValue.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DAccess.h"

namespace {

// A paper id looked for in a source's list; in the read calls below the same number 262 is an item
// id.
constexpr WORD kFirstCustomPaper = 262;
constexpr WORD kModelFeatureOwnSource = 0x10;

// Each mode bit idles just its own kind of check, so a kind other than these two is never skipped.
bool Skipped(WORD checkKind, WORD modeWord) {
  return (checkKind == kCnstCheckDefaults && (modeWord & kCnstModeSkipDefaults) != 0) ||
         (checkKind == kCnstCheckAdjust && (modeWord & kCnstModeSkipAdjust) != 0);
}

bool IsCustom(WORD paper) { return LibIsCustomPaperId(paper); }

// Which paper and which record a size-check class compares.
enum class PaperOf { kContext, k410, k411 };
enum class KeyOf { kSource, k389, kOutput, k333, kFixed };
enum class OnlyWhen { kAlways, k1313On, k332Set };

// One size class: when it applies, which paper it measures, and which record supplies the bounds.
// fixedKey counts only with KeyOf::kFixed, and mask limits the items a conflict may name.
struct ClassRow {
  WORD sizeClass;
  OnlyWhen when;
  PaperOf paper;
  WORD kind;
  KeyOf key;
  WORD fixedKey;
  WORD mask;
};

// Mode word 0x1400 gives class (0x1400 >> 10) & 0xF = 5: the paper of item 410 is measured against
// source record 4, and the mask lets 0x40 through. Class 4 has no row because
// CnstCheckCustomPaperRange handles it. Masks must agree with the paper and key columns, as in
// 0x0A0 = 0x80 (item 411) + 0x20 (output).
constexpr ClassRow kClassRows[] = {
    {1, OnlyWhen::kAlways, PaperOf::kContext, kDddSource, KeyOf::kSource, 0, 0x00F},
    {2, OnlyWhen::k1313On, PaperOf::kContext, kDddSource, KeyOf::k389, 0, 0x013},
    {3, OnlyWhen::kAlways, PaperOf::kContext, kDddSource2, KeyOf::kOutput, 0, 0x023},
    {5, OnlyWhen::kAlways, PaperOf::k410, kDddSource, KeyOf::kFixed, 4, 0x040},
    {6, OnlyWhen::kAlways, PaperOf::k411, kDddSource, KeyOf::kFixed, 264, 0x080},
    {7, OnlyWhen::kAlways, PaperOf::k411, kDddSource2, KeyOf::kOutput, 0, 0x0A0},
    {8, OnlyWhen::kAlways, PaperOf::k410, kDddSource2, KeyOf::kOutput, 0, 0x060},
    {9, OnlyWhen::k332Set, PaperOf::kContext, kDddSource, KeyOf::k333, 0, 0x803},
};

// Returns null for classes without a row, such as 0 and 4; the caller treats that as no conflict.
const ClassRow* FindClass(WORD sizeClass) {
  for (const ClassRow& row : kClassRows) {
    if (row.sizeClass == sizeClass) return &row;
  }
  return nullptr;
}

WORD KeyFor(const ClassRow& row, const CnstPaperContext& c) {
  switch (row.key) {
    case KeyOf::kSource:
      return c.source;
    case KeyOf::k389:
      return c.source389;
    case KeyOf::kOutput:
      return c.output;
    case KeyOf::k333:
      return c.item333;
    case KeyOf::kFixed:
      break;
  }
  return row.fixedKey;
}

WORD PaperFor(const ClassRow& row, const CnstPaperContext& c) {
  switch (row.paper) {
    case PaperOf::k410:
      return c.paper410;
    case PaperOf::k411:
      return c.paper411;
    case PaperOf::kContext:
      break;
  }
  return c.paper;
}

// A pair of zeros was never set: the bound it would give is not used, and
// the compared size stands in for it.
DddPair BoundOr(const DddPair& bound, WORD width, WORD height) {
  // Both halves must be zero; {0, 500} is used as it stands. Comparing a size with itself passes
  // the inclusive test, so an unset bound never rejects, whereas a largest size of {0, 0} would
  // refuse every real paper.
  if (bound.a == 0 && bound.b == 0) return {width, height};
  return bound;
}

}  // namespace

// The array order must follow the kCnstBit constants: 0x10 is bit 4 and yields item 389, 0x800 is
// bit 11 and yields 333. Higher bits yield 0.
WORD CnstBitItem(unsigned bit) {
  static constexpr WORD kItems[] = {8, 262, 13, 265, 389, 266, 410, 411, 407, 408, 409, 333};
  return bit < sizeof kItems / sizeof kItems[0] ? kItems[bit] : 0;
}

// All items are read whatever the caller needs, so one failed read fails the whole context.
// haveBits is written only on success, while the context may then be partly filled.
WORD CnstGetPaperContext(const CnstContext* ctx, const CnstItemValue* itemValue,
                         CnstPaperContext* context, WORD* haveBits) {
  if (ctx == nullptr || context == nullptr || haveBits == nullptr) return kCnstFailed;
  *context = CnstPaperContext{};
  WORD have = 0;
  CnstPaperContext& c = *context;
  if (!CnstReadWord(ctx, itemValue, 262, &c.paper)) return kCnstFailed;
  have |= kCnstBitPaper;
  // These two values defer to item 8. Both bits end up set, so a conflict names item 262 as well
  // as the item that supplied the paper.
  if (c.paper == 267 || c.paper == 305) {
    if (!CnstReadWord(ctx, itemValue, 8, &c.paper)) return kCnstFailed;
    have |= kCnstBitPublicPaper;
  }
  if (!CnstReadWord(ctx, itemValue, 265, &c.source)) return kCnstFailed;
  have |= kCnstBitSource;
  // Source 258 defers to item 13 in the same way, unless the model's feature bit says to keep 258
  // itself. The features start at zero, so the fallback is taken if the call leaves them unset.
  if (c.source == 258) {
    DWORD features[2] = {0, 0};
    LibGetModelFeatures(ctx->ddd != nullptr ? ctx->ddd->model : nullptr, features);
    if ((features[0] & kModelFeatureOwnSource) == 0) {
      if (!CnstReadWord(ctx, itemValue, 13, &c.source)) return kCnstFailed;
      have |= kCnstBitPublicSource;
    }
  }
  if (!CnstReadWord(ctx, itemValue, 389, &c.source389)) return kCnstFailed;
  have |= kCnstBitSource389;
  ULONGLONG slot = 0;
  WORD type = 0;
  // CnstReadCurrent reports success as 0, the opposite sense of CnstReadWord. Items 1313 and 332
  // get no involvement bit: they switch classes on but are never named in a conflict.
  if (CnstReadCurrent(ctx, itemValue, 1313, &slot, &type) != 0) return kCnstFailed;
  c.switch1313 = static_cast<DWORD>(CnstNumber(type, &slot));
  if (!CnstReadWord(ctx, itemValue, 333, &c.item333)) return kCnstFailed;
  have |= kCnstBitItem333;
  if (!CnstReadWord(ctx, itemValue, 332, &c.switch332)) return kCnstFailed;
  if (!CnstReadWord(ctx, itemValue, 266, &c.output)) return kCnstFailed;
  have |= kCnstBitOutput;
  if (!CnstReadWord(ctx, itemValue, 410, &c.paper410)) return kCnstFailed;
  have |= kCnstBitPaper410;
  if (!CnstReadWord(ctx, itemValue, 411, &c.paper411)) return kCnstFailed;
  have |= kCnstBitPaper411;
  *haveBits = have;
  return kCnstOk;
}

WORD CnstGetCustomPaperSize(const CnstContext* ctx, const CnstItemValue* itemValue, WORD paperId,
                            WORD* width, WORD* height) {
  // A negative slot means the id is not a custom paper. Slot 3 reads its width from item 5410 and
  // its height from 5420. The two runs start ten apart, so a slot of 10 would take the first
  // height for a width.
  const int slot = LibCustomPaperIndex(paperId);
  if (slot < 0) return kCnstFailed;
  if (!CnstReadWord(ctx, itemValue, static_cast<WORD>(5407 + slot), width) ||
      !CnstReadWord(ctx, itemValue, static_cast<WORD>(5417 + slot), height)) {
    return kCnstFailed;
  }
  return kCnstOk;
}

WORD CnstGetPaperSize(const CnstContext* ctx, const CnstItemValue* itemValue, WORD paperId,
                      WORD* width, WORD* height) {
  if (ctx == nullptr) return kCnstFailed;
  // Custom sizes come from the settings, not from the paper record, so a proposed width or height
  // is taken into account.
  if (IsCustom(paperId)) return CnstGetCustomPaperSize(ctx, itemValue, paperId, width, height);
  CnstRecord paper;
  DddPair size{};
  if (paper.read(ctx->ddd, kDddPaper, paperId) != kDddOk ||
      DAccessPaperGetSize(paper.get(), &size) != kDddOk) {
    return kCnstFailed;
  }
  *width = size.a;
  *height = size.b;
  return kCnstOk;
}

WORD CnstGetSourceSizeRange(DddInstance* ddd, WORD kind, WORD key, DddPair* smallest,
                            DddPair* largest) {
  CnstRecord source;
  if (source.read(ddd, kind, key) != kDddOk) return kCnstFailed;
  const auto* s = source.as<DddSourceRecord>();
  // A source that does not list the custom paper id gets its own answer, 7, with the range left
  // unset. Callers must tell it from both success and failure before using the pairs.
  if (!CnstListContains(s->firstList.items, s->firstList.count, kFirstCustomPaper)) {
    return kCnstNoCustomRange;
  }
  if (DAccessSourceGetFirstPair(source.get(), smallest) != kDddOk ||
      DAccessSourceGetSecondPair(source.get(), largest) != kDddOk) {
    return kCnstFailed;
  }
  return kCnstOk;
}

// Both ends are inclusive and the paper is not turned. In a range from 1000 x 1480 to 2160 x 3560,
// 2100 x 2970 fits but 2970 x 2100 does not, since 2970 exceeds 2160; callers swap the arguments
// to test the turned sheet.
bool CnstSizeInside(WORD width, WORD height, const DddPair& smallest, const DddPair& largest) {
  return smallest.a <= width && width <= largest.a && smallest.b <= height && height <= largest.b;
}

WORD CnstCheckSizeClass(WORD checkKind, const CnstContext* ctx, const CnstItemValue* itemValue,
                        const DddRuleRecord* rule, WORD* bits) {
  if (rule == nullptr || bits == nullptr) return 2;
  if (Skipped(checkKind, rule->mode)) return 0;
  const ClassRow* row = FindClass(CnstSizeClass(rule->mode));
  if (row == nullptr) {
    *bits = 0;
    return 0;
  }
  CnstPaperContext c{};
  WORD have = 0;
  if (CnstGetPaperContext(ctx, itemValue, &c, &have) != kCnstOk) return 2;
  // A class whose switch is off counts as no conflict, and this is settled before any paper or
  // source record is read.
  if ((row->when == OnlyWhen::k1313On && c.switch1313 == 0) ||
      (row->when == OnlyWhen::k332Set && c.switch332 == 0)) {
    *bits = 0;
    return 0;
  }
  const WORD paper = PaperFor(*row, c);
  WORD width = 0, height = 0;
  if (CnstGetPaperSize(ctx, itemValue, paper, &width, &height) != kCnstOk) return 2;
  const WORD key = KeyFor(*row, c);
  DddPair smallest{}, largest{};
  const WORD range = CnstGetSourceSizeRange(ctx->ddd, row->kind, key, &smallest, &largest);
  // Only a failed read ends the check here; the answer 7 goes on to the fit decision below.
  if (range == kCnstFailed) return 2;
  // A source without a custom range sets no bounds: it cannot take a custom
  // paper, and it gives no size limit for any other paper.
  const bool fits =
      range == kCnstOk ? CnstSizeInside(width, height, smallest, largest) : !IsCustom(paper);
  if (fits) {
    *bits = 0;
    return 0;
  }
  // Names just the items that supplied values and belong to this class. In class 1, with paper
  // from item 262 and source from 265, the result is 0x2 + 0x8 = 0x0A; a paper deferred to item 8
  // adds 0x1.
  WORD add = have & row->mask;
  // The fixed-record classes also name each of the items 407 to 409 whose stored value is that
  // record's key. If item 408 holds 4 in class 5, i is 1 and 0x100 << 1 = 0x200 is added. A failed
  // read returns before bits is touched.
  if (row->sizeClass == 5 || row->sizeClass == 6) {
    static constexpr WORD kTrays[] = {407, 408, 409};
    for (unsigned i = 0; i < 3; ++i) {
      ULONGLONG slot = 0;
      WORD type = 0;
      if (CnstReadStored(ctx, kTrays[i], &slot, &type) != 0) return 2;
      if (static_cast<WORD>(CnstNumber(type, &slot)) == row->fixedKey) {
        add |= static_cast<WORD>(kCnstBitItem407 << i);
      }
    }
  }
  *bits |= add;
  // The bits were ORed in above, so those set earlier by the caller survive a conflict.
  return 1;
}

WORD CnstCheckCustomPaperRange(WORD checkKind, const CnstContext* ctx,
                               const CnstItemValue* itemValue, const DddRuleRecord* rule) {
  if (rule == nullptr) return 2;
  if (Skipped(checkKind, rule->mode)) return 0;
  CnstPaperContext c{};
  WORD have = 0;
  if (CnstGetPaperContext(ctx, itemValue, &c, &have) != kCnstOk) return 2;
  if (!IsCustom(c.paper)) return 0;
  WORD width = 0, height = 0;
  if (CnstGetCustomPaperSize(ctx, itemValue, c.paper, &width, &height) != kCnstOk) return 2;
  // Both bounds start as the size itself, which passes. A missing paper record or an unreadable
  // pair therefore sets no limit instead of raising a conflict.
  DddPair smallest{width, height}, largest{width, height};
  CnstRecord paper;
  if (paper.read(ctx->ddd, kDddPaper, c.paper) == kDddOk) {
    DddPair first{}, second{};
    if (DAccessPaperGetSize(paper.get(), &first) == kDddOk)
      smallest = BoundOr(first, width, height);
    if (DAccessPaperGetAltSize(paper.get(), &second) == kDddOk) {
      largest = BoundOr(second, width, height);
    }
  }
  return CnstSizeInside(width, height, smallest, largest) ? 0 : 1;
}

WORD CnstCheckCustomSizeInSource(const CnstContext* ctx, const CnstItemValue* itemValue,
                                 const DddCondition* condition, WORD* bits) {
  if (condition == nullptr || bits == nullptr) return kCnstFailed;
  CnstPaperContext c{};
  WORD have = 0;
  if (CnstGetPaperContext(ctx, itemValue, &c, &have) != kCnstOk) return kCnstFailed;
  // Starts with the paper and source items as suspects; 0x1F drops the output and later bits. The
  // branches below strike out the items that are not to blame, and whatever remains makes the
  // condition hold.
  WORD b = have & 0x1F;
  *bits = 0;
  if (!IsCustom(c.paper)) return kCnstDoesNotHold;
  WORD w = 0, h = 0;
  if (CnstGetCustomPaperSize(ctx, itemValue, c.paper, &w, &h) != kCnstOk) return kCnstFailed;
  const BYTE op = condition->op;
  DddPair smallest{}, largest{};
  // Operator 8 looks at the source of item 389. With b = 0x1A, striking the other source leaves
  // 0x12 when the size does not fit, and 0 when it does. A source without a custom range counts as
  // not fitting.
  if (op == 8) {
    const WORD range =
        CnstGetSourceSizeRange(ctx->ddd, kDddSource, c.source389, &smallest, &largest);
    if (range == kCnstFailed) return kCnstFailed;
    b &= static_cast<WORD>(~(kCnstBitPublicSource | kCnstBitSource));
    if (range == kCnstOk && CnstSizeInside(w, h, smallest, largest)) {
      b &= static_cast<WORD>(~(kCnstBitSource389 | kCnstBitPublicPaper | kCnstBitPaper));
    }
  } else {
    const WORD range = CnstGetSourceSizeRange(ctx->ddd, kDddSource, c.source, &smallest, &largest);
    if (range == kCnstFailed) return kCnstFailed;
    bool fits = false;
    if (range == kCnstOk) {
      // Operator 11 accepts only the turned sheet, 12 accepts either way round, and the others
      // only the upright one.
      const bool upright = CnstSizeInside(w, h, smallest, largest);
      const bool turned = CnstSizeInside(h, w, smallest, largest);
      fits = op == 11 ? turned : op == 12 ? (upright || turned) : upright;
    }
    if (fits) {
      b &= static_cast<WORD>(
          ~(kCnstBitPublicSource | kCnstBitSource | kCnstBitPublicPaper | kCnstBitPaper));
    }
    // This branch never looked at item 389, so its bit goes whether or not the size fits; left in
    // place, it would make the condition hold for a fitting paper.
    b &= static_cast<WORD>(~kCnstBitSource389);
  }
  *bits = b;
  return b != 0 ? kCnstHolds : kCnstDoesNotHold;
}

WORD CnstCheckCustomSizeRange(const CnstContext* ctx, const CnstItemValue* itemValue, WORD rangeKey,
                              WORD* bits) {
  if (ctx == nullptr || bits == nullptr) return kCnstFailed;
  *bits = 0;
  // Reads the paper alone instead of building the full context, so a failed read of a source or
  // output item cannot fail this check. The fallback to item 8 has to stay in step with
  // CnstGetPaperContext.
  WORD paper = 0;
  if (!CnstReadWord(ctx, itemValue, 262, &paper)) return kCnstFailed;
  if (paper == 267 || paper == 305) {
    if (!CnstReadWord(ctx, itemValue, 8, &paper)) return kCnstFailed;
  }
  if (!IsCustom(paper)) return kCnstDoesNotHold;
  WORD w = 0, h = 0;
  if (CnstGetCustomPaperSize(ctx, itemValue, paper, &w, &h) != kCnstOk) return kCnstFailed;
  CnstRecord size;
  if (size.read(ctx->ddd, kDddSize, rangeKey) != kDddOk) return kCnstFailed;
  const auto* s = size.as<DddSizeRecord>();
  // A size inside the range means the condition does not hold. Unset bounds are open, so a record
  // with two zero pairs accepts every size.
  if (CnstSizeInside(w, h, BoundOr(s->first, w, h), BoundOr(s->second, w, h))) {
    return kCnstDoesNotHold;
  }
  *bits = kCnstBitPaper;
  return kCnstHolds;
}

bool CnstFindRangeKey(const CnstContext* ctx, const CnstItemValue* itemValue,
                      const DddCondition* condition, const DddRecord* record, WORD* rangeKey) {
  if (ctx == nullptr || condition == nullptr || rangeKey == nullptr) return false;
  *rangeKey = 0;
  // A condition without a value gives null here, which selects the item-level record rather than a
  // value's entry.
  const void* wanted = CnstValueAt(&condition->value, 0);
  bool found = false;
  // The record at hand is used only if it describes the condition's item; its kind is checked
  // before each cast because the two layouts differ.
  if (record != nullptr && itemValue != nullptr && condition->item == itemValue->id) {
    const WORD kind = record->head.kind;
    if ((kind == kDddFlagItem || kind == kDddItem) && wanted == nullptr) {
      *rangeKey = reinterpret_cast<const DddItemRecord*>(record)->rangeKey;
      found = true;
    } else if (kind == kDddFlagEntry || kind == kDddEntry) {
      const auto* entry = reinterpret_cast<const DddValueEntry*>(record);
      if (CnstCompareValues(1, entry->value.type, CnstValueAt(&entry->value, 0),
                            condition->value.type, wanted) == kCnstHolds) {
        *rangeKey = entry->rangeKey;
        found = true;
      }
    }
  }
  // The lookup runs only when the given record did not match. A matching record whose key is 0 is
  // final: there is no second search, and the function returns false.
  if (!found) {
    CnstRecord own;
    if (own.find_item(ctx->ddd, condition->item, wanted) != kDddOk) return false;
    switch (own.kind()) {
      case kDddFlagItem:
      case kDddItem:
        *rangeKey = own.as<DddItemRecord>()->rangeKey;
        break;
      case kDddFlagEntry:
      case kDddEntry:
        *rangeKey = own.as<DddValueEntry>()->rangeKey;
        break;
      default:
        return false;
    }
  }
  return *rangeKey != 0;
}
