// The tag reader of a TIFF-FX global parameters IFD: ProfileType,
// FaxProfile, CodingMethods, VersionYear and ModeNumber. Any other tag is
// not taken.
#pragma once

#include "raster/tiff/RstTIFFGlobalParameters.h"
#include "raster/tiff/RstTIFFIFDReader.h"

class RstTIFFGlobalParameteresReader : public RstTIFFIFDReader {
 public:
  RstTIFFGlobalParameteresReader(RstTIFFGlobalParameters& target,
                                 RstReadTIFFImageFileDirectory& directory)
      : RstTIFFIFDReader(directory), target_(&target) {}

  bool take_entry(const RstReadTIFFIFDEntry& entry, RstTIFFDataInput& in) override;

  RstTIFFGlobalParameters* target() const { return target_; }
  void set_target(RstTIFFGlobalParameters& target) { target_ = &target; }

 private:
  RstTIFFGlobalParameters* target_;
};
