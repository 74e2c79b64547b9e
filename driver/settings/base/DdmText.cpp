/*
 * Copies wide text into tracked memory and appends text or numbers to a caller's buffer. Numbers
 * are printed as narrow digits, widened, and sent through DdmAppendText, which holds the one
 * capacity check.
 */
#include "driver/settings/base/DdmText.h"

#include <cstdio>

#include "driver/settings/base/PsMem.h"

namespace {

std::size_t Length(const WCHAR* text) {
  std::size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

bool AppendAscii(WCHAR* buffer, std::size_t capacity, const char* digits) {
  WCHAR wide[24] = {};
  // Stops one short of the end, so the zero-filled last element remains as terminator.
  for (std::size_t i = 0; digits[i] != 0 && i + 1 < sizeof wide / sizeof wide[0]; ++i)
    wide[i] = static_cast<WCHAR>(digits[i]);
  return DdmAppendText(buffer, capacity, wide);
}

}  // namespace

WCHAR* DdmCopyText(const WCHAR* text) {
  if (text == nullptr) return nullptr;
  const std::size_t chars = Length(text) + 1;
  auto* copy = static_cast<WCHAR*>(PSMEM_ALLOC(chars * sizeof(WCHAR)));
  if (copy == nullptr) return nullptr;
  for (std::size_t i = 0; i < chars; ++i) copy[i] = text[i];
  return copy;
}

bool DdmAppendText(WCHAR* buffer, std::size_t capacity, const WCHAR* text) {
  if (buffer == nullptr || text == nullptr || capacity == 0) return false;
  // The buffer must already hold terminated text, so a new one has to start with a zero character.
  const std::size_t used = Length(buffer);
  const std::size_t more = Length(text);
  // Three characters plus four more need a capacity of 8.
  if (used + more + 1 > capacity) return false;
  // Running up to and including `more` copies the terminator too.
  for (std::size_t i = 0; i <= more; ++i) buffer[used + i] = text[i];
  return true;
}

bool DdmAppendUnsigned(WCHAR* buffer, std::size_t capacity, unsigned value) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%u", value);
  return AppendAscii(buffer, capacity, digits);
}

bool DdmAppendSigned(WCHAR* buffer, std::size_t capacity, int value) {
  // The longest value, -2147483648, takes 11 characters and the terminator.
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", value);
  return AppendAscii(buffer, capacity, digits);
}
