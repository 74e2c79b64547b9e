#include "raster/tiff/RstTIFFFXHeader.h"

RstTIFFFXHeader::RstTIFFFXHeader(int order) : RstTIFF6Header(order) {}

uint32_t RstTIFFFXHeader::strips_count(uint32_t width, uint32_t length) {
  if (!strip_row_counts.empty()) return static_cast<uint32_t>(strip_row_counts.size());
  return RstTIFF6Header::strips_count(width, length);
}

RstTIFFGlobalParameters* RstTIFFFXHeader::create_global_parameters() { return nullptr; }

bool RstTIFFFXHeader::is_mrc_mask_layer() const {
  return (new_subfile_type & RstTIFFFXTypes::kSubfileMRC) != 0 && image_layer.size() >= 2 &&
         image_layer[0] == RstTIFFFXTypes::kLayerMask;
}

bool RstTIFFFXHeader::is_background_layer() const {
  return image_layer.size() == 2 && image_layer[0] == RstTIFFFXTypes::kLayerBackground;
}

bool RstTIFFFXHeader::is_foreground_layer() const {
  return image_layer.size() == 2 && image_layer[0] == RstTIFFFXTypes::kLayerForeground;
}

bool RstTIFFFXHeader::is_mrc_layer() const {
  return is_mrc_mask_layer() || is_background_layer() || is_foreground_layer();
}

bool RstTIFFFXHeader::is_jbig_t85_image() const {
  return !is_mrc_layer() && compression_ == RstTIFF6Types::kCompressionJBIGT85;
}

bool RstTIFFFXHeader::is_jbig_t43_image() const {
  return !is_mrc_layer() && compression_ == RstTIFF6Types::kCompressionJBIGT43;
}

bool RstTIFFFXHeader::is_jpeg_image() const {
  return !is_mrc_layer() && compression_ == RstTIFF6Types::kCompressionJPEG;
}

bool RstTIFFFXHeader::is_2d_ccitt_image() const {
  if (is_mrc_layer()) return false;
  return compression_ == RstTIFF6Types::kCompressionCCITTT6 ||
         (compression_ == RstTIFF6Types::kCompressionCCITTT4 &&
          (t4_options & RstTIFF6Types::kT4TwoDimensional) != 0);
}

bool RstTIFFFXHeader::is_mh_image() const {
  return !is_mrc_layer() && compression_ == RstTIFF6Types::kCompressionCCITTT4 &&
         (t4_options & RstTIFF6Types::kT4TwoDimensional) == 0;
}

bool RstTIFFFXHeader::equals(const RstTIFFFXHeader& o) const {
  if (!RstTIFF6Header::equals(o)) return false;
  if (!(decode == o.decode && default_image_color == o.default_image_color &&
        strip_row_counts == o.strip_row_counts && image_layer == o.image_layer &&
        bad_fax_lines == o.bad_fax_lines &&
        consecutive_bad_fax_lines == o.consecutive_bad_fax_lines &&
        clean_fax_data == o.clean_fax_data && indexed == o.indexed)) {
    return false;
  }
  return global_parameters_ && o.global_parameters_ &&
         global_parameters_->equals(*o.global_parameters_);
}
