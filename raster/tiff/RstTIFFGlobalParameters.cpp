/*
 * Copies and compares the five values of a global parameters directory member by member.
 */
#include "raster/tiff/RstTIFFGlobalParameters.h"

void RstTIFFGlobalParameters::assign_values(const RstTIFFGlobalParameters& from) {
  coding_methods = from.coding_methods;
  fax_profile = from.fax_profile;
  mode_number = from.mode_number;
  profile_type = from.profile_type;
  version_year = from.version_year;
}

// version_year compares by length and content, so an empty vector differs from four zero bytes.
bool RstTIFFGlobalParameters::equals(const RstTIFFGlobalParameters& o) const {
  return coding_methods == o.coding_methods && mode_number == o.mode_number &&
         fax_profile == o.fax_profile && profile_type == o.profile_type &&
         version_year == o.version_year;
}
