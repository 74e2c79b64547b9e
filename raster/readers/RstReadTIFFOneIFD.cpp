#include "raster/readers/RstReadTIFFOneIFD.h"

#include <algorithm>
#include <string>

#include "raster/codec/RstSwapBytes16.h"
#include "raster/codec/RstUndiffHorizontal.h"
#include "raster/core/RstByteSwapper.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/readers/RstReadAndDecodeTIFFCode.h"
#include "raster/readers/RstReadTIFFRaw.h"

namespace {
constexpr const char* kText = "RstReadTIFFOneIFD::create()";

bool refuse(const char* why) {
  rst_report(RST_STATUS_NOT_SUPPORTED, std::string(kText) + " - " + why);
  return false;
}

// True when YCbCrSubSampling asks for sub-sampled chroma. A colour-mapped
// pixel is one index, which has no chroma to sub-sample.
bool subsampled(const RstReadTIFFHeader& h) {
  return !h.is_colour_mapped() && h.ycbcr_subsampling.size() == 2 &&
         !(h.ycbcr_subsampling[0] == 1 && h.ycbcr_subsampling[1] == 1);
}

// The layouts whose horizontal differencing is undone.
bool undiff_takes(uint32_t bits, uint32_t samples) {
  return (bits == 1 && samples == 1) ||
         (bits == 8 && (samples == 1 || samples == 3 || samples == 4));
}
}  // namespace

bool RstReadTIFFOneIFD::supported(RstReadTIFFHeader& h) {
  if (h.is_tiled()) return refuse("tiling is not supported");
  const std::vector<uint16_t>& bits = h.bits_per_sample;
  if (std::adjacent_find(bits.begin(), bits.end(), std::not_equal_to<>()) != bits.end()) {
    return refuse("samples of different depths are not supported");
  }
  if (std::find(h.sample_format.begin(), h.sample_format.end(), 3) != h.sample_format.end()) {
    return refuse("floating-point samples are not supported");
  }
  if (h.planar_configuration == 2 && h.samples_per_pixel > 1) {
    return refuse("separate sample planes are not supported");
  }
  const uint32_t depth = bits.empty() ? 1 : bits[0];
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) {
    return refuse("the sample depth is not supported");
  }
  // CIE L*a*b* pages get their a* and b* re-biased by a table of the depth.
  if (h.photometric_interpretation == kPhotometricCIELab && depth != 8 && depth != 16) {
    return refuse("CIE L*a*b* pages of this depth are not supported");
  }
  // Sub-sampled chroma is up-sampled from uncompressed 8-bit, three-sample
  // data units of 4:2:2, 4:2:0 or 4:1:1; coded strips of data units would
  // decode into misplaced samples.
  const bool luma_chroma = h.photometric_interpretation == kPhotometricYCbCr ||
                           h.photometric_interpretation == kPhotometricICCLab ||
                           h.photometric_interpretation == kPhotometricITULab;
  // JPEG strips up-sample their chroma as they decode.
  const bool jpeg =
      h.compression().value() == kCompressionOJPEG || h.compression().value() == kCompressionJPEG;
  if (luma_chroma && subsampled(h) && !jpeg) {
    if (!h.compression().is_none()) return refuse("coded sub-sampled chroma is not supported");
    if (RstReadAndDecodeTIFFCode::upsample_mode(h.ycbcr_subsampling) == 0) {
      return refuse("this chroma sub-sampling is not supported");
    }
    if (depth != 8 || h.samples_per_pixel != 3) {
      return refuse("sub-sampled chroma of this layout is not supported");
    }
  }
  if (h.predictor > 2) return refuse("the predictor is not supported");
  if (h.predictor == 2 &&
      (!undiff_takes(depth, h.samples_per_pixel) || h.compression().is_ccitt())) {
    return refuse("horizontal differencing of this layout is not supported");
  }
  if (h.image_width == 0 || h.image_length == 0 || h.samples_per_pixel == 0) {
    rst_report(RST_STATUS_BAD_DATA, std::string(kText) + " - the page has no pixels.");
    return false;
  }
  // 64-bit sizes: a line must fit a link, the page the decoded-size limit.
  const uint64_t line = (uint64_t{h.image_width} * h.samples_per_pixel * depth + 7) / 8;
  if (line > RstHeader::kMaxLineBytes || line * h.image_length > kMaxDecodedBytes) {
    rst_report(kStatusTooLarge, std::string(kText) + " - the page is too large.");
    return false;
  }
  return true;
}

RstRead* RstReadTIFFOneIFD::create(InputStorage* storage, RstReadTIFFHeader* header) {
  if (!storage || !header) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  if (!supported(*header)) return nullptr;
  if (!header->tile_specs()) {
    rst_report(RST_STATUS_BAD_DATA, std::string(kText) + " - the page has no strips.");
    return nullptr;
  }
  // Uncompressed strips are read raw unless they hold sub-sampled chroma.
  RstNodeHolder<RstRead> node(header->compression().is_none() && !subsampled(*header)
                                  ? RstReadTIFFRaw::create(storage, header)
                                  : RstReadAndDecodeTIFFCode::create(storage, header));
  if (!node) return nullptr;
  const RstHeader h(*node.get());
  if (h.bits_per_sample == 16 && h.encode_type == RstEncodeType::kRaw &&
      rst_byte_swapper(header->is_little_endian() ? 1 : 2) != rst_keep_bytes) {
    RstRead* swapped = RstSwapBytes16::create(node.get());
    if (!swapped) return nullptr;
    node.release();
    node.reset(swapped);
  }
  if (header->predictor == 2) {
    RstRead* undone = RstUndiffHorizontal::create(node.get());
    if (!undone) return nullptr;
    node.release();
    node.reset(undone);
  }
  return node.release();
}
