/*
 * Converts between a double and the two 32-bit words of a TIFF RATIONAL. Writing scales the value
 * by the largest power of two that keeps the numerator within 32 bits, truncates, then reduces;
 * reading is a plain division with a zero denominator giving 0.
 */
#include "raster/tiff/RstRational.h"

#include <cmath>

double RstRational::to_double() const {
  if (denominator == 0) return 0.0;
  return static_cast<double>(numerator) / static_cast<double>(denominator);
}

double RstRational::to_double_signed() const {
  const auto num = static_cast<int32_t>(numerator);
  const auto den = static_cast<int32_t>(denominator);
  if (den == 0) return 0.0;
  return static_cast<double>(num) / static_cast<double>(den);
}

namespace {

// One argument is a power of two here, so the result is one too and the reduced denominator stays
// a power of two.
uint32_t gcd(uint32_t a, uint32_t b) {
  while (b != 0) {
    const uint32_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

}  // namespace

void rst_rational_from_double(RstRational& out, double x) {
  constexpr double kTwo31 = 2147483648.0;
  constexpr double kTwo32 = 4294967296.0;
  // Outside the range the binary form below serves, keep to what a RATIONAL
  // can hold: nothing below zero, whole numbers up to 2^32 - 1.
  if (!(x >= 0.0)) {
    out = {0, 1};
    return;
  }
  // Rounding comes before the clamp because it can reach 2^32: 4294967295.6 rounds up and is then
  // cut to 2^32 - 1. It also keeps the shift below from going negative.
  if (x >= kTwo31 && x != std::trunc(x)) x = std::round(x);
  if (x >= kTwo32) x = kTwo32 - 1.0;

  if (x == std::trunc(x)) {
    out = {static_cast<uint32_t>(x), 1};
    return;
  }
  double int_part = 0.0;
  std::modf(x, &int_part);
  const double magnitude = std::fabs(int_part);
  int c = 1;
  if (magnitude > 1.0) {
    int n = 0;
    double power = 1.0;
    while (power < magnitude) {
      power *= 2.0;
      ++n;
    }
    const double e = power == magnitude ? n : std::log(magnitude) / std::log(2.0);
    c = static_cast<int>(std::ceil(e)) + 1;
  }
  // For 4.5 the integer part 4 gives c = 3, so d = 2^29 and the numerator 9 x 2^28 reduces by 2^28
  // to 9/2.
  const uint32_t d = uint32_t{1} << (32 - c);
  const auto numerator = static_cast<uint32_t>(std::trunc(static_cast<double>(d) * x));
  if (numerator == 0) {
    out = {0, 1};
    return;
  }
  const uint32_t g = (numerator == 1 || d == 1) ? 1 : gcd(numerator, d);
  out = {numerator / g, d / g};
}
