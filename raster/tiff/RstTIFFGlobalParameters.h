// The TIFF-FX global parameters IFD (RFC 2301 section 6.1): the profile of a
// fax file and what codings it uses.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/tiff/RstTIFFTypes.h"

class RstTIFFGlobalParameters : public RstTIFFFXTypes, public RstTIFF6Types {
 public:
  RstTIFFGlobalParameters() = default;
  RstTIFFGlobalParameters(const RstTIFFGlobalParameters&) = default;
  RstTIFFGlobalParameters& operator=(const RstTIFFGlobalParameters&) = default;
  virtual ~RstTIFFGlobalParameters() = default;

  // Copies the five values (not what a derived class adds).
  void assign_values(const RstTIFFGlobalParameters& from);
  bool equals(const RstTIFFGlobalParameters& other) const;

  uint32_t coding_methods = 0;
  uint32_t fax_profile = 0;  // one byte in the file
  uint32_t mode_number = kAbsent;
  uint32_t profile_type = 0;
  std::vector<uint8_t> version_year;  // four bytes in the file
};
