/*
 * Reads the main and thumbnail IFDs of an Exif structure into one header. Entries go to the TIFF
 * 6.0 reader first, and the two pointer tags it does not take are recorded as offsets without
 * being followed. Once the entries are in, the check uses the embedded JPEG stream, if there is
 * one, to overwrite the header's page description.
 */
#include "raster/tiff/RstExifTIFFIFDReader.h"

#include <exception>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {
constexpr uint32_t kExifIFDPointer = 34665;
constexpr uint32_t kGPSIFDPointer = 34853;
constexpr uint32_t kPhotometricYCbCr = 6;
}  // namespace

bool RstExifTIFFIFDReader::take_entry(const RstReadTIFFIFDEntry& entry, RstTIFFDataInput& in) {
  if (RstTIFF6IFDReader::take_entry(entry, in)) return true;
  if (entry.tag == kExifIFDPointer) {
    check_tag_type(RstTIFFTypeCheck::kLong, entry);
    exif_header_.exif_ifd_offset = entry.single_value();
    return true;
  }
  if (entry.tag == kGPSIFDPointer) {
    check_tag_type(RstTIFFTypeCheck::kLong, entry);
    exif_header_.gps_ifd_offset = entry.single_value();
    return true;
  }
  return false;
}

bool RstExifTIFFIFDReader::validate_consistency(int8_t check_level, RstTIFFDataInput& in) {
  if (check_level == -1) return true;
  RstExifTIFFHeader& h = exif_header_;
  if (h.jpeg_interchange_format == 0) return true;
  // The size comes from the stream itself, so without its header there is nothing to describe the
  // page with and the check fails.
  if (!create_nested_info(check_level, in) || nested_info() == nullptr) return false;
  const NestedInfo& n = *nested_info();
  try {
    h.image_width = n.width;
    h.image_length = n.height;
    h.bits_per_sample.assign(1, 8);
    h.set_compression(RstTIFF6Types::kCompressionOJPEG);
    h.samples_per_pixel = 3;
    // The whole interchange stream serves as the single strip.
    h.strip_offsets.assign(1, h.jpeg_interchange_format);
    h.photometric_interpretation = kPhotometricYCbCr;
  } catch (const std::exception&) {
    // The vector assignments can throw; fields set before that point keep their new values.
    rst_report(RST_STATUS_NO_MEMORY, "RstExifTIFFIFDReader::validate_consistency()");
    return false;
  }
  return true;
}
