// The TIFF-FX global parameters of a page being written, with their own IFD.
#pragma once

#include <cstdint>

#include "raster/tiff/RstTIFFGlobalParameters.h"
#include "raster/tiff/RstWriteTIFFImageFileDirectory.h"

class RstWriteTIFFGlobalParameters : public RstTIFFGlobalParameters {
 public:
  RstWriteTIFFGlobalParameters();
  // The five values of `values`; the IFD is built on first use.
  explicit RstWriteTIFFGlobalParameters(const RstTIFFGlobalParameters& values);
  ~RstWriteTIFFGlobalParameters() override = default;

  // True when a value differs from the one the IFD was built from.
  bool changed() const { return !equals(snapshot_); }
  // Builds the entry list: ProfileType, FaxProfile, CodingMethods,
  // VersionYear and ModeNumber, each only when it holds a value.
  bool create_ifd();
  // Bytes of the IFD in the file, rebuilt first when a value changed; 0 when
  // it cannot be built.
  uint64_t ifd_size();
  // The entry list, rebuilt first when a value changed; null when it cannot
  // be built.
  RstWriteTIFFImageFileDirectory* current_ifd();

 private:
  RstTIFFGlobalParameters snapshot_;
  RstWriteTIFFImageFileDirectory ifd_;
};
