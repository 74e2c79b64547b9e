// Base of every object that is filled from one IFD (page headers, global
// parameters, private tag sets): the directory of its last read, and the tag
// reader that fills it.
#pragma once

#include <cstdint>

#include "raster/core/InputStorage.h"
#include "raster/tiff/RstReadTIFFImageFileDirectory.h"

class RstTIFFIFDReader;

class RstReadTIFFTagsBase {
 public:
  RstReadTIFFTagsBase() = default;
  RstReadTIFFTagsBase(const RstReadTIFFTagsBase&) = delete;
  RstReadTIFFTagsBase& operator=(const RstReadTIFFTagsBase&) = delete;
  virtual ~RstReadTIFFTagsBase() = default;

  // The tag reader that fills this object, made on first use and owned by
  // it; null (after a report) when it cannot be made.
  virtual RstTIFFIFDReader* tag_reader() = 0;

  // Reads the IFD at `offset` of `storage` in the byte order of
  // `byte_order` (big-endian for "MM" only) through the tag reader. Returns
  // 0 when the tag reader's read fails, else the bytes between the storage's
  // positions after the read and at the IFD.
  unsigned read_ifd(InputStorage& storage, int byte_order, uint32_t offset, int8_t check_level);

  RstReadTIFFImageFileDirectory directory;
};
