// The IFD pointers of an Exif structure (Exif 2.2 section 4.6.3) and the
// header of its primary or thumbnail IFD: a TIFF 6.0 field set with them.
#pragma once

#include <cstdint>

#include "raster/tiff/RstTIFF6Header.h"

class RstExifTags {
 public:
  uint32_t exif_ifd_offset = 0;  // tag 34665; 0 when absent
  uint32_t gps_ifd_offset = 0;   // tag 34853; 0 when absent
};

class RstExifTIFFHeader : public RstExifTags, public RstTIFF6Header {
 public:
  explicit RstExifTIFFHeader(int byte_order) : RstTIFF6Header(byte_order) {}
  ~RstExifTIFFHeader() override = default;
};
