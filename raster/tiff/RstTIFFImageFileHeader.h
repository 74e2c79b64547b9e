// The 8-byte image file header at the start of every TIFF file, held as three
// words in memory: byte order ("II" 0x4949 or "MM" 0x4D4D), 42, and the
// offset of the first IFD.
#pragma once

#include <cstdint>

#include "raster/tiff/RstTIFFTypes.h"

struct RstTIFFImageFileHeader {
  uint32_t byte_order = RstTIFFTypes::kLittleEndian;
  uint32_t magic = RstTIFFTypes::kMagic;
  uint32_t first_ifd_offset = 8;

  RstTIFFImageFileHeader() = default;
  RstTIFFImageFileHeader(uint32_t order, uint32_t magic_number, uint32_t first_ifd)
      : byte_order(order), magic(magic_number), first_ifd_offset(first_ifd) {}
};

// 1 for every byte-order word but "MM": files that do not say big-endian are
// read as little-endian.
inline int rst_tiff_is_little_endian(uint32_t word) {
  return word != static_cast<uint32_t>(RstTIFFTypes::kBigEndian) ? 1 : 0;
}
