// The strip reader of an uncompressed TIFF page: each strip read as raw rows
// at its offset, bytes of FillOrder 2 pages bit-reversed.
#pragma once

#include "raster/core/InputStorage.h"
#include "raster/core/RstRead.h"
#include "raster/tiff/RstReadTIFFHeader.h"

class RstReadTIFFRaw {
 public:
  // A null storage or header, or a Compression other than 1: -2
  // "RstReadTIFFRaw::create()".
  static RstRead* create(InputStorage* storage, RstReadTIFFHeader* header);
};
