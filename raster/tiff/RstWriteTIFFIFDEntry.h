// One entry of an IFD being written: the common entry record plus a pointer
// to its values in memory (null: the value word holds them). The values are
// read when the entry is written, so an entry built from a header shows the
// header's values at write time.
#pragma once

#include <cstdint>

#include "raster/tiff/RstTIFFIFDEntry.h"

class RstWriteTIFFIFDEntry : public RstTIFFIFDEntry {
 public:
  RstWriteTIFFIFDEntry() = default;

  void set(uint32_t tag_number, uint32_t field_type, uint32_t value_count, uint32_t value_word,
           const void* values) {
    tag = tag_number;
    type = field_type;
    count = value_count;
    value = value_word;
    data = values;
  }

  // Bytes the values take outside the entry, rounded up to even; 0 when
  // they fit in the value word.
  uint64_t padded_values_size() const {
    return values_outside_entry() ? (values_size() + 1) & ~uint64_t{1} : 0;
  }

  const void* data = nullptr;
};
