// The entry list of one IFD being written, its link to the next IFD, and its
// file form: the entry count, the entries in order, the next-IFD field and
// the out-of-line values, each value starting on an even offset.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/tiff/RstWriteTIFFIFDEntry.h"

// Where the values that are patched after the strips are written lie in the
// file: the first StripOffsets (or TileOffsets) value, the first
// StripByteCounts (or TileByteCounts) value, JPEGInterchangeFormatLength.
struct RstIFDValuePositions {
  uint32_t strip_offsets = 0;
  uint32_t strip_byte_counts = 0;
  uint32_t jpeg_length = 0;
};

class RstWriteTIFFImageFileDirectory {
 public:
  RstWriteTIFFImageFileDirectory() = default;
  RstWriteTIFFImageFileDirectory(const RstWriteTIFFImageFileDirectory&) = default;
  RstWriteTIFFImageFileDirectory& operator=(const RstWriteTIFFImageFileDirectory&) = default;
  virtual ~RstWriteTIFFImageFileDirectory() = default;

  // Bytes of the IFD in the file when it starts on an even offset: the
  // count, the entries, the next-IFD field and the out-of-line values, each
  // padded to even.
  uint64_t size() const;

  // Appends the file form of the IFD starting at the even file offset
  // `position` to `bytes`, in little-endian order or big-endian order. Assigns
  // the offsets of the out-of-line values to the entries' value words,
  // records the positions of the values patched later and of the next-IFD
  // field. Reports and returns false when an offset would not fit a TIFF LONG
  // or an entry cannot be written.
  bool encode(uint64_t position, bool little_endian, std::vector<uint8_t>& bytes,
              RstIFDValuePositions& positions);

  // The value written into the next-IFD field.
  uint32_t next_ifd_offset = 0;
  std::vector<RstWriteTIFFIFDEntry> entries;
  // File offset of the next-IFD field as written last.
  uint32_t next_ifd_position = 0;
};
