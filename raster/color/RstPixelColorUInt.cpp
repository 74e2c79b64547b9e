/*
 * Converts a single pixel to another colour type by running it as a 1 x 1 raw image through a
 * chain of reader and conversion nodes. The constructor validates the pixel and sets header_ only
 * on success; transform_to takes a width of 0 as the mark of a refused pixel. The chain is kept
 * between calls and rebuilt when the target type changes. result_ holds the last answer, at first
 * the given samples, and is also what a call returns when no chain can be made.
 */
#include "raster/color/RstPixelColorUInt.h"

#include <algorithm>

#include "raster/codec/RstReadRawFromByteArray.h"
#include "raster/color/RstConvertBits1To8.h"
#include "raster/color/RstTransformColorTo.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {

bool has_color_space(const RstColorType* type) { return type && type->channels() > 0; }

}  // namespace

RstPixelColorUInt::RstPixelColorUInt(const RstColorType* type, int bits,
                                     const std::vector<std::uint8_t>& samples)
    : color_type_(type), result_(samples), samples_(samples) {
  // A 1-bit pixel is read as a packed line: its value goes to the first bit.
  if (bits == 1 && !samples_.empty()) samples_[0] = samples_[0] != 0 ? 0x80 : 0x00;
  if (!has_color_space(type) || samples.size() < static_cast<std::size_t>(type->channels())) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstPixelColorUInt::RstPixelColorUInt()");
    return;
  }
  if ((bits != 1 && bits != 8) || (bits == 1 && type->channels() > 1)) {
    rst_report(RST_STATUS_NOT_SUPPORTED, "RstPixelColorUInt::RstPixelColorUInt()");
    return;
  }
  header_ = RstHeader(1, 1, static_cast<std::uint32_t>(bits),
                      static_cast<std::uint32_t>(type->channels()), RstEncodeType::kRaw, type);
}

std::vector<std::uint8_t> RstPixelColorUInt::black(const RstColorType* type) {
  RstPixelColorUInt pixel(RstColorType::gray(), 8, {0});
  return pixel.transform_to(type);
}

std::vector<std::uint8_t> RstPixelColorUInt::white(const RstColorType* type) {
  RstPixelColorUInt pixel(RstColorType::gray(), 8, {255});
  return pixel.transform_to(type);
}

const std::vector<std::uint8_t>& RstPixelColorUInt::transform_to(const RstColorType* type) {
  if (!has_color_space(type)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstPixelColorUInt::transform_to()");
    return result_;
  }
  if (header_.width == 0) return result_;  // refused by the constructor, reported there
  // color_type_ starts as the source type and names the chain's target only while pipeline_ is
  // set, so both must be tested. Types are compared by address.
  if (pipeline_ && color_type_ == type) {
    pipeline_->reset();
  } else {
    pipeline_.reset();
    RstRead* made = make_converter(type);
    if (!made) return result_;
    pipeline_.reset(made);
    color_type_ = type;
    line_.assign(std::max<unsigned>(pipeline_->line_bytes(), 1), 0);
  }
  const std::size_t channels = static_cast<std::size_t>(type->channels());
  result_.assign(channels, 0);
  const unsigned n = pipeline_->read(line_.data());
  // Bounded by both counts: a short read leaves the remaining channels at 0, and a longer line
  // cannot overrun the result.
  std::copy_n(line_.begin(), std::min<std::size_t>(n, channels), result_.begin());
  return result_;
}

RstRead* RstPixelColorUInt::make_converter(const RstColorType* type) {
  // Rounds up to whole bytes: one 1-bit sample gives (1 + 7) / 8 = 1, three 8-bit samples give (24
  // + 7) / 8 = 3.
  const unsigned stride =
      static_cast<unsigned>((header_.samples_per_pixel * header_.bits_per_sample + 7) / 8);
  std::unique_ptr<RstRead, RstEnd> chain(
      RstReadRawFromByteArray::create(samples_.data(), header_, stride, false, false));
  if (!chain) return nullptr;
  // The result is checked for 8-bit samples below, so a 1-bit pixel is widened to 0 or 255 before
  // the colour conversion.
  if (header_.bits_per_sample == 1) {
    RstRead* wide = RstConvertBits1To8::create(chain.get(), 0, 255);
    if (!wide) return nullptr;
    static_cast<void>(chain.release());  // now the input of `wide`
    chain.reset(wide);
  }
  RstRead* converted = RstTransformColorTo::create(chain.get(), type);
  if (!converted) return nullptr;
  // Released before the reset, which would otherwise end the node that the converted one reads
  // from.
  static_cast<void>(chain.release());
  chain.reset(converted);
  // The result holds one byte per channel of the target.
  const RstHeader out(*converted);
  if (out.encode_type != RstEncodeType::kRaw || out.bits_per_sample != 8 ||
      out.sample_format != RstSampleFormat::kUnsigned ||
      out.samples_per_pixel != static_cast<std::uint32_t>(type->channels())) {
    rst_report(RST_STATUS_NOT_SUPPORTED, "RstPixelColorUInt::make_converter()");
    // chain still owns the nodes here, so returning null ends them.
    return nullptr;
  }
  return chain.release();
}
