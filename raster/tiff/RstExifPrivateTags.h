// The tags of the Exif private IFD (Exif 2.1 and 2.2, section 4.6.5), one
// field per tag named after it, and the markers that stand for an absent tag:
// -1 (0xFFFFFFFF) for single values (ColorSpace 0xFF00, the Interoperability
// IFD pointer 0), 4294967295/1 for RATIONAL values (SubjectDistance
// 4294967294/1, since 0xFFFFFFFF/1 means infinity there), -99999/1 for
// SRATIONAL values, empty strings and vectors (ExifVersion "0210" or "0220").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster/tiff/RstRational.h"

// An SRATIONAL value: two signed words, numerator first.
struct RstSRational {
  int32_t numerator = 0;
  int32_t denominator = 1;

  bool operator==(const RstSRational&) const = default;
};

// x as a signed rational: whole numbers as {x, 1}; other values over a
// power-of-two denominator as large as the integral part allows, reduced.
// Values beyond the signed 32-bit range are clamped to it; NaN gives {0, 1}.
RstSRational rst_srational_from_double(double x);
// Sets both words to 0.
void rst_rational_clear(RstRational& pair);

class RstExif21PrivateTags {
 public:
  static constexpr uint32_t kAbsent = 0xFFFFFFFF;
  static constexpr uint32_t kColorSpaceAbsent = 0xFF00;
  static constexpr RstRational kRationalAbsent{0xFFFFFFFF, 1};
  static constexpr RstRational kSubjectDistanceAbsent{0xFFFFFFFE, 1};
  static constexpr RstSRational kSRationalAbsent{-99999, 1};

  RstExif21PrivateTags();
  virtual ~RstExif21PrivateTags() = default;

  // Every 2.1 field back to its absent marker; ExifVersion "0210".
  void reset();

  RstRational exposure_time;
  RstRational f_number;
  uint32_t exposure_program = kAbsent;
  std::string spectral_sensitivity;
  std::vector<uint16_t> iso_speed_ratings;
  std::vector<uint8_t> oecf;
  std::vector<uint8_t> exif_version;
  std::string date_time_original;
  std::string date_time_digitized;
  std::vector<uint8_t> components_configuration;
  RstRational compressed_bits_per_pixel;
  RstSRational shutter_speed_value;
  RstRational aperture_value;
  RstSRational brightness_value;
  RstSRational exposure_bias_value;
  RstRational max_aperture_value;
  RstRational subject_distance;
  uint32_t metering_mode = kAbsent;
  uint32_t light_source = kAbsent;
  uint32_t flash = kAbsent;
  RstRational focal_length;
  std::vector<uint8_t> maker_note;
  std::vector<uint8_t> user_comment;
  std::string sub_sec_time;
  std::string sub_sec_time_original;
  std::string sub_sec_time_digitized;
  std::vector<uint8_t> flashpix_version;
  uint32_t color_space = kColorSpaceAbsent;
  uint32_t pixel_x_dimension = kAbsent;
  uint32_t pixel_y_dimension = kAbsent;
  std::string related_sound_file;
  uint32_t interoperability_ifd_pointer = 0;
  RstRational flash_energy;
  std::vector<uint8_t> spatial_frequency_response;
  RstRational focal_plane_x_resolution;
  RstRational focal_plane_y_resolution;
  uint32_t focal_plane_resolution_unit = kAbsent;
  std::vector<uint16_t> subject_location;
  RstRational exposure_index;
  uint32_t sensing_method = kAbsent;
  uint32_t file_source = kAbsent;
  uint32_t scene_type = kAbsent;
  std::vector<uint8_t> cfa_pattern;
};

class RstExif22PrivateTags : public RstExif21PrivateTags {
 public:
  // The 2.1 part reset, every 2.2 field absent, ExifVersion "0220".
  RstExif22PrivateTags();
  ~RstExif22PrivateTags() override = default;

  std::vector<uint16_t> subject_area;
  uint32_t custom_rendered = kAbsent;
  uint32_t exposure_mode = kAbsent;
  uint32_t white_balance = kAbsent;
  RstRational digital_zoom_ratio;
  uint32_t focal_length_in_35mm_film = kAbsent;
  uint32_t scene_capture_type = kAbsent;
  uint32_t gain_control = kAbsent;
  uint32_t contrast = kAbsent;
  uint32_t saturation = kAbsent;
  uint32_t sharpness = kAbsent;
  std::vector<uint8_t> device_setting_description;
  uint32_t subject_distance_range = kAbsent;
  std::string image_unique_id;
  RstRational spare{0, 1};  // filled by no tag
};
