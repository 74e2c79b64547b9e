// Page headers shared by the TIFF tests.
#pragma once

#include <cstdint>

#include "raster/tiff/RstWriteTIFFHeader.h"

// The fields of a 1-bit MMR page as the page-operation libraries write it:
// Compression 4, 0 is white, one strip, equal resolutions in inches.
inline RstWriteTIFFHeader tiff_test_mmr_page(uint32_t width, uint32_t height, uint32_t dpi,
                                             int byte_order = 0x4949) {
  RstWriteTIFFHeader h;
  h.byte_order = byte_order;
  h.set_compression(4);
  h.photometric_interpretation = 0;
  h.image_width = width;
  h.image_length = height;
  h.x_resolution = {dpi, 1};
  h.y_resolution = {dpi, 1};
  return h;
}
