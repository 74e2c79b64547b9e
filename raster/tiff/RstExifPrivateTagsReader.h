// The tag reader of the Exif private IFD: stores the tags of the Exif 2.1
// and 2.2 tables into a private tag record and, at its check, gives twelve
// absent tags the Exif defaults (ColorSpace 1, FileSource 3, SceneType 1,
// FocalPlaneResolutionUnit 2, the others 0). The other absent tags keep their
// markers, so a caller can tell them from present ones.
#pragma once

#include <cstdint>

#include "raster/tiff/RstExifPrivateTags.h"
#include "raster/tiff/RstTIFFIFDReader.h"

class RstExifPrivateTagsReader : public RstTIFFIFDReader {
 public:
  RstExifPrivateTagsReader(RstExif22PrivateTags& target, RstReadTIFFImageFileDirectory& directory)
      : RstTIFFIFDReader(directory), target_(target) {}

  // Every tag of the tables is taken (its type checked, the value stored
  // whatever the check said); any other tag is not.
  bool take_entry(const RstReadTIFFIFDEntry& entry, RstTIFFDataInput& in) override;
  bool validate_consistency(int8_t check_level, RstTIFFDataInput& in) override;
  bool reports_ifd_errors() const override { return false; }

 private:
  RstExif22PrivateTags& target_;
};
