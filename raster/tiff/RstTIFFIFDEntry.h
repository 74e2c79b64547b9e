// The common record of one IFD entry: tag, field type, count and the value
// word, which holds the values themselves when they fit in four bytes and
// their file offset otherwise.
#pragma once

#include <cstdint>

#include "raster/tiff/RstTIFFTypes.h"

struct RstTIFFIFDEntry {
  uint32_t tag = 0;
  uint32_t type = RstTIFFTypes::kLong;
  uint32_t count = 0;
  uint32_t value = 0;

  // count times the size of one value, in 64 bits; 0 for an unknown type.
  uint64_t values_size() const;
  // True when the values take more than the four bytes of the value word.
  bool values_outside_entry() const;
  // The single value of the entry as an unsigned number: the raw word for
  // several or out-of-line values, else the first value of the type, signed
  // types sign-extended. `value` holds the word as it lies in memory: its
  // first byte or 16-bit half is the first value.
  uint32_t single_value() const;
};
