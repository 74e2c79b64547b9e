// The private header of a TIFF or TIFF-FX file: reads page n, every page, or
// the IFD at a known offset, at the check level the caller gives (see
// RstTIFF6IFDReader). Its `status` says what came of it: 1 read; -12 not a
// TIFF file; -206 no such page; -1 something could not be made. A page whose
// IFD could not be read or holds a tag no reader takes keeps status 1 with
// the fields that were taken.
#pragma once

#include <cstdint>

#include "raster/core/InputStorage.h"
#include "raster/tiff/RstReadTIFFFXHeader.h"

class RstReadTIFFHeader : public RstReadTIFFFXHeader {
 public:
  // Every page, the following ones chained through next().
  RstReadTIFFHeader(InputStorage& storage, int8_t check_level);
  // Page `page` (0 and 1 both the first).
  RstReadTIFFHeader(InputStorage& storage, uint32_t page, bool with_sub_ifds, int8_t check_level);
  // The IFD at `offset`, in the byte order of `byte_order`.
  RstReadTIFFHeader(InputStorage& storage, int byte_order, uint32_t offset, bool with_sub_ifds,
                    int8_t check_level);
  ~RstReadTIFFHeader() override = default;
};
