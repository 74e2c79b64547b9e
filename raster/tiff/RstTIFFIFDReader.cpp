/*
 * Drives the reading of one directory: the entries are loaded first, each is offered to the
 * derived class through take_entry, and the finished target is then checked as a whole. The static
 * type checks serve the derived readers, which run them while storing an entry.
 */
#include "raster/tiff/RstTIFFIFDReader.h"

#include <array>

#include "raster/core/RstStatusCenter.h"

namespace {

using R = RstTIFFIFDReader;

struct TypeSets {
  unsigned allowed;
  unsigned tolerated;
};

// By RstTIFFTypeCheck, in its order.
constexpr std::array<TypeSets, 12> kTypeSets = {{
    {R::kByteBit, R::kAsciiBit | R::kShortBit | R::kLongBit | R::kUndefinedBit},
    {R::kAsciiBit, R::kByteBit | R::kSByteBit | R::kUndefinedBit},
    {R::kShortBit, R::kLongBit},
    {R::kLongBit, R::kShortBit},
    {R::kRationalBit, R::kSRationalBit},
    {R::kUndefinedBit, R::kByteBit | R::kAsciiBit | R::kShortBit | R::kLongBit},
    {R::kSRationalBit, R::kRationalBit},
    {R::kShortBit | R::kLongBit, R::kLongBit},
    {R::kByteBit | R::kShortBit, R::kLongBit | R::kUndefinedBit},
    {R::kByteBit | R::kShortBit | R::kLongBit, R::kUndefinedBit},
    {R::kLongBit | R::kIFDBit, R::kShortBit},
    {R::kLongBit | R::kRationalBit, R::kShortBit | R::kSRationalBit},
}};

}  // namespace

bool RstTIFFIFDReader::read(RstTIFFDataInput& in, int8_t check_level) {
  directory_read_ = directory_.read(in, reports_ifd_errors()) != 0;
  if (!directory_read_) return false;
  bool all_taken = true;
  for (const RstReadTIFFIFDEntry& entry : directory_.entries) {
    // An entry that is not taken does not end the loop, so later tags still reach the target.
    if (!take_entry(entry, in)) all_taken = false;
  }
  // Runs even when an entry was refused, and only after the last one, since it may need values
  // from several tags.
  const bool consistent = validate_consistency(check_level, in);
  return all_taken && consistent;
}

bool RstTIFFIFDReader::validate_consistency(int8_t /*check_level*/, RstTIFFDataInput& /*in*/) {
  return true;
}

bool RstTIFFIFDReader::create_nested_info(int8_t /*check_level*/, RstTIFFDataInput& /*in*/) {
  return true;
}

bool RstTIFFIFDReader::check_tag_type(unsigned allowed, unsigned tolerated,
                                      const RstReadTIFFIFDEntry& entry) {
  // Codes outside 1 to 13 get the LONG bit. Example: for kShort, a LONG entry has bit 8, which is
  // not in allowed (4) but is in tolerated (8), so 13 is reported and the result is true.
  const unsigned bit = type_bit(entry.type);
  if ((bit & allowed) != 0) return true;
  const int code = (bit & tolerated) != 0 ? 13 : -13;
  rst_report(code, "RstTIFFIFDReader::check_tag_type()");
  return code > 0;
}

bool RstTIFFIFDReader::check_tag_type(RstTIFFTypeCheck check, const RstReadTIFFIFDEntry& entry) {
  const TypeSets& sets = kTypeSets[static_cast<size_t>(check)];
  return check_tag_type(sets.allowed, sets.tolerated, entry);
}
