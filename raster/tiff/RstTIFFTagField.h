// One row of a tag reader's table: the tag, the type check it runs, and the
// field of the target it fills. Exactly one field pointer is set; which one
// decides how the entry is read: single value (32 or 16 bits), string, byte,
// u16 or u32 vector, one RATIONAL, or all RATIONAL values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster/tiff/RstReadTIFFIFDEntry.h"
#include "raster/tiff/RstTIFFIFDReader.h"

template <class Target>
struct RstTIFFTagField {
  uint32_t tag = 0;
  RstTIFFTypeCheck check = RstTIFFTypeCheck::kLong;
  uint32_t Target::*single = nullptr;
  uint16_t Target::*single16 = nullptr;
  std::string Target::*text = nullptr;
  std::vector<uint8_t> Target::*bytes = nullptr;
  std::vector<uint16_t> Target::*shorts = nullptr;
  std::vector<uint32_t> Target::*longs = nullptr;
  RstRational Target::*rational = nullptr;
  std::vector<RstRational> Target::*rationals = nullptr;
};

// Finds the row of `tag` in a table; null when the table has none.
template <class Target, size_t N>
const RstTIFFTagField<Target>* rst_find_tag_field(const RstTIFFTagField<Target> (&table)[N],
                                                  uint32_t tag) {
  for (const RstTIFFTagField<Target>& field : table) {
    if (field.tag == tag) return &field;
  }
  return nullptr;
}

// Runs the row's type check and stores the entry into the target whatever
// the check said (a refused type has been reported as an error). The result
// of reading the values is not the caller's concern: the tag is taken.
template <class Target>
void rst_store_tag_field(const RstTIFFTagField<Target>& f, const RstReadTIFFIFDEntry& entry,
                         RstTIFFDataInput& in, Target& target) {
  RstTIFFIFDReader::check_tag_type(f.check, entry);
  if (f.single) {
    target.*f.single = entry.single_value();
  } else if (f.single16) {
    target.*f.single16 = static_cast<uint16_t>(entry.single_value());
  } else if (f.text) {
    rst_read_tiff_ifd_entry_values(entry, in, target.*f.text);
  } else if (f.bytes) {
    rst_read_tiff_ifd_entry_values(entry, in, target.*f.bytes);
  } else if (f.shorts) {
    rst_read_tiff_ifd_entry_values(entry, in, target.*f.shorts);
  } else if (f.longs) {
    rst_read_tiff_ifd_entry_values(entry, in, target.*f.longs);
  } else if (f.rational) {
    entry.read_rational(in, target.*f.rational);
  } else if (f.rationals) {
    entry.read_values(in, target.*f.rationals);
  }
}
