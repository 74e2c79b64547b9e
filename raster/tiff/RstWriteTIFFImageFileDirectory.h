// The entry list of one IFD being written, and its link to the next IFD.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/tiff/RstWriteTIFFIFDEntry.h"

class RstWriteTIFFImageFileDirectory {
 public:
  RstWriteTIFFImageFileDirectory() = default;
  virtual ~RstWriteTIFFImageFileDirectory() = default;

  // Bytes of the IFD in the file: the count, the entries, the next-IFD
  // field and the out-of-line values, each of them padded to even.
  uint64_t size() const {
    uint64_t bytes = entries.size() * uint64_t{12} + 6;
    for (const auto& e : entries) bytes += e.padded_values_size();
    return bytes;
  }

  // The value written into the next-IFD field.
  uint32_t next_ifd_offset = 0;
  std::vector<RstWriteTIFFIFDEntry> entries;
  // File offset of the next-IFD field as written last.
  uint32_t next_ifd_position = 0;
};
