// A TIFF RATIONAL value and its conversion from a double.
#pragma once

#include <cstdint>

// Two unsigned 32-bit words, numerator first, as a RATIONAL is stored in the
// file. SRATIONAL values (Decode) use the same layout read as signed.
struct RstRational {
  uint32_t numerator = 0;
  uint32_t denominator = 1;

  bool operator==(const RstRational&) const = default;

  // The value as a double, the words read unsigned; 0 for a zero denominator.
  double to_double() const;
  // The value as a double, the words read as signed (SRATIONAL); 0 for a zero
  // denominator.
  double to_double_signed() const;
};

// Stores x as a rational: whole numbers as {x, 1}, other values with a
// power-of-two denominator as large as the integer part allows, reduced.
// Negative values and NaN give {0, 1}; values that do not fit 32 bits give
// the nearest whole number that does.
void rst_rational_from_double(RstRational& out, double x);
