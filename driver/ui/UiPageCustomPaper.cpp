// The custom paper size dialog (slot 24): the size texts of its two edits in
// millimetres or inches, and the tests a typed width or height passes before
// it is kept.
#include "driver/ui/UiPagesConfig.h"
#include "driver/ui/UiComNumber.h"
#include "platform/text/wide_string.h"
#include "platform/text/wsprintf.h"

namespace {

// The largest whole part a size text may have: far above any paper, and
// small enough that the value cannot overflow.
constexpr LONG kMostWhole = 100000;

}  // namespace

LONG CustomPaperParseSize(const WCHAR* text, int unit) {
  if (text == nullptr || text[0] == 0) return -1;
  const int mostDecimals = unit == 1 ? 2 : 1;
  LONG whole = 0;
  const WCHAR* p = text;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    whole = whole * 10 + (*p - u'0');
    if (whole > kMostWhole) return -1;
  }
  if (p == text && *p != u'.') return -1;
  int decimals[2] = {0, 0};
  if (*p == u'.') {
    ++p;
    int n = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p) {
      if (n == mostDecimals) return -1;
      decimals[n++] = *p - u'0';
    }
    if (p == text + 1 && n == 0) return -1;  // a lone point is no number
  }
  if (*p != 0) return -1;
  return unit == 1 ? whole * 100 + decimals[0] * 10 + decimals[1] : whole * 10 + decimals[0];
}

void CustomPaperFormatSize(LONG value, WCHAR* text, int unit) {
  if (text == nullptr) return;
  if (value < 0) value = 0;
  if (unit == 1) {
    wsprintfW(text, u"%d.%02d", static_cast<int>(value / 100), static_cast<int>(value % 100));
  } else {
    wsprintfW(text, u"%d.%d", static_cast<int>(value / 10), static_cast<int>(value % 10));
  }
}

LONG CustomPaperTestSide(const CustomPaperLimits& limits, int side, LONG value, LONG other) {
  const bool width = side == 0;
  const LONG low = width ? limits.minWidth : limits.minHeight;
  const LONG high = width ? limits.maxWidth : limits.maxHeight;
  if (value < 0 || value < low || value > high) return kCustomPaperRangeMessage;
  const LONG otherLow = width ? limits.minHeight : limits.minWidth;
  const LONG otherHigh = width ? limits.maxHeight : limits.maxWidth;
  const bool otherValid = other >= otherLow && other <= otherHigh;
  // A custom paper is never wider than it is high.
  if (width && otherValid && other < value) return kCustomPaperWiderMessage;
  if (!width && otherValid && other > value) return kCustomPaperLowerMessage;
  return 0;
}

LONG CustomPaperShownValue(LONG tenthsMm, int unit) {
  return unit == 1 ? (tenthsMm * 1000 / 254 + 5) / 10 : tenthsMm;
}

LONG CustomPaperStoredValue(LONG value, int unit, LONG low, LONG high) {
  if (unit != 1) return value;
  const LONG metric = UiComInchToMetric(value);
  return metric < low ? low : (metric > high ? high : metric);
}

int CustomPaperListLine(const WCHAR* displayName, LONG width, LONG height, const WCHAR* userName,
                        WCHAR* out, int chars) {
  if (out == nullptr || chars <= 0) return 0;
  // Always whole millimetres, whatever unit the edits show.
  return StringCchPrintfW(out, static_cast<std::size_t>(chars), u"%s\t%3d x %3d mm\t%s",
                          displayName != nullptr ? displayName : u"",
                          static_cast<int>(width / 10), static_cast<int>(height / 10),
                          userName != nullptr ? userName : u"") == S_OK
             ? 1
             : 0;
}
