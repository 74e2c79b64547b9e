#include "raster/tiff/RstEncodeAndWriteTIFF.h"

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
    case RstTIFF6Types::kCompressionJBIGT85:
    case RstTIFF6Types::kCompressionJBIGT43:
    case RstTIFF6Types::kCompressionPackBits:
      return true;
    default:
      return false;
  }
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
  if ((h.encode_type != RstEncodeType::kRaw && h.encode_type != RstEncodeType::kRunLength) ||
      !check.valid_link(h)) {
    rst_report(RST_STATUS_BAD_LINK, kCreateText);
    return nullptr;
  }
  // The gray orientation each coding wants. CCITT and T.85 code black as 1:
  // a Gray link is inverted. T.43 codes grey with 0 as black: a GrayReverse
  // link is inverted, and in a multi-page file grey is written as L*.
  const uint32_t c = option->compression().value();
  const bool black_is_one =
      option->compression().is_ccitt() || c == RstTIFF6Types::kCompressionJBIGT85;
  RstNodeHolder<RstRead> converted;
  RstRead* source = link;
  const RstColorType* t = h.color_type;
  if (t != nullptr && ((t->is_gray() && black_is_one) ||
                       (t->is_gray_reverse() && c == RstTIFF6Types::kCompressionJBIGT43))) {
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
  return RstWriteTIFF::build<RstEncodeAndWriteTIFF>(guard, source, target, prepared, false,
                                                    &converted);
}

void RstEncodeAndWriteTIFF::header(RstHeader& header) { header_.rst_header(header); }

int RstEncodeAndWriteTIFF::vertical_dpi() const {
  const uint32_t unit = header_.resolution_unit;
  if (unit != RstTIFF6Types::kResolutionInch && unit != RstTIFF6Types::kResolutionCentimeter) {
    return 200;
  }
  return header_.y_dpi();
}

RstWrite* RstEncodeAndWriteTIFF::create_encoder(RstRead* strip, OutputStorage* storage) {
  const uint32_t t4 = header_.t4_options;
  const bool fill_bits = (t4 & RstTIFF6Types::kT4FillBits) != 0;
  RstNodeHolder<RstRead> encoder;
  switch (header_.compression().value()) {
    case RstTIFF6Types::kCompressionCCITTRLE: {
      // No EOL, no end marker, every row starting on a byte.
      const RstMHOption option(false, false, false, false, true);
      encoder.reset(RstEncodeMH::create(strip, &option));
      break;
    }
    case RstTIFF6Types::kCompressionCCITTT4:
      if ((t4 & RstTIFF6Types::kT4TwoDimensional) != 0) {
        const RstMROption option(true, false, false, fill_bits, vertical_dpi() <= 100 ? 2 : 4);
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
      const auto* given = dynamic_cast<const RstEncodeJBIGT85Option*>(encoder_option_.get());
      const RstEncodeJBIGT85Option option = given ? *given : RstEncodeJBIGT85Option();
      return RstWriteJBIGT85::create(strip, storage, &option, header_.fill_order == 2);
    }
    case RstTIFF6Types::kCompressionJBIGT43: {
      const auto* given = dynamic_cast<const RstEncodeJBIGT43Option*>(encoder_option_.get());
      const RstEncodeJBIGT43Option option = given ? *given : RstEncodeJBIGT43Option();
      return RstWriteJBIGT43::create(strip, storage, &option, header_.fill_order == 2);
    }
    default:
      rst_report(RST_STATUS_NOT_SUPPORTED, "RstEncodeAndWriteTIFF::create_encoder()");
      return nullptr;
  }
  if (!encoder) return nullptr;  // reported
  RstWrite* writer = RstWriteCode::create(encoder.get(), storage, header_.fill_order == 2);
  if (writer != nullptr) encoder.release();
  return writer;
}
