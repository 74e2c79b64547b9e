// The tag reader of the primary and thumbnail IFDs of an Exif structure: the
// TIFF 6.0 tags and the Exif and GPS IFD pointers. The TIFF 6.0 rules do not
// run on these IFDs; a thumbnail stored as a JPEG interchange stream becomes
// a one-strip, three-sample JPEG page of the stream's size.
#pragma once

#include <cstdint>

#include "raster/tiff/RstExifTags.h"
#include "raster/tiff/RstTIFF6IFDReader.h"

class RstExifTIFFIFDReader : public RstTIFF6IFDReader {
 public:
  RstExifTIFFIFDReader(RstExifTIFFHeader& header, RstReadTIFFImageFileDirectory& directory)
      : RstTIFF6IFDReader(header, directory), exif_header_(header) {}

  bool take_entry(const RstReadTIFFIFDEntry& entry, RstTIFFDataInput& in) override;
  // Level -1 or no JPEGInterchangeFormat: true. Otherwise the embedded
  // stream's header must read (Compression 6), and the page is described
  // from it; false when it does not.
  bool validate_consistency(int8_t check_level, RstTIFFDataInput& in) override;
  bool reports_ifd_errors() const override { return false; }

 private:
  RstExifTIFFHeader& exif_header_;
};
