/*
 * Turns a resolution, an encode type and an optional coding option into the header fields of a
 * page preset. The arguments are checked before the first header field is set, so a refused preset
 * keeps the header's defaults.
 */
#include "raster/tiff/RstWriteTIFFOption.h"

#include "raster/core/RstStatusCenter.h"
#include "raster/jpeg/RstEncodeJPEGOption.h"

namespace {

bool writable_encode_type(int encode_type) {
  switch (encode_type) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 7:
    case 10:
      return true;
    default:
      return false;
  }
}

}  // namespace

RstWriteTIFFOption::RstWriteTIFFOption(unsigned x_resolution, unsigned y_resolution,
                                       int encode_type, unsigned rows_per_strip,
                                       const RstCodingOption* coding_option) {
  if (coding_option != nullptr) encoder_option.reset(coding_option->clone());
  if (x_resolution == 0 || y_resolution == 0 || !writable_encode_type(encode_type) ||
      (coding_option != nullptr && coding_option->type() != encode_type)) {
    rst_report(-2, "RstWriteTIFFOption::RstWriteTIFFOption()");
    return;
  }
  // The parameters hide the members of the same name, hence this->.
  rst_rational_from_double(this->x_resolution, x_resolution);
  rst_rational_from_double(this->y_resolution, y_resolution);
  rows_per_strip_ = rows_per_strip;
  set_encode_type(encode_type);
  const auto* jpeg = dynamic_cast<const RstEncodeJPEGOption*>(coding_option);
  if (compression_ == RstTIFF6Types::kCompressionOJPEG || jpeg != nullptr) {
    // JPEG pages always carry both YCbCrSubSampling values.
    ycbcr_subsampling.resize(2, 1);
    // subsampling_of leaves both values alone for a code it does not know, so they stay 1 and 1.
    // Code 0x12201110 makes them 2 and 1. A JPEG option of another class fails the cast and does
    // not get here.
    if (jpeg != nullptr) {
      RstEncodeJPEGOption::subsampling_of(jpeg->sampling_code, ycbcr_subsampling[0],
                                          ycbcr_subsampling[1]);
    }
  }
}

RstWriteTIFFOption::RstWriteTIFFOption(const RstWriteTIFFHeader& header)
    : RstWriteTIFFHeader(header) {}
