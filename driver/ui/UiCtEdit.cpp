#include "driver/ui/UiCtEdit.h"

#include <cstring>

#include "driver/settings/changes/UiCom.h"
#include "driver/settings/constraints/CnstMsg.h"
#include "driver/ui/UiComNumber.h"
#include "driver/ui/UiCtrlTable.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiDocument.h"

namespace {

constexpr LONG kPowersOfTen[] = {1,      10,      100,      1000,      10000,
                                 100000, 1000000, 10000000, 100000000, 1000000000};
constexpr int kMostDecimals = 9;

// Parses `length` characters of `text` with UiComParseInt.
bool ParsePart(const char* text, std::size_t length, LONG* value) {
  char part[16];
  if (length == 0 || length >= sizeof(part)) return false;
  std::memcpy(part, text, length);
  part[length] = '\0';
  return UiComParseInt(part, value) != FALSE;
}

bool AllDigits(const char* text, std::size_t length) {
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
    if (row.type == UICT_EDIT && row.items != nullptr && row.itemCount > 0 &&
        row.items[0].itemId == itemId) {
      return &row;
    }
  }
  return nullptr;
}

}  // namespace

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
    if ((flags & kUiEditLenient) == 0) return 0;
    fraction /= kPowersOfTen[digits - static_cast<std::size_t>(decimalCount)];
    digits = static_cast<std::size_t>(decimalCount);
  }
  if ((flags & kUiEditSnap) != 0 && decimalCount > 0) {
    const LONG step = kPowersOfTen[decimalCount - 1];
    const LONG first = fraction / step;
    if (first >= 1 && first <= 4) {
      fraction -= first * step;
    } else if (first >= 6 && first <= 9) {
      fraction += (5 - first) * step;
    }
  }
  fraction *= kPowersOfTen[static_cast<std::size_t>(decimalCount) - digits];
  // The sign of the typed number applies to its fraction as well.
  const bool negative = text[0] == '-';
  const long long whole = static_cast<long long>(integer) * kPowersOfTen[decimalCount];
  const long long result = negative ? whole - fraction : whole + fraction;
  if (result < INT32_MIN || result > INT32_MAX) return 0;
  *value = static_cast<LONG>(result);
  return 1;
}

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
      if (rule->inchFixed) format->flags |= kUiEditFixedDecimals;
    } else {
      format->decimalCount = rule->metricDecimals;
      if (rule->metricWhole) format->flags &= static_cast<WORD>(~kUiEditFixedDecimals);
    }
  }
  if (out == nullptr) return 1;
  if (!inch) {
    *out = value;
    return 1;
  }
  // Only the low 16 bits carry the length; the high ones stay.
  const LONG low = static_cast<std::int16_t>(value & 0xFFFF);
  LONG converted = 0;
  if (direction == kUiEditToStored) {
    converted = UiComInchToMetric(low);
    if (rule->storedCeiling != 0 && converted == rule->storedCeiling) --converted;
  } else {
    converted = UiComMetricToInch(low);
    if (rule->shownCap != 0 && converted > rule->shownCap) converted = rule->shownCap;
  }
  const auto high = static_cast<DWORD>(value) & 0xFFFF0000u;
  *out = static_cast<LONG>(high | (static_cast<DWORD>(converted) & 0xFFFFu));
  return 1;
}

int UiCtEditConvertUnits(HWND page, int direction, WORD itemId, WORD /*valueType*/, LONG value,
                         LONG* out, UiEditFormat* format) {
  const UiDocument* document = UiGetPageData(page);
  const BOOL inch = document != nullptr && document->unitsFlag == 1 ? TRUE : FALSE;
  return UiCtEditConvertUnitsFor(inch, direction, itemId, value, out, format);
}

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
  display->divisor = format.decimalCount <= kMostDecimals ? kPowersOfTen[format.decimalCount] : 1;
  const WORD type = narrow ? 2 : 4;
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
  if (inchLength) {
    display->smallest = UiComMetricToInch(static_cast<LONG>(display->smallest));
    display->largest = narrow ? 19 : UiComMetricToInch(static_cast<LONG>(display->largest));
  }
  bool whole = false;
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

void UiCtEditInstallRangeDisplay() { CnstSetRangeDisplayProvider(UiCtEditRangeDisplay); }
