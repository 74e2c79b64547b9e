// One image file directory as read from a file: its entries in file order
// and the offset of the next IFD. A directory object is reused; every read
// overwrites both.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/tiff/RstReadTIFFIFDEntry.h"

class RstReadTIFFImageFileDirectory {
 public:
  // More entries than this in one IFD is taken for damage.
  static constexpr uint32_t kMaxEntries = 1024;

  RstReadTIFFImageFileDirectory() = default;
  virtual ~RstReadTIFFImageFileDirectory() = default;

  // Reads the directory at the stream's position; returns the number of
  // entries, 0 on failure (reported with -11 when `report` is set). A next-IFD
  // offset that cannot be read is 0 (reported when `report` is set) and the
  // entries are kept.
  unsigned read(RstTIFFDataInput& in, bool report);

  std::vector<RstReadTIFFIFDEntry> entries;
  uint32_t next_ifd_offset = 0;
};
