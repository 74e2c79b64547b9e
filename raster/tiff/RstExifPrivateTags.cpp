/*
 * Gives the Exif tag records their absent markers and turns doubles into signed rationals. A 2.2
 * record is built in two steps: the base constructor runs reset() for the 2.1 fields, then the
 * derived one marks the 2.2 fields and replaces the version. reset() is not virtual and touches
 * 2.1 fields only, so on a 2.2 record it leaves the 2.2 fields alone and sets the version to 0210.
 */
#include "raster/tiff/RstExifPrivateTags.h"

#include <cmath>
#include <cstdlib>
#include <numeric>

RstSRational rst_srational_from_double(double x) {
  constexpr double kMax = 2147483647.0;
  constexpr double kMin = -2147483648.0;
  if (std::isnan(x)) return {0, 1};
  if (x >= kMax) return {static_cast<int32_t>(kMax), 1};
  if (x <= kMin) return {static_cast<int32_t>(kMin), 1};
  // The clamps above keep this cast within int32_t.
  if (x == std::trunc(x)) return {static_cast<int32_t>(x), 1};
  const double magnitude = std::fabs(std::trunc(x));
  int b = 1;
  // b is the number of bits set aside for the integral part: 6.5 has magnitude 6, so b is 4, the
  // denominator is 2^27, and 13 * 2^26 over 2^27 reduces to 13/2.
  if (magnitude > 1.0) b = static_cast<int>(std::ceil(std::log2(magnitude))) + 1;
  // Magnitudes above 2^30 give 32, which would make the shift count below negative.
  if (b > 31) b = 31;
  const int64_t denominator = int64_t{1} << (31 - b);
  const double scaled = std::trunc(x * static_cast<double>(denominator));
  int64_t numerator = static_cast<int64_t>(std::fmax(std::fmin(scaled, kMax), kMin));
  if (numerator == 0) return {0, 1};
  // std::gcd is not negative, so the sign stays in the numerator and the denominator stays
  // positive.
  const int64_t g = std::gcd(numerator, denominator);
  return {static_cast<int32_t>(numerator / g), static_cast<int32_t>(denominator / g)};
}

void rst_rational_clear(RstRational& pair) { pair = {0, 0}; }

RstExif21PrivateTags::RstExif21PrivateTags() { reset(); }

void RstExif21PrivateTags::reset() {
  pixel_x_dimension = kAbsent;
  pixel_y_dimension = kAbsent;
  interoperability_ifd_pointer = 0;
  color_space = kColorSpaceAbsent;
  exposure_program = metering_mode = light_source = flash = kAbsent;
  focal_plane_resolution_unit = sensing_method = file_source = scene_type = kAbsent;
  for (RstRational* r : {&exposure_time, &f_number, &compressed_bits_per_pixel, &aperture_value,
                         &max_aperture_value, &focal_length, &flash_energy,
                         &focal_plane_x_resolution, &focal_plane_y_resolution, &exposure_index}) {
    *r = kRationalAbsent;
  }
  subject_distance = kSubjectDistanceAbsent;
  shutter_speed_value = brightness_value = exposure_bias_value = kSRationalAbsent;
  for (std::vector<uint8_t>* v :
       {&flashpix_version, &components_configuration, &maker_note, &user_comment, &oecf,
        &cfa_pattern, &spatial_frequency_response}) {
    v->clear();
  }
  subject_location.clear();
  iso_speed_ratings.clear();
  for (std::string* s :
       {&related_sound_file, &date_time_original, &date_time_digitized, &sub_sec_time,
        &sub_sec_time_original, &sub_sec_time_digitized, &spectral_sensitivity}) {
    s->clear();
  }
  exif_version = {'0', '2', '1', '0'};
}

RstExif22PrivateTags::RstExif22PrivateTags() {
  custom_rendered = exposure_mode = white_balance = focal_length_in_35mm_film = kAbsent;
  scene_capture_type = gain_control = contrast = saturation = sharpness = kAbsent;
  subject_distance_range = kAbsent;
  digital_zoom_ratio = kRationalAbsent;
  spare = {0, 1};
  exif_version = {'0', '2', '2', '0'};
}
