/*
 * Reads three decimal numbers after the first ':' of a bounded text, in one forward pass that
 * gives up at the first mismatch.
 */
#include "driver/settings/ddd/DddFormat.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool DddParseVersion(const char* text, std::size_t size, std::uint16_t* major, std::uint16_t* minor,
                     std::uint16_t* patch) {
  if (text == nullptr) return false;
  std::size_t end = 0;
  while (end < size && text[end] != '\0') ++end;
  std::size_t i = 0;
  while (i < end && text[i] != ':') ++i;
  if (i == end) return false;  // no ':'
  ++i;
  const std::uint32_t limits[3] = {255, 255, 65535};
  std::uint32_t numbers[3] = {};
  for (int n = 0; n < 3; ++n) {
    if (n > 0) {
      // Exactly one non-digit separates the numbers.
      if (i >= end || IsDigit(text[i])) return false;
      ++i;
    }
    if (i >= end || !IsDigit(text[i])) return false;
    std::uint32_t value = 0;
    while (i < end && IsDigit(text[i])) {
      value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
      // Checking after each digit also prevents wraparound: value is at most 65535 before the next
      // step, and 65535 * 10 + 9 fits in 32 bits.
      if (value > limits[n]) return false;
      ++i;
    }
    numbers[n] = value;
  }
  // Reached only once all three numbers are valid, so a failed parse leaves the caller's variables
  // untouched.
  if (major != nullptr) *major = static_cast<std::uint16_t>(numbers[0]);
  if (minor != nullptr) *minor = static_cast<std::uint16_t>(numbers[1]);
  if (patch != nullptr) *patch = static_cast<std::uint16_t>(numbers[2]);
  return true;
}
