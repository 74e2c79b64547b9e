// The image file header as it is written: byte order, 42, first IFD offset.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/core/OutputStorage.h"
#include "raster/tiff/RstTIFFImageFileHeader.h"

class RstWriteTIFFImageFileHeader : public RstTIFFImageFileHeader {
 public:
  RstWriteTIFFImageFileHeader(uint32_t order, uint32_t first_ifd)
      : RstTIFFImageFileHeader(order, RstTIFFTypes::kMagic, first_ifd) {}

  // Appends the 8 bytes of the header: every byte order but "MM" is written
  // little-endian.
  void encode(std::vector<uint8_t>& bytes) const;
  // Writes the 8 bytes at the storage's position; the bytes written, or 0
  // (reported) when the storage takes fewer.
  int64_t write(OutputStorage& out) const;
};
