/*
 * Builds eight output bytes for each possible input byte, then expands a line by copying entries.
 */
#include "raster/color/BitExpandTable.h"

#include <cstring>

void BitExpandTable::assign(std::uint8_t zero_value, std::uint8_t one_value) {
  for (int b = 0; b < 256; ++b) {
    for (int k = 0; k < 8; ++k) table_[b][k] = (b >> (7 - k)) & 1 ? one_value : zero_value;
  }
}

void BitExpandTable::expand(const std::uint8_t* in, std::uint8_t* out, std::uint32_t bits) const {
  const std::uint32_t full = bits / 8;
  for (std::uint32_t i = 0; i < full; ++i) std::memcpy(out + 8 * std::size_t{i}, table_[in[i]], 8);
  const std::uint32_t rest = bits % 8;
  // For 9 bits, one byte of the second entry is copied; at multiples of 8, in[full] stays unread.
  if (rest != 0) std::memcpy(out + 8 * std::size_t{full}, table_[in[full]], rest);
}
