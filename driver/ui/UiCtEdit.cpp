/*
 * Runs the edit, spin and value-note controls of a property page: stored item values become shown
 * text, and typed text becomes stored values again. Typed text passes through reading, parsing or
 * character checks, unit conversion and scaling, and is then offered to the item; the answer
 * decides whether it stays, gives way to the stored value or keeps the focus. Activating the page
 * gives each edit row a kept record, and leaving, applying or resetting the page drops it. The
 * record holds the texts of a live edit and two flags, one that silences a repeated limit message
 * and one by which the spin holds back its partner edit. Spins step from the number typed in that
 * edit, and both end in the same offer to the item.
 */
#include "driver/ui/UiCtEdit.h"

#include <cstring>

#include "driver/settings/base/LibCode.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/changes/UiCom.h"
#include "driver/settings/constraints/CnstMsg.h"
#include "driver/settings/items/DdmValue.h"
#include "driver/ui/UiCom.h"
#include "driver/ui/UiComNumber.h"
#include "driver/ui/UiComText.h"
#include "driver/ui/UiCtrlCore.h"
#include "driver/ui/UiCtrlTable.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiDocument.h"
#include "driver/ui/UiMessages.h"
#include "platform/text/wide_string.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/prop_sheet.h"
#include "platform/ui/window.h"

namespace {

// Indexed by a number of decimals. Ten to the ninth is the last power that fits a LONG, whose
// largest value is 2147483647.
constexpr LONG kPowersOfTen[] = {1,      10,      100,      1000,      10000,
                                 100000, 1000000, 10000000, 100000000, 1000000000};
// The last index of the table above; the two have to change together.
constexpr int kMostDecimals = 9;

// Parses `length` characters of `text` with UiComParseInt.
bool ParsePart(const char* text, std::size_t length, LONG* value) {
  // Room for 15 characters and a terminator. An empty part is refused as well, so ".5" does not
  // parse, its whole number being empty.
  char part[16];
  if (length == 0 || length >= sizeof(part)) return false;
  std::memcpy(part, text, length);
  part[length] = '\0';
  return UiComParseInt(part, value) != FALSE;
}

bool AllDigits(const char* text, std::size_t length) {
  // An empty text passes, which is why "12." is accepted as 12.
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// One unit rule: the items, the decimals shown in millimetres and inches,
// whether the millimetre view clears the fixed-decimal flag, and the caps of
// the shown (inch) value and of the stored result.
struct UnitRule {
  WORD first, last;
  WORD metricDecimals, inchDecimals;
  bool metricWhole;    // millimetres: fixed-decimal flag cleared
  bool inchFixed;      // inches: fixed-decimal flag set
  LONG shownCap;       // inches: a shown value above it shows as it; 0 none
  LONG storedCeiling;  // inches: a stored result equal to it becomes one less; 0 none
};
// The item ranges are inclusive and do not overlap, so their order does not matter. For example,
// items 351 to 354 show 1 decimal in millimetres and 2 in inches, and an inch entry that converts
// to 10000 is stored as 9999.
constexpr UnitRule kUnitRules[] = {
    {268, 269, 0, 1, true, true, 19, 0},     {324, 324, 0, 1, true, true, 19, 0},
    {351, 354, 1, 2, false, true, 0, 10000}, {373, 373, 0, 1, true, true, 0, 15001},
    {1825, 1828, 1, 2, false, false, 0, 0},
};

const UnitRule* FindUnitRule(WORD itemId) {
  for (const UnitRule& rule : kUnitRules) {
    if (itemId >= rule.first && itemId <= rule.last) return &rule;
  }
  return nullptr;
}

// The first edit row of the page's current table whose own item is `itemId`.
const UiCtrlRow* FindEditRow(HWND window, WORD itemId) {
  const UiCtrlRow* rows = nullptr;
  LONG count = 0;
  if (UiCtrTblGetTable(window, static_cast<int>(UiGetPageIndex(window)), &rows, &count) != 1 ||
      rows == nullptr) {
    return nullptr;
  }
  for (LONG i = 0; i < count; ++i) {
    const UiCtrlRow& row = rows[i];
    // A row's first item alone is compared; a row that lists the item further back is passed over.
    if (row.type == UICT_EDIT && row.items != nullptr && row.itemCount > 0 &&
        row.items[0].itemId == itemId) {
      return &row;
    }
  }
  return nullptr;
}

}  // namespace

// A null spec gives an all-zero format. Without a decimals record the count and the scale flag
// stay 0, so the value counts as whole and unscaled.
UiEditFormat UiCtEditSpecFormat(const UiEditSpec* spec) {
  UiEditFormat format{};
  if (spec == nullptr) return format;
  format.flags = spec->flags;
  if (spec->decimals != nullptr) {
    format.decimalCount = spec->decimals->decimalCount;
    format.scaleFlag = spec->decimals->scaleFlag;
  }
  return format;
}

// Reads a decimal text as an integer scaled by ten to the power of decimalCount: with 2 decimals
// "12.34" gives 12 * 100 + 34 = 1234. Returns 1 on success and 0 on a refusal, in which case
// *value is left as it was.
int UiCtEditParseDecimal(const char* text, LONG* value, int decimalCount, DWORD flags) {
  if (text == nullptr || value == nullptr || decimalCount < 0 || decimalCount > kMostDecimals) {
    return 0;
  }
  const char* point = std::strchr(text, '.');
  if (point != nullptr && std::strchr(point + 1, '.') != nullptr) return 0;
  const std::size_t integerLength =
      point != nullptr ? static_cast<std::size_t>(point - text) : std::strlen(text);
  LONG integer = 0;
  if (!ParsePart(text, integerLength, &integer)) return 0;
  const char* fractionText = point != nullptr ? point + 1 : "";
  std::size_t digits = std::strlen(fractionText);
  // The fraction is digits only: a sign belongs to the whole number.
  if (!AllDigits(fractionText, digits)) return 0;
  LONG fraction = 0;
  if (digits > 0 && !ParsePart(fractionText, digits, &fraction)) return 0;
  if (digits > static_cast<std::size_t>(decimalCount)) {
    // Surplus digits are an error unless the edit is lenient, and then they are cut without
    // rounding: with 2 decimals "1.259" becomes 259 / 10 = 25, so the result is 125.
    if ((flags & kUiEditLenient) == 0) return 0;
    fraction /= kPowersOfTen[digits - static_cast<std::size_t>(decimalCount)];
    digits = static_cast<std::size_t>(decimalCount);
  }
  // Snapping draws the first decimal down to 0 or 5. With one decimal, 12.3 loses its 3 and gives
  // 120, while 12.7 has 2 taken off and gives 125.
  if ((flags & kUiEditSnap) != 0 && decimalCount > 0) {
    const LONG step = kPowersOfTen[decimalCount - 1];
    const LONG first = fraction / step;
    if (first >= 1 && first <= 4) {
      fraction -= first * step;
    } else if (first >= 6 && first <= 9) {
      fraction += (5 - first) * step;
    }
  }
  // Decimals not typed count as zeros: "12.5" with 2 decimals turns 5 into 50 and gives 1250.
  fraction *= kPowersOfTen[static_cast<std::size_t>(decimalCount) - digits];
  // The sign of the typed number applies to its fraction as well.
  const bool negative = text[0] == '-';
  // Worked out in 64 bits. The largest LONG times ten to the ninth is about 2.1e18 and still fits,
  // so the range test below sees the true result.
  const long long whole = static_cast<long long>(integer) * kPowersOfTen[decimalCount];
  // The whole part of "-0.5" reads as 0 and has lost its sign, so the first character of the text
  // decides. With one decimal this gives 0 - 5 = -5.
  const long long result = negative ? whole - fraction : whole + fraction;
  if (result < INT32_MIN || result > INT32_MAX) return 0;
  *value = static_cast<LONG>(result);
  return 1;
}

// Converts a length between its stored metric form and the shown unit, and sets the format's
// decimals for that unit. Returns 1 when the item has a unit rule; otherwise it returns 0, hands
// the value through and leaves the format alone. A null `out` asks for the format alone.
int UiCtEditConvertUnitsFor(BOOL inch, int direction, WORD itemId, LONG value, LONG* out,
                            UiEditFormat* format) {
  const UnitRule* rule = FindUnitRule(itemId);
  if (rule == nullptr) {
    if (out != nullptr) *out = value;
    return 0;
  }
  if (format != nullptr) {
    if (inch) {
      format->decimalCount = rule->inchDecimals;
      // A rule without inchFixed, as for items 1825 to 1828, leaves the flag as the edit record
      // set it.
      if (rule->inchFixed) format->flags |= kUiEditFixedDecimals;
    } else {
      format->decimalCount = rule->metricDecimals;
      if (rule->metricWhole) format->flags &= static_cast<WORD>(~kUiEditFixedDecimals);
    }
  }
  if (out == nullptr) return 1;
  // Millimetres are the stored unit, so both directions hand the value over unchanged.
  if (!inch) {
    *out = value;
    return 1;
  }
  // Only the low 16 bits carry the length; the high ones stay.
  const LONG low = static_cast<std::int16_t>(value & 0xFFFF);
  LONG converted = 0;
  if (direction == kUiEditToStored) {
    converted = UiComInchToMetric(low);
    // The test is for equality: for item 373 a result of 15001 becomes 15000, while a larger one
    // passes as it is and is left to the limits.
    if (rule->storedCeiling != 0 && converted == rule->storedCeiling) --converted;
  } else {
    converted = UiComMetricToInch(low);
    // Items 268, 269 and 324 show at most 19 here, which reads as 1.9 with their one inch decimal.
    if (rule->shownCap != 0 && converted > rule->shownCap) converted = rule->shownCap;
  }
  // The result is cut to 16 bits before it is joined, so the sign bits of a negative length cannot
  // spill into the high half.
  const auto high = static_cast<DWORD>(value) & 0xFFFF0000u;
  *out = static_cast<LONG>(high | (static_cast<DWORD>(converted) & 0xFFFFu));
  return 1;
}

// Takes the unit from the page's document. A page without a document counts as metric.
int UiCtEditConvertUnits(HWND page, int direction, WORD itemId, WORD /*valueType*/, LONG value,
                         LONG* out, UiEditFormat* format) {
  const UiDocument* document = UiGetPageData(page);
  const BOOL inch = document != nullptr && document->unitsFlag == 1 ? TRUE : FALSE;
  return UiCtEditConvertUnitsFor(inch, direction, itemId, value, out, format);
}

// Rewrites the bounds of a range message in the unit its edit shows, and sets the divisor and the
// number form to go with them. When there is no page data or no edit row for the item, the answer
// says so and `display` stays untouched. A null `display` on a page with data merely learns that
// the page is there.
int UiCtEditRangeDisplay(HWND window, WORD itemId, BOOL narrow, CnstRangeDisplay* display) {
  const UiDocument* document = UiGetPageData(window);
  if (document == nullptr) return kCnstRangeNoPage;
  if (display == nullptr) return kCnstRangeShown;
  const UiCtrlRow* row = FindEditRow(window, itemId);
  const auto* specs = static_cast<const UiEditSpec* const*>(UiCtrTblGetExtra(row));
  if (specs == nullptr || *specs == nullptr) return kCnstRangeNoControl;
  const UiEditSpec* spec = *specs;
  const bool inch = document->unitsFlag == 1;
  const bool length = (spec->flags & kUiEditUnits) != 0;
  UiEditFormat format = UiCtEditSpecFormat(spec);
  if (length)
    UiCtEditConvertUnitsFor(inch ? TRUE : FALSE, kUiEditToShown, itemId, 0, nullptr, &format);
  // Ten to the number of decimals: 2 decimals give 100, none gives 1.
  display->divisor = format.decimalCount <= kMostDecimals ? kPowersOfTen[format.decimalCount] : 1;
  const WORD type = narrow ? 2 : 4;
  // Scales one bound as the edit scales its value. A narrow result is read as a signed 16-bit
  // number, 0xFFFF being -1; a wide one is taken as the unsigned 32-bit number it came as.
  const auto scaled = [&](LONGLONG bound) {
    if (format.scaleFlag == 0) return bound;
    const auto slot = static_cast<ULONGLONG>(bound);
    DWORD out = 0;
    UiComScaleItemValue(kUiEditToShown, itemId, type, &slot, &out);
    return narrow ? LONGLONG{static_cast<std::int16_t>(out)} : LONGLONG{out};
  };
  display->smallest = scaled(display->smallest);
  display->largest = scaled(display->largest);
  const bool inchLength = length && inch;
  // Follows the scaling, because the inch conversion works on scaled values, in the same order as
  // UiCtEditShow.
  if (inchLength) {
    display->smallest = UiComMetricToInch(static_cast<LONG>(display->smallest));
    // A narrow length gets a fixed 19 as its upper bound; the unit rules cap the shown value of
    // items 268, 269 and 324 at the same number.
    display->largest = narrow ? 19 : UiComMetricToInch(static_cast<LONG>(display->largest));
  }
  bool whole = false;
  // Items 351 to 354 use the whole form for inches and the decimal form otherwise, and item 373
  // does the reverse. Other items are whole unless they show inches or are item 263 or 480.
  if (itemId >= 351 && itemId <= 354) {
    whole = inchLength;
  } else if (itemId == 373) {
    whole = !inchLength;
  } else {
    whole = !inchLength && itemId != 263 && itemId != 480;
  }
  display->form = whole ? kCnstFormWhole : kCnstFormDecimal;
  return kCnstRangeShown;
}

// Registers the function and no page with it: window and item arrive with each request, so a
// change of units shows in the next message.
void UiCtEditInstallRangeDisplay() { CnstSetRangeDisplayProvider(UiCtEditRangeDisplay); }

// ------------------------------------------------------------ the control

namespace {

// The row data of an edit points to a pointer to the spec, one step more than for a button row,
// whose data is the spec itself.
const UiEditSpec* SpecOf(const void* extra) {
  const auto* specs = static_cast<const UiEditSpec* const*>(extra);
  return specs != nullptr ? *specs : nullptr;
}

HWND ControlOf(const UiCtrlContext* context, const UiCtrlRow* row) {
  return GetDlgItem(UiCtxGetWindow(context), static_cast<int>(row->controlId));
}

// These three tests read the spec without a null check, so their callers have to make one first.
bool IsNumeric(const UiEditSpec* spec) { return (spec->flags & kUiEditNumeric) != 0; }
bool IsLive(const UiEditSpec* spec) { return (spec->flags & kUiEditLiveText) != 0; }
bool IsScrambled(const UiEditSpec* spec) { return (spec->flags & kUiEditScrambled) != 0; }

// The format of the edit on its page: the edit record's, with the unit rule's
// decimals for a length.
UiEditFormat PageFormat(const UiCtrlContext* context, const UiEditSpec* spec, WORD itemId) {
  UiEditFormat format = UiCtEditSpecFormat(spec);
  if ((spec->flags & kUiEditUnits) != 0) {
    // The null output asks for the format alone; the value 0 passed along is not used.
    UiCtEditConvertUnits(UiCtxGetWindow(context), kUiEditToShown, itemId, 0, 0, nullptr, &format);
  }
  return format;
}

// A text buffer of `length` + 1 characters, zeroed; null when short.
WCHAR* NewText(LONG length) {
  if (length < 0) return nullptr;
  const auto bytes = (static_cast<std::size_t>(length) + 1) * sizeof(WCHAR);
  auto* text = static_cast<WCHAR*>(PSMEM_ALLOC(bytes));
  // Zeroing makes the buffer a valid empty text from the start, and whatever shorter text is put
  // into it later is terminated.
  if (text != nullptr) std::memset(text, 0, bytes);
  return text;
}

// Copies at most `capacity` - 1 characters and the terminator.
void CopyText(WCHAR* to, LONG capacity, const WCHAR* from) {
  if (to == nullptr || capacity <= 0) return;
  LONG n = 0;
  // With a capacity of 4, "ABCDE" is copied as "ABC" and its terminator. A null source writes an
  // empty text.
  while (from != nullptr && from[n] != 0 && n < capacity - 1) {
    to[n] = from[n];
    ++n;
  }
  to[n] = 0;
}

// Expects a zero-terminated text allocated with PSMEM_ALLOC; a null is ignored.
void WipeAndFree(WCHAR* text) {
  if (text == nullptr) return;
  std::size_t n = 0;
  while (text[n] != 0) ++n;
  // volatile, so that the wipe of a kept (possibly secret) text stays.
  volatile WCHAR* p = text;
  for (std::size_t i = 0; i < n; ++i) p[i] = 0;
  PSMEM_FREE(text);
}

// The control's text, read in a buffer bounded by maxLength + 1 and by the
// control's own length: a new tracked text, or null when it is longer than
// the limit or cannot be read (`tooLong` tells which).
WCHAR* ReadControlText(HWND control, LONG maxLength, bool* tooLong) {
  *tooLong = false;
  if (control == nullptr || maxLength < 0) return nullptr;
  const int length = GetWindowTextLengthW(control);
  if (length < 0) return nullptr;
  // An overlong text is reported and not cut: with a limit of 3, "1000" sets `tooLong` and gives
  // null. A cut number would otherwise pass as 100.
  if (length > maxLength) {
    *tooLong = true;
    return nullptr;
  }
  WCHAR* text = NewText(length);
  if (text == nullptr) return nullptr;
  GetWindowTextW(control, text, length + 1);
  return text;
}

// Whether the focus now lies on a cancel button: the sheet's own Cancel
// (IDCANCEL of a window that holds the page, or of the page itself) or a
// cancel row of the page's table.
bool FocusWentToCancel(const UiCtrlContext* context) {
  // Relies on GetFocus naming the window that receives the focus while the edit's EN_KILLFOCUS is
  // being handled.
  HWND to = GetFocus();
  HWND page = UiCtxGetWindow(context);
  if (to == nullptr || page == nullptr ||
      !platform::equal_no_case(platform::window_class(to), WC_BUTTONW))
    return false;
  HWND owner = GetParent(to);
  const int id = GetDlgCtrlID(to);
  // The Cancel button of a property sheet lies outside the page, in a window that contains it,
  // hence the IsChild test beside the plain comparison.
  if (id == IDCANCEL && (owner == page || IsChild(owner, page))) return true;
  // From here on the button has to lie on the page itself, since the page's table is what tells
  // its action.
  if (owner != page) return false;
  const UiCtrlRow* row =
      UiCtrTblFindRow(page, static_cast<int>(context->slot), static_cast<DWORD>(id));
  if (UiCtrlRowGetType(row) != UICT_BUTTON) return false;
  const auto* spec = static_cast<const UiButtonSpec*>(UiCtrTblGetExtra(row));
  return spec != nullptr && spec->action == kUiButtonCancel;
}

constexpr UiComByteRange kDigits[] = {{'0', '9'}, {0, 0}};
// The line of a limit message that names the characters refused.
constexpr UINT kStringRefusedCharacters = 5461;

// A new tracked copy of a text; null when short.
WCHAR* CopyOf(const WCHAR* text) {
  // A null text counts as empty and still yields a buffer, so a null result means that memory ran
  // short.
  LONG n = 0;
  while (text != nullptr && text[n] != 0) ++n;
  WCHAR* copy = NewText(n);
  if (copy != nullptr) CopyText(copy, n + 1, text);
  return copy;
}

// The characters of the kept stored text with its terminator: the typed
// limit, or for a scrambled edit the coded size of that many ANSI bytes
// (two for each character at most).
LONG StoredCapacity(const UiEditSpec* spec) {
  if (!IsScrambled(spec)) return spec->maxLength + 1;
  const LONG size = LibBase64Size(spec->maxLength * 2);
  // At least 1, because UiCtEditInit allocates this size minus one and NewText refuses a negative
  // length.
  return size > 0 ? size : 1;
}

// The stored form of a typed text, a new tracked text: for a scrambled edit
// the coded text (an empty text stays empty). Null on failure.
WCHAR* StoredForm(const UiEditSpec* spec, const WCHAR* typed) {
  if (!IsScrambled(spec) || typed == nullptr || typed[0] == 0) return CopyOf(typed);
  WCHAR* coded = nullptr;
  // A first argument of 1 codes the text; ShownForm passes 0 to decode it.
  return LibCodeStoredString(1, typed, &coded) == 1 ? coded : nullptr;
}

// The text shown for a stored text, a new tracked text: a scrambled edit
// shows the decoded text, or nothing when the stored text does not decode.
WCHAR* ShownForm(const UiEditSpec* spec, const WCHAR* stored) {
  if (!IsScrambled(spec) || stored == nullptr || stored[0] == 0) return CopyOf(stored);
  WCHAR* plain = nullptr;
  // An undecodable text becomes an empty one, so null stays reserved for a failed copy and
  // UiCtEditShow can treat it as an error.
  return LibCodeStoredString(0, stored, &plain) == 1 ? plain : CopyOf(u"");
}

}  // namespace

// Finds the record by page window and control id. The result is null before activation and after
// the record was dropped, so callers have to expect that.
UiEditKept* UiCtEditGetKept(const UiCtrlContext* context, const UiCtrlRow* row) {
  if (context == nullptr || row == nullptr) return nullptr;
  return static_cast<UiEditKept*>(UiKeepDataFind(0, UiCtxGetWindow(context), row->controlId, 0));
}

// Accepts a record that was filled in part: the texts are null for an edit that is not live, and
// UiCtEditInit calls this on its failure paths.
void UiCtEditFreeKept(UiEditKept* kept) {
  if (kept == nullptr) return;
  WipeAndFree(kept->stored);
  WipeAndFree(kept->shown);
  PSMEM_FREE(kept);
}

int UiCtEditDropKept(UiCtrlContext* context, const UiCtrlRow* row) {
  UiEditKept* kept = UiCtEditGetKept(context, row);
  if (kept == nullptr) return 0;
  // Taken out of the registry before it is freed, so that a later lookup cannot return released
  // memory. A second drop finds nothing and answers 0.
  UiKeepDataRemove(0, UiCtxGetWindow(context), row->controlId, 0);
  UiCtEditFreeKept(kept);
  return 1;
}

namespace {

// The characters of the control's text that the edit refuses, each once and
// in the order typed, a blank between them: those the ANSI code page cannot
// hold and those the edit's character classes do not take. Empty for a
// scrambled edit (its text is a secret) or a text too long to look at.
std::u16string RefusedCharacters(HWND control, const UiEditSpec* spec) {
  constexpr int kMostLooked = 1024;
  std::u16string refused;
  const int length = control != nullptr ? GetWindowTextLengthW(control) : 0;
  if (spec == nullptr || IsScrambled(spec) || length <= 0 || length > kMostLooked) return refused;
  std::u16string typed(static_cast<std::size_t>(length) + 1, u'\0');
  // Cut to the number of characters actually copied, which also removes the place reserved for the
  // terminator.
  typed.resize(static_cast<std::size_t>(GetWindowTextW(control, typed.data(), length + 1)));
  const UiCharClass* classes = spec->charClasses;
  const DWORD flags = UiCtEditSpecFormat(spec).flags;
  std::u16string seen;
  for (std::size_t i = 0; i < typed.size();) {
    // One character: a surrogate pair is one.
    const std::size_t n = typed[i] >= 0xD800 && typed[i] <= 0xDBFF && i + 1 < typed.size() ? 2 : 1;
    const std::u16string one = typed.substr(i, n);
    i += n;
    // Each character is reported once: if '?' is refused, "a?b?" yields a single "?".
    if (seen.find(one) != std::u16string::npos) continue;
    seen += one;
    char* ansi = nullptr;
    int ansiLength = 0;
    bool taken = UiComToAnsi(one.c_str(), &ansi, &ansiLength) != FALSE;
    PSMEM_FREE(ansi);
    // The character is tested by itself, outside its text, so the message can name exactly those
    // that fail.
    if (taken && classes != nullptr)
      taken = UiComCheckText(one.c_str(), classes->singleRanges, classes->forbiddenSingles,
                             classes->pairRanges, classes->forbiddenPairs, flags, 0) != FALSE;
    if (taken) continue;
    if (!refused.empty()) refused += u' ';
    refused += one;
  }
  return refused;
}

}  // namespace

// Tells the user what the edit accepts and answers 1, or 0 when nothing was shown. It needs the
// kept record, whose flag stops a nested request, and character classes that name a message. The
// typed text must still be in the control, since the refused characters are read from there.
int UiCtEditShowLimitMessage(HWND page, UiCtrlContext* context, const UiCtrlRow* row,
                             DWORD controlId, const UiEditSpec* spec) {
  UiEditKept* kept = UiCtEditGetKept(context, row);
  if (page == nullptr || spec == nullptr || kept == nullptr || kept->messageShown != 0 ||
      spec->charClasses == nullptr) {
    return 0;
  }
  const LONG id = spec->charClasses->limitMessageId;
  if (id == kUiIdListEnd) return 0;
  LONG low = 0, high = 0;
  const bool limited = UiCtxGetRowLimits(context, row, &low, &high) == 1;
  // Control 1343, and a row without limits, name the edit's own maximum length as the upper limit.
  if (controlId == 1343 || !limited) high = spec->maxLength;
  const WCHAR* name = UiDocGetRowListName(page, row);
  if (name == nullptr) name = u"";
  WCHAR* text = nullptr;
  const auto id16 = static_cast<UINT>(id);
  // The message id decides which arguments its format takes. Message 425 receives the upper limit
  // twice and then half of it, so an upper limit of 16 gives 16, 16 and 8. A new message with
  // placeholders needs its own case, because the default passes no arguments.
  switch (id) {
    case 425:
      UiComLoadFormat(&text, 0, id16, {name, low, high, high, high / 2});
      break;
    case 445:
    case 447:
    case 743:
    case 4723:
    case 4726:
    case 4731:
    case 4732:
    case 5135:
    case 5334:
      UiComLoadFormat(&text, 0, id16, {name, low, high});
      break;
    case 735:
      UiComLoadFormat(&text, 0, id16, {name, high});
      break;
    case 736:
      UiComLoadFormat(&text, 0, id16, {name, LONG{1}, high});
      break;
    default:
      UiComLoadFormat(&text, 0, id16, {});
      break;
  }
  // The message names the characters refused, when some are.
  const std::u16string refused =
      RefusedCharacters(GetDlgItem(page, static_cast<int>(controlId)), spec);
  WCHAR* named = nullptr;
  if (text != nullptr && !refused.empty() &&
      UiComLoadFormat(&named, 0, kStringRefusedCharacters, {refused.c_str()})) {
    std::u16string whole = std::u16string(text) + u"\n" + named;
    PSMEM_FREE(named);
    WCHAR* joined = NewText(static_cast<LONG>(whole.size()));
    // If the joined text cannot be allocated, the plain limit message is still there and is shown
    // without the refused characters.
    if (joined != nullptr) {
      CopyText(joined, static_cast<LONG>(whole.size()) + 1, whole.c_str());
      PSMEM_FREE(text);
      text = joined;
    }
  }
  kept->messageShown = 1;  // a second request while the box is open shows nothing
  if (text != nullptr) {
    UiComMessageBox(page, 265, nullptr, MB_ICONWARNING | MB_OK, kUiGivenText, text);
    PSMEM_FREE(text);
  } else {
    // The text could not be built, so the box gets the string id in its place and the user is
    // still told something.
    UiComMessageBox(page, 265, nullptr, MB_ICONWARNING | MB_OK, static_cast<int>(id), nullptr);
  }
  kept->messageShown = 0;
  return 1;
}

// Writes the item's current value into the control. A number is scaled, then converted to the
// page's unit, then formatted; a text is decoded first if it is stored coded. Answers 0, with the
// control unchanged, when the row has no entry or the text cannot be made.
int UiCtEditShow(UiCtrlContext* context, const UiCtrlRow* row, const UiEditSpec* spec) {
  const UiItemEntry* entry = UiCtxGetRowEntry(context, row);
  if (entry == nullptr || spec == nullptr) return 0;
  HWND page = UiCtxGetWindow(context);
  if (IsNumeric(spec)) {
    UiEditFormat format = UiCtEditSpecFormat(spec);
    LONG value = static_cast<LONG>(entry->value);
    if (spec->decimals != nullptr) {
      if (format.scaleFlag != 0) {
        DWORD scaled = 0;
        UiComScaleItemValue(kUiEditToShown, entry->itemId, entry->valueType, &entry->value,
                            &scaled);
        // Units follow the scaling and work on its result; UiCtEditCommit undoes the two steps in
        // the opposite order.
        value = static_cast<LONG>(scaled);
      }
      if ((spec->flags & kUiEditUnits) != 0) {
        UiCtEditConvertUnits(page, kUiEditToShown, entry->itemId, entry->valueType, value, &value,
                             &format);
      }
    }
    const BOOL isSigned = (format.flags & kUiEditSigned) != 0 ? TRUE : FALSE;
    // Fixed decimals print the integer with a decimal point at decimalCount places; without the
    // flag it is printed as a plain number of the item's type.
    if ((format.flags & kUiEditFixedDecimals) != 0) {
      WCHAR text[32];
      if (!UiComFormatDecimal(text, 32, format.decimalCount, isSigned, format.flags, value)) {
        return 0;
      }
      SetDlgItemTextW(page, static_cast<int>(row->controlId), text);
    } else {
      WCHAR* text = nullptr;
      const ULONGLONG slot = static_cast<ULONGLONG>(static_cast<LONGLONG>(value));
      if (!UiComFormatValueText(&text, 0, isSigned != FALSE, entry->valueType, &slot)) return 0;
      SetDlgItemTextW(page, static_cast<int>(row->controlId), text);
      PSMEM_FREE(text);
    }
  } else {
    // For a text item the entry's value is the address of the stored text. It is only borrowed
    // here and is not freed.
    const auto* stored = reinterpret_cast<const WCHAR*>(static_cast<std::uintptr_t>(entry->value));
    WCHAR* text = ShownForm(spec, stored);
    if (text == nullptr) return 0;
    SetDlgItemTextW(page, static_cast<int>(row->controlId), text);
    // The shown form may be a decoded secret, so the copy is wiped and not merely freed.
    WipeAndFree(text);
  }
  if (UiCtxGetEditable(context) != 0) UiCtrlApplyRowState(page, row, nullptr);
  return 1;
}

// Prepares the edit when its page becomes active: length limit, first display and kept record.
// Answers 0 if the record could not be made; no half-built record stays behind.
int UiCtEditInit(HWND page, UiCtrlContext* context, const UiCtrlRow* row, const UiEditSpec* spec) {
  if (page == nullptr || row == nullptr || spec == nullptr) return 0;
  const UINT limit = row->type == UICT_COMBO_BOX ? CB_LIMITTEXT : EM_LIMITTEXT;
  SendDlgItemMessageW(page, static_cast<int>(row->controlId), limit,
                      static_cast<WPARAM>(spec->maxLength > 0 ? spec->maxLength : 0), 0);
  // On the first activation the record does not exist yet, so an EN_CHANGE raised by setting the
  // text finds none in UiCtEditLiveChange and offers nothing to the item.
  UiCtEditShow(context, row, spec);
  // A record left from an earlier activation is used further, with its texts and flags as they
  // are.
  if (UiCtEditGetKept(context, row) != nullptr) return 1;
  auto* kept = static_cast<UiEditKept*>(PSMEM_ALLOC(sizeof(UiEditKept)));
  if (kept == nullptr) return 0;
  *kept = UiEditKept{};
  // An edit that is not live needs the record too, for its messageShown and spinStepping flags;
  // just the two texts are left out.
  if (IsLive(spec)) {
    // NewText adds the place for the terminator, which StoredCapacity already includes.
    kept->stored = NewText(StoredCapacity(spec) - 1);
    kept->shown = NewText(spec->maxLength);
    if (kept->stored == nullptr || kept->shown == nullptr) {
      UiCtEditFreeKept(kept);
      return 0;
    }
    HWND control = GetDlgItem(page, static_cast<int>(row->controlId));
    if (control != nullptr) GetWindowTextW(control, kept->shown, spec->maxLength + 1);
    // The stored form is derived from the text the control really shows, so that both kept texts
    // describe the same content.
    WCHAR* stored = StoredForm(spec, kept->shown);
    if (stored == nullptr) {
      UiCtEditFreeKept(kept);
      return 0;
    }
    CopyText(kept->stored, StoredCapacity(spec), stored);
    WipeAndFree(stored);
  }
  // An answer other than 0 means the registry did not take the record, so it still belongs to this
  // function and has to be freed here.
  if (UiKeepDataAdd(0, page, row->controlId, 0, kept) != 0) {
    UiCtEditFreeKept(kept);
    return 0;
  }
  return 1;
}

// Reads and checks what is typed without changing the item. Answers 0 for a value read, -2 for
// input that is refused and -1 when nothing could be read, as with a missing argument or control.
// On 0, a text edit hands a new text to the caller, who has to free it; in all other cases *text
// is null.
int UiCtEditReadInput(UiCtrlContext* context, const UiCtrlRow* row, LONG* value, WCHAR** text,
                      const UiEditSpec* spec, const UiEditFormat* format, BOOL check) {
  if (text != nullptr) *text = nullptr;
  if (context == nullptr || row == nullptr || spec == nullptr || format == nullptr) return -1;
  LONG low = 0, high = 0;
  const bool limited = UiCtxGetRowLimits(context, row, &low, &high) == 1;
  // A refused number within limits is reported as one above the upper limit: for 25 to 400, "abc"
  // gives 401. The ordinary range check of the item can then refuse it with its own message.
  const auto refuse = [&]() {
    if (value != nullptr && limited) *value = high + 1;
    return -2;
  };
  bool tooLong = false;
  WCHAR* typed = ReadControlText(ControlOf(context, row), spec->maxLength, &tooLong);
  if (typed == nullptr) return tooLong ? refuse() : -1;
  char* ansi = nullptr;
  int ansiLength = 0;
  if (!UiComToAnsi(typed, &ansi, &ansiLength)) {
    PSMEM_FREE(typed);
    return refuse();
  }
  int answer = 0;
  if (IsNumeric(spec)) {
    LONG parsed = 0;
    const bool fixed = (format->flags & kUiEditFixedDecimals) != 0;
    // Without `check` the character test is skipped, but the text still has to parse.
    bool ok = !check || UiComCheckText(typed, kDigits, nullptr, nullptr, nullptr, format->flags,
                                       format->decimalCount) != FALSE;
    if (ok) {
      ok = fixed ? UiCtEditParseDecimal(ansi, &parsed, format->decimalCount, format->flags) == 1
                 : UiComParseInt(ansi, &parsed) != FALSE;
    }
    if (ok && value != nullptr) *value = parsed;
    answer = ok ? 0 : refuse();
    PSMEM_FREE(typed);
  } else {
    bool ok = true;
    if (check) {
      const UiCharClass* classes = spec->charClasses;
      // With `check` on, an empty text is accepted from a lenient edit and refused from others,
      // whatever the limits say.
      if (ansiLength == 0) {
        ok = (spec->flags & kUiEditLenient) != 0;
      } else {
        ok =
            classes == nullptr ||
            UiComCheckText(typed, classes->singleRanges, classes->forbiddenSingles,
                           classes->pairRanges, classes->forbiddenPairs, format->flags, 0) != FALSE;
        // The limits of a text count ANSI bytes and not characters, so a character that takes two
        // bytes uses up two.
        if (ok && limited) ok = ansiLength >= low && ansiLength <= high;
      }
    }
    // Ownership passes to the caller here; a caller that passes no `text` still gets its check,
    // and the buffer is freed below.
    if (ok && text != nullptr) {
      *text = typed;
    } else {
      PSMEM_FREE(typed);
    }
    answer = ok ? 0 : -2;
  }
  PSMEM_FREE(ansi);
  return answer;
}

// Takes the typed content into the item: read, turn into the stored form, offer. kUiChangeMoved
// means the item took it, and kUiChangeShowAgain means it was refused and the focus stays on the
// edit. Unless the value moved or could not be read at all, the control is filled from the item
// again.
int UiCtEditCommit(UiCtrlContext* context, UINT /*message*/, const UiCtrlRow* row,
                   const UiEditSpec* spec, BOOL check) {
  if (context == nullptr || row == nullptr || spec == nullptr) return kUiChangeFailed;
  HWND control = ControlOf(context, row);
  // A disabled edit offers nothing the user could have typed, so the item counts as unchanged.
  if (control != nullptr && !IsWindowEnabled(control)) return kUiChangeSame;
  // A read-only edit shows a value the user cannot change (the login name):
  // there is nothing typed to take.
  if (control != nullptr && (GetWindowLongW(control, GWL_STYLE) & ES_READONLY) != 0)
    return kUiChangeSame;
  const UiItemEntry* entry = UiCtxGetRowEntry(context, row);
  if (entry == nullptr) return kUiChangeFailed;
  const UiEditFormat format = PageFormat(context, spec, entry->itemId);
  LONG value = 0;
  WCHAR* text = nullptr;
  const int read = UiCtEditReadInput(context, row, &value, &text, spec, &format, check);
  if (read == -1) return kUiChangeFailed;
  LONG low = 0, high = 0;
  const bool limited = UiCtxGetRowLimits(context, row, &low, &high) == 1;
  ULONGLONG slot = 0;
  if (IsNumeric(spec)) {
    // A refused number is offered as it came (above the range), so that
    // the change check refuses it; a number read is turned to the stored
    // unit first.
    if (read == 0) {
      // Undoes UiCtEditShow from the end: first back to millimetres, then back to the item's
      // scale. An edit with kUiEditUnits needs its item in kUnitRules, because the conversion
      // answers 0 for an unknown item and the commit then fails.
      if ((spec->flags & kUiEditUnits) != 0 &&
          UiCtEditConvertUnits(UiCtxGetWindow(context), kUiEditToStored, entry->itemId,
                               entry->valueType, value, &value, nullptr) != 1) {
        return kUiChangeFailed;
      }
      if (format.scaleFlag != 0) {
        const ULONGLONG shown = static_cast<ULONGLONG>(static_cast<LONGLONG>(value));
        DWORD stored = 0;
        if (UiComScaleItemValue(kUiEditToStored, entry->itemId, entry->valueType, &shown,
                                &stored) != 1) {
          return kUiChangeFailed;
        }
        value = static_cast<LONG>(stored);
      }
    }
    // Widened through a signed type, so a negative number keeps its sign in the 64-bit slot.
    slot = static_cast<ULONGLONG>(static_cast<LONGLONG>(value));
  }
  // A refused number that has limits does not stop here; it goes on to the offer as upper limit
  // plus one.
  if (read != 0 && (!IsNumeric(spec) || !limited)) {
    // A refused text, or a refused number without a range to offer it
    // against: the control shows the stored value again, a live text after
    // its limit message.
    if (IsLive(spec)) {
      // Has to come before the control is refilled, because the message reads the refused
      // characters from the text still standing there.
      UiCtEditShowLimitMessage(UiCtxGetWindow(context), context, row, row->controlId, spec);
    }
    UiCtEditShow(context, row, spec);
    SetFocus(control);
    // Marks the row for another check; UiCtEditValidate clears the mark once a later commit
    // succeeds while the page is being left.
    UiMsgInfSetRecheck(context, 1, nullptr, row);
    return kUiChangeShowAgain;
  }
  // A text is offered in its stored form (coded for a scrambled edit).
  WCHAR* stored = nullptr;
  if (!IsNumeric(spec)) {
    stored = StoredForm(spec, text);
    if (stored == nullptr) {
      WipeAndFree(text);
      return kUiChangeFailed;
    }
    // The slot carries the address of `stored`, so that buffer has to live until the offer has
    // returned.
    slot = static_cast<ULONGLONG>(reinterpret_cast<std::uintptr_t>(stored));
  }
  int answer = UiCtrlOfferValue(context, row, &slot);
  // A refused number that the check could not even weigh is still refused:
  // the page keeps the focus on the edit.
  if (read != 0 && answer == kUiChangeFailed) answer = kUiChangeShowAgain;
  // The kept texts move on only once the item has accepted the value. UIM_REFRESH compares against
  // them to tell whether this item changed.
  if (answer == kUiChangeMoved && IsLive(spec) && text != nullptr) {
    UiEditKept* kept = UiCtEditGetKept(context, row);
    if (kept != nullptr) {
      CopyText(kept->stored, StoredCapacity(spec), stored);
      CopyText(kept->shown, spec->maxLength + 1, text);
    }
  }
  if (text != nullptr) WipeAndFree(text);
  if (stored != nullptr) WipeAndFree(stored);
  if (answer == kUiChangeMoved) return answer;
  // Each outcome left at this point refills the control from the item, so no refused input stays
  // visible.
  if (!UiCtEditShow(context, row, spec) || answer == kUiChangeFailed) return kUiChangeFailed;
  if (answer == kUiChangeShowAgain) SetFocus(control);
  return answer;
}

// Answers 1 when the page has to stay and 0 when it may go. Only a refused input objects; a commit
// that failed for another reason lets the page go. The Cancel action and PSN_RESET skip the
// commit, so that the user can always get out.
int UiCtEditValidate(UiCtrlContext* context, UINT message, const UiCtrlRow* row,
                     const UiEditSpec* spec, BOOL check) {
  if (context == nullptr || UiCtxGetValue(context) == kUiButtonCancel) return 0;
  if (message == PSN_RESET || !check) return 0;
  const int answer = UiCtEditCommit(context, message, row, spec, check);
  if (message == PSN_KILLACTIVE && answer == kUiChangeMoved && UiCtxGetRecheck(context) != 0) {
    UiMsgInfSetRecheck(context, 0, nullptr, nullptr);  // the page is being left
  }
  return answer == kUiChangeShowAgain ? 1 : 0;
}

// Offers the text to the item after each change while the user types. Answers 1 when the change
// was dealt with and 0 when there is no live record or the text could not be handled.
int UiCtEditLiveChange(UiCtrlContext* context, const UiCtrlRow* row, const UiEditSpec* spec) {
  UiEditKept* kept = UiCtEditGetKept(context, row);
  if (kept == nullptr || spec == nullptr || kept->shown == nullptr) return 0;
  HWND control = ControlOf(context, row);
  LONG low = 0, high = 0;
  const bool limited = UiCtxGetRowLimits(context, row, &low, &high) == 1;
  bool tooLong = false;
  WCHAR* typed = ReadControlText(control, spec->maxLength, &tooLong);
  // A text that is too long also arrives as null, but is not an error: it goes on to be replaced
  // below.
  if (typed == nullptr && !tooLong) return 0;
  int ansiLength = 0;
  char* ansi = nullptr;
  if (typed != nullptr && UiComToAnsi(typed, &ansi, &ansiLength)) PSMEM_FREE(ansi);
  if (typed == nullptr || ansiLength > spec->maxLength || (limited && ansiLength > high)) {
    // The keystroke made the text too long: the previous text comes back.
    if (typed != nullptr) WipeAndFree(typed);
    // kept->shown is the last text in step with the item. With a maximum length of 8, a ninth
    // character therefore disappears again.
    SetWindowTextW(control, kept->shown);
    return 1;
  }
  WCHAR* stored = StoredForm(spec, typed);
  if (stored == nullptr) {
    WipeAndFree(typed);
    return 0;
  }
  ULONGLONG slot = static_cast<ULONGLONG>(reinterpret_cast<std::uintptr_t>(stored));
  const int answer = UiCtrlOfferValue(context, row, &slot);
  // If the item refuses the text, it stays in the control and the kept texts stay behind; the
  // commit on leaving the edit then deals with it.
  if (answer == kUiChangeMoved) {
    CopyText(kept->stored, StoredCapacity(spec), stored);
    CopyText(kept->shown, spec->maxLength + 1, typed);
  }
  WipeAndFree(stored);
  WipeAndFree(typed);
  return 1;
}

// Routes page notifications, control notifications and the internal UIM messages of an edit row.
// Activation creates the kept record, and applying, leaving or resetting drops it. For WM_COMMAND
// an answer of 1 means the notification was not taken; for validation it means an objection.
LONG_PTR UiCtEditHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const UiCtrlRow* row, const void* extra) {
  const UiEditSpec* spec = SpecOf(extra);
  if (context == nullptr || row == nullptr || spec == nullptr) return 0;
  HWND page = UiCtxGetWindow(context);
  if (UiIsNotification(message, lParam, PSN_SETACTIVE)) {
    UiCtEditInit(page, context, row, spec);
    return 0;
  }
  if (UiIsNotification(message, lParam, PSN_APPLY)) {
    UiCtEditDropKept(context, row);
    return 0;
  }
  if (UiIsNotification(message, lParam, PSN_KILLACTIVE) ||
      UiIsNotification(message, lParam, PSN_RESET)) {
    const bool leaving = UiIsNotification(message, lParam, PSN_KILLACTIVE);
    const BYTE bit = leaving ? kUiEditCheckKillActive : kUiEditCheckReset;
    const int answer = UiCtEditValidate(context, leaving ? PSN_KILLACTIVE : PSN_RESET, row, spec,
                                        (spec->checkOn & bit) != 0 ? TRUE : FALSE);
    // Dropped after the validation, which still uses the record for its limit message and the kept
    // texts.
    UiCtEditDropKept(context, row);
    return answer;
  }
  switch (message) {
    case WM_COMMAND: {
      // WM_COMMAND carries 16 bits of the control id, so the row's id is cut to the same width.
      if (LOWORD(wParam) != LOWORD(row->controlId)) return 1;
      const WORD code = HIWORD(wParam);
      if (code == EN_KILLFOCUS) {
        const UiEditKept* kept = UiCtEditGetKept(context, row);
        // Without a record the page is not active. While the spin steps, the focus loss is its own
        // doing, and a commit here would interfere with the step in progress.
        if (kept == nullptr || kept->spinStepping != 0) return 1;
        // The focus went to a cancel button, which a press on it takes
        // first: the press skips the validation, so that it can close.
        if (FocusWentToCancel(context)) return 0;
        // The text is committed in either case; the check flag decides only whether the character
        // and length tests run.
        UiCtEditCommit(context, message, row, spec,
                       (spec->checkOn & kUiEditCheckKillFocus) != 0 ? TRUE : FALSE);
        return 0;
      }
      if (code == EN_CHANGE && IsLive(spec)) {
        UiCtEditLiveChange(context, row, spec);
        return 0;
      }
      return 1;
    }
    case UIM_REFRESH: {
      UiEditKept* kept = UiCtEditGetKept(context, row);
      const UiItemEntry* entry = UiCtxGetRowEntry(context, row);
      if (IsLive(spec) && kept != nullptr && kept->stored != nullptr && entry != nullptr) {
        // The edit that made the change holds the value already and keeps
        // its caret; another one takes the new text.
        if (UiCtxGetRow(context) == row) return 0;
        const auto* now = reinterpret_cast<const WCHAR*>(static_cast<std::uintptr_t>(entry->value));
        if (now != nullptr && lstrcmpW(now, kept->stored) == 0) {
          // Another item changed, this one did not: what is typed here (a
          // refused text too, which waits for its message at the commit)
          // stays as it is.
          if (UiCtxGetEditable(context) != 0) UiCtrlApplyRowState(page, row, nullptr);
          return 0;
        }
        // The stored text is taken over before the control is written, and the shown text is read
        // back afterwards, so both kept texts match the new content.
        CopyText(kept->stored, StoredCapacity(spec), now);
        UiCtEditShow(context, row, spec);
        GetWindowTextW(ControlOf(context, row), kept->shown, spec->maxLength + 1);
        return 0;
      }
      UiCtEditShow(context, row, spec);
      return 0;
    }
    // Puts the stored value back into the control without committing what is typed.
    case UIM_RESET:
      UiCtEditShow(context, row, spec);
      return 0;
    case UIM_QUERY:
      return UiCtEditValidate(context, message, row, spec,
                              (spec->checkOn & kUiEditCheckQuery) != 0 ? TRUE : FALSE);
    default:
      return 0;
  }
}

// ------------------------------------------------------------------ spins

namespace {

// A spin's row data is a plain pointer to the scale flag, unlike that of an edit. Without data the
// values are used unscaled.
LONG ScaleFlagOf(const void* extra) {
  const auto* flag = static_cast<const LONG*>(extra);
  return flag != nullptr ? *flag : 0;
}

// The stored number `value` of the item as the spin counts it.
LONG SpinValue(WORD itemId, WORD valueType, LONG value, LONG scaleFlag) {
  if (scaleFlag == 0) return value;
  const auto slot = static_cast<ULONGLONG>(static_cast<LONGLONG>(value));
  DWORD out = 0;
  UiComScaleItemValue(kUiEditToShown, itemId, valueType, &slot, &out);
  return static_cast<LONG>(out);
}

// The entry's value as a number, a signed item's with its sign.
LONG EntryNumber(const UiItemEntry* entry) {
  return DdmValueToInt(entry->valueType, &entry->value);
}

// Packs two numbers into the low and high word. Each is cut to 16 bits, so -1 in the low word
// becomes 0xFFFF and leaves the high word alone.
LPARAM MakeLong(LONG low, LONG high) {
  return static_cast<LPARAM>((static_cast<DWORD>(high) << 16) | (static_cast<DWORD>(low) & 0xFFFF));
}

}  // namespace

int UiCtSpinSetRange(HWND page, UiCtrlContext* context, const UiCtrlRow* row, LONG scaleFlag) {
  const UiItemEntry* entry = UiCtxGetRowEntry(context, row);
  LONG low = 0, high = 0;
  if (entry == nullptr || UiCtxGetRowLimits(context, row, &low, &high) != 1) return 0;
  low = SpinValue(entry->itemId, entry->valueType, low, scaleFlag);
  high = SpinValue(entry->itemId, entry->valueType, high, scaleFlag);
  // UDM_SETRANGE expects the upper limit in the low word, hence the swapped order: 25 to 400 is
  // sent as 0x00190190.
  SendDlgItemMessageW(page, static_cast<int>(row->controlId), UDM_SETRANGE, 0, MakeLong(high, low));
  return 1;
}

// Sets the spin to the item's value. The position is scaled but not turned into inches, so the
// spin counts metric units even while its edit shows inches.
int UiCtSpinSetPos(HWND page, UiCtrlContext* context, const UiCtrlRow* row, LONG scaleFlag) {
  const UiItemEntry* entry = UiCtxGetRowEntry(context, row);
  if (entry == nullptr) return 0;
  const LONG position = SpinValue(entry->itemId, entry->valueType, EntryNumber(entry), scaleFlag);
  SendDlgItemMessageW(page, static_cast<int>(row->controlId), UDM_SETPOS, 0, MakeLong(position, 0));
  return 1;
}

int UiCtSpinGetValue(UiCtrlContext* context, const UiCtrlRow* row, LONG scaleFlag, LONG* value) {
  const UiItemEntry* entry = UiCtxGetRowEntry(context, row);
  if (entry == nullptr || value == nullptr) return 0;
  *value = SpinValue(entry->itemId, entry->valueType, EntryNumber(entry), scaleFlag);
  return 1;
}

// Reads the number in the partner edit, in the unit shown there, without committing it. Answers 0
// when the text is refused, and the result is cut to a signed 16-bit number.
int UiCtSpinReadEdit(UiCtrlContext* context, const UiCtrlRow* partner, LONG* typed) {
  const UiEditSpec* spec = partner != nullptr ? SpecOf(partner->extra) : nullptr;
  const UiItemEntry* entry = UiCtxGetRowEntry(context, partner);
  if (spec == nullptr || entry == nullptr || typed == nullptr) return 0;
  const UiEditFormat format = PageFormat(context, spec, entry->itemId);
  LONG value = 0;
  if (UiCtEditReadInput(context, partner, &value, nullptr, spec, &format, TRUE) != 0) return 0;
  *typed = static_cast<std::int16_t>(value & 0xFFFF);
  return 1;
}

LONG UiCtSpinToStored(WORD itemId, WORD valueType, LONG shown, BOOL inch, LONG scaleFlag) {
  // The same order as in UiCtEditCommit: to millimetres first, then to the item's scale.
  LONG stored = inch ? UiComInchToMetric(shown) : shown;
  if (scaleFlag != 0) {
    const auto slot = static_cast<ULONGLONG>(static_cast<LONGLONG>(stored));
    DWORD out = 0;
    UiComScaleItemValue(kUiEditToStored, itemId, valueType, &slot, &out);
    stored = static_cast<std::int16_t>(out & 0xFFFF);
  }
  return stored;
}

// Adds the spin's movement to the number typed in the partner edit, which may not be committed
// yet. With the item at 100, the edit at 150 and the spin moving from 100 to 101, the value
// offered is 150 + 1 = 151.
int UiCtSpinStep(UiCtrlContext* context, const UiCtrlRow* row, LONG scaleFlag, LONG position) {
  HWND page = UiCtxGetWindow(context);
  const UiCtrlRow* partner = UiCtrTblFindPartner(context, page, row, UICT_EDIT);
  const UiEditSpec* spec = partner != nullptr ? SpecOf(partner->extra) : nullptr;
  const UiItemEntry* entry = UiCtxGetRowEntry(context, row);
  LONG low = 0, high = 0, d = 0;
  if (spec == nullptr || entry == nullptr || UiCtxGetRowLimits(context, row, &low, &high) != 1 ||
      UiCtSpinGetValue(context, row, scaleFlag, &d) != 1) {
    return kUiChangeFailed;
  }
  SetFocus(GetDlgItem(page, static_cast<int>(row->controlId)));
  const UiDocument* document = UiGetPageData(page);
  const BOOL inch =
      (spec->flags & kUiEditUnits) != 0 && document != nullptr && document->unitsFlag == 1 ? TRUE
                                                                                           : FALSE;
  LONG f = 0;
  const bool read = UiCtSpinReadEdit(context, partner, &f) == 1;
  LONG p = position;
  // The position did not move, as happens at an end of the range. With the edit unreadable or
  // showing the same number there is nothing to step from, so it is just refilled.
  if (p == d) {
    if (!read || f == d) {
      UiCtEditShow(context, partner, spec);
      return kUiChangeSame;
    }
    // A spin standing at a limit takes the press as a step towards that limit. With limits 25 to
    // 400, the item at 400 and 390 typed, an upward press leaves 400; it counts as 401, so 390 + 1
    // = 391 is offered.
    if (d == SpinValue(entry->itemId, entry->valueType, low, scaleFlag)) --p;
    if (d == SpinValue(entry->itemId, entry->valueType, high, scaleFlag)) ++p;
  }
  // A typed value outside the limits (or none) steps from the current one.
  const LONG typedStored = UiCtSpinToStored(entry->itemId, entry->valueType, f, inch, scaleFlag);
  // f counts in the unit of the edit, so the current value is turned into inches first when that
  // is what the edit shows.
  if (!read || typedStored < low || typedStored > high) f = inch ? UiComMetricToInch(d) : d;
  LONG stored = UiCtSpinToStored(entry->itemId, entry->valueType, f + (p - d), inch, scaleFlag);
  // Keeps the offer within the limits: a step up from 400 ends at 400 again.
  if (stored < low) stored = low;
  if (stored > high) stored = high;
  const auto slot = static_cast<ULONGLONG>(static_cast<LONGLONG>(stored));
  const int answer = UiCtrlOfferValue(context, row, &slot);
  // The spin control has already moved by itself, so without an accepted value it has to be put
  // back, and the edit is filled from the item again.
  if (answer != kUiChangeMoved) {
    UiCtSpinSetPos(page, context, row, scaleFlag);
    UiCtEditShow(context, partner, spec);
  }
  return answer;
}

int UiCtSpinOnScroll(UiCtrlContext* context, const UiCtrlRow* row, LONG scaleFlag, WPARAM wParam,
                     LPARAM lParam) {
  HWND page = UiCtxGetWindow(context);
  // The scroll message names its control in lParam; one from another control is left to the row it
  // belongs to.
  if (reinterpret_cast<HWND>(lParam) != GetDlgItem(page, static_cast<int>(row->controlId))) {
    return 0;
  }
  // The partner edit commits nothing while its focus goes to the spin.
  const UiCtrlRow* partner = UiCtrTblFindPartner(context, page, row, UICT_EDIT);
  // A spin without a partner edit gets a null record, as UiCtEditGetKept accepts a null row.
  UiEditKept* kept = UiCtEditGetKept(context, partner);
  if (kept != nullptr) kept->spinStepping = 1;
  const int answer =
      UiCtSpinStep(context, row, scaleFlag, static_cast<std::int16_t>(HIWORD(wParam)));
  // Cleared after the step whatever its outcome, or the edit would ignore each later loss of
  // focus.
  if (kept != nullptr) kept->spinStepping = 0;
  return answer == kUiChangeFailed ? 1 : 0;
}

// Sets range and position on activation, the position alone on UIM_REFRESH, and steps on
// WM_VSCROLL.
LONG_PTR UiCtSpinHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const UiCtrlRow* row, const void* extra) {
  if (context == nullptr || row == nullptr) return 0;
  HWND page = UiCtxGetWindow(context);
  const LONG scaleFlag = ScaleFlagOf(extra);
  if (UiIsNotification(message, lParam, PSN_SETACTIVE)) {
    // The range goes first, because the control limits a position to the range it has at that
    // moment.
    UiCtSpinSetRange(page, context, row, scaleFlag);
    UiCtSpinSetPos(page, context, row, scaleFlag);
    return 0;
  }
  if (message == UIM_REFRESH) {
    UiCtSpinSetPos(page, context, row, scaleFlag);
    UiCtrlApplyRowState(page, row, nullptr);
    return 0;
  }
  if (message != WM_VSCROLL) return 0;
  return UiCtSpinOnScroll(context, row, scaleFlag, wParam, lParam);
}

// ------------------------------------------------------------ value notes

const WCHAR* UiCtNoteOfName(const WCHAR* name) {
  if (name == nullptr) return nullptr;
  const WCHAR* note = nullptr;
  // The text after the last line feed wins: "A\nB\nC" gives "C", "A\n" an empty note and "A" null.
  // The result points into `name` and lives only as long as it does.
  for (const WCHAR* c = name; *c != 0; ++c) {
    if (*c == u'\n') note = c + 1;
  }
  return note;
}

// Shows the note belonging to the selected value of the row's list. Answers 0, with the text left
// alone, when there is no list or no valid selection.
int UiCtNoteShow(UiCtrlContext* context, const UiCtrlRow* row, const LONG* controlId) {
  HWND page = UiCtxGetWindow(context);
  if (page == nullptr || row == nullptr) return 0;
  // The note may describe the value of another control; its id is then used to set the selection
  // before the list is read.
  if (controlId != nullptr && *controlId != kUiIdListEnd) {
    UiDataSelectByControl(page, context, row, static_cast<LONG>(UiCtxGetPageSlot(context)),
                          static_cast<DWORD>(*controlId));
  }
  const ItemValueList* list = UiDocGetSelValueList(page, row);
  if (list == nullptr || list->entries == nullptr || list->count <= 0) return 0;
  // A list of kind 6 (a text item) names its text in entry 0.
  LONG index = list->kind == kItemListNamedRange ? 0 : UiDocGetSelValue(page, row);
  // A negative index, as for no selection, and one past the end would both read outside the
  // entries.
  if (index < 0 || index >= list->count) return 0;
  const WCHAR* note = UiCtNoteOfName(list->entries[index].name);
  // A name without a note clears the control, so that the note of the previous value does not
  // stay.
  SetDlgItemTextW(page, static_cast<int>(row->controlId), note != nullptr ? note : u"");
  UiCtrlApplyRowState(page, row, nullptr);
  return 1;
}

LONG_PTR UiCtNoteHandler(UiCtrlContext* context, UINT message, WPARAM /*wParam*/, LPARAM lParam,
                         const UiCtrlRow* row, const void* extra) {
  // The note depends on a value changed elsewhere, so it is rebuilt at each refresh as well as on
  // activation.
  if (UiIsNotification(message, lParam, PSN_SETACTIVE) || message == UIM_REFRESH) {
    UiCtNoteShow(context, row, static_cast<const LONG*>(extra));
  }
  return 0;
}
