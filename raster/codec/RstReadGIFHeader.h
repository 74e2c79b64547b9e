// The probe-side description of a GIF file: runs the GIF decoder once over
// the storage to describe the first image without reading its pixels. A
// two-colour image is described as 1 bit of grey (first entry black) or
// reversed grey; any other as 8-bit indices with an RGB colour map. The
// encode type is 11 (GIF LZW). The storage is left where it stood, so a GIF
// met at an offset is described from its own bytes.
#pragma once

#include <cstdint>

#include "raster/core/InputStorage.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstPrivateHeader.h"

class RstReadGIFHeader : public RstPrivateHeader {
 public:
  // Reports nothing: 1 a readable GIF; -12 not a GIF; -3 broken header
  // data; -2 an image without lines; -1 no memory.
  explicit RstReadGIFHeader(InputStorage* storage);

  int32_t status() const { return status_; }
  const RstHeader& header() const { return header_; }

 private:
  int32_t status_ = 0;
  RstHeader header_;
};
