/*
 * Sorts a page into an MRC layer or one of the plain image kinds, compares headers and turns
 * Decode pairs into integer colour ranges. The image-kind predicates first rule out MRC layers and
 * then look at the compression, so a JPEG background layer is not reported as a JPEG image. The
 * rest builds on the TIFF 6 header, whose fields and rules stay in force.
 */
#include "raster/tiff/RstTIFFFXHeader.h"

#include <cmath>
#include <limits>

RstTIFFFXHeader::RstTIFFFXHeader(int order) : RstTIFF6Header(order) {}

uint32_t RstTIFFFXHeader::strips_count(uint32_t width, uint32_t length) {
  if (!strip_row_counts.empty()) return static_cast<uint32_t>(strip_row_counts.size());
  return RstTIFF6Header::strips_count(width, length);
}

RstTIFFGlobalParameters* RstTIFFFXHeader::create_global_parameters() { return nullptr; }

// Extra layer values are accepted here, unlike in the two predicates below. The size test comes
// before the index, so an empty list is never read.
bool RstTIFFFXHeader::is_mrc_mask_layer() const {
  return (new_subfile_type & RstTIFFFXTypes::kSubfileMRC) != 0 && image_layer.size() >= 2 &&
         image_layer[0] == RstTIFFFXTypes::kLayerMask;
}

// Needs exactly two values and does not look at the MRC subfile bit.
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

// T.6 data is two-dimensional by definition, while T.4 data is so only when its option bit is set;
// is_mh_image takes the T.4 pages without that bit.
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
  // Compares the contents, not the handles, so separate objects with the same values match. With a
  // null handle even a header compared with itself gives false.
  return global_parameters_ && o.global_parameters_ &&
         global_parameters_->equals(*o.global_parameters_);
}

namespace {

// Rounds half away from zero; false when the result does not fit 32 bits.
bool round_to_int32(double v, int64_t& out) {
  // Adding half towards the value's own sign and then cutting the fraction gives -2.55 -> -3.05 ->
  // -3.
  const double r = std::trunc(v + (v < 0 ? -0.5 : 0.5));
  // Written as a negated range test so that NaN, for which both comparisons are false, is refused
  // too.
  if (!(r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max())) {
    return false;
  }
  out = static_cast<int64_t>(r);
  return true;
}

}  // namespace

void RstTIFFFXHeader::color_range(RstColorRange& out) const {
  // The defaults go in first, so each continue below leaves its channel with a usable range.
  out = rst_default_color_range();
  const size_t pairs = decode.size() < 3 ? decode.size() : 3;
  for (size_t ch = 0; ch < pairs; ++ch) {
    const double minimum = decode[ch].minimum.to_double_signed();
    const double maximum = decode[ch].maximum.to_double_signed();
    const double range = maximum - minimum;
    // A pair without a positive range names no colour range: the channel
    // keeps the default.
    if (!(range > 0)) continue;
    // A channel without its own bit depth takes that of the first channel, or 8 when none is
    // given.
    const int bits = ch < bits_per_sample.size() ? bits_per_sample[ch]
                     : !bits_per_sample.empty()  ? bits_per_sample[0]
                                                 : 8;
    if (bits < 1 || bits > 32) continue;
    const double max_code = std::ldexp(1.0, bits) - 1.0;
    int64_t rounded_range = 0;
    int64_t rounded_offset = 0;
    // The offset is the code that stands for zero. For -128 to 127 it is 128 * 255 / 255 = 128
    // with 8 bits and 128 * 65535 / 255 = 32896 with 16. Both numbers must fit before either is
    // stored, so a channel never mixes a new range with a default offset.
    if (!round_to_int32(range, rounded_range) ||
        !round_to_int32(-(minimum * max_code) / range, rounded_offset)) {
      continue;
    }
    out.channel[ch].range = static_cast<uint32_t>(rounded_range);
    out.channel[ch].offset = static_cast<int32_t>(rounded_offset);
  }
  for (auto& c : out.channel) c.bits = 8;
}
