// Raw reader over bytes held by the caller (bands in memory). The reader owns
// the storage it makes over the bytes; the bytes stay the caller's and must
// outlive the reader.
#pragma once

#include "raster/core/RstHeader.h"
#include "raster/core/RstRead.h"

class RstReadRawFromByteArray {
 public:
  // Null bytes or a data size (stride x height) of 0: -2, null. Otherwise
  // the checks of RstReadRaw::create.
  static RstRead* create(const void* bytes, const RstHeader& header, unsigned stride,
                         bool bottom_up, bool bit_reverse);
};
