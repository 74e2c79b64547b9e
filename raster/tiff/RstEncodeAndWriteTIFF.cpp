#include "raster/tiff/RstEncodeAndWriteTIFF.h"

#include <algorithm>

#include "raster/codec/RstCCITTBWOption.h"
#include "raster/codec/RstEncodeJBIGOption.h"
#include "raster/codec/RstEncodeMH.h"
#include "raster/codec/RstEncodeMMR.h"
#include "raster/codec/RstEncodeMR.h"
#include "raster/codec/RstPackBits.h"
#include "raster/codec/RstWriteCode.h"
#include "raster/codec/RstWriteJBIG.h"
#include "raster/color/RstReverseGray.h"
#include "raster/color/RstTransformColorTo.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/jpeg/RstWriteJPEG.h"
#include "raster/tiff/RstWriteTIFFBuild.h"

namespace {

constexpr const char* kCreateText = "RstEncodeAndWriteTIFF::create()";

// The Compressions this writer can be made for.
bool encodable(uint32_t c) {
  switch (c) {
    case RstTIFF6Types::kCompressionCCITTRLE:
    case RstTIFF6Types::kCompressionCCITTT4:
    case RstTIFF6Types::kCompressionCCITTT6:
    case RstTIFF6Types::kCompressionLZW:
    case RstTIFF6Types::kCompressionOJPEG:
    case RstTIFF6Types::kCompressionJPEG:
    case RstTIFF6Types::kCompressionJBIGT85:
    case RstTIFF6Types::kCompressionJBIGT43:
    case RstTIFF6Types::kCompressionPackBits:
      return true;
    default:
      return false;
  }
}

bool is_jpeg(uint32_t c) {
  return c == RstTIFF6Types::kCompressionOJPEG || c == RstTIFF6Types::kCompressionJPEG;
}

// The sub-sampling a JPEG page is coded with: its coding option's, else 2x2,
// for YCbCr and L*a*b* pages, which TIFF lets sub-sample their chroma. Every
// other page is coded at full resolution in all components: TIFF has no
// sub-sampling for them (readers refuse such strips), and sub-sampled G and B
// would blur the colour.
uint32_t jpeg_sampling_code(uint32_t photometric, const RstCodingOption* coding) {
  switch (photometric) {
    case RstTIFF6Types::kPhotometricYCbCr:
    case RstTIFF6Types::kPhotometricICCLab:
    case RstTIFF6Types::kPhotometricITULab:
      break;
    default:
      return RstEncodeJPEGOption::kSampling11;
  }
  const auto* given = dynamic_cast<const RstEncodeJPEGOption*>(coding);
  return given != nullptr ? given->sampling_code : RstEncodeJPEGOption::kSampling22;
}

// The restart interval the encoder chooses, one MCU row, for the old-style
// JPEGRestartInterval field, which the IFD holds before the strip is coded.
uint32_t jpeg_mcus_per_row(uint32_t width, uint32_t samples, uint32_t sampling_code) {
  uint8_t h[3], v[3];
  RstEncodeJPEGOption::divisors_of(sampling_code, h, v);
  uint32_t factor = 1;
  if (samples == 3) {
    const uint32_t low = std::min({h[0], h[1], h[2]});
    const uint32_t high = std::max({h[0], h[1], h[2]});
    factor = low != 0 ? high / low : 1;
  }
  const uint64_t mcu = uint64_t{8} * factor;
  return static_cast<uint32_t>((width + mcu - 1) / mcu);
}

// Resolutions for the MR K parameter and the JPEG density: 200 without a
// metric unit.
bool metric_unit(const RstWriteTIFFHeader& header) {
  const uint32_t unit = header.resolution_unit;
  return unit == RstTIFF6Types::kResolutionInch || unit == RstTIFF6Types::kResolutionCentimeter;
}

int horizontal_dpi(const RstWriteTIFFHeader& header) {
  return metric_unit(header) ? header.x_dpi() : 200;
}

int vertical_dpi(const RstWriteTIFFHeader& header) {
  return metric_unit(header) ? header.y_dpi() : 200;
}

}  // namespace

RstEncodeAndWriteTIFF* RstEncodeAndWriteTIFF::create(RstRead* link, OutputStorage* storage,
                                                     const RstWriteTIFFOption* option) {
  return create(link, RstWriteTIFF::Target{storage, nullptr}, option);
}

RstEncodeAndWriteTIFF* RstEncodeAndWriteTIFF::create(RstRead* link,
                                                     RstWriteTIFFMultiPageManager* manager,
                                                     const RstWriteTIFFOption* option) {
  return create(link, RstWriteTIFF::Target{nullptr, manager}, option);
}

RstEncodeAndWriteTIFF* RstEncodeAndWriteTIFF::create(RstRead* link,
                                                     const RstWriteTIFF::Target& target,
                                                     const RstWriteTIFFOption* option) {
  RstCreateGuard guard(link);
  if (!target.valid(link) || option == nullptr || option->compression().is_none()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateText);
    return nullptr;
  }
  if (!encodable(option->compression().value())) {
    rst_report(RST_STATUS_NOT_SUPPORTED,
               std::string(kCreateText) + " - not supported compression for encoding.");
    return nullptr;
  }
  const RstHeader h(*link);
  RstWriteTIFFOption check(*option);
  // The JPEG encoder codes 8-bit samples, one or three to a pixel, without a
  // colour map.
  const bool jpeg_layout = h.bits_per_sample == 8 && !h.colormap &&
                           (h.samples_per_pixel == 1 || h.samples_per_pixel == 3);
  if ((h.encode_type != RstEncodeType::kRaw && h.encode_type != RstEncodeType::kRunLength) ||
      !check.valid_link(h) || (is_jpeg(option->compression().value()) && !jpeg_layout)) {
    rst_report(RST_STATUS_BAD_LINK, kCreateText);
    return nullptr;
  }
  // The gray orientation each coding wants. CCITT and T.85 code black as 1:
  // a Gray link is inverted. T.43 and old-style JPEG code grey with 0 as
  // black: a GrayReverse link is inverted, and in a multi-page file grey is
  // written as L* in T.43.
  const uint32_t c = option->compression().value();
  const bool black_is_one =
      option->compression().is_ccitt() || c == RstTIFF6Types::kCompressionJBIGT85;
  RstNodeHolder<RstRead> converted;
  RstRead* source = link;
  const RstColorType* t = h.color_type;
  if (t != nullptr && ((t->is_gray() && black_is_one) ||
                       (t->is_gray_reverse() && (c == RstTIFF6Types::kCompressionJBIGT43 ||
                                                 c == RstTIFF6Types::kCompressionOJPEG)))) {
    source = RstReverseGray::create(link, nullptr);
    if (source == nullptr) return nullptr;  // reported
    converted.reset(source);
  }
  if (target.manager != nullptr && c == RstTIFF6Types::kCompressionJBIGT43) {
    const RstHeader now(*source);
    if (now.color_type == RstColorType::gray() && now.samples_per_pixel == 1) {
      RstRead* lstar = RstTransformColorTo::create(source, RstColorType::lstar());
      if (lstar == nullptr) return nullptr;  // reported
      if (lstar != source) {
        converted.release();
        converted.reset(lstar);
        source = lstar;
      }
    }
  }
  RstWriteTIFFOption prepared(200, 200, 0);
  if (!RstWriteTIFF::prepare_page_option(option, RstHeader(*source), prepared)) return nullptr;
  if (is_jpeg(c)) {
    // YCbCrSubSampling states what the strips are coded with.
    const uint32_t code =
        jpeg_sampling_code(prepared.photometric_interpretation, option->encoder_option.get());
    uint16_t horizontal = 1, vertical = 1;
    if (!RstEncodeJPEGOption::subsampling_of(code, horizontal, vertical)) {
      rst_report(RST_STATUS_NOT_SUPPORTED,
                 std::string(kCreateText) + " - not supported sub-sampling code.");
      return nullptr;
    }
    if (!prepared.ycbcr_subsampling.empty()) prepared.ycbcr_subsampling = {horizontal, vertical};
    // JPEG data is a byte stream: readers hand JPEG strips to the decoder as
    // stored whatever FillOrder says (libtiff does), while others reverse
    // coded strips of FillOrder 2. Writing the bytes unreversed under
    // FillOrder 1 is the one form every reader decodes.
    prepared.fill_order = 1;
    if (c == RstTIFF6Types::kCompressionOJPEG) {
      prepared.jpeg_restart_interval =
          jpeg_mcus_per_row(prepared.image_width, prepared.samples_per_pixel, code);
    }
  }
  return RstWriteTIFF::build<RstEncodeAndWriteTIFF>(guard, source, target, prepared, false,
                                                    &converted);
}

void RstEncodeAndWriteTIFF::header(RstHeader& header) { header_.rst_header(header); }

RstWrite* RstEncodeAndWriteTIFF::create_jpeg_encoder(RstRead* strip, OutputStorage* storage,
                                                     const RstWriteJPEGOption* option,
                                                     bool bit_reverse) {
  RstWriteJPEGOptionEx in_force = RstWriteJPEGOptionEx::standard();
  if (option != nullptr) static_cast<RstWriteJPEGOption&>(in_force) = *option;
  in_force.bit_reverse = bit_reverse;
  in_force.direct_conversion = true;
  in_force.target_color_type = RstColorType::unknown();
  return RstWriteJPEG::create(strip, storage, &in_force);
}

RstWrite* RstEncodeAndWriteTIFF::create_encoder(RstRead* strip, OutputStorage* storage) {
  return create_strip_encoder(header_, encoder_option_.get(), strip, storage);
}

RstWrite* RstEncodeAndWriteTIFF::create_strip_encoder(const RstWriteTIFFHeader& header,
                                                      const RstCodingOption* coding, RstRead* strip,
                                                      OutputStorage* storage) {
  const bool bit_reverse = header.fill_order == 2;
  const uint32_t t4 = header.t4_options;
  const bool fill_bits = (t4 & RstTIFF6Types::kT4FillBits) != 0;
  RstNodeHolder<RstRead> encoder;
  switch (header.compression().value()) {
    case RstTIFF6Types::kCompressionCCITTRLE: {
      // No EOL, no end marker, every row starting on a byte.
      const RstMHOption option(false, false, false, false, true);
      encoder.reset(RstEncodeMH::create(strip, &option));
      break;
    }
    case RstTIFF6Types::kCompressionCCITTT4:
      if ((t4 & RstTIFF6Types::kT4TwoDimensional) != 0) {
        const RstMROption option(true, false, false, fill_bits,
                                 vertical_dpi(header) <= 100 ? 2 : 4);
        encoder.reset(RstEncodeMR::create(strip, &option));
      } else {
        const RstMHOption option(true, false, true, false, fill_bits);
        encoder.reset(RstEncodeMH::create(strip, &option));
      }
      break;
    case RstTIFF6Types::kCompressionCCITTT6: {
      const RstMMROption option(true, false, false);
      encoder.reset(RstEncodeMMR::create(strip, &option));
      break;
    }
    case RstTIFF6Types::kCompressionPackBits:
      encoder.reset(RstPackBits::create(strip));
      break;
    case RstTIFF6Types::kCompressionJBIGT85: {
      const auto* given = dynamic_cast<const RstEncodeJBIGT85Option*>(coding);
      const RstEncodeJBIGT85Option option = given ? *given : RstEncodeJBIGT85Option();
      return RstWriteJBIGT85::create(strip, storage, &option, bit_reverse);
    }
    case RstTIFF6Types::kCompressionJBIGT43: {
      const auto* given = dynamic_cast<const RstEncodeJBIGT43Option*>(coding);
      const RstEncodeJBIGT43Option option = given ? *given : RstEncodeJBIGT43Option();
      return RstWriteJBIGT43::create(strip, storage, &option, bit_reverse);
    }
    case RstTIFF6Types::kCompressionOJPEG:
    case RstTIFF6Types::kCompressionJPEG: {
      RstWriteJPEGOption option(horizontal_dpi(header), vertical_dpi(header), 75,
                                RstEncodeJPEGOption::kSampling22);
      if (const auto* given = dynamic_cast<const RstEncodeJPEGOption*>(coding)) {
        static_cast<RstEncodeJPEGOption&>(option) = *given;
      }
      option.sampling_code = jpeg_sampling_code(header.photometric_interpretation, coding);
      return create_jpeg_encoder(strip, storage, &option, bit_reverse);
    }
    default:
      rst_report(RST_STATUS_NOT_SUPPORTED, "RstEncodeAndWriteTIFF::create_encoder()");
      return nullptr;
  }
  if (!encoder) return nullptr;  // reported
  RstWrite* writer = RstWriteCode::create(encoder.get(), storage, bit_reverse);
  if (writer != nullptr) encoder.release();
  return writer;
}
