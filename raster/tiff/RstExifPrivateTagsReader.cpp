/*
 * Stores the entries of an Exif private IFD into a tag record by table lookup, then fills in
 * defaults. An entry is matched first against the signed tags, then against the general table,
 * whose rows pair a tag with its expected type and the member that receives it. A tag in neither
 * table is refused with false. The later check recognises absent tags by comparing fields with the
 * markers set by the record's constructor, so the record must still hold those markers when the
 * first entry is taken.
 */
#include "raster/tiff/RstExifPrivateTagsReader.h"

#include "raster/tiff/RstTIFFTagField.h"

namespace {

using T = RstExif22PrivateTags;
using C = RstTIFFTypeCheck;
using Field = RstTIFFTagField<T>;

// The tags of the Exif private IFD (Exif 2.2 Table 3 to Table 8) but the
// SRATIONAL ones.
constexpr Field kFields[] = {
    {.tag = 33434, .check = C::kRational, .rational = &T::exposure_time},
    {.tag = 33437, .check = C::kRational, .rational = &T::f_number},
    {.tag = 34850, .check = C::kShort, .single = &T::exposure_program},
    {.tag = 34852, .check = C::kAscii, .text = &T::spectral_sensitivity},
    {.tag = 34855, .check = C::kShort, .shorts = &T::iso_speed_ratings},
    {.tag = 34856, .check = C::kUndefined, .bytes = &T::oecf},
    {.tag = 36864, .check = C::kUndefined, .bytes = &T::exif_version},
    {.tag = 36867, .check = C::kAscii, .text = &T::date_time_original},
    {.tag = 36868, .check = C::kAscii, .text = &T::date_time_digitized},
    {.tag = 37121, .check = C::kUndefined, .bytes = &T::components_configuration},
    {.tag = 37122, .check = C::kRational, .rational = &T::compressed_bits_per_pixel},
    {.tag = 37378, .check = C::kRational, .rational = &T::aperture_value},
    {.tag = 37381, .check = C::kRational, .rational = &T::max_aperture_value},
    {.tag = 37382, .check = C::kRational, .rational = &T::subject_distance},
    {.tag = 37383, .check = C::kShort, .single = &T::metering_mode},
    {.tag = 37384, .check = C::kShort, .single = &T::light_source},
    {.tag = 37385, .check = C::kShort, .single = &T::flash},
    {.tag = 37386, .check = C::kRational, .rational = &T::focal_length},
    {.tag = 37396, .check = C::kShort, .shorts = &T::subject_area},
    {.tag = 37500, .check = C::kUndefined, .bytes = &T::maker_note},
    {.tag = 37510, .check = C::kUndefined, .bytes = &T::user_comment},
    {.tag = 37520, .check = C::kAscii, .text = &T::sub_sec_time},
    {.tag = 37521, .check = C::kAscii, .text = &T::sub_sec_time_original},
    {.tag = 37522, .check = C::kAscii, .text = &T::sub_sec_time_digitized},
    {.tag = 40960, .check = C::kUndefined, .bytes = &T::flashpix_version},
    {.tag = 40961, .check = C::kShort, .single = &T::color_space},
    {.tag = 40962, .check = C::kShortOrLong, .single = &T::pixel_x_dimension},
    {.tag = 40963, .check = C::kShortOrLong, .single = &T::pixel_y_dimension},
    {.tag = 40964, .check = C::kAscii, .text = &T::related_sound_file},
    {.tag = 40965, .check = C::kLong, .single = &T::interoperability_ifd_pointer},
    {.tag = 41483, .check = C::kRational, .rational = &T::flash_energy},
    {.tag = 41484, .check = C::kUndefined, .bytes = &T::spatial_frequency_response},
    {.tag = 41486, .check = C::kRational, .rational = &T::focal_plane_x_resolution},
    {.tag = 41487, .check = C::kRational, .rational = &T::focal_plane_y_resolution},
    {.tag = 41488, .check = C::kShort, .single = &T::focal_plane_resolution_unit},
    {.tag = 41492, .check = C::kShort, .shorts = &T::subject_location},
    {.tag = 41493, .check = C::kRational, .rational = &T::exposure_index},
    {.tag = 41495, .check = C::kShort, .single = &T::sensing_method},
    {.tag = 41728, .check = C::kUndefined, .single = &T::file_source},
    {.tag = 41729, .check = C::kUndefined, .single = &T::scene_type},
    {.tag = 41730, .check = C::kUndefined, .bytes = &T::cfa_pattern},
    {.tag = 41985, .check = C::kShort, .single = &T::custom_rendered},
    {.tag = 41986, .check = C::kShort, .single = &T::exposure_mode},
    {.tag = 41987, .check = C::kShort, .single = &T::white_balance},
    {.tag = 41988, .check = C::kRational, .rational = &T::digital_zoom_ratio},
    {.tag = 41989, .check = C::kShort, .single = &T::focal_length_in_35mm_film},
    {.tag = 41990, .check = C::kShort, .single = &T::scene_capture_type},
    {.tag = 41991, .check = C::kShort, .single = &T::gain_control},
    {.tag = 41992, .check = C::kShort, .single = &T::contrast},
    {.tag = 41993, .check = C::kShort, .single = &T::saturation},
    {.tag = 41994, .check = C::kShort, .single = &T::sharpness},
    {.tag = 41995, .check = C::kUndefined, .bytes = &T::device_setting_description},
    {.tag = 41996, .check = C::kShort, .single = &T::subject_distance_range},
    {.tag = 42016, .check = C::kAscii, .text = &T::image_unique_id},
};

// Pairs an SRATIONAL tag with its member. These tags have their own table because their words must
// be turned into signed ones before they are stored.
struct SignedField {
  uint32_t tag;
  RstSRational T::*field;
};

constexpr SignedField kSignedFields[] = {
    {37377, &T::shutter_speed_value},
    {37379, &T::brightness_value},
    {37380, &T::exposure_bias_value},
};

// Absent tags that take a value at the check (Exif 2.2 section 4.6.5).
struct Default {
  uint32_t T::*field;
  // The value that counts as "not read". It is kept per row because ColorSpace uses 0xFF00 where
  // the other rows use 0xFFFFFFFF.
  uint32_t absent;
  uint32_t value;
};

// Flash, the pixel dimensions, WhiteBalance and others have no row here, so their markers survive
// the check and a caller still sees them as absent.
constexpr Default kDefaults[] = {
    {&T::exposure_program, T::kAbsent, 0},
    {&T::metering_mode, T::kAbsent, 0},
    {&T::light_source, T::kAbsent, 0},
    {&T::color_space, T::kColorSpaceAbsent, 1},
    {&T::focal_plane_resolution_unit, T::kAbsent, 2},
    {&T::file_source, T::kAbsent, 3},
    {&T::scene_type, T::kAbsent, 1},
    {&T::custom_rendered, T::kAbsent, 0},
    {&T::scene_capture_type, T::kAbsent, 0},
    {&T::contrast, T::kAbsent, 0},
    {&T::saturation, T::kAbsent, 0},
    {&T::sharpness, T::kAbsent, 0},
};

}  // namespace

// The result says whether the tag is known, not whether its value could be read: a listed tag
// gives true even when nothing was stored.
bool RstExifPrivateTagsReader::take_entry(const RstReadTIFFIFDEntry& entry, RstTIFFDataInput& in) {
  for (const SignedField& f : kSignedFields) {
    if (f.tag != entry.tag) continue;
    // Nothing below depends on the outcome of this check; the read is tried for a mismatched type
    // too.
    check_tag_type(C::kSRational, entry);
    RstRational words;
    // If the read fails, the field keeps what it held, which is -99999/1 in a fresh record.
    if (entry.read_rational(in, words)) {
      // The words arrive unsigned and the casts restore the sign: 0xFFFFFFFD over 3 becomes -3/3.
      // The pair is stored as read, without reducing it.
      target_.*f.field = {static_cast<int32_t>(words.numerator),
                          static_cast<int32_t>(words.denominator)};
    }
    return true;
  }
  const Field* field = rst_find_tag_field(kFields, entry.tag);
  if (field == nullptr) return false;
  rst_store_tag_field(*field, entry, in, target_);
  return true;
}

// Level -1 leaves the record as read, with its markers in place. Neither path returns false, so
// this check cannot fail the IFD.
bool RstExifPrivateTagsReader::validate_consistency(int8_t check_level, RstTIFFDataInput&) {
  if (check_level == -1) return true;
  for (const Default& d : kDefaults) {
    // A value read from the file that equals the marker is also taken as absent: ColorSpace 0xFF00
    // becomes 1, while 65535 is kept. No default equals its own marker, so a second run changes
    // nothing.
    if (target_.*d.field == d.absent) target_.*d.field = d.value;
  }
  return true;
}
