/*
 * Holds the constraint rules for items whose limits are written in code or read as a low and high
 * entry from the driver data. One group of functions works out the mode of a control and the items
 * behind it, another judges a proposed value and, where allowed, stores it and lists it as
 * changed. Tiling has its own pair: a check that compares the tiles with the scaled document, and
 * a confirmation that asks the user about its outcome. The answer code tells the caller whether
 * the value was accepted, stopped or has no rule here. Apart from the replaceable range display
 * provider, no state is kept between calls.
 */
#include "driver/settings/constraints/CnstFixed.h"

#include <atomic>
#include <cstring>

#include "driver/settings/base/Lib.h"
#include "driver/settings/base/Os.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/constraints/CnstMsg.h"
#include "driver/settings/constraints/CnstRecord.h"
#include "driver/settings/constraints/CnstSize.h"
#include "driver/settings/constraints/CnstStamps.h"
#include "driver/settings/constraints/CnstText.h"
#include "driver/settings/constraints/CnstValue.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/items/Item.h"
#include "platform/ui/message_box.h"

namespace {

// Windows 95 and NT 3.x / 4 (the older platform codes).
bool IsOlderSystem() {
  // The platform code itself is not used; only the answer counts.
  DWORD code = 0;
  return OsIsModernPlatform(&code) == 0;
}

// Reads a text item; false when it cannot be read.
bool ReadText(const CnstContext* ctx, WORD id, const WCHAR** text) {
  ULONGLONG slot = 0;
  WORD type = 0;
  // The type has to be checked before the copy, as the slot of a numeric item would otherwise be
  // taken for a pointer. The text stays the property of the settings: no caller here frees it.
  if (CnstReadStored(ctx, id, &slot, &type) != kItemOk || type != kItemTypeText) return false;
  std::memcpy(text, &slot, sizeof *text);
  return true;
}

bool IsEmpty(const WCHAR* text) { return text == nullptr || text[0] == 0; }

// Leaves the output alone when the read fails, so callers have to test the answer before they use
// the number.
bool ReadNumber(const CnstContext* ctx, WORD id, LONGLONG* value) {
  ULONGLONG slot = 0;
  WORD type = 0;
  if (CnstReadStored(ctx, id, &slot, &type) != kItemOk) return false;
  *value = CnstNumber(type, &slot);
  return true;
}

// The value must not be null; callers test for that first.
LONGLONG Proposed(const CnstItemValue* itemValue) {
  return CnstNumber(itemValue->type, itemValue->value);
}

// Accepts a value: with apply and a proposed value it is written and listed.
WORD Accept(BOOL apply, const CnstContext* ctx, const CnstItemValue* itemValue, WORD** changed,
            WORD* changedCount) {
  // Without apply, or without a proposed value, the answer is acceptance and neither the settings
  // nor the list change.
  if (!apply || itemValue->value == nullptr) return kCnstAccepted;
  if (CnstSetItem(ctx, itemValue) != kCnstOk) return kCnstFailed;
  if (changed != nullptr && changedCount != nullptr) {
    // The item is stored before it is listed, so when the list cannot grow the new value remains
    // in the settings although an error code is returned.
    const WORD code = CnstListAppend(itemValue->id, kCnstChangedInline, changed, changedCount);
    if (code != kCnstOk) return code;
  }
  return kCnstAccepted;
}

// The bounds are in the units of the stored item. The divisor is applied only to the numbers in
// the message: item 385 accepts 50 to 240 and is reported as 5 to 24.
struct FixedRange {
  WORD item;
  LONG smallest, largest, divisor;
};
constexpr FixedRange kFontSizes[] = {{306, 7, 600, 1}, {359, 5, 24, 1}, {385, 50, 240, 10}};

// The range items and their width.
bool IsRange16(WORD id) {
  // Items of this set are compared as signed 16-bit numbers and written with 2 bytes; those of
  // IsRange32 are compared as unsigned 32-bit numbers and written with 4.
  static constexpr WORD kItems[] = {11,  12,  263, 268, 269,  323,  324,  355, 443,
                                    444, 457, 468, 480, 1801, 1802, 1812, 1814};
  if (id >= 274 && id <= 285) return true;
  for (WORD item : kItems) {
    if (item == id) return true;
  }
  return false;
}
bool IsRange32(WORD id) { return (id >= 351 && id <= 354) || id == 373; }
// Range items whose bounds show as their edit control on the page shows them.
bool ShownByPage(WORD id) {
  return IsRange32(id) || id == 263 || id == 268 || id == 269 || id == 324 || id == 480;
}

// Set through CnstSetRangeDisplayProvider and read by CnstCheckRange, possibly on different
// threads, hence atomic.
std::atomic<CnstRangeDisplayProvider> g_rangeDisplay{nullptr};

// Copies the ids except `without` into a new list that ends with 0; the caller frees it. The size
// allows for all n ids plus the end mark, so it also suffices when nothing is left out. A
// `without` of 0 removes nothing from a list of real ids.
WORD* TerminatedCopy(const WORD* ids, WORD n, WORD without) {
  auto* out = static_cast<WORD*>(PSMEM_ALLOC(sizeof(WORD) * (n + 1u)));
  if (out == nullptr) return nullptr;
  WORD k = 0;
  for (WORD i = 0; i < n; ++i) {
    if (ids[i] != without) out[k++] = ids[i];
  }
  out[k] = 0;
  return out;
}

WCHAR* NewEmptyText() { return static_cast<WCHAR*>(PSMEM_ALLOC(sizeof(WCHAR))); }

}  // namespace

// Sets result->mode for the item and collects the items responsible for it. For the stamp buttons
// a null value asks about the state of the control, and only then do tiling and the stamp name
// count. An item without a case gets kCnstNoRule and leaves the result untouched.
WORD CnstCheckFixedItem(HANDLE printer, const CnstContext* ctx, const CnstItemValue* itemValue,
                        const ConstraintResult* previous, ConstraintResult* result, WORD** changed,
                        WORD* changedCount) {
  if (ctx == nullptr || itemValue == nullptr || previous == nullptr || result == nullptr ||
      (changed != nullptr && changedCount == nullptr)) {
    return kCnstFailed;
  }
  const bool hasValue = itemValue->value != nullptr;
  WORD mode = 0;
  WORD involved[2] = {0, 0};
  WORD involvedCount = 0;
  // A second id of 0 means that only one item is involved.
  const auto involve = [&](WORD a, WORD b) {
    involved[0] = a;
    involved[1] = b;
    involvedCount = b != 0 ? 2 : 1;
  };
  LONGLONG tiled = 0;
  const WCHAR* stamp = nullptr;
  switch (itemValue->id) {
    case 293:
      mode = hasValue && Proposed(itemValue) == 3 && IsOlderSystem() ? 1 : 0;
      break;
    case 321:
      if (hasValue && Proposed(itemValue) == 1) {
        // Tiling is about to be switched on, which conflicts with a stamp that is already chosen;
        // the stamp item is then named as the cause.
        if (!ReadText(ctx, 297, &stamp)) return kCnstFailed;
        if (!IsEmpty(stamp)) {
          mode = 3;
          involve(297, 0);
        }
      }
      break;
    case 463:
    case 4610:
      break;
    case 1284:
      mode = 6;
      break;
    case 1341:
      // Applies only to a query without a value on Windows Vista or later; otherwise the item
      // counts as having no rule.
      if (hasValue || !OsIsWindowsVistaOrLater()) return kCnstNoRule;
      mode = 6;
      break;
    case 1286:
    case kCnstStampButton2:
      if (!hasValue) {
        if (!ReadNumber(ctx, 321, &tiled) || !ReadText(ctx, 297, &stamp)) return kCnstFailed;
        // The button depends on two things: tiling has to be off and a stamp has to be chosen.
        if (tiled == 1 || IsEmpty(stamp)) {
          mode = 1;
          involve(296, 297);
        }
      }
      break;
    case kCnstStampAddButton: {
      if (!hasValue) {
        if (!ReadNumber(ctx, 321, &tiled)) return kCnstFailed;
      }
      // Tiling is decided first, so the stamps are counted only when it does not already settle
      // the mode. With a proposed value tiling is ignored and only the limit matters.
      if (!hasValue && tiled == 1) {
        mode = 1;
        involve(296, 0);
      } else {
        DWORD stored = 0;
        if (CnstStampCount(printer, ctx->ddd, &stored) != kCnstOk) return kCnstFailed;
        if (stored >= kCnstMaxStamps) {
          mode = 8;
          involve(297, 0);
        }
      }
      break;
    }
    case kCnstStampDeleteButton:
      if (!hasValue) {
        if (!ReadNumber(ctx, 321, &tiled) || !ReadText(ctx, 297, &stamp)) return kCnstFailed;
        // The order matters: the stamp is looked up by name only after the name is known not to be
        // empty.
        if (tiled == 1 || IsEmpty(stamp) || !CnstStampExists(printer, ctx->ddd, stamp)) {
          mode = 1;
          involve(296, 297);
        }
      }
      break;
    default:
      return kCnstNoRule;
  }
  result->mode = mode;
  // With no item involved the count is 0, so there is nothing to append.
  if (changed != nullptr) {
    const WORD code =
        CnstListAppendAll(kCnstChangedInline, changed, changedCount, involved, involvedCount);
    if (code != kCnstOk) return code;
  }
  // Related items: the stamp controls follow the tiling switch and the stamp
  // name.
  const WORD id = itemValue->id;
  if (id == 1286 || (id >= kCnstStampAddButton && id <= kCnstStampDeleteButton)) {
    const WORD related[] = {296, 297};
    const WORD code = CnstListAppendAll(kCnstInvolvedInline, &result->involvedList,
                                        &result->involvedCount, related, 2);
    if (code != kCnstOk) return code;
  }
  return kCnstOk;
}

// Prepares the offer to clear the stamp texts: two message lines, one with the current stamp and
// one with the "no stamp" text, and a list that sets items 297 and 299 to empty. Success is
// kCnstStop, since the caller has to ask before going on; the caller then owns both lines and the
// list, which goes to CnstFreeChanges. With any other answer all outputs are empty.
WORD CnstBuildClearTextsChange(void* settings, void* device, WCHAR** line1, WCHAR** line2,
                               WORD* changeCount, CnstChange** changes) {
  if (line1 == nullptr || line2 == nullptr || changeCount == nullptr || changes == nullptr) {
    return kCnstFailed;
  }
  *line1 = *line2 = nullptr;
  *changeCount = 0;
  *changes = nullptr;
  const CnstContext ctx{nullptr, settings, device};
  const WCHAR* stamp = nullptr;
  if (!ReadText(&ctx, 297, &stamp)) return kCnstFailed;
  const ResModule* module = LibGetResourceModule();
  WCHAR* label = CnstLoadString(module, kCnstStrStampLabel);
  WCHAR* none = CnstLoadString(module, kCnstStrNoStamp);
  WORD answer = kCnstFailed;
  if (label != nullptr && none != nullptr) {
    const WCHAR* first[] = {label, stamp};
    const WCHAR* second[] = {label, none};
    static constexpr WCHAR kFormat[] = u"\n\t%s : %s";
    *line1 = CnstFormatTexts(kFormat, CnstFormatCapacity(first, 2), first, 2);
    *line2 = CnstFormatTexts(kFormat, CnstFormatCapacity(second, 2), second, 2);
    auto* list = static_cast<CnstChange*>(PSMEM_ALLOC(2 * sizeof(CnstChange)));
    // From here on only an allocation can fail; before this point a missing resource string leaves
    // kCnstFailed.
    answer = kCnstNoMemory;
    if (*line1 != nullptr && *line2 != nullptr && list != nullptr) {
      static constexpr WORD kItems[] = {297, 299};
      bool made = true;
      for (int i = 0; i < 2; ++i) {
        // The size covers just the terminating zero of an empty text. The value is filled in only
        // once its text exists, so this entry never holds a half-built value.
        list[i] = CnstChange{kItems[i], kItemTypeText, sizeof(WCHAR), nullptr};
        // A text value is held at two levels: the entry points to a slot, and the slot points to
        // the text. CnstFreeChanges relies on this.
        auto** slot = static_cast<WCHAR**>(PSMEM_ALLOC(sizeof(WCHAR*)));
        WCHAR* text = slot != nullptr ? NewEmptyText() : nullptr;
        if (text == nullptr) {
          // The slot is not in the list yet, so it has to be freed here.
          if (slot != nullptr) PSMEM_FREE(slot);
          made = false;
          break;
        }
        *slot = text;
        list[i].value = slot;
      }
      if (made) {
        *changeCount = 2;
        *changes = list;
        // The list now belongs to the caller; clearing the pointer keeps the cleanup below from
        // freeing it.
        list = nullptr;
        answer = kCnstStop;
      }
    }
    if (list != nullptr) CnstFreeChanges(list, 2);
  }
  if (label != nullptr) PSMEM_FREE(label);
  if (none != nullptr) PSMEM_FREE(none);
  // Takes back a line that was already built, so the caller gets either everything or nothing.
  if (answer != kCnstStop) {
    if (*line1 != nullptr) PSMEM_FREE(*line1);
    if (*line2 != nullptr) PSMEM_FREE(*line2);
    *line1 = *line2 = nullptr;
  }
  return answer;
}

// Frees the list together with its values. For a text item the text goes first, because its
// address is stored in the slot that is freed next.
void CnstFreeChanges(CnstChange* changes, WORD count) {
  if (changes == nullptr) return;
  for (WORD i = 0; i < count; ++i) {
    if (changes[i].value == nullptr) continue;
    if (changes[i].type == kItemTypeText) {
      WCHAR* text = *static_cast<WCHAR**>(changes[i].value);
      if (text != nullptr) PSMEM_FREE(text);
    }
    PSMEM_FREE(changes[i].value);
  }
  PSMEM_FREE(changes);
}

// Judges a proposed value item by item. Accept does the storing and listing, and only when apply
// is set; out-of-range values are reported in a message box and answered with kCnstStop.
WORD CnstCheckFixedValue(BOOL apply, HWND hwnd, HANDLE printer, const CnstContext* ctx,
                         const CnstItemValue* itemValue, WCHAR** line1, WCHAR** line2,
                         WORD* changeCount, CnstChange** changes, WORD** changed,
                         WORD* changedCount) {
  if (ctx == nullptr || itemValue == nullptr) return kCnstFailed;
  const WORD id = itemValue->id;
  const bool hasValue = itemValue->value != nullptr;
  switch (id) {
    case 272:
      return Accept(apply, ctx, itemValue, changed, changedCount);
    case 296:
    case 321: {
      if (id == 321 && !hasValue) return Accept(apply, ctx, itemValue, changed, changedCount);
      const WCHAR* stamp = nullptr;
      if (!ReadText(ctx, 297, &stamp)) return kCnstFailed;
      // Any value but 1 leaves tiling off, so the chosen stamp does not matter. Item 296 skips
      // this test and is checked against the stamp whether or not it has a value.
      if (id == 321 && Proposed(itemValue) != 1) {
        return Accept(apply, ctx, itemValue, changed, changedCount);
      }
      // Cleared before the decision, so that an acceptance does not leave an old proposal in the
      // outputs.
      if (line1 != nullptr) *line1 = nullptr;
      if (line2 != nullptr) *line2 = nullptr;
      if (changeCount != nullptr) *changeCount = 0;
      if (changes != nullptr) *changes = nullptr;
      // The proposal is built only for a caller that can receive all four parts; otherwise the
      // value is accepted like one without a conflict.
      if (!IsEmpty(stamp) && line1 != nullptr && line2 != nullptr && changeCount != nullptr &&
          changes != nullptr) {
        return CnstBuildClearTextsChange(ctx->settings, ctx->device, line1, line2, changeCount,
                                         changes);
      }
      return Accept(apply, ctx, itemValue, changed, changedCount);
    }
    case 306:
    case 359:
    case 385: {
      if (!hasValue) return kCnstStop;
      const FixedRange* range = nullptr;
      // Finds a row for each of the three case labels above. A new label needs its own row in
      // kFontSizes, or the range stays null and is read below.
      for (const FixedRange& r : kFontSizes) {
        if (r.item == id) range = &r;
      }
      const LONGLONG v = Proposed(itemValue);
      if (v < range->smallest || v > range->largest) {
        WCHAR* name = CnstLoadString(LibGetResourceModule(), kCnstStrFontSizeName);
        CnstMsgShowRange(hwnd, ctx, id, name, 1, kCnstFormWhole, kItemTypeU16,
                         range->smallest / range->divisor, range->largest / range->divisor);
        if (name != nullptr) PSMEM_FREE(name);
        return kCnstStop;
      }
      return Accept(apply, ctx, itemValue, changed, changedCount);
    }
    case 309:
    case 310:
    case 311: {
      if (!hasValue) return kCnstStop;
      const LONGLONG v = Proposed(itemValue);
      if (v < -900 || v > 900) {
        WCHAR* name = CnstLoadString(LibGetResourceModule(), kCnstStrAngleName);
        // The bounds go in undivided together with a divisor of 10, unlike the font sizes, which
        // are divided beforehand and passed with 1.
        CnstMsgShowRange(hwnd, ctx, id, name, 10, kCnstFormWhole, kItemTypeI32, -900, 900);
        if (name != nullptr) PSMEM_FREE(name);
        return kCnstStop;
      }
      return Accept(apply, ctx, itemValue, changed, changedCount);
    }
    case 4617: {
      if (!hasValue) return kCnstAccepted;
      const WCHAR* text = nullptr;
      // The value points to a slot that holds the text pointer, not to the characters themselves.
      std::memcpy(&text, itemValue->value, sizeof text);
      // Emptying item 4617 also empties 4618 and sets item 334 back to 0 if it is 1 or 2. When 334
      // cannot be read it is left alone and the check continues.
      if (IsEmpty(text)) {
        static const WCHAR kEmpty[] = u"";
        const WCHAR* emptySlot = kEmpty;
        const CnstItemValue clear{4618, kItemTypeText, &emptySlot};
        if (CnstSetItem(ctx, &clear) != kCnstOk) return kCnstFailed;
        LONGLONG secured = 0;
        if (ReadNumber(ctx, 334, &secured) && (secured == 1 || secured == 2)) {
          const WORD zero = 0;
          const CnstItemValue off{334, kItemTypeU16, &zero};
          if (CnstSetItem(ctx, &off) != kCnstOk) return kCnstFailed;
        }
      }
      return Accept(apply, ctx, itemValue, changed, changedCount);
    }
    case kCnstStampAddButton: {
      if (printer == nullptr) return kCnstFailed;
      DWORD stored = 0;
      if (CnstStampCount(printer, ctx->ddd, &stored) != kCnstOk) return kCnstFailed;
      // Below the limit the answer is kCnstStop without a message. At the limit it is kCnstWarned,
      // even if the text could not be loaded and no box appeared.
      if (stored < kCnstMaxStamps) return kCnstStop;
      const ResModule* module = LibGetResourceModule();
      WCHAR* text = CnstLoadString(module, kCnstStrStampListFull);
      WCHAR* caption = CnstLoadString(module, kCnstStrCaption, 128);
      if (text != nullptr) MessageBoxW(hwnd, text, caption, MB_ICONWARNING | MB_OK);
      if (text != nullptr) PSMEM_FREE(text);
      if (caption != nullptr) PSMEM_FREE(caption);
      return kCnstWarned;
    }
    default:
      return kCnstNoRule;
  }
}

// For a fixed paper the minimum size in its record is taken as the printable size. For a custom
// paper it is the entered size less the margins on both sides, kept within the record's minimum
// and maximum.
WORD CnstGetPrintableSize(const CnstContext* ctx, const CnstItemValue* itemValue, WORD paperId,
                          LONG* width, LONG* height) {
  if (ctx == nullptr || width == nullptr || height == nullptr) return kCnstFailed;
  CnstRecord paper;
  if (paper.read(ctx->ddd, kDddPaper, paperId) != kDddOk) return kCnstFailed;
  DddPair smallest{}, largest{};
  if (DAccessPaperGetMinSize(paper.get(), &smallest) != kDddOk) return kCnstFailed;
  if (!LibIsCustomPaperId(paperId)) {
    *width = smallest.a;
    *height = smallest.b;
    return kCnstOk;
  }
  WORD w = 0, h = 0;
  DddPair leftTop{}, rightBottom{};
  if (CnstGetCustomPaperSize(ctx, itemValue, paperId, &w, &h) != kCnstOk ||
      DAccessPaperGetMargins(paper.get(), &leftTop, &rightBottom) != kDddOk ||
      DAccessPaperGetMaxSize(paper.get(), &largest) != kDddOk) {
    return kCnstFailed;
  }
  // For example, a width of 2000 with margins of 50 on each side gives 1900, which a maximum of
  // 1800 cuts to 1800. A difference that falls below the minimum, even a negative one, is raised
  // to it.
  const auto clamp = [](LONG v, LONG low, LONG high) {
    return v < low ? low : v > high ? high : v;
  };
  *width = clamp(LONG{w} - leftTop.a - rightBottom.a, smallest.a, largest.a);
  *height = clamp(LONG{h} - leftTop.b - rightBottom.b, smallest.b, largest.b);
  return kCnstOk;
}

// Tells whether the chosen tiles suit the document at the chosen zoom. The question arises only
// when item 321 is 1 and item 1281 is not 0; in all other cases the tiles fit. On too few or too
// many tiles the caller gets a list of the other items concerned and has to free it.
WORD CnstCheckTiling(const CnstContext* ctx, const CnstItemValue* itemValue, WORD** otherItems) {
  if (otherItems != nullptr) *otherItems = nullptr;
  if (ctx == nullptr) return kCnstFailed;
  WORD tiles = 0, tiled = 0, manual = 0, document = 0, output = 0, zoom = 0;
  if (!CnstReadWord(ctx, itemValue, 296, &tiles) || !CnstReadWord(ctx, itemValue, 321, &tiled)) {
    return kCnstFailed;
  }
  if (tiled != 1) return kCnstTilesFit;
  if (!CnstReadWord(ctx, itemValue, 1281, &manual)) return kCnstFailed;
  if (manual == 0) return kCnstTilesFit;
  if (!CnstReadWord(ctx, itemValue, 8, &document) || !CnstReadWord(ctx, itemValue, 262, &output) ||
      !CnstReadWord(ctx, itemValue, 263, &zoom)) {
    return kCnstFailed;
  }
  // These two output values stand for the document's own paper, so its size is used for both.
  if (output == 267 || output == 305) output = document;
  LONG wb = 0, hb = 0, wc = 0, hc = 0;
  if (CnstGetPrintableSize(ctx, itemValue, document, &wb, &hb) != kCnstOk) return kCnstFailed;
  if (output == document) {
    wc = wb;
    hc = hb;
  } else if (CnstGetPrintableSize(ctx, itemValue, output, &wc, &hc) != kCnstOk) {
    return kCnstFailed;
  }
  // The high byte counts the tiles across and the low byte those down: 0x0203 is 2 across and 3
  // down.
  const LONGLONG across = tiles >> 8, down = tiles & 0xFF;
  const auto d = static_cast<std::int16_t>(zoom);
  WORD answer = kCnstTilesFit;
  if (across == 0 || down == 0 || wc <= 0 || hc <= 0) {
    // No tile, or tiles without extent, can hold the document.
    answer = kCnstTilesTooFew;
  } else {
    // The room left over, times 100 so that the percentage needs no division. With tiles 1000
    // wide, 2 across and a document 1500 wide at 100, l is 200000 - 150000 = 50000, so it fits
    // with half a tile to spare. The 64-bit type keeps the products from overflowing.
    const LONGLONG l = LONGLONG{wc} * across * 100 - LONGLONG{wb} * d;
    const LONGLONG m = LONGLONG{hc} * down * 100 - LONGLONG{hb} * d;
    // A shortage in one direction is enough for too few. Too many needs a whole spare tile in both
    // directions, since a spare column alone does not help when all rows are needed.
    if (l < 0 || m < 0) {
      answer = kCnstTilesTooFew;
    } else if (l >= LONGLONG{wc} * 100 && m >= LONGLONG{hc} * 100) {
      answer = kCnstTilesTooMany;
    }
  }
  // The item being changed is left out of the list. If memory is short the list stays null, but
  // the answer still holds.
  if (answer != kCnstTilesFit && otherItems != nullptr) {
    static constexpr WORD kItems[] = {8, 262, 296, 1281, 263};
    *otherItems = TerminatedCopy(kItems, 5, itemValue != nullptr ? itemValue->id : 0);
  }
  return answer;
}

WORD CnstConfirmTiling(BOOL informOnly, HWND hwnd, const CnstContext* ctx,
                       const CnstItemValue* itemValue) {
  WORD* items = nullptr;
  const WORD check = CnstCheckTiling(ctx, itemValue, &items);
  if (check == kCnstTilesFit) return kCnstAccepted;
  if (check != kCnstTilesTooFew && check != kCnstTilesTooMany) return kCnstFailed;
  const WORD kind = check == kCnstTilesTooFew ? 1 : 0;
  const WORD flags = static_cast<WORD>(kind | (informOnly ? kCnstTilingInformOnly : 0));
  // Without a list the user cannot be asked, and the outcome counts as a refusal.
  const WORD answer = items != nullptr ? CnstMsgAskTiling(hwnd, ctx, itemValue, flags, items) : 1;
  if (items != nullptr) PSMEM_FREE(items);
  return answer == 0 ? kCnstAccepted : kCnstStop;
}

// Compares a value with the first two list entries of its item record, the lower and the upper
// bound, and stores it when it lies within them, bounds included. Otherwise the range is shown and
// nothing is written.
WORD CnstCheckRange(HWND hwnd, const CnstContext* ctx, const CnstItemValue* itemValue,
                    WORD** changed, WORD* changedCount, ConstraintResult* /*result*/) {
  if (ctx == nullptr || itemValue == nullptr) return kCnstFailed;
  const WORD id = itemValue->id;
  const bool narrow = IsRange16(id);
  if (!narrow && !IsRange32(id)) return kCnstNoRule;
  if (itemValue->value == nullptr) return kCnstStop;
  // Loaded once, so both calls below go to the same provider even if another one is set meanwhile.
  const CnstRangeDisplayProvider provider = ShownByPage(id) ? g_rangeDisplay.load() : nullptr;
  if (provider != nullptr && !narrow && provider(hwnd, id, FALSE, nullptr) != kCnstRangeShown) {
    return kCnstFailed;  // a margin or length is checked only on its page
  }
  const auto write = [&]() -> WORD {
    const WORD code = ItemSetValue(id, ctx->settings, ctx->device, itemValue->type, narrow ? 2 : 4,
                                   itemValue->value);
    if (code != kItemOk) return kCnstFailed;
    if (changed != nullptr && changedCount != nullptr) {
      const WORD listed = CnstListAppend(id, kCnstChangedInline, changed, changedCount);
      if (listed != kCnstOk) return listed;
    }
    return kCnstAccepted;
  };
  if (id == 263 || id == 480) {
    LONGLONG manual = 0;
    if (!ReadNumber(ctx, 1281, &manual)) return kCnstFailed;
    if (manual == 0) return write();  // automatic zoom: no range applies
  }
  CnstRecord item;
  if (item.find_item(ctx->ddd, id, nullptr) != kDddOk ||
      (item.kind() != kDddFlagItem && item.kind() != kDddItem)) {
    return kCnstFailed;
  }
  DddRecord* low = nullptr;
  DddRecord* high = nullptr;
  if (DAccessReadListEntry(TRUE, FALSE, ctx->ddd->model, ctx->ddd->common, item.get(), 1, nullptr,
                           &low) != kDddOk) {
    return kCnstFailed;
  }
  // The answer is kept rather than acted on at once, because the low entry has to be freed first.
  const int secondRead = DAccessReadListEntry(TRUE, FALSE, ctx->ddd->model, ctx->ddd->common,
                                              item.get(), 2, nullptr, &high);
  LONGLONG smallest = 0, largest = 0;
  // Bounds and value go through the same conversion, or the comparison would be meaningless. As a
  // narrow item 0xFFF6 is -10; as a wide one, -1 becomes 4294967295 and lies above any smaller
  // upper bound.
  const auto bound = [narrow](const DddRecord* entry) {
    const auto* e = reinterpret_cast<const DddValueEntry*>(entry);
    const LONGLONG n = CnstNumber(e->value.type, CnstValueAt(&e->value, 0));
    return narrow ? LONGLONG{static_cast<std::int16_t>(n)}
                  : LONGLONG{static_cast<std::uint32_t>(n)};
  };
  bool ok = secondRead == kDddOk;
  if (ok) {
    smallest = bound(low);
    largest = bound(high);
  }
  DFreeRecord(low, low->head.kind);
  if (high != nullptr) DFreeRecord(high, high->head.kind);
  if (!ok) return kCnstFailed;
  const LONGLONG raw = Proposed(itemValue);
  const LONGLONG v =
      narrow ? LONGLONG{static_cast<std::int16_t>(raw)} : LONGLONG{static_cast<std::uint32_t>(raw)};
  if (v >= smallest && v <= largest) return write();
  CnstRangeDisplay display{1, kCnstFormWhole, smallest, largest};
  // The provider can replace the divisor, form and bounds with those of the edit control. If it
  // cannot, only item 373 goes on, with the plain bounds restored in case the provider had changed
  // some of them.
  if (provider != nullptr &&
      provider(hwnd, id, narrow ? TRUE : FALSE, &display) != kCnstRangeShown) {
    if (id != 373) return kCnstFailed;
    display = CnstRangeDisplay{1, kCnstFormWhole, smallest, largest};
  }
  CnstMsgShowRange(hwnd, ctx, id, nullptr, display.divisor, display.form,
                   narrow ? kItemTypeI16 : kItemTypeI32, display.smallest, display.largest);
  return kCnstStop;
}

// Null removes the provider: CnstCheckRange then skips the page test and shows the bounds as
// stored.
void CnstSetRangeDisplayProvider(CnstRangeDisplayProvider provider) { g_rangeDisplay = provider; }
