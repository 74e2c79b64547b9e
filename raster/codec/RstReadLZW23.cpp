/*
 * Checks the parameters of an LZW strip and supplies the decoder for it. create validates and
 * builds the node, the base class takes the storage and byte count, and create_decoder later sets
 * up decoding in terms of bytes per line, not pixels. The header is kept only to be handed out and
 * to give the height.
 */
#include "raster/codec/RstReadLZW23.h"

#include <new>

#include "raster/codec/RstLZWDecoder.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {
constexpr const char* kCreateText = "RstReadLZW23::create()";
constexpr int32_t kWholeImage = 0x7FFFFFFF;
}  // namespace

RstReadLZW23* RstReadLZW23::create(InputStorage* storage, const RstHeader& header,
                                   int32_t line_size, int32_t min_code_size, int32_t bit_order,
                                   uint8_t early_change, uint32_t byte_count) {
  // The null test must come first, since fail() is called on the storage. Refusing a line size of
  // 0 or less here also keeps the unsigned cast further down from turning a negative size into a
  // huge one.
  if (!storage || storage->fail() || line_size <= 0 || min_code_size < 1 || min_code_size > 8 ||
      (bit_order != 0 && bit_order != 1)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateText);
    return nullptr;
  }
  if (header.width == 0 || header.height == 0 || header.bits_per_sample == 0 ||
      header.samples_per_pixel == 0 || !header.color_type ||
      (header.encode_type != RstEncodeType::kGIFLZW &&
       header.encode_type != RstEncodeType::kTIFFLZW)) {
    rst_report(RST_STATUS_BAD_LINK, kCreateText);
    return nullptr;
  }
  // Larger lines are allowed, shorter ones are not: 4 pixels of 3 samples at 8 bits need 12 bytes,
  // so 11 is refused.
  if (uint64_t(line_size) < header.raw_line_bytes()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateText);
    return nullptr;
  }
  RstNodeHolder<RstReadLZW23> holder(new (std::nothrow) RstReadLZW23(
      storage, header, line_size, min_code_size, bit_order, early_change, byte_count));
  return rst_create_end(holder);
}

RstReadLZW23* RstReadLZW23::create_for_storage(InputStorage* storage, const RstHeader& header,
                                               int32_t line_size, int32_t min_code_size,
                                               int32_t bit_order, int32_t early_change,
                                               uint32_t byte_count) {
  // Only the low eight bits of the flag survive: 1 stays 1, but 256 becomes 0 and selects the GIF
  // variant.
  return create(storage, header, line_size, min_code_size, bit_order,
                static_cast<uint8_t>(early_change), byte_count);
}

RstReadLZW23::RstReadLZW23(InputStorage* storage, const RstHeader& header, int32_t line_size,
                           int32_t min_code_size, int32_t bit_order, uint8_t early_change,
                           uint32_t byte_count)
    : RstReadRasterTamsel(storage, byte_count),
      line_size_(line_size),
      min_code_size_(min_code_size),
      bit_order_(bit_order),
      early_change_(early_change),
      header_(header) {
  // The encode type was checked in create and is not needed again; the lines handed out are
  // already decoded.
  header_.encode_type = RstEncodeType::kRaw;
}

TamselObject* RstReadLZW23::create_decoder() {
  TamselImageHeader lines{};
  // The decoder sees one 8-bit grey sample per byte: a line of 30 RGB pixels, 90 bytes, is
  // described as 90 samples wide.
  lines.width = static_cast<uint32_t>(line_size_);
  lines.height = header_.height;
  lines.format = rst_tamsel_format(8, static_cast<uint32_t>(TamselColorCode::kGray));
  // A strip stating far more lines than its bytes could stand for is
  // refused; any other cut strip reads to its height with warnings.
  const int32_t fill =
      rst_lzw_check_fill(stream(), uint64_t{header_.height} * uint64_t(line_size_), min_code_size_);
  // The stated size is multiplied in 64 bits, as 0x7FFFFFFF lines of 1000 bytes would overflow 32.
  // A refusal travels as an error object so that its status is not lost.
  if (fill <= 0) return rstNewErrorObject(fill);
  // Any non-zero early_change_ selects the TIFF variant, and bit order 1 means least significant
  // bit first.
  return rstCreateLZWDecoder(stream(), 0, kWholeImage, lines, line_size_, min_code_size_,
                             early_change_ ? kLZWVariantTIFF : kLZWVariantGIF, bit_order_ == 1);
}
