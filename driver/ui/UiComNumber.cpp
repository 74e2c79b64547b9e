/*
 * Turns integers into fixed-point texts and back, and converts lengths and sizes between units.
 * The two text functions work in 64 bits, so the full signed and unsigned 32-bit ranges pass
 * through, and report refusal by their return value. The remaining functions convert a length,
 * choose the decimal places of an item and scale a size by the resolution of a device context.
 */
#include "driver/ui/UiComNumber.h"

#include <cstdio>
#include <cstring>

#include "driver/settings/base/Lib.h"
#include "driver/settings/base/Os.h"
#include "platform/gdi/gdi_api.h"

BOOL UiComFormatDecimal(WCHAR* out, int capacity, int decimals, BOOL isSigned, DWORD flags,
                        LONG value) {
  if (out == nullptr || capacity <= 0) return FALSE;
  // Cleared before the other checks, so that each later refusal leaves an empty text.
  out[0] = 0;
  if ((flags & kUiDecimalFixed) == 0 || decimals < 0 || decimals > 9) return FALSE;
  const bool negative = isSigned && value < 0;
  // Widened before the sign is turned, so -2147483648 gives 2147483648 without overflow. Unsigned,
  // the same 32 bits are read as a DWORD: -1 gives 4294967295.
  const unsigned long long magnitude =
      negative ? static_cast<unsigned long long>(-static_cast<long long>(value))
               : static_cast<unsigned long long>(static_cast<DWORD>(value));
  unsigned long long divisor = 1;
  for (int i = 0; i < decimals; ++i) divisor *= 10;
  const unsigned long long whole = magnitude / divisor;
  const unsigned long long fraction = magnitude % divisor;
  char text[32];
  int length = 0;
  if (decimals == 0 || (fraction == 0 && (flags & kUiDecimalDropZero) != 0)) {
    length = std::snprintf(text, sizeof text, "%s%llu", negative ? "-" : "", whole);
  } else {
    // The sign is printed apart from the number because the integer part may be zero: -5 with
    // three places has whole 0 and fraction 5 and gives "-0.005".
    length = std::snprintf(text, sizeof text, "%s%llu.%0*llu", negative ? "-" : "", whole, decimals,
                           fraction);
  }
  // `length` leaves out the terminator, so a text as long as `capacity` does not fit; the loop
  // below copies the terminator as well.
  if (length < 0 || length >= capacity) return FALSE;
  for (int i = 0; i <= length; ++i) out[i] = static_cast<WCHAR>(text[i]);
  return TRUE;
}

BOOL UiComParseInt(const char* text, LONG* value) {
  if (text == nullptr || value == nullptr) return FALSE;
  const bool negative = text[0] == '-';
  const char* digits = text + ((text[0] == '-' || text[0] == '+') ? 1 : 0);
  const std::size_t count = std::strlen(digits);
  // Ten digits reach at most 9999999999, which cannot overflow the 64-bit sum; leading zeros count
  // towards the ten.
  if (count == 0 || count > 10) return FALSE;
  unsigned long long number = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (digits[i] < '0' || digits[i] > '9') return FALSE;
    number = number * 10 + static_cast<unsigned>(digits[i] - '0');
  }
  if (negative ? number > 2147483648ull : number > 4294967295ull) return FALSE;
  // The subtraction wraps, and its low 32 bits are the two's complement: -7 gives 0xFFFFFFF9. A
  // positive number above 2147483647 comes out as a negative LONG.
  const auto bits = static_cast<DWORD>(negative ? 0ull - number : number);
  *value = static_cast<LONG>(bits);
  return TRUE;
}

// 1169 gives 296926, then 29692, then 29697 with the 5 added, and finally 2969.
LONG UiComInchToMetric(LONG value) {
  // Wide, so that no value overflows; division truncates toward zero.
  return static_cast<LONG>((static_cast<long long>(value) * 254 / 10 + 5) / 10);
}

int UiComUnitDecimals(WORD itemId, BOOL inch, int* decimals) {
  if (decimals == nullptr) return 0;
  if ((itemId >= 351 && itemId <= 354) || LibIsCustomPaperItem(itemId)) {
    *decimals = inch ? 2 : 1;
    return 1;
  }
  if (itemId == 373) {
    *decimals = inch ? 1 : 0;
    return 1;
  }
  return 0;
}

int UiComScaleForDpi(HDC dc, int size, int index) {
  if (dc == nullptr || !OsIsWindowsVistaOrLater()) return size;
  const int dpi = GetDeviceCaps(dc, index == LOGPIXELSX ? LOGPIXELSX : LOGPIXELSY);
  return static_cast<int>(static_cast<double>(size) * (static_cast<double>(dpi) / 96.0));
}
