/*
 * Fills an RstTIFFGlobalParameters from the entries the base class offers: the tag is looked up in
 * a constant table whose rows pair it with a type check and a target member, and the shared store
 * function does the rest.
 */
#include "raster/tiff/RstTIFFGlobalParameteresReader.h"

#include "raster/tiff/RstTIFFTagField.h"

namespace {

using G = RstTIFFGlobalParameters;
using C = RstTIFFTypeCheck;

// The global parameters IFD of TIFF-FX (RFC 2301 section 6.1).
constexpr RstTIFFTagField<G> kFields[] = {
    {.tag = 401, .check = C::kLong, .single = &G::profile_type},
    {.tag = 402, .check = C::kByte, .single = &G::fax_profile},
    {.tag = 403, .check = C::kLong, .single = &G::coding_methods},
    {.tag = 404, .check = C::kByte, .bytes = &G::version_year},
    {.tag = 405, .check = C::kByte, .single = &G::mode_number},
};

}  // namespace

bool RstTIFFGlobalParameteresReader::take_entry(const RstReadTIFFIFDEntry& entry,
                                                RstTIFFDataInput& in) {
  const RstTIFFTagField<G>* field = rst_find_tag_field(kFields, entry.tag);
  if (field == nullptr) return false;
  // A refused type does not change the answer: the tag counts as taken either way.
  rst_store_tag_field(*field, entry, in, *target_);
  return true;
}
