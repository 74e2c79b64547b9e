/*
 * Small helpers for the settings pages that copy margins, format and scale item values, convert
 * lengths and test printer mode bits. They keep no state between calls, and those returning int
 * report 1 or 0.
 */
#include "driver/settings/changes/UiCom.h"

#include <cstdio>

#include "driver/settings/base/DdmText.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/items/DdmValue.h"
#include "platform/registry/registry_api.h"
#include "platform/spooler/spooler_api.h"

int UiComGetMarginSides(const LONG margins[4], int side, LONG* m0, LONG* m1, LONG* m2, LONG* m3) {
  if (margins == nullptr || side < 0 || side > kUiMarginAllSides) return 0;
  LONG* out[4] = {m0, m1, m2, m3};
  for (int i = 0; i < 4; ++i) {
    // Null outputs are skipped, so a caller can pass only the pointers it wants.
    if ((side == kUiMarginAllSides || side == i) && out[i] != nullptr) *out[i] = margins[i];
  }
  return 1;
}

int UiComSetMarginSides(LONG margins[4], int side, LONG m0, LONG m1, LONG m2, LONG m3) {
  if (margins == nullptr || side < 0 || side > kUiMarginAllSides) return 0;
  const LONG in[4] = {m0, m1, m2, m3};
  for (int i = 0; i < 4; ++i) {
    if (side == kUiMarginAllSides || side == i) margins[i] = in[i];
  }
  return 1;
}

// On success the caller owns the block and frees it with PSMEM_FREE; on failure the text is null.
int UiComFormatValueText(WCHAR** text, int decimals, bool isSigned, WORD valueType,
                         const void* value) {
  if (text == nullptr) return 0;
  *text = nullptr;
  constexpr std::size_t kChars = 24;  // 48 bytes
  auto* out = static_cast<WCHAR*>(PSMEM_ALLOC(kChars * sizeof(WCHAR)));
  if (out == nullptr) return 0;
  bool ok = false;
  if (decimals <= 0) {
    ok = DdmFormatValue(valueType, value, out, kChars) != nullptr;
  } else if (decimals <= 9 && value != nullptr) {
    unsigned long long divisor = 1;
    for (int i = 0; i < decimals; ++i) divisor *= 10;
    const int number = DdmValueToInt(valueType, value);
    const bool negative = isSigned && number < 0;
    // The sign is printed apart from the magnitude, because -5 with one decimal has a whole part
    // of 0 and would lose it; the result is "-0.5". Negating in the wide type keeps the smallest
    // int from overflowing.
    const unsigned long long magnitude =
        negative ? static_cast<unsigned long long>(-static_cast<long long>(number))
                 : static_cast<unsigned long long>(DdmValueToUInt(valueType, value));
    char digits[48];
    std::snprintf(digits, sizeof digits, "%s%llu.%0*llu", negative ? "-" : "", magnitude / divisor,
                  decimals, magnitude % divisor);
    for (std::size_t i = 0; i < kChars; ++i) {
      out[i] = static_cast<WCHAR>(digits[i]);
      if (digits[i] == 0) break;
    }
    // Ends the text even if the copy filled all 24 places.
    out[kChars - 1] = 0;
    ok = true;
  }
  if (!ok) {
    PSMEM_FREE(out);
    return 0;
  }
  *text = out;
  return 1;
}

LONG UiComMetricToInch(LONG value) {
  // Computed wide so that large values cannot overflow; C++ division
  // truncates toward zero as the 32-bit arithmetic does.
  const long long wide = (static_cast<long long>(value) * 1000 / 254 + 5) / 10;
  return static_cast<LONG>(wide);
}

int UiComScaleItemValue(int direction, WORD itemId, WORD valueType, const void* value, DWORD* out) {
  if (value == nullptr || out == nullptr) return 0;
  const DWORD v = DdmValueToUInt(valueType, value);
  // Only the low 16 bits are scaled, as a signed number; the high half is carried over unchanged.
  const int low = static_cast<SHORT>(v & 0xFFFF);
  int scaled = low;
  bool listed = true;
  switch (itemId) {
    case 268:
    case 269:
    case 311:
    case 324:
      scaled = direction == 1 ? low * 10 : low / 10;
      break;
    case 351:
    case 352:
    case 353:
    case 354:
    case 373:
      // These items are scaled in direction 1 only; otherwise the value passes unchanged but still
      // counts as listed.
      if (direction == 1) scaled = low * 10;
      break;
    default:
      listed = false;
  }
  *out = (v & 0xFFFF0000u) | (static_cast<DWORD>(scaled) & 0xFFFFu);
  return listed ? 1 : 0;
}

BOOL UiComTestModeFlag(HANDLE printer, DWORD bits) {
  if (printer == nullptr) return FALSE;
  DWORD type = 0;
  DWORD mode = 0;
  DWORD needed = 0;
  const DWORD result = GetPrinterDataW(printer, u"MODE", &type, reinterpret_cast<LPBYTE>(&mode),
                                       sizeof mode, &needed);
  // A value that cannot be read or is not a full DWORD counts as no flag set.
  if (result != ERROR_SUCCESS || type != REG_DWORD || needed != sizeof mode) return FALSE;
  // One matching bit is enough when several are asked for.
  return (mode & bits) != 0 ? TRUE : FALSE;
}
