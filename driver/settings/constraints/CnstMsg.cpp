/*
 * Turns the result of a constraint check into readable text and shows it in a message box. A Show,
 * Ask or Tell function passes a builder to ShowBuilt, which runs it and opens the box only when it
 * delivers a text. Builders reread the fired rules by ordinal and collect lines in a CnstText,
 * with values rendered by CnstMsgFormatValue from driver data, string resources or plain numbers.
 * The line builders of one message share a CnstMsgIdList, so conditions have to be listed before
 * size bits. No state is kept between calls, and a failure at a lower level travels up as false.
 */
#include "driver/settings/constraints/CnstMsg.h"

#include <cstring>
#include <memory>

#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/constraints/CnstRecord.h"
#include "driver/settings/constraints/CnstRules.h"
#include "driver/settings/constraints/CnstSize.h"
#include "driver/settings/constraints/CnstValue.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/items/Item.h"
#include "platform/text/wsprintf.h"
#include "platform/ui/message_box.h"

namespace {

// Room for two unsigned 32-bit numbers of ten digits each, a sign, a point and the terminator,
// which is the longest text NumberText makes.
constexpr int kNumberChars = 48;
constexpr int kCaptionChars = 128;

// A tracked text released when the holder goes.
struct Owned {
  // Owned by this holder and released with PSMEM_FREE, so only texts from that allocator may be
  // put here.
  WCHAR* text = nullptr;
  Owned() = default;
  explicit Owned(WCHAR* t) : text(t) {}
  ~Owned() {
    if (text != nullptr) PSMEM_FREE(text);
  }
  // A copy would free the same text twice, so the holder is passed by reference or its text is
  // borrowed through get().
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  // For builders that write a new text through a WCHAR**. Call it on an empty holder only, because
  // the pointer is overwritten without freeing what was there.
  WCHAR** out() { return &text; }
  const WCHAR* get() const { return text; }
};

// True for ids that may appear in a list; 346, 348 and 5404 give false. Callers therefore skip an
// item when this returns false.
bool NotListedInChanges(WORD item) { return item != 346 && item != 348 && item != 5404; }

bool IsSigned(WORD type) { return type == 2 || type == 4 || type == 8 || type == 10; }

// Formats into `text` with the bounded formatter: false when cut.
template <typename... Args>
bool Print(WCHAR* text, int capacity, const WCHAR* format, Args... args) {
  // wnsprintfW returns a negative count when the text does not fit, and that becomes false here.
  return wnsprintfW(text, capacity, format, args...) >= 0;
}

// Shared core of the number texts. Without a divisor the type picks the format; with one, the
// value is split into sign, whole part and remainder. For type 3, value 1205 and divisor 100, the
// whole form gives "12", or "12.05" with twoPlaces. For value 125 and divisor 10, the decimal form
// gives "12.5".
bool NumberText(int form, WCHAR* text, int capacity, LONG divisor, WORD type, LONGLONG value,
                bool twoPlaces) {
  if (text == nullptr || capacity <= 0) return false;
  // Emptied first, so a caller that appends the buffer before testing the result still finds a
  // terminated text.
  text[0] = 0;
  // Catches zero and negative divisors too, so the division further down cannot divide by zero.
  // The form and twoPlaces have no effect on this path.
  if (divisor <= 1) {
    switch (type) {
      case 2:
      case 10:
        return Print(text, capacity, u"%d", static_cast<int>(value));
      case 3:
      case 8:
        return Print(text, capacity, u"%u", static_cast<unsigned>(value));
      case 4:
        return Print(text, capacity, u"%ld", static_cast<std::int32_t>(value));
      case 5:
        return Print(text, capacity, u"%lu", static_cast<std::uint32_t>(value));
      default:
        return false;
    }
  }
  if (type != 2 && type != 3 && type != 4 && type != 5 && type != 8 && type != 10) return false;
  // The sign is kept apart because the whole part may be zero: -5 of type 2 with divisor 10 splits
  // into "-", 0 and 5 and prints "-0.5".
  const bool negative = IsSigned(type) && value < 0;
  // The negation happens in 64 bits before narrowing, so -2147483648 becomes 2147483648 without
  // overflow.
  const auto magnitude = static_cast<std::uint32_t>(negative ? -value : value);
  const auto whole = static_cast<std::uint32_t>(magnitude / static_cast<std::uint32_t>(divisor));
  const auto part = static_cast<std::uint32_t>(magnitude % static_cast<std::uint32_t>(divisor));
  const WCHAR* sign = negative ? u"-" : u"";
  if (form == kCnstFormWhole && !twoPlaces) return Print(text, capacity, u"%s%lu", sign, whole);
  if (form == kCnstFormWhole) return Print(text, capacity, u"%s%lu.%02lu", sign, whole, part);
  // The remainder is printed without padding, which fits a divisor of 10, where it is a single
  // digit.
  return Print(text, capacity, u"%s%lu.%lu", sign, whole, part);
}

// The display name of an item's record (value null) or of its value's entry.
bool DisplayName(const CnstContext* ctx, WORD itemId, const void* value, CnstText* out, WORD type) {
  if (ctx == nullptr || ctx->ddd == nullptr) return false;
  DddWideText name{};
  // The value pointer selects the lookup: null asks for the name of the item itself, anything else
  // for the entry of that value.
  const int code = DAccessGetItemText(ctx->ddd->model, ctx->ddd->common, itemId, value, &name);
  if (code == kDddOk) {
    out->append(name.text);
    DddFreeText(&name);
    return true;
  }
  // The failure path frees as well; name starts zeroed, so its fields are defined even if the
  // lookup wrote nothing.
  DddFreeText(&name);
  // A number the driver data does not list is shown as the number.
  if (code == kDddNotFound && value != nullptr) {
    // Only a value can fall back to digits; an unknown item name stays a failure. A type that
    // NumberText does not handle also ends in false.
    WCHAR number[kNumberChars];
    if (NumberText(kCnstFormWhole, number, kNumberChars, 1, type, CnstNumber(type, value), false)) {
      out->append(number);
      return true;
    }
  }
  return false;
}

// Appends string resource `id`. A missing string gives false and leaves `out` as it was.
bool StringText(const ResModule* module, UINT id, CnstText* out) {
  Owned s(CnstLoadString(module, id));
  if (s.get() == nullptr) return false;
  out->append(s.get());
  return true;
}

// Formats string `id` with the texts and appends the result.
bool AppendFormat(const ResModule* module, UINT id, const WCHAR* const* args, int count,
                  CnstText* out) {
  Owned text;
  // The capacity is computed from the very arguments that are inserted, so both calls must get the
  // same array and count.
  if (!CnstMsgFormat(module, text.out(), CnstFormatCapacity(args, count), id, args, count)) {
    return false;
  }
  out->append(text.get());
  return true;
}

// Takes tenths of a millimetre and drops the fraction: 2105 gives "210". The buffer must hold
// kNumberChars characters.
bool Millimetres(WORD tenths, WCHAR* text) {
  return NumberText(kCnstFormWhole, text, kNumberChars, 1, 3, tenths / 10, false);
}

// String 703 with a custom size in whole millimetres.
bool CustomSizeText(const ResModule* module, WORD width, WORD height, CnstText* out) {
  WCHAR w[kNumberChars], h[kNumberChars];
  // Stops at the first number that fails, so the format string is never filled from an unset
  // buffer.
  if (!Millimetres(width, w) || !Millimetres(height, h)) return false;
  const WCHAR* args[] = {w, h};
  return AppendFormat(module, kCnstStrCustomSize, args, 2, out);
}

// String 704 with the custom size range of a source; nothing for a source
// without one.
bool SizeRangeText(const ResModule* module, DddInstance* ddd, WORD kind, WORD key, CnstText* out) {
  DddPair smallest{}, largest{};
  const WORD code = CnstGetSourceSizeRange(ddd, kind, key, &smallest, &largest);
  // Having no custom range is a normal outcome: true with nothing appended keeps the value line,
  // which then shows the name alone.
  if (code == kCnstNoCustomRange) return true;
  if (code != kCnstOk) return false;
  WCHAR a[kNumberChars], b[kNumberChars], c[kNumberChars], d[kNumberChars];
  if (!Millimetres(smallest.a, a) || !Millimetres(largest.a, b) || !Millimetres(smallest.b, c) ||
      !Millimetres(largest.b, d)) {
    return false;
  }
  // The string receives smallest then largest for one measure, followed by the same two for the
  // other; the order of the array is the order of its "%s" places.
  const WCHAR* args[] = {a, b, c, d};
  return AppendFormat(module, kCnstStrSizeRange, args, 4, out);
}

// The main text up to its first line break.
void AppendFirstLine(const WCHAR* text, CnstText* out) {
  // Counts up to the terminator, a line feed or a carriage return. The text must not be null; an
  // empty one gives a count of 0.
  std::size_t n = 0;
  while (text[n] != 0 && text[n] != u'\n' && text[n] != u'\r') ++n;
  out->append(text, n);
}

// Makes the line from the value currently stored for the item, in contrast to CnstMsgActionLines,
// which shows the value a rule carries.
bool StoredLine(BOOL withRange, const ResModule* module, const CnstContext* ctx, WORD item,
                CnstText* out) {
  // Eight bytes wide so that it can take either a number or a text pointer; the type read along
  // with it tells which reading applies.
  ULONGLONG slot = 0;
  WORD type = 0;
  if (CnstReadStored(ctx, item, &slot, &type) != kItemOk) return false;
  return CnstMsgBuildValueLine(withRange, module, ctx, item, type, &slot, out);
}

// The walk of the condition lines: every group that holds gives one line per
// condition item of the group.
class LineWalker : public cnst_detail::GroupWalker {
 public:
  LineWalker(BOOL withRange, const ResModule* module, const CnstContext* ctx,
             const CnstItemValue* itemValue, const DddRuleRecord* rule, CnstMsgIdList* listed,
             CnstText* out)
      : withRange_(withRange),
        module_(module),
        ctx_(ctx),
        itemValue_(itemValue),
        rule_(rule),
        listed_(listed),
        out_(out) {}

  // Notes the index of a condition that holds. Nothing is written yet, because a later condition
  // may still fail the group.
  WORD held(WORD index, WORD) override { return group_.append(index); }
  // One failed condition discards the indexes gathered for this group, so a group that holds only
  // in part leaves no lines.
  void failed() override { group_.clear(); }
  // Runs once a group is complete and turns the collected indexes into lines. The answer 2 is the
  // code CnstMsgConditionLines tests for to report a failure; 0 lets the walk go on.
  WORD closed() override {
    for (WORD k = 0; k < group_.count(); ++k) {
      const DddCondition& c = rule_->conditions.items[group_.ids()[k]].condition;
      // Conditions with op 9 give no line, and neither does the item being changed, since the
      // message already names it separately.
      if (c.op == 9 || (itemValue_ != nullptr && c.item == itemValue_->id)) continue;
      // The list outlives this walker, so an item named by several groups or rules is written
      // once, at its first appearance.
      if (listed_->has(c.item)) continue;
      listed_->add(c.item);
      if (!StoredLine(withRange_, module_, ctx_, c.item, out_)) return 2;
    }
    // Without this the next group would list the conditions of this one again.
    group_.clear();
    return 0;
  }

 private:
  // The pointers below are borrowed and must stay valid for the walk. rule_ points into the
  // CnstRecord of the calling loop, which is why a new walker is made for each rule.
  BOOL withRange_;
  const ResModule* module_;
  const CnstContext* ctx_;
  const CnstItemValue* itemValue_;
  const DddRuleRecord* rule_;
  CnstMsgIdList* listed_;
  CnstText* out_;
  // Holds positions in the rule's condition array, not item ids; closed() maps them to items.
  CnstIdList group_{kCnstInvolvedInline};
};

// Reads fired first-pass rule n of the result.
bool ReadFired(const CnstContext* ctx, const ConstraintResult* result, WORD n, CnstRecord* rule) {
  // firstList holds rule ordinals, and n must be below firstCount. The rule read is reached
  // through the CnstRecord, so that record has to live as long as the rule is used.
  return rule->read_ordinal(ctx->ddd, kDddRule1, result->firstList[n]) == kDddOk;
}

// The name of the item: the caller's text, or its display name.
bool ItemName(const CnstContext* ctx, WORD itemId, const WCHAR* name, CnstText* out) {
  if (name != nullptr) {
    out->append(name);
    return true;
  }
  return DisplayName(ctx, itemId, nullptr, out, 0);
}

bool ProposedText(BOOL withRange, const ResModule* module, const CnstContext* ctx,
                  const CnstItemValue* itemValue, const WCHAR* valueText, CnstText* out) {
  // A text given by the caller takes precedence, and itemValue is then not looked at.
  if (valueText != nullptr) {
    out->append(valueText);
    return true;
  }
  Owned text;
  if (!CnstMsgFormatValue(withRange, module, ctx, text.out(), itemValue->id, itemValue->type,
                          itemValue->value)) {
    return false;
  }
  out->append(text.get());
  return true;
}

bool Finish(const CnstText& text, WCHAR** out) {
  // An append that failed earlier shows up only here, so an incomplete text is refused instead of
  // being handed out.
  if (!text.ok()) return false;
  *out = CnstTextCopy(text.c_str());
  return *out != nullptr;
}

bool Format(const ResModule* module, UINT id, const WCHAR* const* args, int count, WCHAR** text) {
  return CnstMsgFormat(module, text, CnstFormatCapacity(args, count), id, args, count);
}

// Shows a box with the caption of the messages; the button pressed.
int ShowBox(HWND hwnd, const ResModule* module, const WCHAR* text, UINT type) {
  // A missing caption string does not stop the message; the box is then opened with a null
  // caption.
  Owned caption(CnstLoadString(module, kCnstStrCaption, kCaptionChars));
  return MessageBoxW(hwnd, text, caption.get(), type);
}

DWORD ModelFeatures(const CnstContext* ctx) {
  DWORD words[2] = {0, 0};
  // Without a context or driver data the query is made with a null model. Two words are supplied
  // for the call, but only the first is used.
  LibGetModelFeatures(ctx != nullptr && ctx->ddd != nullptr ? ctx->ddd->model : nullptr, words);
  return words[0];
}

}  // namespace

bool CnstMsgIdList::add(WORD id) {
  if (has(id)) return false;
  // The bound keeps the write inside the array. A full list still answers true, so the caller
  // makes the line instead of losing it.
  if (count < sizeof ids / sizeof ids[0]) ids[count++] = id;
  return true;
}

bool CnstMsgIdList::has(WORD id) const { return CnstListContains(ids, count, id); }

bool CnstMsgFormatNumber(int form, WCHAR* text, int capacity, LONG divisor, WORD type,
                         LONGLONG value) {
  // Never asks for two places, so the whole form drops the remainder: 1205 with divisor 100 gives
  // "12".
  return NumberText(form, text, capacity, divisor, type, value, false);
}

bool CnstMsgFormatNumber2(int form, WCHAR* text, int capacity, LONG divisor, WORD type,
                          LONGLONG value) {
  // Two places need a real divisor; with 1 or less the plain integer is printed. The remainder is
  // padded to two digits, so a divisor of 100 is the fitting one: 1205 gives "12.05".
  return NumberText(form, text, capacity, divisor, type, value, divisor > 1);
}

// Chooses the rendering by item id and builds two parts: main, which is later cut at its first
// line break, and extra, which is kept whole. `*text` is null after each failure and otherwise a
// new text the caller must free.
bool CnstMsgFormatValue(BOOL withRange, const ResModule* module, const CnstContext* ctx,
                        WCHAR** text, WORD itemId, WORD type, const void* value) {
  if (text == nullptr) return false;
  *text = nullptr;
  if (ctx == nullptr) return false;
  CnstText main, extra;
  bool ok = true;
  const LONGLONG number = CnstNumber(type, value);
  WCHAR digits[kNumberChars];
  if (value == nullptr) {
    ok = DisplayName(ctx, itemId, nullptr, &main, type);
    // For these two items the name alone is followed by a suffix string; it goes into extra so
    // that the cut at a line break cannot remove it.
    if (ok && (itemId == 327 || itemId == 328))
      ok = StringText(module, kCnstStrSettingsSuffix, &extra);
  } else if (itemId == 12 || itemId == 263 || itemId == 480 || (itemId >= 274 && itemId <= 285)) {
    // These items are shown as digits without asking the driver data for a name.
    ok = CnstMsgFormatNumber(kCnstFormWhole, digits, kNumberChars, 1, type, number);
    main.append(digits);
  } else if (itemId == 268 || itemId == 269) {
    // The stored number counts tenths: 125 is shown as "12.5".
    ok = CnstMsgFormatNumber(kCnstFormDecimal, digits, kNumberChars, 10, type, number);
    main.append(digits);
  } else if ((itemId == 8 || itemId == 262) && LibIsCustomPaperId(static_cast<int>(number))) {
    // A custom paper has its name in an item of its own, found by adding the slot to 5427, so slot
    // 2 is read from item 5429. Both the name and the size must be available, or the whole text
    // fails.
    const int slot = LibCustomPaperIndex(static_cast<int>(number));
    ULONGLONG name = 0;
    WORD nameType = 0;
    WORD w = 0, h = 0;
    ok = CnstReadStored(ctx, static_cast<WORD>(5427 + slot), &name, &nameType) == kItemOk &&
         CnstGetCustomPaperSize(ctx, nullptr, static_cast<WORD>(number), &w, &h) == kCnstOk;
    if (ok) {
      const WCHAR* nameText = nullptr;
      // The slot holds the pointer to the name, not its characters; copying the bytes takes it out
      // without reading the integer through a pointer of another type.
      std::memcpy(&nameText, &name, sizeof nameText);
      main.append(nameText);
      ok = CustomSizeText(module, w, h, &extra);
    }
  } else if (itemId == 13 || itemId == 265 || itemId == 389 || itemId == 266) {
    ok = DisplayName(ctx, itemId, value, &main, type);
    // Value 15 of item 13 and value 258 of item 265 keep their name only, even when ranges are
    // wanted.
    const bool noRange = (itemId == 13 && number == 15) || (itemId == 265 && number == 258);
    if (ok && withRange && !noRange) {
      // ctx->ddd can be used here because DisplayName succeeded, which it does only with driver
      // data present. Item 266 looks in a different source table from the other three.
      ok = SizeRangeText(module, ctx->ddd, itemId == 266 ? kDddSource2 : kDddSource,
                         static_cast<WORD>(number), &extra);
    }
  } else if (itemId == 353 || itemId == 354) {
    ULONGLONG slot = 0;
    WORD slotType = 0;
    // The text of these two items depends on stored item 413, not on the value passed in.
    ok = CnstReadStored(ctx, 413, &slot, &slotType) == kItemOk;
    if (ok) {
      const LONGLONG sides = CnstNumber(slotType, &slot);
      UINT id = 0;
      // Each item has a pair of strings. With 413 at 0 both take their first (5200 and 5202); at 1
      // only item 353 does, and at 2 only item 354. So a value of 2 gives 5201 for 353 and 5202
      // for 354.
      if (itemId == 353) id = (sides == 0 || sides == 1) ? 5200 : 5201;
      if (itemId == 354) id = (sides == 0 || sides == 2) ? 5202 : 5203;
      ok = StringText(module, id, &main);
    }
  } else if (itemId == 4617) {
    const WCHAR* own = nullptr;
    // `value` is the address of a text pointer, so the pointer is copied out first. A null or
    // empty text is replaced by a fixed string, as the line would otherwise end after the name.
    std::memcpy(&own, value, sizeof own);
    if (own != nullptr && own[0] != 0) {
      main.append(own);
    } else {
      ok = StringText(module, kCnstStrEmptyText, &main);
    }
  } else {
    ok = DisplayName(ctx, itemId, value, &main, type);
  }
  if (!ok || !main.ok() || !extra.ok()) return false;
  CnstText whole;
  // Only the name is cut, so a display name of several lines cannot break the "name: value"
  // layout, while a size or range still follows it.
  AppendFirstLine(main.c_str(), &whole);
  whole.append(extra.c_str());
  return Finish(whole, text);
}

bool CnstMsgBuildValueLine(BOOL withRange, const ResModule* module, const CnstContext* ctx,
                           WORD itemId, WORD type, const void* value, CnstText* out) {
  if (out == nullptr) return false;
  CnstText name;
  // The null value asks for the item's own name; the value gets its text separately below.
  if (!DisplayName(ctx, itemId, nullptr, &name, type)) return false;
  Owned valueText;
  if (!CnstMsgFormatValue(withRange, module, ctx, valueText.out(), itemId, type, value)) {
    return false;
  }
  const WCHAR* args[] = {name.c_str(), valueText.get()};
  return AppendFormat(module, kCnstStrLine, args, 2, out);
}

// Adds a line for each setting that made a fired rule apply. The caller's `listed` spans the whole
// loop, so rules that share a condition item do not repeat it.
bool CnstMsgConditionLines(BOOL withRange, const ResModule* module, const CnstContext* ctx,
                           const CnstItemValue* itemValue, const ConstraintResult* result,
                           CnstMsgIdList* listed, CnstText* out) {
  if (ctx == nullptr || result == nullptr || listed == nullptr || out == nullptr) return false;
  for (WORD n = 0; n < result->firstCount; ++n) {
    CnstRecord held;
    if (!ReadFired(ctx, result, n, &held)) return false;
    auto* rule = held.as<DddRuleRecord>();
    // Rules of mode 4 contribute no condition lines.
    if (rule->mode == 4) continue;
    LineWalker walker(withRange, module, ctx, itemValue, rule, listed, out);
    // Only code 2, the walker's sign for a line that could not be made, counts as failure; other
    // results of the walk are accepted.
    if (cnst_detail::WalkGroups(ctx, nullptr, rule, nullptr, &walker) == 2) return false;
  }
  return out->ok();
}

bool CnstMsgActionLines(BOOL withRange, const ResModule* module, const CnstContext* ctx,
                        const ConstraintResult* result, CnstText* out) {
  if (ctx == nullptr || result == nullptr || out == nullptr) return false;
  // A list of its own: an item already shown as a condition may appear again here, this time with
  // the value the rule gives it.
  CnstMsgIdList listed{};
  for (WORD n = 0; n < result->firstCount; ++n) {
    CnstRecord held;
    if (!ReadFired(ctx, result, n, &held)) return false;
    const auto* rule = held.as<DddRuleRecord>();
    for (WORD i = 0; i < rule->actions.count; ++i) {
      const DddCondition& action = rule->actions.items[i];
      if (!NotListedInChanges(action.item) || action.item == 391) continue;
      // When several rules act on one item, the first in firstList order supplies the value shown.
      if (!listed.add(action.item)) continue;
      ULONGLONG slot = 0;
      // Takes the first value of the action and brings it into the slot layout the value line
      // expects, the same one CnstReadStored fills.
      CnstCopyToSlot(action.value.type, CnstValueAt(&action.value, 0), &slot);
      if (!CnstMsgBuildValueLine(withRange, module, ctx, action.item, action.value.type, &slot,
                                 out)) {
        return false;
      }
    }
  }
  return out->ok();
}

bool CnstMsgSizeBitLines(const ResModule* module, const CnstContext* ctx,
                         const CnstItemValue* itemValue, const ConstraintResult* result,
                         CnstMsgIdList* listed, CnstText* out) {
  if (ctx == nullptr || result == nullptr || listed == nullptr || out == nullptr) return false;
  for (unsigned bit = 0; bit < 16; ++bit) {
    // Each set bit stands for one item, taken from low to high: bits 0x0005 visit bit 0 and then
    // bit 2.
    if ((result->bits & (1u << bit)) == 0) continue;
    const WORD item = CnstBitItem(bit);
    // An item id of 0 means the bit has no item. The shared list leaves out settings the condition
    // lines already showed.
    if (item == 0 || (itemValue != nullptr && item == itemValue->id) || listed->has(item)) continue;
    listed->add(item);
    // Always asks for the size range, whereas the other line builders follow their caller or leave
    // it out.
    if (!StoredLine(TRUE, module, ctx, item, out)) return false;
  }
  return out->ok();
}

bool CnstMsgItemListLines(const ResModule* module, const CnstContext* ctx, const WORD* ids,
                          WORD count, CnstText* out) {
  if (ctx == nullptr || ids == nullptr || out == nullptr) return false;
  CnstIdList seen(kCnstInvolvedInline);
  bool any = false;
  // With count 0 the loop ends at the first zero id, so such a list must carry a terminator; with
  // a count, exactly that many ids are read.
  for (WORD i = 0; count == 0 ? ids[i] != 0 : i < count; ++i) {
    const WORD item = ids[i];
    if (!NotListedInChanges(item) || CnstListContains(seen.ids(), seen.count(), item)) continue;
    if (seen.append(item) != kCnstOk) return false;
    if (!StoredLine(FALSE, module, ctx, item, out)) return false;
    any = true;
  }
  // An empty list, or one with only skipped ids, gives false, so no box without lines is shown.
  return any && out->ok();
}

bool CnstMsgBuildRangeText(const ResModule* module, const CnstContext* ctx, WORD itemId,
                           const WCHAR* name, LONG divisor, int form, WORD type, LONGLONG smallest,
                           LONGLONG largest, WCHAR** text) {
  if (text == nullptr) return false;
  *text = nullptr;
  CnstText itemName;
  if (!ItemName(ctx, itemId, name, &itemName)) return false;
  // Items 351 to 354 show their limits with two decimals in the whole form: divisor 100 with
  // limits 50 and 1205 gives "0.50" and "12.05".
  const bool twoPlaces = itemId >= 351 && itemId <= 354;
  WCHAR low[kNumberChars], high[kNumberChars];
  // Both limits use the same form, type and divisor, so they read alike in the sentence.
  if (!NumberText(form, low, kNumberChars, divisor, type, smallest, twoPlaces && divisor > 1) ||
      !NumberText(form, high, kNumberChars, divisor, type, largest, twoPlaces && divisor > 1)) {
    return false;
  }
  const WCHAR* args[] = {itemName.c_str(), low, high};
  return itemName.ok() && Format(module, kCnstStrRange, args, 3, text);
}

bool CnstMsgBuildConflictText(int kind, const ResModule* module, const CnstContext* ctx,
                              const CnstItemValue* itemValue, const WCHAR* extra1,
                              const WCHAR* extra2, const WCHAR* name, const WCHAR* valueText,
                              const ConstraintResult* result, WCHAR** text) {
  if (text == nullptr) return false;
  *text = nullptr;
  if (ctx == nullptr || itemValue == nullptr || result == nullptr) return false;
  // Size bits in the result switch on custom size ranges in the condition lines and the proposed
  // value, and also add the size bit lines.
  const BOOL withRange = result->bits != 0;
  CnstMsgIdList listed{};
  CnstText lines, changes, itemName, proposed;
  // Conditions come first because they fill `listed`, which CnstMsgSizeBitLines consults; extra1
  // lands between the two blocks.
  if (!CnstMsgConditionLines(withRange, module, ctx, itemValue, result, &listed, &lines)) {
    return false;
  }
  lines.append(extra1);
  if (withRange && !CnstMsgSizeBitLines(module, ctx, itemValue, result, &listed, &lines)) {
    return false;
  }
  // Only the question tells what would change. For the warning, changes stays empty and extra2 is
  // not read.
  if (kind == 1) {
    if (!CnstMsgActionLines(FALSE, module, ctx, result, &changes)) return false;
    changes.append(extra2);
  }
  if (!ItemName(ctx, itemValue->id, name, &itemName)) return false;
  // A ready text counts as a value too, so the sentence with a value can be used although
  // itemValue->value is null.
  const bool hasValue = itemValue->value != nullptr || valueText != nullptr;
  if (hasValue && !ProposedText(withRange, module, ctx, itemValue, valueText, &proposed)) {
    return false;
  }
  if (!lines.ok() || !changes.ok() || !itemName.ok() || !proposed.ok()) return false;
  if (hasValue) {
    // changes stands last so that the warning can drop it by passing a count of 3; the question
    // passes 4.
    const WCHAR* args[] = {itemName.c_str(), proposed.c_str(), lines.c_str(), changes.c_str()};
    return Format(module, kind == 1 ? kCnstStrAskConflict : kCnstStrConflict, args,
                  kind == 1 ? 4 : 3, text);
  }
  // Same arrangement without the proposed value: 3 texts for the question, 2 for the warning.
  const WCHAR* args[] = {itemName.c_str(), lines.c_str(), changes.c_str()};
  return Format(module, kind == 1 ? kCnstStrAskConflictItem : kCnstStrConflictItem, args,
                kind == 1 ? 3 : 2, text);
}

bool CnstMsgBuildNoticeText(const ResModule* module, const CnstContext* ctx,
                            const CnstItemValue* itemValue, const ConstraintResult* result,
                            WCHAR** text) {
  if (text == nullptr) return false;
  *text = nullptr;
  if (ctx == nullptr || itemValue == nullptr || result == nullptr) return false;
  const DWORD features = ModelFeatures(ctx);
  CnstText notice;
  // Modes 10 and 11 each join two strings: what is refused, then a hint chosen by a feature bit of
  // the model. Other modes have no notice and return false.
  if (result->mode == 10) {
    CnstText proposed;
    if (itemValue->value != nullptr &&
        !ProposedText(FALSE, module, ctx, itemValue, nullptr, &proposed)) {
      return false;
    }
    // Without a value the string is still formatted, with an empty text in its place.
    const WCHAR* args[] = {proposed.c_str()};
    if (!AppendFormat(module, kCnstStrNoticeValue, args, 1, &notice)) return false;
    // Bit 0x20 decides the hint for mode 10, bit 0x40 the one for mode 11; a clear bit gives the
    // same admin string in both.
    if (!StringText(module, (features & 0x20) != 0 ? kCnstStrNoticeOptions : kCnstStrNoticeAdmin,
                    &notice)) {
      return false;
    }
  } else if (result->mode == 11) {
    if (!StringText(module, kCnstStrNoticeFunction, &notice) ||
        !StringText(module, (features & 0x40) != 0 ? kCnstStrNoticePaper : kCnstStrNoticeAdmin,
                    &notice)) {
      return false;
    }
  } else {
    return false;
  }
  return Finish(notice, text);
}

// Builds the layout question from the fired rules. It needs one with an action on item 267 or 320,
// and returns false when none has it.
bool CnstMsgBuildLayoutText(const ResModule* module, const CnstContext* ctx,
                            const CnstItemValue* itemValue, const ConstraintResult* result,
                            WCHAR** text) {
  if (text == nullptr) return false;
  *text = nullptr;
  if (ctx == nullptr || itemValue == nullptr || result == nullptr) return false;
  const BOOL withRange = result->bits != 0;
  CnstText changes, itemName, proposed, layout;
  if (!CnstMsgActionLines(withRange, module, ctx, result, &changes)) return false;
  if (!ItemName(ctx, itemValue->id, nullptr, &itemName)) return false;
  if (itemValue->value != nullptr &&
      !ProposedText(withRange, module, ctx, itemValue, nullptr, &proposed)) {
    return false;
  }
  bool found = false;
  for (WORD n = 0; n < result->firstCount && !found; ++n) {
    CnstRecord held;
    if (!ReadFired(ctx, result, n, &held)) return false;
    const auto* rule = held.as<DddRuleRecord>();
    for (WORD i = 0; i < rule->actions.count && !found; ++i) {
      const WORD item = rule->actions.items[i].item;
      if (item != 267 && item != 320) continue;
      ULONGLONG slot = 0;
      WORD type = 0;
      // Shows the value stored now for that item, not the one in the action; the action's value
      // appears among the changes.
      if (CnstReadStored(ctx, item, &slot, &type) != kItemOk) return false;
      if (!DisplayName(ctx, item, &slot, &layout, type)) return false;
      // Ends both loops, so the first matching action in rule order names the layout.
      found = true;
    }
  }
  if (!found || !changes.ok() || !itemName.ok() || !proposed.ok() || !layout.ok()) return false;
  const WCHAR* args[] = {itemName.c_str(), proposed.c_str(), layout.c_str(), changes.c_str()};
  return Format(module, kCnstStrAskLayout, args, 4, text);
}

bool CnstMsgBuildBlockText(const ResModule* module, const CnstContext* ctx,
                           const CnstItemValue* itemValue, const ConstraintResult* result,
                           WCHAR** text) {
  if (text == nullptr) return false;
  *text = nullptr;
  if (ctx == nullptr || itemValue == nullptr || result == nullptr) return false;
  CnstMsgIdList listed{};
  CnstText lines, itemName;
  // The checks run left to right and stop at the first failure; a line that cannot be made means
  // no text at all.
  if (!CnstMsgConditionLines(result->bits != 0, module, ctx, itemValue, result, &listed, &lines) ||
      !ItemName(ctx, itemValue->id, nullptr, &itemName) || !itemName.ok()) {
    return false;
  }
  const WCHAR* args[] = {itemName.c_str(), lines.c_str()};
  return Format(module, kCnstStrBlocked, args, 2, text);
}

bool CnstMsgBuildItemLine(const ResModule* module, const CnstContext* ctx,
                          const ConstraintResult* result, WCHAR** text) {
  if (text == nullptr) return false;
  *text = nullptr;
  if (ctx == nullptr || result == nullptr) return false;
  for (WORD n = 0; n < result->firstCount; ++n) {
    CnstRecord held;
    if (!ReadFired(ctx, result, n, &held)) return false;
    const auto* rule = held.as<DddRuleRecord>();
    // Only the low byte of the mode is compared, so 0x0109 matches as well as 9. The first
    // matching rule decides and later ones are not looked at.
    if ((rule->mode & 0xFF) != 9) continue;
    if (rule->actions.count == 0) return false;
    // Only the first action is reported, and with its item's stored value, so the text states the
    // setting as it stands when this runs.
    const WORD item = rule->actions.items[0].item;
    ULONGLONG slot = 0;
    WORD type = 0;
    if (CnstReadStored(ctx, item, &slot, &type) != kItemOk) return false;
    CnstText name;
    Owned value;
    if (!DisplayName(ctx, item, nullptr, &name, type) || !name.ok() ||
        !CnstMsgFormatValue(FALSE, module, ctx, value.out(), item, type, &slot)) {
      return false;
    }
    const WCHAR* args[] = {name.c_str(), value.get()};
    return Format(module, kCnstStrTellChange, args, 2, text);
  }
  return false;
}

bool CnstMsgBuildResultText(const ResModule* module, const CnstContext* ctx, const WORD* ids,
                            WORD count, WCHAR** text) {
  if (text == nullptr) return false;
  *text = nullptr;
  CnstText lines;
  if (!CnstMsgItemListLines(module, ctx, ids, count, &lines)) return false;
  const WCHAR* args[] = {lines.c_str()};
  return Format(module, kCnstStrAskResult, args, 1, text);
}

bool CnstMsgBuildTilingText(const ResModule* module, const CnstContext* ctx,
                            const CnstItemValue* itemValue, WORD flags, const WORD* ids,
                            WCHAR** text) {
  if (text == nullptr) return false;
  *text = nullptr;
  // Indexed by the kind, so the order of the entries must follow the kind numbers 0 to 3.
  static constexpr UINT kStrings[] = {kCnstStrTilingKind0, kCnstStrTilingKind1, kCnstStrTilingKind2,
                                      kCnstStrTilingKind3};
  const WORD kind = flags & 0xF;
  // The low four bits can reach 15; refusing values above 3 keeps the index inside kStrings. Flags
  // 0x12, for example, mean kind 2 with an OK button only.
  if (kind > 3 || ctx == nullptr) return false;
  CnstText lines;
  // Count 0 makes `ids` a zero-terminated list.
  if (!CnstMsgItemListLines(module, ctx, ids, 0, &lines)) return false;
  // Kinds 2 and 3 use the lines alone, so itemValue may be null for them; kinds 0 and 1 also name
  // the item and its proposed value.
  if (kind >= 2) {
    const WCHAR* args[] = {lines.c_str()};
    return Format(module, kStrings[kind], args, 1, text);
  }
  if (itemValue == nullptr) return false;
  CnstText itemName, proposed;
  if (!ItemName(ctx, itemValue->id, nullptr, &itemName)) return false;
  if (itemValue->value != nullptr &&
      !ProposedText(FALSE, module, ctx, itemValue, nullptr, &proposed)) {
    return false;
  }
  if (!itemName.ok() || !proposed.ok()) return false;
  const WCHAR* args[] = {itemName.c_str(), proposed.c_str(), lines.c_str()};
  return Format(module, kStrings[kind], args, 3, text);
}

WCHAR* CnstMsgBuildItemListText(const CnstContext* ctx, int stringId, const WORD* ids, WORD count) {
  const ResModule* module = LibGetResourceModule();
  CnstText lines;
  if (!CnstMsgItemListLines(module, ctx, ids, count, &lines)) return nullptr;
  if (stringId == kCnstBareLines) {
    // Never fewer than 1024 characters: a text of 10 gets 1024, one of 2000 gets 2001 with its
    // terminator. Only the text and its terminator are copied in.
    const std::size_t chars = lines.length() + 1 > 1024 ? lines.length() + 1 : 1024;
    auto* block = static_cast<WCHAR*>(PSMEM_ALLOC(chars * sizeof(WCHAR)));
    if (block != nullptr) std::memcpy(block, lines.c_str(), (lines.length() + 1) * sizeof(WCHAR));
    return block;
  }
  // Apart from kCnstBareLines, only positive numbers are taken as string ids.
  if (stringId <= 0) return nullptr;
  WCHAR* text = nullptr;
  const WCHAR* args[] = {lines.c_str()};
  Format(module, static_cast<UINT>(stringId), args, 1, &text);
  return text;
}

namespace {

// Builds a text with `build` (module, &text) and shows it: the button
// pressed, or -1 when there is no text.
template <typename Build>
int ShowBuilt(HWND hwnd, UINT type, Build build) {
  const ResModule* module = LibGetResourceModule();
  Owned text;
  // -1 cannot be confused with a button, as message box results are not negative. The text is held
  // by `text` until the box has closed.
  if (!build(module, text.out())) return -1;
  return ShowBox(hwnd, module, text.get(), type);
}

// A warning: 0 shown, 1 no text.
template <typename Build>
WORD Warn(HWND hwnd, Build build) {
  // The pressed button does not matter here; only the missing text is told apart.
  return ShowBuilt(hwnd, MB_ICONWARNING | MB_OK, build) < 0 ? 1 : 0;
}

// A question: 0 for OK, 1 for Cancel or no text.
template <typename Build>
WORD Ask(HWND hwnd, UINT buttons, Build build) {
  // Only IDOK counts as agreement, so a text that could not be built answers like Cancel and the
  // caller does not proceed.
  return ShowBuilt(hwnd, MB_ICONINFORMATION | buttons, build) == IDOK ? 0 : 1;
}

}  // namespace

WORD CnstMsgShowRange(HWND hwnd, const CnstContext* ctx, WORD itemId, const WCHAR* name,
                      LONG divisor, int form, WORD type, LONGLONG smallest, LONGLONG largest) {
  // The lambda captures by reference, which holds because ShowBuilt runs it before this function
  // returns.
  return Warn(hwnd, [&](const ResModule* module, WCHAR** text) {
    return CnstMsgBuildRangeText(module, ctx, itemId, name, divisor, form, type, smallest, largest,
                                 text);
  });
}

WORD CnstMsgShowConflict(HWND hwnd, const CnstContext* ctx, const CnstItemValue* itemValue,
                         const WCHAR* extra1, const ConstraintResult* result) {
  return Warn(hwnd, [&](const ResModule* module, WCHAR** text) {
    // Kind 0 selects the warning, which has no list of changes, so extra2 is passed as null.
    return CnstMsgBuildConflictText(0, module, ctx, itemValue, extra1, nullptr, nullptr, nullptr,
                                    result, text);
  });
}

WORD CnstMsgAskConflict(HWND hwnd, const CnstContext* ctx, const CnstItemValue* itemValue,
                        const WCHAR* extra1, const WCHAR* extra2, const ConstraintResult* result) {
  return Ask(hwnd, MB_OKCANCEL, [&](const ResModule* module, WCHAR** text) {
    // Kind 1 adds the changes, with extra2 appended after them.
    return CnstMsgBuildConflictText(1, module, ctx, itemValue, extra1, extra2, nullptr, nullptr,
                                    result, text);
  });
}

WORD CnstMsgShowNotice(HWND hwnd, const CnstContext* ctx, const CnstItemValue* itemValue,
                       const ConstraintResult* result) {
  return Warn(hwnd, [&](const ResModule* module, WCHAR** text) {
    return CnstMsgBuildNoticeText(module, ctx, itemValue, result, text);
  });
}

WORD CnstMsgAskLayout(HWND hwnd, const CnstContext* ctx, const CnstItemValue* itemValue,
                      const ConstraintResult* result) {
  return Ask(hwnd, MB_OKCANCEL, [&](const ResModule* module, WCHAR** text) {
    return CnstMsgBuildLayoutText(module, ctx, itemValue, result, text);
  });
}

WORD CnstMsgShowBlocked(HWND hwnd, const CnstContext* ctx, const CnstItemValue* itemValue,
                        const ConstraintResult* result) {
  return Warn(hwnd, [&](const ResModule* module, WCHAR** text) {
    return CnstMsgBuildBlockText(module, ctx, itemValue, result, text);
  });
}

WORD CnstMsgTellChange(HWND hwnd, const CnstContext* ctx, const ConstraintResult* result) {
  // Calls ShowBuilt directly because Warn would use the warning icon; the return codes are the
  // same as Warn's.
  return ShowBuilt(hwnd, MB_ICONINFORMATION | MB_OK,
                   [&](const ResModule* module, WCHAR** text) {
                     return CnstMsgBuildItemLine(module, ctx, result, text);
                   }) < 0
             ? 1
             : 0;
}

WORD CnstMsgAskResult(HWND hwnd, const CnstContext* ctx, const WORD* ids, WORD count) {
  const int button =
      ShowBuilt(hwnd, MB_ICONINFORMATION | MB_OKCANCEL, [&](const ResModule* module, WCHAR** text) {
        return CnstMsgBuildResultText(module, ctx, ids, count, text);
      });
  // Unlike Ask, keeps a refusal (8) apart from a text that could not be built (1), so the caller
  // can tell the two cases.
  return button < 0 ? 1 : button == IDOK ? 0 : 8;
}

WORD CnstMsgAskTiling(HWND hwnd, const CnstContext* ctx, const CnstItemValue* itemValue, WORD flags,
                      const WORD* ids) {
  // With OK as the only button the box can only end in IDOK, so an inform-only message answers 0
  // once it is shown.
  const UINT buttons = (flags & kCnstTilingInformOnly) != 0 ? MB_OK : MB_OKCANCEL;
  return Ask(hwnd, buttons, [&](const ResModule* module, WCHAR** text) {
    return CnstMsgBuildTilingText(module, ctx, itemValue, flags, ids, text);
  });
}
